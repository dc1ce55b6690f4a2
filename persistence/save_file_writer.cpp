/*
 * Turns values into save-file bytes appended to one growing vector, with a presence byte ahead of
 * each value's body. Blocks and entries store the absolute position of their closing byte, so a
 * Begin call reserves eight zero bytes and returns their index, and the matching End call fills
 * them in before it appends the closing byte. Nested blocks and entries must end in the reverse
 * order of their opening. Vectors, rotations and colours take a second path: FixedBlock composes
 * them in a stack buffer, using the vector's size as base for its offsets.
 */
#include "persistence/save_file_writer.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "engine/scene/transform.h"

namespace {

template <typename T>
void AppendLittleEndian(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t raw[sizeof(T)];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(raw, &value, sizeof(T));
    } else {
        using U = std::make_unsigned_t<T>;
        // Unsigned, so that the right shift below brings in zeros for negative values too.
        U bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i, bits = static_cast<U>(bits >> 8)) {
            raw[i] = static_cast<std::uint8_t>(bits & 0xff);
        }
    }
    // One insert, not a push_back per byte: writing is most of a save's cost.
    out.insert(out.end(), raw, raw + sizeof(T));
}

}  // namespace

void SaveFileWriter::Int32(int32_t value) {
    AppendLittleEndian(bytes_, value);
}
void SaveFileWriter::Int64(int64_t value) {
    AppendLittleEndian(bytes_, value);
}
void SaveFileWriter::Float(float value) {
    // Passed on as an integer with the same bits, because the big-endian branch shifts its value
    // and make_unsigned does not accept float.
    AppendLittleEndian(bytes_, std::bit_cast<int32_t>(value));
}

void SaveFileWriter::String(std::string_view value) {
    auto length = static_cast<std::uint32_t>(value.size());
    // Seven bits per byte, lowest group first, with the high bit set while more follow. A length
    // of 300 gives 0xAC, 0x02; a length of 0 skips the loop and writes the single byte 0.
    while (length >= 0x80) {
        bytes_.push_back(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(length));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void SaveFileWriter::BoolValue(bool value) {
    Bool(true);
    Bool(value);
}

void SaveFileWriter::Int32Value(int32_t value) {
    Bool(true);
    Int32(value);
}

void SaveFileWriter::Int64Value(int64_t value) {
    Bool(true);
    Int64(value);
}

void SaveFileWriter::FloatValue(float value) {
    Bool(true);
    Float(value);
}

void SaveFileWriter::StringValue(std::string_view value) {
    Bool(true);
    String(value);
}

void SaveFileWriter::OptionalStringValue(const std::optional<std::string>& value) {
    if (value) {
        StringValue(*value);
    } else {
        Absent();
    }
}

void SaveFileWriter::EnumValue(std::string_view memberName) {
    StringValue(memberName);
}

void SaveFileWriter::BeginArray(int32_t length) {
    Bool(true);
    Int32(1);  // rank
    Int32(length);
}

void SaveFileWriter::ByteArrayValue(std::span<const std::uint8_t> bytes) {
    BeginArray(static_cast<int32_t>(bytes.size()));
    const std::size_t start = bytes_.size();
    // Two bytes per element, presence and value. The pointer is taken after the resize, since
    // growing the vector may move its storage.
    bytes_.resize(start + bytes.size() * 2);
    std::uint8_t* out = bytes_.data() + start;
    for (std::uint8_t b : bytes) {
        *out++ = 1;
        *out++ = b;
    }
}

void SaveFileWriter::BeginRecord(int32_t fieldCount) {
    Bool(true);
    Int32(fieldCount);
}

SaveFileWriter::Mark SaveFileWriter::BeginBlock() {
    Bool(true);
    Byte(savefile::kBlockOpen);
    // An index rather than a pointer, so the mark still holds after later writes reallocate the
    // vector.
    Mark mark{bytes_.size()};
    Int64(0);
    return mark;
}

void SaveFileWriter::EndBlock(Mark mark) {
    // Has to come before the closing byte is appended, because the patched offset is the vector's
    // size at this moment.
    PatchOffset(mark);
    Byte(savefile::kBlockClose);
}

SaveFileWriter::Mark SaveFileWriter::BeginEntry(std::string_view name) {
    Byte(savefile::kEntryOpen);
    String(name);
    Mark mark{bytes_.size()};
    Int64(0);
    return mark;
}

void SaveFileWriter::EndEntry(Mark mark) {
    PatchOffset(mark);
    Byte(savefile::kEntryClose);
}

void SaveFileWriter::PatchOffset(Mark mark) {
    // The closing byte is the next one to be written.
    auto offset = static_cast<std::uint64_t>(bytes_.size());
    // Overwrites the eight reserved bytes in place, lowest byte first whatever the host's byte
    // order, and leaves the vector's size alone.
    for (std::size_t i = 0; i < 8; ++i) {
        bytes_[mark.offsetAt + i] = static_cast<std::uint8_t>(offset & 0xff);
        offset >>= 8;
    }
}

// The vector, rotation and colour blocks have a fixed layout, so they are
// composed on the stack with their offsets computed up front and appended in
// one piece: a look holds some 280 of them and this is most of a save's time.
class SaveFileWriter::FixedBlock {
public:
    // `base` is the size of the output vector, which must not change until AppendTo; otherwise the
    // absolute offsets point to the wrong bytes.
    explicit FixedBlock(std::size_t base) : base_(base) {}

    std::size_t Open() {
        Put(1);  // presence
        Put(savefile::kBlockOpen);
        const std::size_t mark = size_;
        Put64(0);
        return mark;
    }
    // `mark` is an index into buffer_, while the stored offset is absolute, hence the added base_.
    // Open and Close can nest, as the rotation does.
    void Close(std::size_t mark) {
        Patch64(mark, base_ + size_);
        Put(savefile::kBlockClose);
    }
    // An entry whose name is shorter than 128 bytes (one length byte).
    void FloatEntry(std::string_view name, float value) {
        Put(savefile::kEntryOpen);
        PutName(name);
        // offset (8), presence (1), float (4), then the closing byte.
        Put64(base_ + size_ + 8 + 1 + 4);
        Put(1);
        PutRaw(&value, 4);
        Put(savefile::kEntryClose);
    }
    std::size_t BeginEntry(std::string_view name) {
        Put(savefile::kEntryOpen);
        PutName(name);
        const std::size_t mark = size_;
        Put64(0);
        return mark;
    }
    void EndEntry(std::size_t mark) {
        Patch64(mark, base_ + size_);
        Put(savefile::kEntryClose);
    }
    void AppendTo(std::vector<std::uint8_t>& out) const { out.insert(out.end(), buffer_, buffer_ + size_); }

private:
    void Put(std::uint8_t b) { buffer_[size_++] = b; }
    // Takes one scalar per call: on a big-endian host the bytes are reversed over the whole of
    // `n`, which is why PutName copies its text with memcpy instead.
    void PutRaw(const void* data, std::size_t n) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(buffer_ + size_, data, n);
        } else {
            const auto* p = static_cast<const std::uint8_t*>(data);
            for (std::size_t i = 0; i < n; ++i) buffer_[size_ + i] = p[n - 1 - i];
        }
        size_ += n;
    }
    void PutName(std::string_view name) {
        Put(static_cast<std::uint8_t>(name.size()));
        std::memcpy(buffer_ + size_, name.data(), name.size());
        size_ += name.size();
    }
    void Put64(std::uint64_t value) { PutRaw(&value, 8); }
    // Moves the write position back to reuse Put64, then restores it so that appending goes on at
    // the end.
    void Patch64(std::size_t at, std::uint64_t value) {
        const std::size_t end = size_;
        size_ = at;
        Put64(value);
        size_ = end;
    }

    // The largest fixed block, a rotation, takes 163 bytes.
    std::uint8_t buffer_[192];
    std::size_t size_ = 0;
    std::size_t base_;
};

void SaveFileWriter::VectorValue(const glm::vec3& value) {
    FixedBlock block(bytes_.size());
    const std::size_t open = block.Open();
    block.FloatEntry("x", value.x);
    block.FloatEntry("y", value.y);
    block.FloatEntry("z", value.z);
    block.Close(open);
    block.AppendTo(bytes_);
}

void SaveFileWriter::RotationValue(const glm::quat& value) {
    FixedBlock block(bytes_.size());
    const std::size_t open = block.Open();
    block.FloatEntry("x", value.x);
    block.FloatEntry("y", value.y);
    block.FloatEntry("z", value.z);
    block.FloatEntry("w", value.w);
    const std::size_t euler = block.BeginEntry("eulerAngles");
    const glm::vec3 degrees = engine::Transform::ToEulerDegrees(value);
    // The entry's value is a complete block with its own presence byte, so it must be closed
    // before the entry, and the entry before the outer block.
    const std::size_t inner = block.Open();
    block.FloatEntry("x", degrees.x);
    block.FloatEntry("y", degrees.y);
    block.FloatEntry("z", degrees.z);
    block.Close(inner);
    block.EndEntry(euler);
    block.Close(open);
    block.AppendTo(bytes_);
}

void SaveFileWriter::ColorValue(const engine::Color& value) {
    FixedBlock block(bytes_.size());
    const std::size_t open = block.Open();
    block.FloatEntry("r", value.r);
    block.FloatEntry("g", value.g);
    block.FloatEntry("b", value.b);
    block.FloatEntry("a", value.a);
    block.Close(open);
    block.AppendTo(bytes_);
}
