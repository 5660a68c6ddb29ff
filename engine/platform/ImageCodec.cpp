/*
 * Converts between PNG or JPEG bytes and RGBA8888 pixels. decode picks a decoder by the file's
 * leading bytes. The PNG side uses libpng's simplified memory API. The JPEG side wraps libjpeg in
 * plain functions that leave on errors by longjmp and hand back raw buffers, which the public
 * wrappers then move into unique_ptr or vectors. isAcceptedSize is checked before any pixel buffer
 * is allocated and again before encoding, and each failure returns false, with text in the
 * optional error string where one is given.
 */
#include "platform/ImageCodec.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace cocos2d {
namespace image_codec {

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

bool decodePng(const unsigned char* data, size_t length, DecodedImage& out, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        setError(error, std::string("png: ") + image.message);
        png_image_free(&image);
        return false;
    }
    // Checked from the header alone, before the buffer is allocated.
    if (!isAcceptedSize(image.width, image.height)) {
        setError(error, "png: picture size out of range");
        png_image_free(&image);
        return false;
    }
    // Asking for RGBA makes libpng convert grey, palette, RGB and 16-bit files, so the buffer is
    // width x height x 4 bytes.
    image.format = PNG_FORMAT_RGBA;
    const size_t size = PNG_IMAGE_SIZE(image);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[size]);
    // Row stride 0 tells libpng that the rows are packed, top row first.
    if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
        setError(error, std::string("png: ") + image.message);
        png_image_free(&image);
        return false;
    }
    out.pixels = std::move(pixels);
    out.length = size;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return true;
}

// libjpeg reports errors through a callback that must not return; we leave by longjmp. The
// functions below therefore keep no object with a destructor alive across the jump.
struct JpegErrorManager {
    // First member, so the jpeg_error_mgr pointer that libjpeg passes back can be cast to the
    // whole manager.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    // Jumps back to the setjmp of the decode or encode that owns this manager, so libjpeg's
    // default exit is never reached.
    longjmp(manager->jump, 1);
}

void onJpegMessage(j_common_ptr, int) {
    // Warnings about slightly damaged files are not worth a console line each.
}

struct JpegDecodeResult {
    unsigned char* pixels;
    int width;
    int height;
};

// Answers 0 on success, 1 on a libjpeg error, 2 on a refused size. `message` gets libjpeg's text.
int decodeJpegRaw(const unsigned char* data, size_t length, JpegDecodeResult* result, char* message) {
    jpeg_decompress_struct info;
    JpegErrorManager manager;
    // volatile so that the value assigned after setjmp is still valid when the error path reads it
    // after the jump.
    unsigned char* volatile pixels = nullptr;
    info.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = onJpegError;
    manager.pub.emit_message = onJpegMessage;
    manager.message[0] = '\0';
    if (setjmp(manager.jump)) {
        // delete[] of the still-null pointer does nothing when the error came before the buffer
        // was allocated.
        jpeg_destroy_decompress(&info);
        delete[] pixels;
        std::memcpy(message, manager.message, JMSG_LENGTH_MAX);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // libjpeg-turbo's RGBA output gives 4 bytes a pixel, with alpha 255.
    info.out_color_space = JCS_EXT_RGBA;
    // Refused before jpeg_start_decompress, so no scanline is decoded for an oversized picture.
    if (!isAcceptedSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 4;
    pixels = new unsigned char[stride * info.output_height];
    while (info.output_scanline < info.output_height) {
        // Each scanline lands at its own row offset: row 3 of a picture 100 pixels wide starts at
        // byte 1200.
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    result->pixels = pixels;
    result->width = static_cast<int>(info.output_width);
    result->height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return 0;
}

bool decodeJpeg(const unsigned char* data, size_t length, DecodedImage& out, std::string* error) {
    JpegDecodeResult result{nullptr, 0, 0};
    char message[JMSG_LENGTH_MAX] = {0};
    const int status = decodeJpegRaw(data, length, &result, message);
    if (status == 1) {
        setError(error, std::string("jpeg: ") + message);
        return false;
    }
    if (status == 2) {
        setError(error, "jpeg: picture size out of range");
        return false;
    }
    out.pixels.reset(result.pixels);
    out.width = result.width;
    out.height = result.height;
    // Recomputed from the output size: 640 x 480 gives 1228800 bytes.
    out.length = static_cast<size_t>(result.width) * result.height * 4;
    return true;
}

// Answers true on success; on failure *encoded stays null. The caller frees *encoded with free().
bool encodeJpegRaw(const unsigned char* rgba, int width, int height, int quality, unsigned char** encoded,
                   unsigned long* encodedSize) {
    jpeg_compress_struct info;
    JpegErrorManager manager;
    info.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = onJpegError;
    manager.pub.emit_message = onJpegMessage;
    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&info);
        std::free(*encoded);
        *encoded = nullptr;
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows the output buffer itself, which is why the error path and
    // encodeJpeg free it with free().
    jpeg_mem_dest(&info, encoded, encodedSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    // Set before jpeg_set_defaults, which reads the input colour space; the alpha byte of each
    // pixel is not stored.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    // Comes after jpeg_set_defaults, which would otherwise reset the quality.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 4;
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is non-const; compression only reads the rows.
        JSAMPROW row = const_cast<unsigned char*>(rgba) + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool isAcceptedSize(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

FileFormat detectFormat(const unsigned char* data, size_t length) {
    if (data && length >= sizeof(kPngSignature) &&
        std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0)
        return FileFormat::PNG;
    // JPEG files start with the FF D8 start-of-image marker, followed by the FF of the next
    // marker.
    if (data && length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return FileFormat::JPEG;
    return FileFormat::UNKNOWN;
}

FileFormat formatForFileName(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: "shots.v2/cap" has no extension, while
    // "Cap.JPEG" lowers to jpeg.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileFormat::UNKNOWN;
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "png") return FileFormat::PNG;
    if (extension == "jpg" || extension == "jpeg") return FileFormat::JPEG;
    return FileFormat::UNKNOWN;
}

bool decode(const unsigned char* data, size_t length, DecodedImage& out, std::string* error) {
    switch (detectFormat(data, length)) {
        case FileFormat::PNG:
            return decodePng(data, length, out, error);
        case FileFormat::JPEG:
            return decodeJpeg(data, length, out, error);
        case FileFormat::UNKNOWN:
            break;
    }
    setError(error, "unknown image format");
    return false;
}

bool encodePng(const unsigned char* rgba, int width, int height, bool withAlpha,
               std::vector<unsigned char>& out) {
    if (!rgba || !isAcceptedSize(width, height)) return false;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    std::vector<unsigned char> rgb;
    const unsigned char* source = rgba;
    // Drops every fourth byte: two pixels of 8 RGBA bytes become 6 RGB bytes.
    if (!withAlpha) {
        rgb.resize(pixelCount * 3);
        for (size_t i = 0; i < pixelCount; ++i) std::memcpy(&rgb[i * 3], rgba + i * 4, 3);
        source = rgb.data();
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first pass only computes the encoded size, so the vector can be sized once.
    if (!png_image_write_get_memory_size(image, size, 0, source, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, source, 0, nullptr)) {
        png_image_free(&image);
        out.clear();
        return false;
    }
    // Sets the vector to the size libpng reports for the write.
    out.resize(size);
    return true;
}

bool encodeJpeg(const unsigned char* rgba, int width, int height, int quality,
                std::vector<unsigned char>& out) {
    if (!rgba || !isAcceptedSize(width, height)) return false;
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    // The quality is clamped: 0 becomes 1, and 150 becomes 100.
    if (!encodeJpegRaw(rgba, width, height, std::clamp(quality, 1, 100), &encoded, &encodedSize))
        return false;
    // Copied out because the buffer came from libjpeg's malloc, not from new.
    out.assign(encoded, encoded + encodedSize);
    std::free(encoded);
    return true;
}

}  // namespace image_codec
}  // namespace cocos2d
