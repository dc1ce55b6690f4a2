// Records of the save-file encoding described by one table each: a member's
// name, whether it is a field or a property, and how its value is written
// and read. The writer and the reader both walk the table, so the members,
// their order and the counts a record announces cannot drift apart.
#pragma once

#include <array>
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
#include "engine/core/result.h"
#include "persistence/save_file_reader.h"
#include "persistence/save_file_writer.h"

namespace savefile {

// Stores a read value in `target`: true when read, the error otherwise.
template <typename T, typename U>
engine::Result<bool> Assign(engine::Result<T> value, U& target) {
    if (!value) return engine::Error{value.error()};
    target = std::move(*value);
    return true;
}

// How a value of type T is written and read. Each record type that is a
// member of another record adds its own.
template <typename T>
struct ValueCodec;

template <>
struct ValueCodec<bool> {
    static void Write(SaveFileWriter& out, bool value) { out.BoolValue(value); }
    static engine::Result<bool> Read(SaveFileReader& in) { return in.BoolValue(); }
};
template <>
struct ValueCodec<std::int32_t> {
    static void Write(SaveFileWriter& out, std::int32_t value) { out.Int32Value(value); }
    static engine::Result<std::int32_t> Read(SaveFileReader& in) { return in.Int32Value(); }
};
template <>
struct ValueCodec<std::string> {
    static void Write(SaveFileWriter& out, const std::string& value) { out.StringValue(value); }
    static engine::Result<std::string> Read(SaveFileReader& in) { return in.StringValue(); }
};
// A string that may hold no value (written absent).
template <>
struct ValueCodec<std::optional<std::string>> {
    static void Write(SaveFileWriter& out, const std::optional<std::string>& value) {
        out.OptionalStringValue(value);
    }
    static engine::Result<std::optional<std::string>> Read(SaveFileReader& in) {
        return in.OptionalStringValue();
    }
};
// A member the file may lack: empty until it is read. Always written (an
// empty one as an absent value).
template <typename T>
struct ValueCodec<std::optional<std::optional<T>>> {
    static void Write(SaveFileWriter& out, const std::optional<std::optional<T>>& value) {
        ValueCodec<std::optional<T>>::Write(out, value.value_or(std::nullopt));
    }
    static engine::Result<std::optional<std::optional<T>>> Read(SaveFileReader& in) {
        auto value = ValueCodec<std::optional<T>>::Read(in);
        if (!value) return engine::Error{value.error()};
        return std::optional<std::optional<T>>(std::move(*value));
    }
};
template <>
struct ValueCodec<glm::vec3> {
    static void Write(SaveFileWriter& out, const glm::vec3& value) { out.VectorValue(value); }
    static engine::Result<glm::vec3> Read(SaveFileReader& in) { return in.VectorValue(); }
};
template <>
struct ValueCodec<glm::quat> {
    static void Write(SaveFileWriter& out, const glm::quat& value) { out.RotationValue(value); }
    static engine::Result<glm::quat> Read(SaveFileReader& in) { return in.RotationValue(); }
};
template <>
struct ValueCodec<engine::Color> {
    static void Write(SaveFileWriter& out, const engine::Color& value) { out.ColorValue(value); }
    static engine::Result<engine::Color> Read(SaveFileReader& in) { return in.ColorValue(); }
};

enum class MemberKind { Field, Property };
// A record without a required member is damaged; an optional one the file
// lacks leaves the value the record started with.
enum class MemberNeed { Optional, Required };

// One row of a record's table.
template <typename Record>
struct RecordMember {
    std::string_view name;
    MemberKind kind;
    MemberNeed need;
    void (*write)(SaveFileWriter& out, const Record& record);
    // Reads the value into the record: true, or the error.
    engine::Result<bool> (*read)(SaveFileReader& in, Record& record);
};

template <typename>
struct MemberPointerTraits;
template <typename R, typename T>
struct MemberPointerTraits<T R::*> {
    using Record = R;
    using Value = T;
};

// The row of the data member `field`, written and read by its type's codec.
// `Record` is the table's record type: the member's class or one derived from it.
template <auto field, typename Record = typename MemberPointerTraits<decltype(field)>::Record>
constexpr RecordMember<Record> Member(std::string_view name, MemberKind kind = MemberKind::Field,
                                      MemberNeed need = MemberNeed::Optional) {
    using Value = typename MemberPointerTraits<decltype(field)>::Value;
    return {name, kind, need,
            [](SaveFileWriter& out, const Record& record) { ValueCodec<Value>::Write(out, record.*field); },
            [](SaveFileReader& in, Record& record) {
                return Assign(ValueCodec<Value>::Read(in), record.*field);
            }};
}

template <typename Record>
constexpr std::int32_t CountMembers(std::span<const RecordMember<Record>> table, MemberKind kind) {
    std::int32_t count = 0;
    for (const auto& member : table)
        if (member.kind == kind) ++count;
    return count;
}

// A record value: its fields, then its properties, each in table order.
template <typename Record>
void WriteRecord(SaveFileWriter& out, const Record& record, std::span<const RecordMember<Record>> table) {
    out.BeginRecord(CountMembers(table, MemberKind::Field));
    for (const auto& member : table) {
        if (member.kind != MemberKind::Field) continue;
        out.Member(member.name);
        member.write(out, record);
    }
    out.BeginProperties(CountMembers(table, MemberKind::Property));
    for (const auto& member : table) {
        if (member.kind != MemberKind::Property) continue;
        out.Member(member.name);
        member.write(out, record);
    }
}

// Reads a record value into `record`, each member by its name wherever it
// stands (field or property); a name the table lacks fails the read.
// A required member the record lacks fails the read once the record is read.
template <typename Record>
engine::Status ReadRecord(SaveFileReader& in, Record& record, std::span<const RecordMember<Record>> table) {
    std::vector<bool> seen(table.size(), false);
    auto status = in.Record([&](std::string_view name) -> engine::Result<bool> {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].name != name) continue;
            seen[i] = true;
            return table[i].read(in, record);
        }
        return false;
    });
    if (!status) return status;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].need == MemberNeed::Required && !seen[i])
            return engine::Error{std::string("record lacks its member \"") + std::string(table[i].name) +
                                 "\""};
    return status;
}

}  // namespace savefile
