#include "persistence/save_file_codec.h"

#include <fmt/format.h>
#include <spng.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/media/png.h"
#include "persistence/save_file_reader.h"
#include "persistence/save_file_writer.h"

using engine::Error;
using engine::Result;

namespace {

// Stores a read value in `target`: true when read, the error otherwise.
template <typename T, typename U>
Result<bool> Assign(Result<T> value, U& target) {
    if (!value) return Error{value.error()};
    target = std::move(*value);
    return true;
}

// A decoded value is one whole file: nothing may follow it.
template <typename T>
Result<T> Whole(SaveFileReader& reader, engine::Status status, T value) {
    if (!status) return Error{status.error()};
    if (auto end = reader.ExpectEnd(); !end) return Error{end.error()};
    return value;
}

// ---- look record ------------------------------------------------------------

void WriteItemState(SaveFileWriter& out, const ItemState& state) {
    out.BeginRecord(6);
    out.Member("equipItemType");
    out.StringValue(state.equipItemType);
    out.Member("equipItemID");
    out.Int32Value(state.equipItemID);
    out.Member("color1");
    out.ColorValue(state.color1);
    out.Member("color2");
    out.ColorValue(state.color2);
    out.Member("position");
    out.VectorValue(state.position);
    out.Member("rot");
    out.RotationValue(state.rot);
    out.BeginProperties(2);
    out.Member("Color1");
    out.ColorValue(state.Color1());
    out.Member("Color2");
    out.ColorValue(state.Color2());
}

engine::Status ReadItemState(SaveFileReader& in, ItemState& state) {
    return in.Record([&](std::string_view name) -> Result<bool> {
        if (name == "equipItemType") return Assign(in.StringValue(), state.equipItemType);
        if (name == "equipItemID") return Assign(in.Int32Value(), state.equipItemID);
        if (name == "color1" || name == "Color1") return Assign(in.ColorValue(), state.color1);
        if (name == "color2" || name == "Color2") return Assign(in.ColorValue(), state.color2);
        if (name == "position") return Assign(in.VectorValue(), state.position);
        if (name == "rot") return Assign(in.RotationValue(), state.rot);
        return false;
    });
}

Result<bool> ReadItemStates(SaveFileReader& in, SaveContext& record) {
    auto length = in.BeginArray();
    if (!length) return Error{length.error()};
    if (*length != kEquipSlotCount) {
        return Error{fmt::format("holds {} item states, a look has {}", *length, kEquipSlotCount)};
    }
    // Each element starts from an empty slot, as a new record's would.
    for (std::size_t i = 0; i < record.itemStates.size(); ++i) {
        ItemState state;
        if (auto read = ReadItemState(in, state); !read) {
            return Error{fmt::format("item state {}: {}", i, read.error())};
        }
        record.itemStates[i] = std::move(state);
    }
    return true;
}

// ---- picture ------------------------------------------------------------------

// The largest preview a file may announce; the app writes 210 x 300.
constexpr std::uint32_t kMaxPictureSide = 4096;

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The size in the PNG header, read before anything is decoded so that a
// corrupt header cannot ask for a huge pixel buffer.
Result<std::pair<std::uint32_t, std::uint32_t>> PngSize(std::span<const std::uint8_t> png) {
    std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(0));
    if (!ctx) return Error{"out of memory"};
    spng_ihdr ihdr{};
    int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size());
    if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc != 0) return Error{fmt::format("picture data is not a PNG: {}", spng_strerror(rc))};
    return std::pair{ihdr.width, ihdr.height};
}

}  // namespace

std::vector<std::uint8_t> SaveFileCodec::EncodeSaveContext(const SaveContext& record) {
    SaveFileWriter out;
    out.Reserve(32 * 1024);
    out.BeginRecord(6);
    out.Member("SaveVersion");
    out.Int32Value(record.SaveVersion);
    out.Member("itemStates");
    out.BeginArray(kEquipSlotCount);
    for (const auto& state : record.itemStates) WriteItemState(out, state);
    out.Member("cameraPosition");
    out.VectorValue(record.cameraPosition);
    out.Member("cameraRotation");
    out.RotationValue(record.cameraRotation);
    out.Member("hairPaletteIndex");
    out.Int32Value(record.hairPaletteIndex);
    out.Member("browPaletteIndex");
    out.Int32Value(record.browPaletteIndex);
    out.BeginProperties(0);
    return out.Take();
}

Result<SaveContext> SaveFileCodec::DecodeSaveContext(std::span<const std::uint8_t> bytes) {
    SaveFileReader in(bytes);
    SaveContext record;
    auto status = in.Record([&](std::string_view name) -> Result<bool> {
        if (name == "SaveVersion") return Assign(in.Int32Value(), record.SaveVersion);
        if (name == "itemStates") return ReadItemStates(in, record);
        if (name == "cameraPosition") return Assign(in.VectorValue(), record.cameraPosition);
        if (name == "cameraRotation") return Assign(in.RotationValue(), record.cameraRotation);
        if (name == "hairPaletteIndex") return Assign(in.Int32Value(), record.hairPaletteIndex);
        if (name == "browPaletteIndex") return Assign(in.Int32Value(), record.browPaletteIndex);
        return false;
    });
    return Whole(in, std::move(status), std::move(record));
}

std::vector<std::uint8_t> SaveFileCodec::EncodeAccountInfo(const AccountInfo& record) {
    const AccountSave* account = AccountSave::Instance();
    SaveFileWriter out;
    out.BeginRecord(6);
    out.Member("SaveVersion");
    out.Int32Value(record.SaveVersion);
    out.Member("loginAccountType");
    out.Int32Value(record.loginAccountType);
    out.Member("IsFirstLogin");
    out.BoolValue(record.IsFirstLogin);
    out.Member("IsUserAgreed");
    out.BoolValue(record.IsUserAgreed);
    out.Member("BgmPlay");
    out.BoolValue(record.BgmPlay);
    out.Member("EffectPlay");
    out.BoolValue(record.EffectPlay);
    out.BeginProperties(2);
    out.Member("UserID");
    out.OptionalStringValue(account->userID);
    out.Member("UserEmail");
    out.OptionalStringValue(account->userEMail);
    return out.Take();
}

Result<AccountInfo> SaveFileCodec::DecodeAccountInfo(std::span<const std::uint8_t> bytes) {
    SaveFileReader in(bytes);
    AccountInfo record;
    // Property values wait here until the whole file has been read.
    std::optional<std::optional<std::string>> userID;
    std::optional<std::optional<std::string>> userEmail;
    auto status = in.Record([&](std::string_view name) -> Result<bool> {
        if (name == "SaveVersion") return Assign(in.Int32Value(), record.SaveVersion);
        if (name == "loginAccountType") return Assign(in.Int32Value(), record.loginAccountType);
        if (name == "IsFirstLogin") return Assign(in.BoolValue(), record.IsFirstLogin);
        if (name == "IsUserAgreed") return Assign(in.BoolValue(), record.IsUserAgreed);
        if (name == "BgmPlay") return Assign(in.BoolValue(), record.BgmPlay);
        if (name == "EffectPlay") return Assign(in.BoolValue(), record.EffectPlay);
        if (name == "UserID") return Assign(in.OptionalStringValue(), userID);
        if (name == "UserEmail") return Assign(in.OptionalStringValue(), userEmail);
        return false;
    });
    auto result = Whole(in, std::move(status), std::move(record));
    if (result) {
        if (userID) AccountSave::Instance()->userID = *userID;
        if (userEmail) AccountSave::Instance()->userEMail = *userEmail;
    }
    return result;
}

Result<std::vector<std::uint8_t>> SaveFileCodec::EncodePicture(const engine::Image& image) {
    auto png = engine::EncodePng(image);
    if (!png) return Error{png.error()};
    SaveFileWriter out;
    out.Reserve(png->size() * 2 + 512);
    auto block = out.BeginBlock();
    auto entry = out.BeginEntry("width");
    out.Int32Value(image.width);
    out.EndEntry(entry);
    entry = out.BeginEntry("height");
    out.Int32Value(image.height);
    out.EndEntry(entry);
    entry = out.BeginEntry("rawTextureData");
    out.ByteArrayValue(*png);
    out.EndEntry(entry);
    // The sampling settings of a new picture; readers need none of them.
    const std::pair<const char*, const char*> enums[] = {{"dimension", "Tex2D"}, {"filterMode", "Bilinear"}};
    for (const auto& [name, member] : enums) {
        entry = out.BeginEntry(name);
        out.EnumValue(member);
        out.EndEntry(entry);
    }
    entry = out.BeginEntry("anisoLevel");
    out.Int32Value(1);
    out.EndEntry(entry);
    for (const char* name : {"wrapMode", "wrapModeU", "wrapModeV", "wrapModeW"}) {
        entry = out.BeginEntry(name);
        out.EnumValue("Clamp");
        out.EndEntry(entry);
    }
    entry = out.BeginEntry("mipMapBias");
    out.FloatValue(0.0f);
    out.EndEntry(entry);
    entry = out.BeginEntry("name");
    out.StringValue("");
    out.EndEntry(entry);
    entry = out.BeginEntry("hideFlags");
    out.EnumValue("None");
    out.EndEntry(entry);
    out.EndBlock(block);
    return out.Take();
}

Result<engine::Image> SaveFileCodec::DecodePicture(std::span<const std::uint8_t> bytes) {
    SaveFileReader in(bytes);
    int32_t width = -1;
    int32_t height = -1;
    std::vector<std::uint8_t> png;
    // The sampling settings are skipped with their entry offsets.
    auto status = in.Block([&](std::string_view name) -> Result<bool> {
        if (name == "width") return Assign(in.Int32Value(), width);
        if (name == "height") return Assign(in.Int32Value(), height);
        if (name == "rawTextureData") return Assign(in.ByteArrayValue(), png);
        return false;
    });
    if (!status) return Error{status.error()};
    if (auto end = in.ExpectEnd(); !end) return Error{end.error()};
    if (width <= 0 || height <= 0 || std::uint32_t(width) > kMaxPictureSide ||
        std::uint32_t(height) > kMaxPictureSide) {
        return Error{fmt::format("picture size {} x {} is not one a preview can have", width, height)};
    }
    auto size = PngSize(png);
    if (!size) return Error{size.error()};
    if (size->first != std::uint32_t(width) || size->second != std::uint32_t(height)) {
        return Error{fmt::format("picture says {} x {}, its PNG holds {} x {}", width, height, size->first,
                                 size->second)};
    }
    auto image = engine::DecodePng(png, 4);
    if (!image) return Error{image.error()};
    return std::move(*image);
}
