#include "CCmd_Data.h"

#include <cstring>
#include <vector>

#include "UTFConvert.h"

namespace cocos2d {

namespace {

std::unique_ptr<uint8_t[]> zeroFilled(size_t size) {
    return std::unique_ptr<uint8_t[]>(new uint8_t[size]());
}

// Fields travel little-endian whatever the host: values go through their bit pattern as an
// unsigned integer of the same width.
template <size_t N>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
    using type = uint8_t;
};
template <>
struct UnsignedOfSize<2> {
    using type = uint16_t;
};
template <>
struct UnsignedOfSize<4> {
    using type = uint32_t;
};
template <>
struct UnsignedOfSize<8> {
    using type = uint64_t;
};

template <typename T>
void encodeLittleEndian(T value, uint8_t* out) {
    typename UnsignedOfSize<sizeof(T)>::type bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (size_t i = 0; i < sizeof bits; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T decodeLittleEndian(const uint8_t* in) {
    using Unsigned = typename UnsignedOfSize<sizeof(T)>::type;
    Unsigned bits = 0;
    for (size_t i = 0; i < sizeof bits; ++i)
        bits = static_cast<Unsigned>(bits | (static_cast<Unsigned>(in[i]) << (8 * i)));
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

CCmd_Data::CCmd_Data(uint16_t len)
    : m_wCapacity(len == 0 ? CMD_DATA_DEFAULT_CAPACITY : len), m_bGrowable(len == 0) {
    m_pBuffer = zeroFilled(m_wCapacity);
}

CCmd_Data::~CCmd_Data() = default;

CCmd_Data* CCmd_Data::create(uint16_t len) {
    auto* data = new CCmd_Data(len);
    data->autorelease();
    return data;
}

void CCmd_Data::setCmdInfo(uint16_t mainCmd, uint16_t subCmd) {
    m_wMainCmd = mainCmd;
    m_wSubCmd = subCmd;
}

bool CCmd_Data::makeRoom(size_t len) {
    // Checked first so that position + len cannot wrap, whatever the caller passes.
    if (len > MAX_CAPACITY) return false;
    const size_t needed = static_cast<size_t>(m_wPosition) + len;
    if (needed <= m_wCapacity) return true;
    if (!m_bGrowable || needed > MAX_CAPACITY) return false;

    // Double what is needed so that a long command costs few reallocations; near the limit the
    // buffer stops at 65535 bytes, which still holds this write.
    size_t grown = (static_cast<size_t>(m_wCapacity) + len) * 2;
    if (grown > MAX_CAPACITY) grown = MAX_CAPACITY;
    auto buffer = zeroFilled(grown);
    std::memcpy(buffer.get(), m_pBuffer.get(), m_wCapacity);
    m_pBuffer = std::move(buffer);
    m_wCapacity = static_cast<uint16_t>(grown);
    return true;
}

uint16_t CCmd_Data::pushData(const void* src, size_t len) {
    if (len == 0) return m_wPosition;
    if (!makeRoom(len)) return m_wPosition;
    if (src != nullptr) std::memcpy(m_pBuffer.get() + m_wPosition, src, len);
    m_wPosition = static_cast<uint16_t>(m_wPosition + len);
    return m_wPosition;
}

template <typename T>
bool CCmd_Data::pushValue(T value) {
    uint8_t bytes[sizeof(T)];
    encodeLittleEndian(value, bytes);
    if (!makeRoom(sizeof bytes)) return false;
    pushData(bytes, sizeof bytes);
    return true;
}

bool CCmd_Data::pushBool(bool value) {
    return pushValue<uint8_t>(value ? 1 : 0);
}
bool CCmd_Data::pushByte(uint8_t value) {
    return pushValue(value);
}
bool CCmd_Data::pushWord(uint16_t value) {
    return pushValue(value);
}
bool CCmd_Data::pushShort(int16_t value) {
    return pushValue(value);
}
bool CCmd_Data::pushInt(int32_t value) {
    return pushValue(value);
}
bool CCmd_Data::pushDword(uint32_t value) {
    return pushValue(value);
}
bool CCmd_Data::pushFloat(float value) {
    return pushValue(value);
}
bool CCmd_Data::pushDouble(double value) {
    return pushValue(value);
}
bool CCmd_Data::pushScore(int64_t value) {
    return pushValue(value);
}

bool CCmd_Data::pushString(const char* utf8, size_t length, uint16_t count) {
    const size_t fieldSize = static_cast<size_t>(count) * 2;
    if (!makeRoom(fieldSize)) return false;
    if (utf8 == nullptr || length == 0) {
        pushData(nullptr, fieldSize);
        return true;
    }
    // Whatever the conversion managed (all of it, or the prefix before a character that does not
    // fit or an invalid sequence) followed by zero units.
    std::vector<uint8_t> field(fieldSize);
    if (fieldSize != 0) tryUtf8ToUtf16le(utf8, length, field.data(), fieldSize);
    pushData(field.data(), fieldSize);
    return true;
}

template <typename T>
std::optional<T> CCmd_Data::readValue() {
    if (static_cast<size_t>(m_wPosition) + sizeof(T) > getLen()) return std::nullopt;
    const T value = decodeLittleEndian<T>(m_pBuffer.get() + m_wPosition);
    m_wPosition = static_cast<uint16_t>(m_wPosition + sizeof(T));
    return value;
}

std::optional<bool> CCmd_Data::readBool() {
    const auto byte = readValue<uint8_t>();
    if (!byte) return std::nullopt;
    return *byte != 0;
}
std::optional<uint8_t> CCmd_Data::readByte() {
    return readValue<uint8_t>();
}
std::optional<uint16_t> CCmd_Data::readWord() {
    return readValue<uint16_t>();
}
std::optional<int16_t> CCmd_Data::readShort() {
    return readValue<int16_t>();
}
std::optional<int32_t> CCmd_Data::readInt() {
    return readValue<int32_t>();
}
std::optional<uint32_t> CCmd_Data::readDword() {
    return readValue<uint32_t>();
}
std::optional<float> CCmd_Data::readFloat() {
    return readValue<float>();
}
std::optional<double> CCmd_Data::readDouble() {
    return readValue<double>();
}
std::optional<int64_t> CCmd_Data::readScore() {
    return readValue<int64_t>();
}

std::optional<std::string> CCmd_Data::readString(std::optional<uint16_t> count) {
    const size_t end = getLen();
    size_t fieldSize;
    if (count) {
        if (*count == 0) return std::nullopt;
        fieldSize = static_cast<size_t>(*count) * 2;
        if (m_wPosition + fieldSize > end) return std::nullopt;
    } else {
        if (m_wPosition >= end) return std::nullopt;
        fieldSize = end - m_wPosition;
    }
    // One byte of the area stays out of the conversion, so the text always ends in a zero byte.
    char text[CMD_STRING_BUFFER_SIZE] = {};
    tryUtf16leToUtf8(m_pBuffer.get() + m_wPosition, fieldSize, text, sizeof text - 1);
    m_wPosition = static_cast<uint16_t>(m_wPosition + fieldSize);
    return std::string(text);  // ends at the first zero byte, like the padding of a string field
}

}  // namespace cocos2d
