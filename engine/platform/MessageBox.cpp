#include "platform/MessageBox.h"

#include <cstdio>

namespace cocos2d {

void MessageBox(const char* msg, const char* title) {
    std::fprintf(stderr, "%s: %s\n", title ? title : "", msg ? msg : "");
    std::fflush(stderr);
}

}  // namespace cocos2d
