#include "app/screens/save_mode.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/ui_helpers.h"
#include "engine/core/log.h"
#include "persistence/save_data.h"
#include "persistence/save_mode_panel.h"
#include "persistence/save_slots.h"

namespace {
// Localised questions of the save screen.
constexpr std::int32_t kAskDelete = 8;
constexpr std::int32_t kAskOverwrite = 9;
constexpr std::int32_t kAskSaveEmpty = 10;
constexpr std::int32_t kAskLoad = 11;
constexpr std::int32_t kSlotUnreadable = 14;
}  // namespace

GameContext::SaveMode::SaveMode(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::SaveMode), "SaveMode") {}

void GameContext::SaveMode::Enter() {
    SceneBase::Enter();
    loadFailedNotice_ = false;  // a notice for a visit that has ended is not shown on this one
    SetShown(context->savePanel, true);
    sm = context->savePanel ? context->savePanel->GetComponent<SaveModePanel>() : nullptr;
    if (!sm) engine::Log::Error("SaveMode : the save panel has no SaveModePanel");
    ShowCurrentPage();
    context->ShowPlayUI(false);
    RefreshTextInfo();
}

void GameContext::SaveMode::Execute() {
    // NOTE: told a frame later: the question's popup closes after its OK
    // action has run, and would close a notice shown from inside it.
    if (!loadFailedNotice_) return;
    loadFailedNotice_ = false;
    context->MessagePopup(
        kSlotUnreadable, [] {}, nullptr);
}

void GameContext::SaveMode::Exit() {
    SceneBase::Exit();
    SetShown(context->savePanel, false);
    context->ShowPlayUI(true);
    SetShown(context->basePanel, true);
}

void GameContext::SaveMode::RefreshTextInfo() {
    SetLabel(context->labelSaveLoad.get(), isSaveMode ? "SAVE" : "LOAD");
}

void GameContext::SaveMode::ShowCurrentPage() {
    // Without a SaveModePanel nothing is drawn, but the messages are still handled.
    if (auto* panel = sm.get()) panel->ShowCurrentPage(currentPage, save_slots::kPageCount);
}

void GameContext::SaveMode::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "Save1" || msg == "Save2" || msg == "Save3") {
        // The last character gives the zero-based position on the page: "Save3" yields '3' - '1' =
        // 2.
        SaveLoadAction(msg.back() - '1');
    } else if (msg == "Delete1" || msg == "Delete2" || msg == "Delete3") {
        DeletePopup(save_slots::SlotNumber(currentPage, msg.back() - '1'));
    } else if (msg == "Prev") {
        // Paging stops at the ends instead of wrapping: Prev on page 0 stays there, and Next stops
        // at kPageCount - 1.
        currentPage = std::max(0, currentPage - 1);
    } else if (msg == "Next") {
        currentPage = std::min(save_slots::kPageCount - 1, currentPage + 1);
    } else if (msg == "SaveMode") {
        isSaveMode = true;
        RefreshTextInfo();
    } else if (msg == "LoadMode") {
        isSaveMode = false;
        RefreshTextInfo();
    } else if (msg == "Exit" || msg == "BackButton") {
        context->SetState(UIState::Play);
    }
    // Whatever the message was, the page is drawn again.
    ShowCurrentPage();
}

void GameContext::SaveMode::SaveLoadAction(std::int32_t slotIndex) {
    SaveData* data = SaveData::Instance();
    if (!data) {
        engine::Log::Error("save data is null");
        return;
    }
    const std::int32_t n = save_slots::SlotNumber(currentPage, slotIndex);
    auto close = [this] { context->CloseMessagePopup(); };
    if (isSaveMode) {
        GameContext* controller = context;
        context->MessagePopup(
            data->IsSlotSaved(n) ? kAskOverwrite : kAskSaveEmpty,
            [this, controller, n] {
                SaveData* save = SaveData::Instance();
                if (!save) return;
                // The page drawn once the preview is stored is the one shown then.
                save->SaveSlot(
                    n, [this] { ShowCurrentPage(); }, [controller] { controller->OnStartSaveScreenShot(); },
                    [controller] { controller->OnEndSaveScreenShot(); });
            },
            close);
        return;
    }
    if (!data->IsSlotSaved(n)) return;
    context->MessagePopup(
        kAskLoad,
        [this, n] {
            SaveData* save = SaveData::Instance();
            if (!save) return;
            // A slot that cannot be read (its file vanished or is damaged)
            // leaves the record, and so her, as they were; the user is told.
            if (!save->LoadSlot(n, [this] {
                    context->InitItems();
                    context->ShowSavedCameraPreset();
                })) {
                engine::Log::Error(fmt::format("Slot {} was not loaded; the look worn before stays on", n));
                loadFailedNotice_ = true;
            }
        },
        close);
}

// Takes a slot number already worked out by SlotNumber, unlike SaveLoadAction, which takes a
// position on the page.
void GameContext::SaveMode::DeletePopup(std::int32_t index) {
    SaveData* data = SaveData::Instance();
    if (!data || !data->IsSlotSaved(index)) return;
    context->MessagePopup(
        kAskDelete,
        [this, index] {
            if (SaveData* save = SaveData::Instance()) save->RemoveSave(index);
            ShowCurrentPage();
        },
        [this] { context->CloseMessagePopup(); });
}
