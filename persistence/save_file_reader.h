// SaveFileReader: reads values of the save-file encoding (see
// save_file_writer.h for the layout) from a byte span.
//
// Every read answers a value or an error; nothing reads past the end of the
// span, nothing throws, and no length read from the file allocates more than
// the bytes that are left could hold. Records and typed blocks are read by
// name through a callback that answers whether it knew the member:
// an unknown typed-block entry is skipped with its closing offset, an unknown
// record member fails the read (record values carry no size to skip by).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/result.h"

class SaveFileReader {
public:
    // Reads the member called `name`: answers true when it read the value,
    // false when it does not know the name (and read nothing), or an error.
    using MemberReader = std::function<engine::Result<bool>(std::string_view name)>;

    explicit SaveFileReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    // Error unless every byte has been read.
    engine::Status ExpectEnd() const;

    // ---- primitive parts ----
    engine::Result<std::uint8_t> Byte();
    engine::Result<bool> Bool();
    engine::Result<int32_t> Int32();
    engine::Result<int64_t> Int64();
    engine::Result<float> Float();
    engine::Result<std::string> String();
    // Points into the span; valid as long as the bytes are.
    engine::Result<std::string_view> StringView();

    // ---- values ----
    engine::Result<bool> Presence();
    engine::Result<bool> BoolValue();
    engine::Result<int32_t> Int32Value();
    engine::Result<int64_t> Int64Value();
    engine::Result<float> FloatValue();
    // An absent string reads as "".
    engine::Result<std::string> StringValue();
    engine::Result<std::optional<std::string>> OptionalStringValue();
    engine::Result<std::string> EnumValue();
    // Reads presence, rank (must be 1) and length; answers the length, which is
    // never more than the remaining bytes.
    engine::Result<int32_t> BeginArray();
    engine::Result<std::vector<std::uint8_t>> ByteArrayValue();

    // A record value: fields, then properties, each looked up by `member`.
    engine::Status Record(const MemberReader& member);
    // A typed block value: entries looked up by `entry` until the closing byte.
    engine::Status Block(const MemberReader& entry);

    // ---- typed values of this system ----
    engine::Result<glm::vec3> VectorValue();
    // Applies the entries in file order: x, y, z, w set the components, and a
    // later "eulerAngles" replaces the whole rotation.
    engine::Result<glm::quat> RotationValue();
    engine::Result<engine::Color> ColorValue();

private:
    engine::Status Need(std::size_t count, std::string_view what) const;
    engine::Status ExpectPresent(std::string_view what);
    engine::Result<std::size_t> ClosingOffset(std::uint8_t closingByte, std::string_view what);
    engine::Status Members(int32_t count, const MemberReader& member, std::string_view what);

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};
