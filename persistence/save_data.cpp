#include "persistence/save_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "camera/camera_control.h"
#include "character/look_rules.h"
#include "engine/core/log.h"
#include "engine/platform/file_util.h"
#include "engine/platform/platform.h"
#include "engine/scene/transform.h"
#include "persistence/account_save.h"
#include "persistence/save_file_codec.h"

namespace {

// Not owned: it points at the SaveData constructed last, and is null while there is none.
SaveData* g_instance = nullptr;

// Load treats this name specially: it is the one whose failure produces the default look.
constexpr const char* kWorkingLookFile = "SaveData.dat";
constexpr const char* kAccountFile = "vornika.acc";

// Valid slots run from 0 to MaxSlotCount - 1.
bool IsSlotInRange(int32_t slot) {
    return slot >= 0 && slot < SaveData::MaxSlotCount;
}

// File names come from this file's constants and the slot names; anything
// that could leave the data directory is a caller's mistake.
bool IsPlainFileName(std::string_view name) {
    // Both separators are refused on every platform. A name such as "a..b" passes, since without a
    // separator it cannot climb out of the directory.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

// The data directory, "/", then the name; "\" in the directory is written "/".
std::string DataFilePath(std::string_view name) {
    std::string directory = engine::Platform::Current().PersistentDataPath().string();
    std::replace(directory.begin(), directory.end(), '\\', '/');
    return fmt::format("{}/{}", directory, name);
}

bool WriteSaveFile(std::string_view name, std::span<const std::uint8_t> bytes,
                   engine::FileAccess access = engine::FileAccess::Shared) {
    if (!IsPlainFileName(name)) {
        engine::Log::Error(fmt::format("Save file name \"{}\" is not a plain file name", name));
        return false;
    }
    const std::string path = DataFilePath(name);
    if (auto written = engine::WriteFileAtomic(path, bytes, access); !written) {
        engine::Log::Error(fmt::format("Save file {} was not written: {}", path, written.error()));
        return false;
    }
    return true;
}

// Why a save file gave no value.
enum class ReadTrouble {
    None,
    Missing,   // nothing stands under the name
    Unusable,  // something stands there but cannot be read or decoded
};

// Reads and decodes one file. A missing file, one that cannot be read (an
// I/O error, a directory in its place) and one that does not decode each log
// one warning naming the file and answer nothing; `trouble` tells them apart.
template <typename Decode>
auto ReadSaveFile(std::string_view name, Decode decode, ReadTrouble* trouble = nullptr)
    -> std::optional<std::decay_t<decltype(*decode({}))>> {
    ReadTrouble ignored;
    ReadTrouble& outcome = trouble ? *trouble : ignored;
    outcome = ReadTrouble::Unusable;
    if (!IsPlainFileName(name)) {
        engine::Log::Error(fmt::format("Save file name \"{}\" is not a plain file name", name));
        outcome = ReadTrouble::Missing;
        return std::nullopt;
    }
    const std::string path = DataFilePath(name);
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
        engine::Log::Warning(fmt::format("Save file {} does not exist", path));
        outcome = ReadTrouble::Missing;
        return std::nullopt;
    }
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) {
        engine::Log::Warning(
            fmt::format("Save file {} cannot be read ({}); treated as missing", path, bytes.error()));
        return std::nullopt;
    }
    auto value = decode(std::span<const std::uint8_t>(*bytes));
    if (!value) {
        engine::Log::Warning(
            fmt::format("Save file {} cannot be decoded ({}); treated as missing", path, value.error()));
        return std::nullopt;
    }
    outcome = ReadTrouble::None;
    return std::move(*value);
}

// Moves an unusable file aside before defaults take its name, and logs what
// happened to it. True when nothing stands under the name any more.
bool KeepUnusableFile(std::string_view what, std::string_view name) {
    const std::string path = DataFilePath(name);
    auto kept = engine::KeepAside(path);
    if (kept) {
        engine::Log::Warning(
            fmt::format("{} {} kept as {}; the defaults are used", what, path, kept->string()));
        return true;
    }
    engine::Log::Warning(
        fmt::format("{} {} could not be kept ({}); the defaults are used", what, path, kept.error()));
    return false;
}

// True for a regular file or a link to one. A directory, or a path whose status cannot be read,
// counts as absent, and nothing is logged.
bool FileExists(std::string_view name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(DataFilePath(name), ec);
}

}  // namespace

SaveData* SaveData::Instance() {
    return g_instance;
}

// A later instance takes over from an earlier one.
SaveData::SaveData() {
    g_instance = this;
}

SaveData::~SaveData() {
    // If A was built and then B, destroying A must not clear the pointer to B.
    if (g_instance == this) g_instance = nullptr;
}

SaveContext* SaveData::Record(std::string_view operation) const {
    if (!saveData) engine::Log::Error(fmt::format("SaveData - {} before the look was loaded", operation));
    return saveData.get();
}

// ---- the look record ----------------------------------------------------------

EquipPosition SaveData::ItemTypeToPos(std::string_view itemType) {
    // The leading `::` picks the free function; without it this method would call itself without
    // end.
    return ::ItemTypeToPos(itemType);
}

bool SaveData::CommitLook(SaveContext look) {
    saveData = std::make_unique<SaveContext>(std::move(look));
    return Save(kWorkingLookFile);
}

void SaveData::SetEquipItem(int32_t itemID, const std::string& itemType) {
    if (SaveContext* record = Record("SetEquipItem"))
        *record = look_rules::SetEquipItem(std::move(*record), itemID, itemType);
}

bool SaveData::IsEquipedItem(int32_t itemID, const std::string& itemType) const {
    const SaveContext* record = Record("IsEquipedItem");
    return record && look_rules::IsEquipedItem(*record, itemID, itemType);
}

// The pointer leads into the current record, which Load replaces, so it should not be kept across
// a Load.
ItemState* SaveData::GetItemState(const std::string& itemType) {
    SaveContext* record = Record("GetItemState");
    return record ? record->GetItemState(ItemTypeToPos(itemType)) : nullptr;
}

ItemState* SaveData::GetItemState(EquipPosition pos) {
    SaveContext* record = Record("GetItemState");
    return record ? record->GetItemState(pos) : nullptr;
}

bool SaveData::IsEquipedPos(EquipPosition pos) const {
    const SaveContext* record = Record("IsEquipedPos");
    if (!record) return false;
    const ItemState* state = record->GetItemState(pos);
    // -1 marks an empty slot; 0 is an ordinary item id, used several times in the default look.
    return state && state->equipItemID != -1;
}

void SaveData::RemoveEquipItem(EquipPosition pos) {
    if (SaveContext* record = Record("RemoveEquipItem"))
        *record = look_rules::RemoveEquipItem(std::move(*record), pos);
}

void SaveData::RemoveEquipItemAll() {
    if (SaveContext* record = Record("RemoveEquipItemAll"))
        *record = look_rules::RemoveEquipItemAll(std::move(*record));
}

// Answers 0 when no look is loaded, which only the log tells apart from a stored 0.
int32_t SaveData::HairPaletteIndex() const {
    const SaveContext* record = Record("HairPaletteIndex");
    return record ? record->hairPaletteIndex : 0;
}

void SaveData::SetHairPaletteIndex(int32_t index) {
    if (SaveContext* record = Record("SetHairPaletteIndex"))
        *record = look_rules::SetHairPaletteIndex(std::move(*record), index);
}

int32_t SaveData::BrowPaletteIndex() const {
    const SaveContext* record = Record("BrowPaletteIndex");
    return record ? record->browPaletteIndex : 0;
}

void SaveData::SetBrowPaletteIndex(int32_t index) {
    if (SaveContext* record = Record("SetBrowPaletteIndex"))
        *record = look_rules::SetBrowPaletteIndex(std::move(*record), index);
}

// ---- looks on the device ----------------------------------------------------

bool SaveData::Save(const std::string& filePath) {
    if (!saveData) {
        engine::Log::Warning(fmt::format("SaveData - no look to write to {}", filePath));
        return false;
    }
    if (auto pose = CameraControl::ViewToSave()) {
        saveData->cameraPosition = pose->position;
        saveData->cameraRotation = pose->rotation;
    }
    return WriteSaveFile(filePath, SaveFileCodec::EncodeSaveContext(*saveData));
}

bool SaveData::Load(const std::string& filePath) {
    ReadTrouble trouble;
    auto record = ReadSaveFile(filePath, SaveFileCodec::DecodeSaveContext, &trouble);
    if (record) {
        saveData = std::make_unique<SaveContext>(std::move(*record));
        CameraControl::ApplySavedView(saveData->cameraPosition, saveData->cameraRotation);
        return true;
    }
    if (filePath == kWorkingLookFile) {
        // The next put-on writes the working look: a damaged one is kept
        // aside first rather than lost under the default look.
        if (trouble == ReadTrouble::Unusable) KeepUnusableFile("Save file", filePath);
        engine::Log::Error("make default save file - bacause no save file ");
        saveData = std::make_unique<SaveContext>(look_rules::FirstRunLook());
    }
    return false;
}

// Slot 3 gives "SaveData_3.dat". The underscore keeps slot files apart from the working
// "SaveData.dat", so saving a slot never overwrites it.
std::string SaveData::MakeSaveDataName(int32_t slotNumber) {
    return fmt::format("SaveData_{}.dat", slotNumber);
}

// Uses the same number as the look file; that shared number is all that ties the two files
// together.
std::string SaveData::MakeSaveImageName(int32_t slotNumber) {
    return fmt::format("SaveData_{}.png", slotNumber);
}

bool SaveData::IsSlotSaved(int32_t index) const {
    if (!IsSlotInRange(index)) {
        engine::Log::Error(fmt::format("Asked for wrong slot number : {}", index));
        return false;
    }
    return FileExists(MakeSaveDataName(index));
}

void SaveData::RemoveSave(int32_t index) {
    if (!IsSlotSaved(index)) return;
    for (const std::string& name : {MakeSaveDataName(index), MakeSaveImageName(index)}) {
        std::error_code ec;
        std::filesystem::remove(DataFilePath(name), ec);  // a missing preview is no error
        if (ec)
            engine::Log::Error(
                fmt::format("Save file {} was not deleted: {}", DataFilePath(name), ec.message()));
    }
}

std::optional<engine::Image> SaveData::SavedScreenShot(int32_t index) const {
    if (!IsSlotInRange(index)) {
        engine::Log::Error(fmt::format("Asked for wrong slot number : {}", index));
        return std::nullopt;
    }
    return ReadSaveFile(MakeSaveImageName(index), SaveFileCodec::DecodePicture);
}

void SaveData::SaveSlot(int32_t slotNumber, Action saveCallback, Action startScreenShot,
                        Action endScreenShot) {
    engine::Log::Info(fmt::format("Mac slot count : {}", MaxSlotCount));
    if (!IsSlotInRange(slotNumber)) {
        engine::Log::Error(fmt::format("Try to save wrong slog number : {}", slotNumber));
        return;
    }
    // The look first: whatever happens to the preview, the slot keeps it.
    if (!Save(MakeSaveDataName(slotNumber))) {
        engine::Log::Error(
            fmt::format("SaveData - slot {} was not saved: its look file was not written", slotNumber));
        return;
    }
    auto onPreview = [this, slotNumber, saveCallback](engine::Image preview) {
        StoreSlotPreview(slotNumber, preview);
        preview = {};  // released before the page reads the file again
        if (saveCallback) saveCallback();
    };
    const bool started = screenShotCapture &&
                         screenShotCapture(onPreview, std::move(startScreenShot), std::move(endScreenShot));
    SaveAccount();
    if (!started) {
        engine::Log::Error(fmt::format(
            "SaveData - no preview capture for slot {}; the look is saved without one", slotNumber));
        onPreview({});
    }
}

bool SaveData::StoreSlotPreview(int32_t slotNumber, const engine::Image& preview) {
    const std::string name = MakeSaveImageName(slotNumber);
    std::string trouble;
    if (preview.empty()) {
        trouble = "no picture was captured";
    } else if (auto bytes = SaveFileCodec::EncodePicture(preview); !bytes) {
        trouble = fmt::format("the picture does not encode ({})", bytes.error());
    } else if (WriteSaveFile(name, *bytes)) {
        return true;
    } else {
        trouble = "the file was not written";
    }
    // An older look's picture would stand for this one: it goes, and the slot
    // shows its look without a preview.
    engine::Log::Error(
        fmt::format("SaveData - slot {} keeps its look without a preview: {}", slotNumber, trouble));
    std::error_code ec;
    std::filesystem::remove(DataFilePath(name), ec);
    if (ec)
        engine::Log::Error(fmt::format("Save file {} was not deleted: {}", DataFilePath(name), ec.message()));
    return false;
}

bool SaveData::LoadSlot(int32_t slotNumber, const std::function<void()>& loadCallback) {
    if (IsSlotInRange(slotNumber) && Load(MakeSaveDataName(slotNumber))) {
        // The loaded look is what she wears now, also after a restart.
        Save(kWorkingLookFile);
        if (loadCallback) loadCallback();
        return true;
    }
    engine::Log::Error(fmt::format("Try to load wrong slot number : {}", slotNumber));
    return false;
}

// ---- the account --------------------------------------------------------------

SaveData::AccountInfo* SaveData::Account(std::string_view operation) const {
    if (!m_accountInfo)
        engine::Log::Error(fmt::format("SaveData - {} before the account was loaded", operation));
    return m_accountInfo.get();
}

// Used by the getters, which may be asked before loading: they then see a first login, terms not
// agreed, no sign-in platform, and music and effects on, without any log line.
const SaveData::AccountInfo& SaveData::AccountOrDefaults() const {
    static const AccountInfo defaults;
    return m_accountInfo ? *m_accountInfo : defaults;
}

void SaveData::LoadAccount() {
    engine::Log::Info("SaveData - LoadAccount In");
    // The account file names the user: one that others could read (written
    // by an older build, or copied in) becomes the user's alone first.
    const std::string path = DataFilePath(kAccountFile);
    if (auto restricted = engine::RestrictToOwner(path); !restricted)
        engine::Log::Warning(fmt::format("Account file: {}", restricted.error()));
    else if (*restricted)
        engine::Log::Info(
            fmt::format("Account file {} could be read by others; it is now the user's alone", path));
    ReadTrouble trouble;
    auto record = ReadSaveFile(kAccountFile, SaveFileCodec::DecodeAccountInfo, &trouble);
    AccountInfo loaded;
    if (record) {
        loaded = std::move(*record);
    } else {
        // A file that exists but cannot be used is kept aside, not lost under
        // the defaults; one that cannot be moved is not written over either.
        bool free = trouble != ReadTrouble::Unusable || KeepUnusableFile("Account file", kAccountFile);
        if (free)
            WriteSaveFile(kAccountFile, SaveFileCodec::EncodeAccountInfo(loaded),
                          engine::FileAccess::OwnerOnly);
    }
    // The key-value entries are the copy that counts.
    AccountSave::LoadAccount(loaded);
    // The account stays the same object across loads: the server client
    // holds on to it.
    if (m_accountInfo)
        *m_accountInfo = std::move(loaded);
    else
        m_accountInfo = std::make_shared<AccountInfo>(std::move(loaded));
    engine::Log::Info("SaveData - LoadAccount Out");
}

bool SaveData::SaveAccount() {
    if (!m_accountInfo) {
        engine::Log::Warning("SaveData - no account record to write");
        return false;
    }
    const bool file = WriteSaveFile(kAccountFile, SaveFileCodec::EncodeAccountInfo(*m_accountInfo),
                                    engine::FileAccess::OwnerOnly);
    const bool store = AccountSave::SaveAccount(*m_accountInfo);
    return file && store;
}

std::string SaveData::UserID() const {
    return AccountOrDefaults().UserID();
}
void SaveData::SetUserID(std::string value) {
    if (auto* account = Account("SetUserID")) account->SetUserID(std::move(value));
}
std::string SaveData::UserEmail() const {
    return AccountOrDefaults().UserEmail();
}
void SaveData::SetUserEmail(std::string value) {
    if (auto* account = Account("SetUserEmail")) account->SetUserEmail(std::move(value));
}

bool SaveData::IsFirstLogin() const {
    return AccountOrDefaults().IsFirstLogin;
}
void SaveData::SetIsFirstLogin(bool value) {
    // Before LoadAccount the value is dropped, and a later load would not bring it back.
    if (auto* account = Account("SetIsFirstLogin")) account->IsFirstLogin = value;
}

bool SaveData::UserAgree() const {
    return AccountOrDefaults().IsUserAgreed;
}
void SaveData::SetUserAgree(bool value) {
    if (auto* account = Account("SetUserAgree")) account->IsUserAgreed = value;
}

int32_t SaveData::LoginAccountType() const {
    return AccountOrDefaults().loginAccountType;
}
void SaveData::SetLoginAccountType(int32_t value) {
    if (auto* account = Account("SetLoginAccountType")) account->loginAccountType = value;
}

bool SaveData::IsBGMPlay() const {
    return AccountOrDefaults().BgmPlay;
}
void SaveData::SetIsBGMPlay(bool value) {
    if (auto* account = Account("SetIsBGMPlay")) account->BgmPlay = value;
}

bool SaveData::IsEffectPlay() const {
    return AccountOrDefaults().EffectPlay;
}
void SaveData::SetIsEffectPlay(bool value) {
    if (auto* account = Account("SetIsEffectPlay")) account->EffectPlay = value;
}

// True without a network, and also with one while no user id is held. UserID() is "" until it is
// loaded or set, so the answer is true before LoadAccount.
bool SaveData::IsOfflineMode() const {
    if (!engine::Platform::Current().IsNetworkReachable()) return true;
    return UserID().empty();
}
