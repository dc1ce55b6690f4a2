// SaveFileWriter: builds one file of the save-file encoding in memory.
//
// The encoding, little-endian throughout:
//   primitive parts  byte, boolean (1 byte), int32, int64, float, and strings as
//                    a 7-bit varint byte count followed by the UTF-8 bytes;
//   a value          a presence boolean (0 = absent, nothing follows) and a body;
//   record body      int32 field count, (name, value)..., int32 property count, (name, value)...;
//   array body       int32 rank (always 1), int32 length, the elements as values;
//   enumeration body the member's name as a string;
//   typed block      0x66, int64 absolute offset of the closing byte, entries, 0x67;
//   block entry      0x64, name, int64 absolute offset of the closing byte, value, 0x65.
// Block and entry offsets are reserved as 0 and patched when the block or entry
// ends. The writer does not check that a record gets the member count it
// announced: records are written from their member tables
// (save_file_record.h), which count the members they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/color.h"

namespace savefile {

inline constexpr std::uint8_t kBlockOpen = 0x66;
inline constexpr std::uint8_t kBlockClose = 0x67;
inline constexpr std::uint8_t kEntryOpen = 0x64;
inline constexpr std::uint8_t kEntryClose = 0x65;

}  // namespace savefile

class SaveFileWriter {
public:
    // Position of a reserved 64-bit offset, handed back to End*.
    struct Mark {
        std::size_t offsetAt;
    };

    // ---- primitive parts ----
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Bool(bool value) { bytes_.push_back(value ? 1 : 0); }
    void Int32(int32_t value);
    void Int64(int64_t value);
    void Float(float value);
    void String(std::string_view value);

    // ---- values: a presence boolean and a body ----
    void Absent() { Bool(false); }
    void BoolValue(bool value);
    void Int32Value(int32_t value);
    void Int64Value(int64_t value);
    void FloatValue(float value);
    void StringValue(std::string_view value);
    // Absent when the string holds no value.
    void OptionalStringValue(const std::optional<std::string>& value);
    void EnumValue(std::string_view memberName);
    // An array value of `length` elements; the caller writes each element as a value.
    void BeginArray(int32_t length);
    // An array of byte values, each element presence 1 and the byte.
    void ByteArrayValue(std::span<const std::uint8_t> bytes);

    // A record value; then `fieldCount` times Member(name) + a value, then
    // BeginProperties(count) and as many Member(name) + value.
    void BeginRecord(int32_t fieldCount);
    void Member(std::string_view name) { String(name); }
    void BeginProperties(int32_t propertyCount) { Int32(propertyCount); }

    // A typed block value (presence included) and its entries.
    Mark BeginBlock();
    void EndBlock(Mark mark);
    Mark BeginEntry(std::string_view name);
    void EndEntry(Mark mark);

    // ---- typed values of this system ----
    void VectorValue(const glm::vec3& value);
    // x, y, z, w as stored, then "eulerAngles" in degrees (what readers end with).
    void RotationValue(const glm::quat& value);
    void ColorValue(const engine::Color& value);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

private:
    class FixedBlock;
    void PatchOffset(Mark mark);

    std::vector<std::uint8_t> bytes_;
};
