#pragma once

#include <cstdarg>
#include <string>

namespace cocos2d {

/// The printf-style formatted text of any length (internal helper of log, StringUtils::format and
/// __String::createWithFormat). Any thread.
std::string formatTextV(const char* format, va_list args);

}  // namespace cocos2d
