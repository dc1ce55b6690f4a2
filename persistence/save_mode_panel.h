// SaveModePanel: the view of the save screen's slot page. Draws the page
// label and the three slot objects of a page from the save slots on the
// device: a used slot shows its preview picture and its delete control, an
// empty one the empty frame only. Each drawing reads the previews again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "persistence/save_slots.h"

class SaveModePanel : public engine::Component {
public:
    struct SaveModeInfo {
        engine::Ref<engine::ui::Text> pageText;
        // The three slot objects of a page, in slot order. Each has a frame
        // image, a first child for the preview and a second, the delete control.
        std::vector<engine::Ref<engine::GameObject>> savePanelArray;
    };

    // Frame of a used slot.
    static constexpr const char* kUsedSlotSprite = "Slot_Frame";

    SaveModeInfo info;
    std::string emptySprite = "Slot_Empty";

    // "<page + 1>/<maxPage>", then the page's slots.
    void ShowCurrentPage(std::int32_t currentPageIndex, std::int32_t maxPage);
    void SetPanelInfo(std::int32_t currentPageIndex);

    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
};
