/*
 * Parses one table's text with nlohmann::json and copies each object's members into a record.
 * ReadCatalogueTable checks the outer shape, then wraps each element in a Row and passes it to the
 * ReadRecord overload for the record type, which lists the members to look up. The type of the
 * target field selects the Row::Read overload, and with it the JSON types that are accepted. A bad
 * member costs only its own field and a bad element only its own row, while a bad document ends
 * the whole read with nullopt.
 */
#include "catalogue/catalogue_reader.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"

namespace {

using Json = nlohmann::json;

// One array element being read; names the table and row in its complaints.
class Row {
public:
    // Keeps a view of the table name and a reference to the JSON object, so both must outlive the
    // Row. ReadCatalogueTable meets this by using it as a temporary within one call.
    Row(std::string_view table, std::size_t number, const Json& object)
        : table_(table), number_(number), object_(object) {}

    // The target is written only once a value is known to fit, so after a complaint it still holds
    // what it held before. 3000000000 is reported as out of range, and 2.5 as not an integer.
    void Read(const char* member, int& out) const {
        const Json* value = Find(member);
        if (!value) return;
        if (value->is_number_integer()) {
            // Unsigned and signed 64-bit values both land here; keep the ones
            // that fit a 32-bit field.
            if (value->is_number_unsigned()) {
                // The parser stores non-negative integers as unsigned. Reading them as signed
                // first would let 18446744073709551615 wrap to -1 and pass the range test.
                auto v = value->get<std::uint64_t>();
                if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                    out = static_cast<int>(v);
                    return;
                }
            } else {
                auto v = value->get<std::int64_t>();
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                    out = static_cast<int>(v);
                    return;
                }
            }
            Complain(member, "is out of the 32-bit range");
            return;
        }
        if (value->is_number_float()) {
            // Editors sometimes write 3.0 for 3; a whole number is taken as is.
            double v = value->get<double>();
            // The range is tested before the cast because converting an out-of-range double to int
            // is undefined. Integers too long for 64 bits also arrive here as floats and fail this
            // test, so they are reported as not an integer.
            if (std::trunc(v) == v && v >= std::numeric_limits<int>::min() &&
                v <= std::numeric_limits<int>::max()) {
                out = static_cast<int>(v);
                return;
            }
        }
        Complain(member, "is not an integer");
    }

    // Whole numbers are accepted too, so 30 and 30.0 give the same field value.
    void Read(const char* member, float& out) const {
        const Json* value = Find(member);
        if (!value) return;
        if (value->is_number()) {
            out = value->get<float>();
            return;
        }
        Complain(member, "is not a number");
    }

    // Numbers are not turned into text: 12 is a complaint, "12" is taken.
    void Read(const char* member, std::string& out) const {
        const Json* value = Find(member);
        if (!value) return;
        if (value->is_string()) {
            out = value->get<std::string>();
            return;
        }
        Complain(member, "is not a string");
    }

private:
    // nullptr for an absent member; JSON null counts as absent too.
    const Json* Find(const char* member) const {
        auto it = object_.find(member);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // The row number is the element's zero-based position in the array, not its "index" member.
    void Complain(const char* member, std::string_view problem) const {
        engine::Log::Error(fmt::format("catalogue {}: row {}: member \"{}\" {}; left at its zero value",
                                       table_, number_, member, problem));
    }

    std::string_view table_;
    std::size_t number_;
    const Json& object_;
};

// In every ReadRecord the quoted name is the JSON key, and the compiler does not check it against
// the field. A misspelled key looks like a missing member, so the field stays at its initial value
// with nothing logged.
void ReadRecord(const Row& row, ItemDB& r) {
    row.Read("index", r.index);
    row.Read("order", r.order);
    row.Read("prefab_name", r.prefab_name);
    row.Read("tex_name", r.tex_name);
    row.Read("icon_name", r.icon_name);
    row.Read("type", r.type);
    row.Read("color", r.color);
    row.Read("offset_y", r.offset_y);
    row.Read("add_type_1", r.add_type_1);
    row.Read("add_index_1", r.add_index_1);
}

// A missing shape number stays 0, which is a shape number itself; a mesh is left neutral only by
// an explicit -1.
void ReadRecord(const Row& row, ExpressionDB& r) {
    row.Read("index", r.index);
    row.Read("icon_name", r.icon_name);
    row.Read("eye", r.eye);
    row.Read("eye_value", r.eye_value);
    row.Read("eyelashes", r.eyelashes);
    row.Read("eyelashes_value", r.eyelashes_value);
    row.Read("eyebrow", r.eyebrow);
    row.Read("eyebrow_value", r.eyebrow_value);
    row.Read("mouth", r.mouth);
    row.Read("mouth_value", r.mouth_value);
}

void ReadRecord(const Row& row, EyeballDB& r) {
    row.Read("index", r.index);
    row.Read("icon_name", r.icon_name);
    row.Read("tiling_x", r.tiling_x);
    row.Read("tiling_y", r.tiling_y);
    row.Read("offset_x", r.offset_x);
    row.Read("offset_y", r.offset_y);
}

void ReadRecord(const Row& row, StringSetDB& r) {
    row.Read("index", r.index);
    row.Read("string_ko", r.string_ko);
    row.Read("string_en", r.string_en);
    row.Read("string_jp", r.string_jp);
}

// The spelling "deselet_img" has to match the key in the data, so the two can only be renamed
// together.
void ReadRecord(const Row& row, CategoryDB& r) {
    row.Read("type", r.type);
    row.Read("select_img", r.select_img);
    row.Read("deselet_img", r.deselet_img);
}

void ReadRecord(const Row& row, PaletteDB& r) {
    row.Read("index", r.index);
    row.Read("ui_color", r.ui_color);
    row.Read("hair_color", r.hair_color);
    row.Read("hair_color2", r.hair_color2);
    row.Read("brow_color", r.brow_color);
    row.Read("hair_rimColor", r.hair_rimColor);
    row.Read("hair_specularColor", r.hair_specularColor);
}

void ReadRecord(const Row& row, CameraDB& r) {
    row.Read("index", r.index);
    row.Read("dev_name", r.dev_name);
    row.Read("pos_x1", r.pos_x1);
    row.Read("pos_y1", r.pos_y1);
    row.Read("pos_z1", r.pos_z1);
    row.Read("pos_x2", r.pos_x2);
    row.Read("pos_y2", r.pos_y2);
    row.Read("pos_z2", r.pos_z2);
    row.Read("orbiterHeight1_y", r.orbiterHeight1_y);
    row.Read("modelHeight1_y", r.modelHeight1_y);
    row.Read("orbiterHeight2_y", r.orbiterHeight2_y);
    row.Read("modelHeight2_y", r.modelHeight2_y);
    row.Read("fov1", r.fov1);
    row.Read("fov2", r.fov2);
}

}  // namespace

template <typename Record>
std::optional<std::vector<Record>> ReadCatalogueTable(std::string_view table, std::string_view text) {
    Json document;
    // Empty text is a parse error and gives nullopt, whereas "[]" parses and gives an engaged
    // optional holding no rows.
    try {
        document = Json::parse(text);
    } catch (const Json::exception& error) {
        engine::Log::Error(
            fmt::format("catalogue {}: not a JSON array of objects ({})", table, error.what()));
        return std::nullopt;
    }
    if (!document.is_array()) {
        engine::Log::Error(fmt::format("catalogue {}: not a JSON array of objects", table));
        return std::nullopt;
    }

    std::vector<Record> records;
    records.reserve(document.size());
    // Skipped elements leave no gap: from an object, a 5 and another object come two records, and
    // records[1] is row 2. Positions in the result can therefore differ from the logged row
    // numbers.
    for (std::size_t i = 0; i < document.size(); ++i) {
        const Json& element = document[i];
        if (!element.is_object()) {
            engine::Log::Error(fmt::format("catalogue {}: row {} is not an object; skipped", table, i));
            continue;
        }
        // A new record for each row keeps a member missing here from inheriting the previous row's
        // value.
        Record record;
        ReadRecord(Row(table, i, element), record);
        records.push_back(std::move(record));
    }
    return records;
}

// The template body is visible only in this file, so each record type needs its instantiation here
// to link. A new type also needs a ReadRecord overload above and an extern declaration in the
// header.
template std::optional<std::vector<ItemDB>> ReadCatalogueTable<ItemDB>(std::string_view, std::string_view);
template std::optional<std::vector<ExpressionDB>> ReadCatalogueTable<ExpressionDB>(std::string_view,
                                                                                   std::string_view);
template std::optional<std::vector<EyeballDB>> ReadCatalogueTable<EyeballDB>(std::string_view,
                                                                             std::string_view);
template std::optional<std::vector<StringSetDB>> ReadCatalogueTable<StringSetDB>(std::string_view,
                                                                                 std::string_view);
template std::optional<std::vector<CategoryDB>> ReadCatalogueTable<CategoryDB>(std::string_view,
                                                                               std::string_view);
template std::optional<std::vector<PaletteDB>> ReadCatalogueTable<PaletteDB>(std::string_view,
                                                                             std::string_view);
template std::optional<std::vector<CameraDB>> ReadCatalogueTable<CameraDB>(std::string_view,
                                                                           std::string_view);
