// The item browser of the play screen: main categories, the sub-category
// toggles, the item buttons, the pick (put on or take off, by the slot rules
// of character/look_rules.h) committed to the look record, which the
// character then shows (ModelHandler::ReconcileLook), and the restore of the
// saved look onto a new character. Operations of GameContext. Without a
// character (its model missing) the record side still works.
#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "app/game_context.h"
#include "catalogue/item_categories.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/look_rules.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "persistence/save_data.h"

namespace {

const PaletteDB* PaletteWithIndex(std::int32_t index) {
    const auto* pallets = StyleDB::Pallets();
    if (!pallets) return nullptr;
    for (const PaletteDB& row : *pallets)
        if (row.index == index) return &row;
    return nullptr;
}

}  // namespace

// ---- main and sub-categories --------------------------------------------------------

void GameContext::HandleMainCategory(const std::string& itemType) {
    PlayEffect(SoundCase::Select);
    if (itemType != "makeup" && isExitFromMakeUpMode) {
        if (ModelHandler* handler = modelHandler.get()) handler->RestoreMakeUpMode();
        isExitFromMakeUpMode = false;
    }
    engine::Log::Debug("MainCategory Changed To :" + itemType);
    for (const auto& category : MainCategories()) {
        if (category.name != itemType) continue;
        SetSubCategory(category.subCategories);
        if (itemType == "makeup") {
            isExitFromMakeUpMode = true;
            if (ModelHandler* handler = modelHandler.get()) handler->SetMakeUpMode();
        }
        return;
    }
}

void GameContext::SetSubCategory(const std::vector<std::string>& itemTypes) {
    for (auto& old : subCategoryButtons) {
        if (!old) continue;
        // Out of the group now: the group would otherwise switch the dying
        // toggles off (and run their actions) when the new first one goes on.
        if (auto* toggle = old->GetComponent<engine::ui::Toggle>()) {
            toggle->SetGroup(nullptr);
            toggle->RemoveAllListeners();
        }
        engine::GameObject::Destroy(old.get());
    }
    subCategoryButtons.clear();

    engine::GameObject* templateObject = subCategoryButtonTemplate.get();
    engine::GameObject* panel = subCategoryPanel.get();
    if (!templateObject || !panel) {
        engine::Log::Error("Sub category template or panel is missing");
        return;
    }
    auto* group = panel->GetComponent<engine::ui::ToggleGroup>();
    for (const std::string& type : itemTypes) {
        auto* copy = engine::GameObject::Instantiate(*templateObject, panel);
        copy->SetName("SubCategory " + type);  // unique in the bar, so scripts can name it
        copy->transform().SetLocalScale(glm::vec3(1.0f));
        const CategoryDB* category = StyleDB::GetCategory(type);
        // Without a category row the toggle has no sprites; it still works.
        std::string selectImg = category ? category->select_img : std::string();
        std::string deselectImg = category ? category->deselet_img : std::string();

        auto* image = copy->GetComponent<engine::ui::Image>();
        if (image) {
            image->SetSprite(uiAtlas, deselectImg);
            image->SetNativeSize();
        }
        auto* toggle = copy->GetComponent<engine::ui::Toggle>();
        if (toggle) {
            toggle->AddListener([this, type, selectImg, deselectImg,
                                 imageRef = engine::Ref<engine::ui::Image>(image)](bool on) {
                if (on) HandleSubCategory(type);
                if (auto* shown = imageRef.get()) shown->SetSprite(uiAtlas, on ? selectImg : deselectImg);
            });
            toggle->targetGraphic = image;
            toggle->spriteState = engine::ui::SpriteState{};
            toggle->spriteState.pressedSprite = selectImg;
            toggle->spriteState.disabledSprite = deselectImg;
        }
        subCategoryButtons.emplace_back(copy);
        if (toggle && group) toggle->SetGroup(group);
    }
    if (itemTypes.empty()) return;
    HandleSubCategory(itemTypes.front());
    // NOTE: switching the first toggle on runs its action, which fills the
    // first sub-category a second time.
    if (auto* first = subCategoryButtons.front()
                          ? subCategoryButtons.front()->GetComponent<engine::ui::Toggle>()
                          : nullptr)
        first->SetIsOn(true);
}

void GameContext::HandleSubCategory(const std::string& category) {
    engine::Log::Debug("SubCategory Changed To :" + category);
    prevTarget = nullptr;
    itemCategoryFilter = category;

    for (auto& old : itemButtons) {
        engine::GameObject* button = old.get();
        if (!button) continue;
        // Detached first so that the list's layout drops it at once.
        button->SetParent(nullptr);
        if (auto* click = button->GetComponent<engine::ui::Button>()) click->RemoveAllListeners();
        engine::GameObject::Destroy(button);
    }
    itemButtons.clear();

    if (category == "facial") {
        if (const auto* rows = StyleDB::Expressions())
            for (const ExpressionDB& row : *rows) MakeItemButton("facial", row.index, row.icon_name);
    } else if (category == "eyeball") {
        if (const auto* rows = StyleDB::Eyeballs())
            for (const EyeballDB& row : *rows) MakeItemButton("eyeball", row.index, row.icon_name);
    } else if (const auto* rows = StyleDB::GetItemDBList(category)) {
        for (const ItemDB& row : *rows) {
            if (row.type == category) {
                MakeItemButton(row.type, row.index, row.icon_name);
            } else {
                engine::Log::Debug(fmt::format("Pass to Make Item Button : {} , {}", row.type, row.index));
            }
        }
    }

    SaveData* data = SaveData::Instance();
    const ItemState* worn = data ? data->GetItemState(SaveData::ItemTypeToPos(category)) : nullptr;
    if (!worn || worn->equipItemID == -1) return;
    // A copy: selecting does not change the list, but the list is ours to rebuild.
    auto buttons = itemButtons;
    for (auto& button : buttons) {
        auto* tag = button ? button->GetComponent<StyleDB>() : nullptr;
        if (tag && tag->itemIndex == worn->equipItemID) SetSelectItemButton(button.get());
    }
}

void GameContext::SubPanelCategoryChanged(const std::string& category) {
    itemCategoryFilter = category;
    for (auto& button : itemButtons) {
        if (!button) continue;
        auto* tag = button->GetComponent<StyleDB>();
        button->SetActive(tag && tag->itemType == category);
    }
}

// ---- item buttons --------------------------------------------------------------------

void GameContext::MakeItemButton(const std::string& itemType, std::int32_t itemIndex,
                                 const std::string& icon_name) {
    engine::GameObject* templateObject = equipItemButtonTemplate.get();
    if (!templateObject || !itemButtonContent) {
        engine::Log::Error("Item button template or content is missing");
        return;
    }
    auto* copy = engine::GameObject::Instantiate(*templateObject, itemButtonContent.get());
    copy->SetName(
        fmt::format("Item {} {}", itemType, itemIndex));  // unique in the list, so scripts can name it
    copy->transform().SetLocalScale(glm::vec3(1.0f));
    copy->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    auto* tag = copy->AddComponent<StyleDB>();
    tag->itemIndex = itemIndex;
    tag->itemType = itemType;

    if (auto* icon = copy->GetComponentInChildren<engine::ui::Image>(engine::IncludeInactive::Yes))
        icon->SetSprite(UsesSecondIconAtlas(itemType) ? iconAtlas2 : iconAtlas, icon_name);

    if (!SaveData::Instance()) engine::Log::Error("save data is null");

    if (auto* button = copy->GetComponent<engine::ui::Button>()) {
        button->AddListener([this, itemIndex, itemType, self = engine::Ref<engine::GameObject>(copy)] {
            ItemButtonClicked(itemIndex, itemType);
            SetSelectItemButton(self.get());
        });
    }
    itemButtons.emplace_back(copy);
}

void GameContext::ItemButtonClicked(std::int32_t itemIndex, const std::string& itemType) {
    engine::Log::Debug(fmt::format("Item Clicked : {} type : {}", itemIndex, itemType));
    PlayEffect(SoundCase::Select);
    SaveData* data = SaveData::Instance();
    if (!data) {
        engine::Log::Error("save data is null");
        return;
    }
    if (!data->saveData) {
        engine::Log::Error("ItemButtonClicked : no look is loaded; nothing is put on");
        return;
    }
    // A worn default item picked again stays on: nothing changes, nothing is written.
    ChangeLook(look_rules::Pick(*data->saveData, itemIndex, itemType));
}

bool GameContext::ChangeLook(SaveContext look) {
    SaveData* data = SaveData::Instance();
    if (!data || !data->saveData) {
        engine::Log::Error("ChangeLook : no look is loaded; the change is dropped");
        return false;
    }
    if (look == *data->saveData) return false;
    data->CommitLook(std::move(look));
    if (ModelHandler* handler = modelHandler.get()) handler->ReconcileLook();
    return true;
}

void GameContext::SetSelectItemButton(engine::GameObject* target) {
    if (engine::GameObject* previous = prevTarget.get(); previous && previous->childCount() > 0)
        SetUIImageSprite(previous->GetChild(0), "Img_UI_Backboard01");
    if (prevTarget.get() != target && target && target->childCount() > 0)
        SetUIImageSprite(target->GetChild(0), "Img_UI_Backboard02");
    prevTarget = target;
}

// ---- restoring the saved look -----------------------------------------------------------

// The record is not changed: she is made to show it (a new character takes
// all of it, one dressed already what differs).
void GameContext::InitItems() {
    ModelHandler* handler = modelHandler.get();
    SaveData* data = SaveData::Instance();
    if (!handler) {
        engine::Log::Error("InitItems : there is no character to dress");
        return;
    }
    if (!data || !data->saveData) {
        engine::Log::Error("save data is null");
        return;
    }
    handler->AttachItem(0, "animation");
    handler->ReconcileLook();

    // NOTE: a saved palette index the catalogue lacks leaves that colour as the
    // model made it; the rest of the look still goes on.
    const PaletteDB* hair = PaletteWithIndex(data->HairPaletteIndex());
    const PaletteDB* brow = PaletteWithIndex(data->BrowPaletteIndex());
    if (!hair)
        engine::Log::Error(fmt::format("hair palette {} is not in the catalogue", data->HairPaletteIndex()));
    if (!brow)
        engine::Log::Error(
            fmt::format("eyebrow palette {} is not in the catalogue", data->BrowPaletteIndex()));
    ColorChanger* colors = PaletteColorChanger();
    if (brow && colors && data->IsEquipedPos(EquipPosition::Eyebrow)) colors->ApplyBrowPalette(*brow);
    if (hair && colors && data->IsEquipedPos(EquipPosition::Hair)) colors->ApplyHairPalette(*hair);
    handler->SetHeadScale(0.9f);
}
