#include "persistence/save_file_codec.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/media/png.h"
#include "persistence/save_file_reader.h"
#include "persistence/save_file_record.h"
#include "persistence/save_file_writer.h"

using engine::Error;
using engine::Result;

namespace {

using savefile::Assign;
using savefile::Member;
using savefile::MemberKind;
// Every field of a look is written with it; a look without one is damaged.
constexpr auto Required = savefile::MemberNeed::Required;
using savefile::RecordMember;

// A decoded value is one whole file: nothing may follow it.
template <typename T>
Result<T> Whole(SaveFileReader& reader, engine::Status status, T value) {
    // The read error is tested first: after a failed read the position is somewhere inside a
    // value, and a complaint about leftover bytes would hide the real cause.
    if (!status) return Error{status.error()};
    if (auto end = reader.ExpectEnd(); !end) return Error{end.error()};
    return value;
}

// ---- look record ------------------------------------------------------------

constexpr RecordMember<ItemState> kItemStateMembers[] = {
    Member<&ItemState::equipItemType>("equipItemType", MemberKind::Field, Required),
    Member<&ItemState::equipItemID>("equipItemID", MemberKind::Field, Required),
    Member<&ItemState::color1>("color1", MemberKind::Field, Required),
    Member<&ItemState::color2>("color2", MemberKind::Field, Required),
    Member<&ItemState::position>("position", MemberKind::Field, Required),
    Member<&ItemState::rot>("rot", MemberKind::Field, Required),
    // The colour accessors' properties: the same two colours again.
    Member<&ItemState::color1>("Color1", MemberKind::Property),
    Member<&ItemState::color2>("Color2", MemberKind::Property),
};

}  // namespace

// The look's item states: an array of exactly one record per equip slot.
template <>
struct savefile::ValueCodec<std::array<ItemState, kEquipSlotCount>> {
    static void Write(SaveFileWriter& out, const std::array<ItemState, kEquipSlotCount>& states) {
        out.BeginArray(kEquipSlotCount);
        for (const auto& state : states) savefile::WriteRecord<ItemState>(out, state, kItemStateMembers);
    }
    static Result<std::array<ItemState, kEquipSlotCount>> Read(SaveFileReader& in) {
        auto length = in.BeginArray();
        if (!length) return Error{length.error()};
        // BeginArray only bounds the length by the bytes left. Without an exact match a shorter
        // array would make the loop read the following field as an item, and a longer one would
        // leave items to be taken for field names.
        if (*length != kEquipSlotCount) {
            return Error{fmt::format("holds {} item states, a look has {}", *length, kEquipSlotCount)};
        }
        // Each element starts from an empty slot, as a new record's would.
        std::array<ItemState, kEquipSlotCount> states{};
        for (std::size_t i = 0; i < states.size(); ++i) {
            // The index is put in front of the inner error, so a failure deep in one record still
            // tells which slot it belongs to.
            if (auto read = savefile::ReadRecord<ItemState>(in, states[i], kItemStateMembers); !read) {
                return Error{fmt::format("item state {}: {}", i, read.error())};
            }
        }
        return states;
    }
};

namespace {

constexpr RecordMember<SaveContext> kSaveContextMembers[] = {
    Member<&SaveContext::SaveVersion>("SaveVersion", MemberKind::Field, Required),
    Member<&SaveContext::itemStates>("itemStates", MemberKind::Field, Required),
    Member<&SaveContext::cameraPosition>("cameraPosition", MemberKind::Field, Required),
    Member<&SaveContext::cameraRotation>("cameraRotation", MemberKind::Field, Required),
    Member<&SaveContext::hairPaletteIndex>("hairPaletteIndex", MemberKind::Field, Required),
    Member<&SaveContext::browPaletteIndex>("browPaletteIndex", MemberKind::Field, Required),
};

// ---- account record -----------------------------------------------------------

// The account file: the six fields, then the identity values as the
// properties "UserID" and "UserEmail" (absent while the account holds none;
// a file without them leaves them empty).
constexpr RecordMember<AccountInfo> kAccountInfoMembers[] = {
    Member<&AccountInfo::SaveVersion>("SaveVersion"),
    Member<&AccountInfo::loginAccountType>("loginAccountType"),
    Member<&AccountInfo::IsFirstLogin>("IsFirstLogin"),
    Member<&AccountInfo::IsUserAgreed>("IsUserAgreed"),
    Member<&AccountInfo::BgmPlay>("BgmPlay"),
    Member<&AccountInfo::EffectPlay>("EffectPlay"),
    Member<&AccountInfo::userID>("UserID", MemberKind::Property),
    Member<&AccountInfo::userEMail>("UserEmail", MemberKind::Property),
};

// ---- picture ------------------------------------------------------------------

// The largest preview a file may announce; the app writes 210 x 300.
constexpr std::uint32_t kMaxPictureSide = 4096;

}  // namespace

std::vector<std::uint8_t> SaveFileCodec::EncodeSaveContext(const SaveContext& record) {
    SaveFileWriter out;
    // A starting capacity that saves repeated growth: some 280 vector, rotation and colour blocks
    // of at least 62 bytes each already come to more than 17,000 bytes.
    out.Reserve(32 * 1024);
    savefile::WriteRecord<SaveContext>(out, record, kSaveContextMembers);
    return out.Take();
}

Result<SaveContext> SaveFileCodec::DecodeSaveContext(std::span<const std::uint8_t> bytes) {
    SaveFileReader in(bytes);
    SaveContext record;
    auto status = savefile::ReadRecord<SaveContext>(in, record, kSaveContextMembers);
    return Whole(in, std::move(status), std::move(record));
}

std::vector<std::uint8_t> SaveFileCodec::EncodeAccountInfo(const AccountInfo& record) {
    SaveFileWriter out;
    savefile::WriteRecord<AccountInfo>(out, record, kAccountInfoMembers);
    return out.Take();
}

Result<AccountInfo> SaveFileCodec::DecodeAccountInfo(std::span<const std::uint8_t> bytes) {
    SaveFileReader in(bytes);
    AccountInfo record;
    auto status = savefile::ReadRecord<AccountInfo>(in, record, kAccountInfoMembers);
    return Whole(in, std::move(status), std::move(record));
}

Result<std::vector<std::uint8_t>> SaveFileCodec::EncodePicture(const engine::Image& image) {
    auto png = engine::EncodePng(image);
    if (!png) return Error{png.error()};
    SaveFileWriter out;
    // Each array byte is stored as a presence byte and a value byte, hence the doubling; the 512
    // leaves room for the other entries. A PNG of 40,000 bytes reserves 80,512.
    out.Reserve(png->size() * 2 + 512);
    // The format places a closing offset ahead of the content it covers. Each Begin call therefore
    // returns a token for its matching End, and every entry has to be ended before the block is.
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
    // Starting at -1 makes a block without a width or height entry fail the size check below.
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
    // The sign is tested before the casts to unsigned. Together with the comparison against the
    // PNG header further down, this limit also binds the PNG itself, to 4096 x 4096 or 16,777,216
    // pixels.
    if (width <= 0 || height <= 0 || std::uint32_t(width) > kMaxPictureSide ||
        std::uint32_t(height) > kMaxPictureSide) {
        return Error{fmt::format("picture size {} x {} is not one a preview can have", width, height)};
    }
    // The PNG header is checked before anything is decoded, so that a corrupt
    // header cannot ask for a huge pixel buffer.
    auto size = engine::ReadPngSize(png);
    if (!size) return Error{fmt::format("picture data is not a PNG: {}", size.error())};
    // Each side is compared by itself: a stored 210 x 300 with a PNG of 300 x 210 is refused
    // although the pixel counts agree.
    if (size->width != std::uint32_t(width) || size->height != std::uint32_t(height)) {
        return Error{fmt::format("picture says {} x {}, its PNG holds {} x {}", width, height, size->width,
                                 size->height)};
    }
    auto image = engine::DecodePng(png, 4);
    if (!image) return Error{image.error()};
    return std::move(*image);
}
