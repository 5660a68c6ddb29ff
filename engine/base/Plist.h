#pragma once

#include <string>

#include "base/Value.h"

namespace cocos2d {
namespace plist {

/// The XML property-list form of value maps, as FileUtils reads and writes it.
///
/// Elements understood: plist (optional root wrapper), dict with key, array, string, integer, real,
/// true, false; `date` and `data` are read as strings. Texts may use the five XML entities and
/// numeric character references; CDATA sections and comments are accepted; the XML declaration and
/// DOCTYPE are skipped. Integers that fit 32 bits become INTEGER values, larger ones DOUBLE. Nesting
/// deeper than `kMaxDepth` is refused. Any thread.

constexpr int kMaxDepth = 256;

/// Parses a property list whose root is a dictionary. False (and `out` untouched) on any error.
bool parseDictionary(const std::string& text, ValueMap* out);

/// The property-list document of `dict`: keys sorted; &, < and > escaped in texts and keys; NONE
/// values (which have no form here) left out with their key.
std::string writeDictionary(const ValueMap& dict);

}  // namespace plist
}  // namespace cocos2d
