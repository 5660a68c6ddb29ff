#pragma once

// Reads QR Code symbols from pictures with zbar, a decoder written outside this project, so that what
// our encoder makes is proven readable by somebody else's reader. Tests only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

/// Every QR Code symbol found in an 8-bit grey picture (rows from the top, `width` bytes each), as
/// the raw bytes of its data (no text conversion).
std::vector<std::string> decodeQrGrey(const uint8_t* pixels, int width, int height);

/// Every QR Code symbol found in an RGBA picture (rows from the top), read as grey from its red channel
/// with transparent pixels as white, inside a white margin of `margin` pixels on every side (a symbol
/// whose own quiet zone is narrow still has room around it).
std::vector<std::string> decodeQrRgba(const uint8_t* pixels, int width, int height, int margin);

/// Draws a square of `side` x `side` modules (`dark(x, y)`: column x, row y from the top) with a light
/// quiet zone of four modules, `scale` pixels a module, and decodes it.
std::vector<std::string> decodeQrModules(int side, const std::function<bool(int x, int y)>& dark,
                                         int scale = 2);

}  // namespace test_support
