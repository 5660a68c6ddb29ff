#pragma once

#include <string>

namespace shell {

/// Writes one line of the desktop shell's log (the engine's console log). Any thread.
void shellLog(const std::string& line);

}  // namespace shell
