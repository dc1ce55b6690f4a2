// SaveData: the save-data component and singleton. It owns the current look
// record (`saveData`) and the account record (`m_accountInfo`), and keeps
// looks and the account on the device, all in the persistent data directory:
//   "SaveData.dat"      the working look, mirrors what the user wears;
//   "SaveData_<n>.dat"  the look of save slot n (0..98), marks the slot used;
//   "SaveData_<n>.png"  the slot's preview picture (a picture record, not a bare PNG);
//   "vornika.acc"       the account record.
// Every file is replaced atomically; a file that exists but cannot be read
// or does not decode is logged and treated as missing. A damaged working look
// or account file is kept aside first (".bad", ".bad.1", ...), so the
// defaults written later do not replace it.
//
// The record operations change the record only, each through the slot
// rules (character/look_rules.h). A change of what she wears is committed
// with CommitLook, which writes the working look; the character then shows
// the record (ModelHandler::ReconcileLook). A slot's preview is taken by the
// capture component, which the controller hands in as `screenShotCapture`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "character/equip_position.h"
#include "character/item_state.h"
#include "character/look_store.h"
#include "character/save_context.h"
#include "engine/media/image.h"
#include "engine/scene/component.h"
#include "persistence/account_info.h"
#include "persistence/save_slots.h"

class SaveData : public engine::Component, public LookStore {
public:
    using SaveContext = ::SaveContext;
    using AccountInfo = ::AccountInfo;

    static constexpr int32_t MaxSaveSlotPage = save_slots::kPageCount;
    static constexpr int32_t MaxSlotCount = save_slots::kSlotCount;

    // The most recently created SaveData, or nullptr.
    static SaveData* Instance();

    SaveData();
    ~SaveData() override;

    // The current look; nothing until the working look is loaded.
    std::unique_ptr<SaveContext> saveData;
    // The account: the one holder of the user id and the account key;
    // nothing until the account is loaded, then the same object for the
    // whole run (the game-server client reads the key from it).
    std::shared_ptr<AccountInfo> m_accountInfo;

    // ---- the look record ----
    const SaveContext* CurrentLook() const override { return saveData.get(); }
    // Makes `look` the current look and writes it as the working look
    // ("SaveData.dat"), so that what she wears now is what the next start
    // shows. True when written.
    bool CommitLook(SaveContext look);
    // The slot for an item type string; logs and answers None for an unknown
    // one. The table is the equip slots' own (character/equip_position.h).
    static EquipPosition ItemTypeToPos(std::string_view itemType);
    // A type that maps to None changes no slot.
    void SetEquipItem(int32_t itemID, const std::string& itemType) override;
    bool IsEquipedItem(int32_t itemID, const std::string& itemType) const;
    ItemState* GetItemState(const std::string& itemType);
    ItemState* GetItemState(EquipPosition pos) override;
    bool IsEquipedPos(EquipPosition pos) const override;
    // Empties the slot; its colours, position and rot stay.
    void RemoveEquipItem(EquipPosition pos);
    void RemoveEquipItemAll();
    int32_t HairPaletteIndex() const override;
    void SetHairPaletteIndex(int32_t index) override;
    int32_t BrowPaletteIndex() const override;
    void SetBrowPaletteIndex(int32_t index);

    // ---- looks on the device ----
    // Copies the main camera's pose into the record (when there is a main
    // camera), then writes the record to the file. True when written.
    bool Save(const std::string& filePath);
    // True when the file was read and is now the current look (the main camera
    // moves to its pose). A missing or undecodable "SaveData.dat" gives the
    // default look in memory; any other file leaves the look as it was.
    bool Load(const std::string& filePath);
    static std::string MakeSaveDataName(int32_t slotNumber);
    static std::string MakeSaveImageName(int32_t slotNumber);
    bool IsSlotSaved(int32_t index) const;
    // Deletes the slot's look file and then its preview, when the look file exists.
    void RemoveSave(int32_t index);
    // The slot's preview, or nothing when the preview file is missing or bad.
    std::optional<engine::Image> SavedScreenShot(int32_t index) const;
    // Takes a slot preview: `onStartScreen` runs at once, before the call
    // returns; once the frame is read, `onEndScreen` and then `onCompleteSave`
    // with the picture (empty when none could be read). False when no capture
    // was started (then none of the three runs).
    using Action = std::function<void()>;
    using ScreenShotCapture = std::function<bool(std::function<void(engine::Image)> onCompleteSave,
                                                 Action onStartScreen, Action onEndScreen)>;
    ScreenShotCapture screenShotCapture;

    // Writes the current look to the slot's look file with the camera pose,
    // starts the preview capture (the two screen actions go to it) and saves
    // the account; `saveCallback` runs once the preview file is written. A
    // preview that cannot be taken or written never costs the look: the
    // look file stays, a preview left from an older look is removed, and
    // `saveCallback` still runs. Nothing runs for a slot out of range or a
    // look file that could not be written.
    void SaveSlot(int32_t slotNumber, Action saveCallback, Action startScreenShot, Action endScreenShot);
    // Writes a captured preview as the slot's preview file, or removes a stale
    // one when `preview` is empty or does not encode. True when written.
    bool StoreSlotPreview(int32_t slotNumber, const engine::Image& preview);
    // Loads the slot as the current look, writes it as the working look and
    // then runs `loadCallback`. False, with the look as it was and no
    // callback, when the slot is out of range or cannot be loaded.
    bool LoadSlot(int32_t slotNumber, const std::function<void()>& loadCallback);

    // ---- the account ----
    // Reads "vornika.acc" (the defaults, written at once, when there is
    // none), then the user id and account key from the key-value store.
    void LoadAccount();
    // Writes "vornika.acc", then stores the user id and account key in the
    // key-value store; both files are the user's alone (0600). True when
    // both were written.
    bool SaveAccount();
    std::string UserID() const;
    void SetUserID(std::string value);
    std::string UserEmail() const;
    void SetUserEmail(std::string value);
    bool IsFirstLogin() const;
    void SetIsFirstLogin(bool value);
    bool UserAgree() const;
    void SetUserAgree(bool value);
    int32_t LoginAccountType() const;
    void SetLoginAccountType(int32_t value);
    bool IsBGMPlay() const;
    void SetIsBGMPlay(bool value);
    bool IsEffectPlay() const;
    void SetIsEffectPlay(bool value);
    // True without any network connection, or while no user id has been received.
    bool IsOfflineMode() const;

private:
    // The current record, or nullptr with an error naming `operation`.
    SaveContext* Record(std::string_view operation) const;
    AccountInfo* Account(std::string_view operation) const;
    const AccountInfo& AccountOrDefaults() const;
};
