#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Ref.h"

namespace cocos2d {

/// A command as scripts and connections exchange it: a main command, a sub command and a byte
/// payload that is written and read field by field through ONE position shared by both.
///
///     0 <= position <= capacity <= 65535
///
/// Fields follow each other with no padding, alignment or type tags; numbers are little-endian in
/// the width of their method; a string is a fixed count of UTF-16LE code units chosen by the
/// writer, zero units filling what the text leaves free.
///
/// Two kinds of buffer:
///   - fixed (made with a length other than 0: received packets, buffers of a known size): the
///     capacity never changes, a write that does not fit is dropped whole, and the readable end
///     (`getLen`) is the capacity;
///   - growable (made with length 0, capacity 512): a write that does not fit enlarges the buffer
///     to (capacity + field) x 2 bytes, at most 65535; a write that could not fit even in 65535
///     bytes is dropped whole. The readable end is the position, so nothing can be read from it.
///
/// A read that does not fit before the readable end returns nothing and leaves the position.
/// Storage is zero-filled when allocated. This class knows nothing of scripts (see LuaCmdData.h).
/// Engine object: reference counted, main thread only.
class CCmd_Data : public Ref {
public:
    /// Initial capacity of a growable buffer.
    static constexpr uint16_t CMD_DATA_DEFAULT_CAPACITY = 512;
    /// Bytes of the UTF-8 text area of `readString`; the text gets at most one byte less.
    static constexpr size_t CMD_STRING_BUFFER_SIZE = 1024;
    /// No buffer ever holds more bytes than this (capacity and position are 16-bit counts).
    static constexpr size_t MAX_CAPACITY = 65535;

    /// len 0: growable with capacity 512; otherwise fixed with capacity len.
    explicit CCmd_Data(uint16_t len);
    ~CCmd_Data() override;
    CCmd_Data(const CCmd_Data&) = delete;
    CCmd_Data& operator=(const CCmd_Data&) = delete;

    /// A new buffer handed to the autorelease pool: it lives until the end of the current frame
    /// unless somebody retains it.
    static CCmd_Data* create(uint16_t len);

    void setCmdInfo(uint16_t mainCmd, uint16_t subCmd);
    uint16_t getMain() const { return m_wMainCmd; }
    uint16_t getSub() const { return m_wSubCmd; }

    /// The readable end: the position of a growable buffer, the capacity of a fixed one. Also the
    /// number of payload bytes a connection sends.
    uint16_t getLen() const { return m_bGrowable ? m_wPosition : m_wCapacity; }
    /// The position.
    uint16_t getCurLen() const { return m_wPosition; }
    uint16_t getCapacity() const { return m_wCapacity; }
    bool isGrowable() const { return m_bGrowable; }
    /// The payload storage, `getCapacity()` bytes.
    const uint8_t* getBuffer() const { return m_pBuffer.get(); }

    /// Sets the position back to 0, for reading a buffer from its start.
    void resetRead() { m_wPosition = 0; }

    /// Writes len bytes at the position and advances it; with a null source the bytes keep their
    /// content (zero where nothing was ever written). A write that does not fit is dropped whole
    /// (fixed buffer, or beyond 65535 bytes). Returns the position afterwards.
    uint16_t pushData(const void* src, size_t len);

    /// Typed writes of the script methods. Each returns true when the field was written.
    bool pushBool(bool value);
    bool pushByte(uint8_t value);
    bool pushWord(uint16_t value);
    bool pushShort(int16_t value);
    bool pushInt(int32_t value);
    bool pushDword(uint32_t value);
    bool pushFloat(float value);
    bool pushDouble(double value);
    bool pushScore(int64_t value);
    /// A string field of `count` UTF-16LE units (2 x count bytes) holding the UTF-8 text, cut at
    /// the last character that fits whole or at the first invalid sequence, then zero units. An
    /// empty or null text advances over the field without writing into it.
    bool pushString(const char* utf8, size_t length, uint16_t count);

    /// Typed reads of the script methods: the value and the position moved past it, or nothing
    /// (position unchanged) when the field does not fit before the readable end.
    std::optional<bool> readBool();
    std::optional<uint8_t> readByte();
    std::optional<uint16_t> readWord();
    std::optional<int16_t> readShort();
    std::optional<int32_t> readInt();
    std::optional<uint32_t> readDword();
    std::optional<float> readFloat();
    std::optional<double> readDouble();
    std::optional<int64_t> readScore();
    /// A string field of `count` units (nothing for a count of 0), or without a count every byte
    /// left before the readable end (nothing when none is left). The text ends at the first zero
    /// unit, at the first unit that cannot be converted or after at most 1023 bytes of UTF-8.
    std::optional<std::string> readString(std::optional<uint16_t> count);

private:
    /// True when len more bytes fit at the position, after growing a growable buffer if needed.
    bool makeRoom(size_t len);
    template <typename T>
    bool pushValue(T value);
    template <typename T>
    std::optional<T> readValue();

    std::unique_ptr<uint8_t[]> m_pBuffer;  // payload storage, m_wCapacity bytes
    uint16_t m_wMainCmd = 0;               // main command
    uint16_t m_wSubCmd = 0;                // sub command
    uint16_t m_wCapacity = 0;              // bytes in m_pBuffer
    uint16_t m_wPosition = 0;              // where the next field is written or read
    bool m_bGrowable = false;              // whether a write that does not fit enlarges the buffer
};

}  // namespace cocos2d
