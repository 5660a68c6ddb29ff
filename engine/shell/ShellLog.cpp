/*
 * Passes shell log lines to the engine log as a "%s" argument, never as the format.
 */
#include "shell/ShellLog.h"

#include "base/Log.h"

namespace shell {

void shellLog(const std::string& line) {
    cocos2d::log("%s", line.c_str());
}

}  // namespace shell
