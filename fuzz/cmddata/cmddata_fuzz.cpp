// Drives one command buffer through a random sequence of writes and reads and checks after every
// step that the buffer keeps its invariants: position <= capacity <= 65535, a fixed buffer never
// changes size, a refused write changes nothing, a read returns exactly the bytes at the position.
//
// Input: byte 0 chooses the kind (0: growable, else fixed with a capacity from bytes 1-2); then
// each operation is one opcode byte followed by the bytes it consumes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "CCmd_Data.h"

namespace {

// Reads the fuzz input as a cursor: reads past the end yield zero without advancing, so every
// decoding step is defined for inputs of any length, and the main loop stops once empty() turns
// true.
class Input {
public:
    Input(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool empty() const { return _pos >= _size; }
    uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    // Assembles `count` bytes with the first as the lowest. For example, count 4 over 01 02 03 04
    // gives 0x04030201, and bytes missing at the end count as zero.
    uint64_t bits(size_t count) {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(byte()) << (8 * i);
        return value;
    }
    // Up to `max` bytes taken from the input.
    std::vector<uint8_t> bytes(size_t max) {
        // The count lies in 0..max: with max 64, a byte of 200 gives 200 % 65 = 5. It is then cut
        // to the bytes that remain, so the copy never reads past the input.
        size_t count = byte() % (max + 1);
        if (count > _size - std::min(_pos, _size)) count = _size - std::min(_pos, _size);
        std::vector<uint8_t> out(_data + _pos, _data + _pos + count);
        _pos += count;
        return out;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
};

void check(bool condition) {
    if (!condition) std::abort();
}

// The buffer's state just before one operation, so that checkWrite and checkRead can compare it
// with the state after.
struct Snapshot {
    uint16_t capacity;
    uint16_t position;
    std::vector<uint8_t> bytes;
};

// Copies all `capacity` bytes, not just the written ones, so that a refused write can be shown to
// leave every byte untouched.
Snapshot snapshot(const cocos2d::CCmd_Data& data) {
    return {data.getCapacity(), data.getCurLen(),
            std::vector<uint8_t>(data.getBuffer(), data.getBuffer() + data.getCapacity())};
}

// A write of `size` bytes either moved the position by exactly that much, or changed nothing.
void checkWrite(const cocos2d::CCmd_Data& data, const Snapshot& before, bool written, size_t size) {
    // A growable buffer may reallocate and grow on success, so only the bytes before the old
    // position are required to survive.
    if (written) {
        check(data.getCurLen() == before.position + size);
        check(std::memcmp(data.getBuffer(), before.bytes.data(), before.position) == 0);
    } else {
        // A refused write must leave position, capacity and every buffer byte exactly as they
        // were.
        check(data.getCurLen() == before.position && data.getCapacity() == before.capacity);
        check(std::memcmp(data.getBuffer(), before.bytes.data(), before.capacity) == 0);
    }
}

template <typename T>
void checkRead(const cocos2d::CCmd_Data& data, const Snapshot& before, const std::optional<T>& value) {
    // Reads are bounded by getLen(), not by capacity. For example, with position 6 and length 8, a
    // 4-byte read needs 10 > 8, so it must fail and the position stays 6.
    const bool fits = before.position + sizeof(T) <= data.getLen();
    check(value.has_value() == fits);
    if (!fits) {
        check(data.getCurLen() == before.position);
        return;
    }
    check(data.getCurLen() == before.position + sizeof(T));
    // The expected value is rebuilt from the snapshot bytes and compared with memcmp, so float and
    // double NaNs compare by their bits.
    T expected;
    std::memcpy(&expected, before.bytes.data() + before.position, sizeof(T));  // little-endian host
    check(std::memcmp(&expected, &*value, sizeof(T)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // An even first byte selects a growable buffer, which is built with length 0.
    const bool growable = in.byte() % 2 == 0;
    // The `| 1` keeps a fixed length odd and never zero: bytes 00 00 give a capacity of 1.
    const uint16_t len = growable ? 0 : static_cast<uint16_t>(in.word() | 1);
    cocos2d::CCmd_Data cmd(len);
    // Captured once, so that every step can confirm that a fixed buffer never changes size.
    const uint16_t fixedCapacity = cmd.getCapacity();

    // The cap of 4096 steps bounds the run time for long inputs.
    for (int step = 0; step < 4096 && !in.empty(); ++step) {
        const Snapshot before = snapshot(cmd);
        // The modulus matches the 22 cases, 0..21, so every opcode byte picks a case.
        const uint8_t op = in.byte() % 22;
        switch (op) {
            case 0:
                checkWrite(cmd, before, cmd.pushBool(in.byte() & 1), 1);
                break;
            case 1:
                checkWrite(cmd, before, cmd.pushByte(in.byte()), 1);
                break;
            case 2:
                checkWrite(cmd, before, cmd.pushWord(in.word()), 2);
                break;
            case 3:
                checkWrite(cmd, before, cmd.pushShort(static_cast<int16_t>(in.word())), 2);
                break;
            case 4:
                checkWrite(cmd, before, cmd.pushInt(static_cast<int32_t>(in.bits(4))), 4);
                break;
            case 5:
                checkWrite(cmd, before, cmd.pushDword(static_cast<uint32_t>(in.bits(4))), 4);
                break;
            case 6: {
                const uint32_t bits = static_cast<uint32_t>(in.bits(4));
                float value;
                std::memcpy(&value, &bits, sizeof value);
                checkWrite(cmd, before, cmd.pushFloat(value), 4);
                break;
            }
            case 7: {
                const uint64_t bits = in.bits(8);
                double value;
                std::memcpy(&value, &bits, sizeof value);
                checkWrite(cmd, before, cmd.pushDouble(value), 8);
                break;
            }
            case 8:
                checkWrite(cmd, before, cmd.pushScore(static_cast<int64_t>(in.bits(8))), 8);
                break;
            case 9: {
                // Large raw writes, with or without a source, to reach the 65535 limit quickly.
                const size_t length = static_cast<size_t>(in.word()) + (in.byte() & 1);
                const bool withSource = in.byte() & 1;
                std::vector<uint8_t> source(withSource ? length : 0, 0x5A);
                const uint16_t after = cmd.pushData(withSource ? source.data() : nullptr, length);
                // pushData returns the new position, so an unchanged position counts as a refusal.
                // A length of 0 therefore counts as refused, which the unchanged-state checks also
                // accept.
                checkWrite(cmd, before, after != before.position, length);
                break;
            }
            case 10: {
                // Counts up to 39999 demand up to 79998 bytes, because each counted unit takes two
                // bytes whatever the text's length. This drives writes past the 65535 limit.
                const uint16_t count = static_cast<uint16_t>(in.word() % 40000);
                const std::vector<uint8_t> text = in.bytes(64);
                const bool written =
                    cmd.pushString(reinterpret_cast<const char*>(text.data()), text.size(), count);
                checkWrite(cmd, before, written, static_cast<size_t>(count) * 2);
                break;
            }
            case 11:
                cmd.resetRead();
                check(cmd.getCurLen() == 0);
                break;
            case 12:
                checkRead(cmd, before, cmd.readByte());
                break;
            case 13:
                checkRead(cmd, before, cmd.readWord());
                break;
            case 14:
                checkRead(cmd, before, cmd.readShort());
                break;
            case 15:
                checkRead(cmd, before, cmd.readInt());
                break;
            case 16:
                checkRead(cmd, before, cmd.readDword());
                break;
            case 17:
                checkRead(cmd, before, cmd.readFloat());
                break;
            case 18:
                checkRead(cmd, before, cmd.readDouble());
                break;
            case 19:
                checkRead(cmd, before, cmd.readScore());
                break;
            case 20: {
                const bool withCount = in.byte() & 1;
                const uint16_t count = in.word();
                // An odd byte passes an explicit count; an even one passes no count at all.
                const auto text = cmd.readString(withCount ? std::optional<uint16_t>(count) : std::nullopt);
                if (text) {
                    // A returned string must be shorter than the fixed string buffer, and the
                    // position must move forward without passing the length.
                    check(text->size() < cocos2d::CCmd_Data::CMD_STRING_BUFFER_SIZE);
                    check(cmd.getCurLen() > before.position && cmd.getCurLen() <= cmd.getLen());
                } else {
                    check(cmd.getCurLen() == before.position);
                }
                break;
            }
            case 21:
                cmd.setCmdInfo(in.word(), in.word());
                break;
        }
        // These invariants are checked after every operation, including resetRead and setCmdInfo,
        // which have no write or read check of their own.
        check(cmd.getCurLen() <= cmd.getCapacity());
        check(cmd.getCapacity() >= before.capacity);
        check(growable || cmd.getCapacity() == fixedCapacity);
    }
    return 0;
}
