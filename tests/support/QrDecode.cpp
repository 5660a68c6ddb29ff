/*
 * Finds QR Code symbols with zbar in three kinds of picture. decodeQrRgba and decodeQrModules each
 * build an 8-bit grey buffer with a white border. In that buffer 0 is black and 255 is white. They
 * pass it to decodeQrGrey, the only function that calls zbar, which answers the raw bytes of each
 * QR symbol found.
 */
#include "QrDecode.h"

#include <zbar.h>

#include <memory>

namespace test_support {

std::vector<std::string> decodeQrGrey(const uint8_t* pixels, int width, int height) {
    std::vector<std::string> found;
    std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    // Configuring ZBAR_NONE turns every symbology off, so QR Code is the only one enabled next;
    // the binary setting keeps the data as raw bytes.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> image(zbar::zbar_image_create(),
                                                                             zbar::zbar_image_destroy);
    // Y800 is one grey byte per pixel, so the data length is width * height.
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    // A null cleanup handler leaves the pixels owned by the caller; they are only read during the
    // scan below.
    zbar::zbar_image_set_data(image.get(), pixels, static_cast<unsigned long>(width) * height, nullptr);
    if (zbar::zbar_scan_image(scanner.get(), image.get()) > 0) {
        for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get()); symbol;
             symbol = zbar::zbar_symbol_next(symbol)) {
            if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
            // Taking the length from zbar keeps data that holds zero bytes whole.
            found.emplace_back(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
        }
    }
    return found;
}

std::vector<std::string> decodeQrRgba(const uint8_t* pixels, int width, int height, int margin) {
    // For example, a 21 x 21 picture with margin 4 becomes a 29 x 29 canvas, already white, with
    // the picture copied in at (4, 4).
    const int w = width + 2 * margin;
    const int h = height + 2 * margin;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // Alpha below 128 counts as white; otherwise the red byte stands for the grey level.
            grey[static_cast<size_t>(y + margin) * w + x + margin] = p[3] < 128 ? 255 : p[0];
        }
    }
    return decodeQrGrey(grey.data(), w, h);
}

std::vector<std::string> decodeQrModules(int side, const std::function<bool(int x, int y)>& dark, int scale) {
    const int quiet = 4;
    // With side 21 and scale 2 the picture is (21 + 8) * 2 = 58 pixels square; each dark module
    // blackens a scale x scale block shifted by the quiet zone.
    const int width = (side + 2 * quiet) * scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * width, 255);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (!dark(x, y)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                uint8_t* row = &pixels[static_cast<size_t>((y + quiet) * scale + dy) * width];
                for (int dx = 0; dx < scale; ++dx) row[(x + quiet) * scale + dx] = 0;
            }
        }
    }
    return decodeQrGrey(pixels.data(), width, width);
}

}  // namespace test_support
