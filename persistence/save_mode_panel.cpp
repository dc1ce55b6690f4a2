/*
 * Turns a page index into what the save screen shows, taking saved state and pictures from the
 * SaveData singleton. ShowCurrentPage writes the label and hands over to SetPanelInfo, which
 * redraws each slot as used or empty. Deserialize binds the objects they draw on, so it has to run
 * first for anything to appear.
 */
#include "persistence/save_mode_panel.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/image.h"
#include "persistence/save_data.h"

namespace {

engine::ui::Image* ImageOf(engine::GameObject* object) {
    return object ? object->GetComponent<engine::ui::Image>() : nullptr;
}

// Does nothing when the slot has too few children; `index` must not be negative, as only the upper
// bound is checked.
void SetChildShown(engine::GameObject& slot, int index, bool shown) {
    if (index < slot.childCount()) slot.GetChild(index)->SetActive(shown);
}

}  // namespace

void SaveModePanel::ShowCurrentPage(std::int32_t currentPageIndex, std::int32_t maxPage) {
    if (auto* text = info.pageText.get()) text->SetText(fmt::format("{}/{}", currentPageIndex + 1, maxPage));
    SetPanelInfo(currentPageIndex);
}

void SaveModePanel::SetPanelInfo(std::int32_t currentPageIndex) {
    SaveData* data = SaveData::Instance();
    // Logged but not fatal: the `data &&` test below then draws every slot as empty.
    if (!data) engine::Log::Error("save data is null");
    for (int k = 0; k < save_slots::kSlotsPerPage; ++k) {
        // A list shorter than the page yields null here instead of an out-of-range access, and the
        // remaining slots are still drawn.
        engine::GameObject* slot =
            k < static_cast<int>(info.savePanelArray.size()) ? info.savePanelArray[k].get() : nullptr;
        if (!slot) {
            engine::Log::Error(fmt::format("SaveModePanel : slot object {} is missing", k));
            continue;
        }
        // Page 2, k = 1 gives slot 3 * 2 + 1 = 7.
        const std::int32_t n = save_slots::SlotNumber(currentPageIndex, k);
        engine::GameObject* preview = slot->childCount() > 0 ? slot->GetChild(0) : nullptr;
        if (data && data->IsSlotSaved(n)) {
            if (auto* frame = ImageOf(slot)) frame->SetSprite(kUsedSlotSprite);
            SetChildShown(*slot, 0, true);
            // A look without its preview file shows the preview child with no picture.
            auto picture = data->SavedScreenShot(n);
            if (auto* image = ImageOf(preview))
                image->SetTexture(picture ? engine::Texture::FromImage(std::move(*picture)) : nullptr);
            SetChildShown(*slot, 1, true);
        } else {
            if (auto* frame = ImageOf(slot)) frame->SetSprite(emptySprite);
            if (auto* image = ImageOf(preview)) image->SetTexture(nullptr);  // release the old picture
            SetChildShown(*slot, 0, false);
            SetChildShown(*slot, 1, false);
        }
    }
}

void SaveModePanel::Deserialize(const nlohmann::json& data, engine::SceneReader& reader) {
    reader.Bind(info.pageText, data.value("pageText", nlohmann::json()));
    reader.BindList(info.savePanelArray, data.value("savePanelArray", nlohmann::json()));
    // A missing key keeps the current sprite name.
    emptySprite = data.value("emptySprite", emptySprite);
}
