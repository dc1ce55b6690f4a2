/*
 * Reads save-file values from a byte span through one moving position, checking the bytes left
 * before taking any and answering an error that mostly names the byte. Values open with a presence
 * byte. Records list counted fields and then counted properties by name, without offsets, so an
 * unknown name ends the read; typed blocks carry closing offsets, so unknown entries can be
 * skipped. Vectors, rotations and colours first try an exact match of the usual layout and fall
 * back to the general block reader. After an error the position may be in the middle of a value,
 * so callers give up instead of reading on.
 */
#include "persistence/save_file_reader.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "engine/scene/transform.h"
#include "persistence/save_file_writer.h"

using engine::Error;
using engine::Ok;
using engine::Result;
using engine::Status;

namespace {

// Builds the number byte by byte, so neither the host's byte order nor the alignment of `p`
// matters. The bytes 2C 01 00 00 give 44 + 256 = 300. The caller must have checked that sizeof(T)
// bytes are there.
template <typename T>
T ReadLittleEndian(const std::uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<U>(bits | (U(p[i]) << (8 * i)));
    return static_cast<T>(bits);
}

}  // namespace

Status SaveFileReader::Need(std::size_t count, std::string_view what) const {
    // Comparing with the bytes left, instead of adding `count` to the position, keeps a huge count
    // from wrapping around. The position does not move here.
    if (count > remaining()) {
        return Error{fmt::format("{} at byte {} needs {} bytes, {} left", what, pos_, count, remaining())};
    }
    return Ok{};
}

Status SaveFileReader::ExpectEnd() const {
    if (!AtEnd())
        return Error{fmt::format("{} bytes left over after the value at byte {}", remaining(), pos_)};
    return Ok{};
}

// ---- primitive parts -------------------------------------------------------

Result<std::uint8_t> SaveFileReader::Byte() {
    if (auto need = Need(1, "byte"); !need) return Error{need.error()};
    return bytes_[pos_++];
}

Result<bool> SaveFileReader::Bool() {
    if (auto need = Need(1, "boolean"); !need) return Error{need.error()};
    const std::uint8_t b = bytes_[pos_];
    // Presence bytes are read through here too, so a read that has slipped out of step is likely
    // to be stopped by this check. The position moves only once the byte is accepted.
    if (b > 1) return Error{fmt::format("boolean at byte {} is {}, not 0 or 1", pos_, b)};
    ++pos_;
    return b == 1;
}

Result<int32_t> SaveFileReader::Int32() {
    if (auto need = Need(4, "int32"); !need) return Error{need.error()};
    auto value = ReadLittleEndian<int32_t>(bytes_.data() + pos_);
    pos_ += 4;
    return value;
}

Result<int64_t> SaveFileReader::Int64() {
    if (auto need = Need(8, "int64"); !need) return Error{need.error()};
    auto value = ReadLittleEndian<int64_t>(bytes_.data() + pos_);
    pos_ += 8;
    return value;
}

Result<float> SaveFileReader::Float() {
    auto bits = Int32();
    if (!bits) return Error{bits.error()};
    // The bits are taken over unchanged, so every 32-bit pattern is accepted as a float.
    return std::bit_cast<float>(*bits);
}

// The length comes in 7-bit groups, lowest first, with the high bit set while more follow: AC 02
// is 44 + (2 << 7) = 300. The answer points into the input bytes and is valid only as long as they
// are; String makes a copy.
Result<std::string_view> SaveFileReader::StringView() {
    const std::size_t start = pos_;
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
        // Five 7-bit groups hold any 32-bit length; a sixth is corruption.
        if (shift > 28) return Error{fmt::format("string length at byte {} runs past five bytes", start)};
        auto b = Byte();
        if (!b) return Error{b.error()};
        length |= std::uint32_t(*b & 0x7f) << shift;
        if ((*b & 0x80) == 0) break;
    }
    if (auto need = Need(length, "string"); !need) return Error{need.error()};
    std::string_view text(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return text;
}

Result<std::string> SaveFileReader::String() {
    auto view = StringView();
    if (!view) return Error{view.error()};
    return std::string(*view);
}

// ---- values ------------------------------------------------------------------

Result<bool> SaveFileReader::Presence() {
    return Bool();
}

Status SaveFileReader::ExpectPresent(std::string_view what) {
    // Kept before the read, so that the error names the presence byte and not the one after it.
    const std::size_t at = pos_;
    auto present = Presence();
    if (!present) return Error{present.error()};
    if (!*present) return Error{fmt::format("{} value at byte {} is absent", what, at)};
    return Ok{};
}

// A present boolean takes two bytes: 01 00 is false, while a lone 00 is an absent value and an
// error.
Result<bool> SaveFileReader::BoolValue() {
    if (auto present = ExpectPresent("boolean"); !present) return Error{present.error()};
    return Bool();
}

Result<int32_t> SaveFileReader::Int32Value() {
    if (auto present = ExpectPresent("int32"); !present) return Error{present.error()};
    return Int32();
}

Result<int64_t> SaveFileReader::Int64Value() {
    if (auto present = ExpectPresent("int64"); !present) return Error{present.error()};
    return Int64();
}

Result<float> SaveFileReader::FloatValue() {
    if (auto present = ExpectPresent("float"); !present) return Error{present.error()};
    return Float();
}

// Absent and empty stay distinct: 00 answers no string, 01 00 answers an empty one. StringValue
// merges the two for callers that do not care.
Result<std::optional<std::string>> SaveFileReader::OptionalStringValue() {
    auto present = Presence();
    if (!present) return Error{present.error()};
    if (!*present) return std::optional<std::string>{};
    auto text = String();
    if (!text) return Error{text.error()};
    return std::optional<std::string>(std::move(*text));
}

Result<std::string> SaveFileReader::StringValue() {
    auto text = OptionalStringValue();
    if (!text) return Error{text.error()};
    return text->value_or("");
}

// The member's name is answered as stored; whether it is a known one is left to the caller.
Result<std::string> SaveFileReader::EnumValue() {
    if (auto present = ExpectPresent("enumeration"); !present) return Error{present.error()};
    return String();
}

// Reads the presence byte, the rank and the length, and leaves the position at the first element
// for the caller to read. With 10 bytes left, a length of 11 is refused, so callers may size
// storage by the answer.
Result<int32_t> SaveFileReader::BeginArray() {
    if (auto present = ExpectPresent("array"); !present) return Error{present.error()};
    auto rank = Int32();
    if (!rank) return Error{rank.error()};
    if (*rank != 1) return Error{fmt::format("array rank {} before byte {}, only 1 is written", *rank, pos_)};
    auto length = Int32();
    if (!length) return Error{length.error()};
    // Every element takes at least its presence byte.
    if (*length < 0 || std::size_t(*length) > remaining()) {
        return Error{fmt::format("array length {} before byte {} does not fit the {} bytes left", *length,
                                 pos_, remaining())};
    }
    return *length;
}

Result<std::vector<std::uint8_t>> SaveFileReader::ByteArrayValue() {
    auto length = BeginArray();
    if (!length) return Error{length.error()};
    const std::size_t count = std::size_t(*length);
    // BeginArray allowed for one byte per element, but here each takes two. Checking before the
    // vector is made limits it to half the bytes left, and the loop can then go without bounds
    // checks.
    if (auto need = Need(count * 2, "byte array"); !need) return Error{need.error()};
    std::vector<std::uint8_t> out(count);
    const std::uint8_t* p = bytes_.data() + pos_;
    for (std::size_t i = 0; i < count; ++i, p += 2) {
        if (p[0] != 1) {
            return Error{fmt::format("byte array element {} at byte {} is not present", i, pos_ + 2 * i)};
        }
        out[i] = p[1];
    }
    // The position moves once, after all pairs are accepted: 01 89 01 50 yields 89 50 and moves it
    // by four.
    pos_ += count * 2;
    return out;
}

// ---- records and typed blocks -----------------------------------------------

Status SaveFileReader::Members(int32_t count, const MemberReader& member, std::string_view what) {
    // Each member takes at least a name length byte and a presence byte.
    if (count < 0 || std::size_t(count) > remaining() / 2) {
        return Error{fmt::format("{} count {} before byte {} does not fit the {} bytes left", what, count,
                                 pos_, remaining())};
    }
    // The callback reads the value that follows the name and answers false for a name it does not
    // know. Nothing in a record tells where an unknown value ends, so the read cannot continue
    // past it.
    for (int32_t i = 0; i < count; ++i) {
        const std::size_t at = pos_;
        auto name = StringView();
        if (!name) return Error{name.error()};
        auto known = member(*name);
        if (!known) return Error{fmt::format("{} \"{}\": {}", what, *name, known.error())};
        if (!*known) return Error{fmt::format("unknown {} \"{}\" at byte {}", what, *name, at)};
    }
    return Ok{};
}

// Both counts are required even when zero, so the smallest record is 1 + 4 + 4 = 9 bytes. One
// callback serves both lists and sees only the name; it is letter case that keeps the field
// "color1" apart from the property "Color1".
Status SaveFileReader::Record(const MemberReader& member) {
    if (auto present = ExpectPresent("record"); !present) return Error{present.error()};
    auto fields = Int32();
    if (!fields) return Error{fields.error()};
    if (auto read = Members(*fields, member, "field"); !read) return read;
    auto properties = Int32();
    if (!properties) return Error{properties.error()};
    return Members(*properties, member, "property");
}

Result<std::size_t> SaveFileReader::ClosingOffset(std::uint8_t closingByte, std::string_view what) {
    const std::size_t at = pos_;
    auto offset = Int64();
    if (!offset) return Error{offset.error()};
    // Offsets count from the start of the input. One that is negative or lies behind the position
    // fails the first test, which makes the casts after it valid and stops a jump backwards from
    // looping forever.
    if (*offset < int64_t(pos_) || std::uint64_t(*offset) >= bytes_.size() ||
        bytes_[std::size_t(*offset)] != closingByte) {
        return Error{
            fmt::format("{} offset {} at byte {} does not point at a closing byte", what, *offset, at)};
    }
    return std::size_t(*offset);
}

Status SaveFileReader::Block(const MemberReader& entry) {
    if (auto present = ExpectPresent("typed block"); !present) return Error{present.error()};
    const std::size_t start = pos_;
    auto open = Byte();
    if (!open) return Error{open.error()};
    if (*open != savefile::kBlockOpen) {
        return Error{fmt::format("typed block at byte {} starts with 0x{:02x}, not 0x66", start, *open)};
    }
    auto close = ClosingOffset(savefile::kBlockClose, "typed block");
    if (!close) return Error{close.error()};

    // `close` is a checked index into the input, so staying below it also keeps this byte access
    // in range. Every round ends past its entry's closing byte and so moves forward.
    while (pos_ < *close && bytes_[pos_] == savefile::kEntryOpen) {
        ++pos_;
        auto name = StringView();
        if (!name) return Error{name.error()};
        auto entryClose = ClosingOffset(savefile::kEntryClose, "entry");
        if (!entryClose) return Error{entryClose.error()};
        if (*entryClose >= *close) {
            return Error{fmt::format("entry \"{}\" ends after its block at byte {}", *name, *close)};
        }
        auto known = entry(*name);
        if (!known) return Error{fmt::format("entry \"{}\": {}", *name, known.error())};
        // A value that is shorter or longer than its entry is caught here, before the position is
        // set from the offset and the mismatch disappears.
        if (*known && pos_ != *entryClose) {
            return Error{
                fmt::format("entry \"{}\" ends at byte {}, its offset says {}", *name, pos_, *entryClose)};
        }
        // An unknown entry is skipped whole; a known one is checked above.
        pos_ = *entryClose + 1;
    }
    // The loop also stops at a byte that opens no entry; unless that is the block's own closing
    // byte, there is stray data inside the block.
    if (pos_ != *close) {
        return Error{
            fmt::format("typed block from byte {} ends at byte {}, its offset says {}", start, pos_, *close)};
    }
    ++pos_;
    return Ok{};
}

// ---- typed values -------------------------------------------------------------

namespace {

struct FloatSlot {
    std::string_view name;
    float* target;
};

// Reads the float entry `name` into its slot; false when no slot has that name.
Result<bool> ReadFloatEntry(SaveFileReader& reader, std::string_view name,
                            std::initializer_list<FloatSlot> slots) {
    // Components the block does not mention keep what the caller put in them beforehand.
    for (const auto& slot : slots) {
        if (slot.name != name) continue;
        auto value = reader.FloatValue();
        if (!value) return Error{value.error()};
        *slot.target = *value;
        return true;
    }
    return false;
}

// Matches the exact layout the writer gives vector, rotation and colour
// blocks, byte for byte, offsets included. A look holds some 280 such blocks,
// and matching them whole is several times faster than the general reader,
// which takes over (from the same position) at the first difference.
class CanonicalBlock {
public:
    // Works on its own copy of the position, so a failed match leaves the reader where it was;
    // after a success the caller must take over position(). Outputs may be partly filled when a
    // match fails.
    CanonicalBlock(std::span<const std::uint8_t> bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}
    std::size_t position() const { return pos_; }

    bool Open(std::size_t& close) { return Byte(1) && Byte(savefile::kBlockOpen) && Offset(close); }
    bool Close(std::size_t close) { return pos_ == close && Byte(savefile::kBlockClose); }
    // After the offset come one presence byte and four float bytes, hence the 5. For an entry
    // opening at byte 100 the offset ends at 110, the value starts at 111, and the offset must say
    // 116.
    bool FloatEntry(char name, float& out) {
        std::size_t close = 0;
        return Byte(savefile::kEntryOpen) && Byte(1) && Byte(std::uint8_t(name)) && Offset(close) &&
               close == pos_ + 5 && Byte(1) && Float(out) && Byte(savefile::kEntryClose);
    }
    // The layout is 10 bytes of opening, three entries of 17 and one closing byte, 62 in all.
    bool Vector(glm::vec3& out) {
        std::size_t close = 0;
        return Open(close) && FloatEntry('x', out.x) && FloatEntry('y', out.y) && FloatEntry('z', out.z) &&
               Close(close);
    }
    // The size fits one length byte only for names of up to 127 characters; "eulerAngles" has 11.
    // Unlike FloatEntry, this leaves the value and the closing byte to the caller.
    bool EntryHeader(std::string_view name, std::size_t& close) {
        if (!Byte(savefile::kEntryOpen) || !Byte(std::uint8_t(name.size()))) return false;
        if (bytes_.size() - pos_ < name.size() ||
            std::memcmp(bytes_.data() + pos_, name.data(), name.size()) != 0) {
            return false;
        }
        pos_ += name.size();
        return Offset(close);
    }

private:
    bool Byte(std::uint8_t expected) {
        if (pos_ >= bytes_.size() || bytes_[pos_] != expected) return false;
        ++pos_;
        return true;
    }
    bool Offset(std::size_t& out) {
        // The position never passes the end, because each step checks before it advances, so the
        // subtraction cannot wrap.
        if (bytes_.size() - pos_ < 8) return false;
        const auto value = ReadLittleEndian<std::uint64_t>(bytes_.data() + pos_);
        if (value >= bytes_.size()) return false;
        out = std::size_t(value);
        pos_ += 8;
        return true;
    }
    bool Float(float& out) {
        if (bytes_.size() - pos_ < 4) return false;
        out = std::bit_cast<float>(ReadLittleEndian<std::uint32_t>(bytes_.data() + pos_));
        pos_ += 4;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
};

}  // namespace

Result<glm::vec3> SaveFileReader::VectorValue() {
    glm::vec3 value{0.0f};
    // The reader's position changes only on a full match; otherwise Block starts again at the same
    // presence byte.
    if (CanonicalBlock canonical(bytes_, pos_); canonical.Vector(value)) {
        pos_ = canonical.position();
        return value;
    }
    auto status = Block([&](std::string_view name) {
        return ReadFloatEntry(*this, name, {{"x", &value.x}, {"y", &value.y}, {"z", &value.z}});
    });
    if (!status) return Error{status.error()};
    return value;
}

// The result is rebuilt from "eulerAngles" where the block has it. In the general path entries
// take effect in file order, so the angles replace components read before them, and a block
// without angles keeps the stored x, y, z and w.
Result<glm::quat> SaveFileReader::RotationValue() {
    glm::quat value{0.0f, 0.0f, 0.0f, 0.0f};
    {
        CanonicalBlock canonical(bytes_, pos_);
        std::size_t close = 0;
        std::size_t eulerClose = 0;
        glm::vec3 euler{0.0f};
        if (canonical.Open(close) && canonical.FloatEntry('x', value.x) &&
            canonical.FloatEntry('y', value.y) && canonical.FloatEntry('z', value.z) &&
            canonical.FloatEntry('w', value.w) && canonical.EntryHeader("eulerAngles", eulerClose) &&
            canonical.Vector(euler) && canonical.position() == eulerClose) {
            // The entry's and the block's closing bytes follow.
            const std::size_t end = canonical.position();
            // The nested vector is the last entry, so the entry's closing byte and the block's
            // must be neighbours. `close` is checked against the size before either byte is read,
            // and `end` lies just below it.
            if (end + 1 == close && close < bytes_.size() && bytes_[end] == savefile::kEntryClose &&
                bytes_[close] == savefile::kBlockClose) {
                pos_ = close + 1;
                return engine::Transform::FromEulerDegrees(euler);
            }
        }
        // The failed match may have filled some components; they are cleared so that the general
        // reader's result rests on its own reading alone.
        value = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    }
    auto status = Block([&](std::string_view name) -> Result<bool> {
        if (name == "eulerAngles") {
            auto euler = VectorValue();
            if (!euler) return Error{euler.error()};
            value = engine::Transform::FromEulerDegrees(*euler);
            return true;
        }
        return ReadFloatEntry(*this, name,
                              {{"x", &value.x}, {"y", &value.y}, {"z", &value.z}, {"w", &value.w}});
    });
    if (!status) return Error{status.error()};
    return value;
}

// A component missing from the block keeps the value a default engine::Color has, which is why the
// colour is also reset after a failed match.
Result<engine::Color> SaveFileReader::ColorValue() {
    engine::Color value;
    {
        CanonicalBlock canonical(bytes_, pos_);
        std::size_t close = 0;
        if (canonical.Open(close) && canonical.FloatEntry('r', value.r) &&
            canonical.FloatEntry('g', value.g) && canonical.FloatEntry('b', value.b) &&
            canonical.FloatEntry('a', value.a) && canonical.Close(close)) {
            pos_ = canonical.position();
            return value;
        }
        value = engine::Color();
    }
    auto status = Block([&](std::string_view name) {
        return ReadFloatEntry(*this, name,
                              {{"r", &value.r}, {"g", &value.g}, {"b", &value.b}, {"a", &value.a}});
    });
    if (!status) return Error{status.error()};
    return value;
}
