#include "UTFConvert.h"

#include <iconv.h>

#include <cstring>

namespace {

const char kUtf8[] = "UTF-8";
// The explicit little-endian form: glibc neither writes nor expects a byte-order mark for it.
const char kUtf16le[] = "UTF-16LE";

/// Owns one conversion descriptor for the length of a call.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : _cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return _cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return _cd; }

private:
    iconv_t _cd;
};

int convert(const char* to, const char* from, const void* in, size_t inLen, void* out, size_t outSize) {
    if ((out == nullptr && outSize != 0) || (in == nullptr && inLen != 0)) return -1;

    IconvHandle handle(to, from);
    if (!handle.valid()) return -1;

    if (outSize != 0) std::memset(out, 0, outSize);
    // iconv with a null input means "reset the shift state"; an empty input simply converts nothing.
    if (inLen == 0) return 0;
    // Every character needs at least one byte; glibc also refuses a null output pointer outright.
    if (outSize == 0) return -1;

    // iconv's interface is not const-correct; it never writes through the input pointer.
    char* inPtr = const_cast<char*>(static_cast<const char*>(in));
    size_t inLeft = inLen;
    char* outPtr = static_cast<char*>(out);
    size_t outLeft = outSize;
    // glibc stops before a character that does not fit whole, at an invalid sequence and before
    // an incomplete one, leaving everything converted so far in the area: exactly the prefix
    // rule the callers rely on.
    const size_t converted = iconv(handle.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    return converted == static_cast<size_t>(-1) ? -1 : 0;
}

}  // namespace

int utf8ToUtf16le(const void* in, size_t inLen, void* out, size_t outSize) {
    return convert(kUtf16le, kUtf8, in, inLen, out, outSize);
}

int utf16leToUtf8(const void* in, size_t inLen, void* out, size_t outSize) {
    return convert(kUtf8, kUtf16le, in, inLen, out, outSize);
}

bool tryUtf8ToUtf16le(const void* in, size_t inLen, void* out, size_t outSize) {
    return utf8ToUtf16le(in, inLen, out, outSize) == 0;
}

bool tryUtf16leToUtf8(const void* in, size_t inLen, void* out, size_t outSize) {
    return utf16leToUtf8(in, inLen, out, outSize) == 0;
}
