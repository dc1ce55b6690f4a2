// The item browser of the play screen: main categories, the sub-category
// toggles, the item buttons, and the put-on and take-off rules on the look
// record, each paired with the change of the character (ModelHandler), and
// the restore of the saved look onto a new character. Operations of
// GameContext. Without a character (its model missing) the record side
// still works.
#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "app/game_context.h"
#include "catalogue/item_categories.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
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
    ModelHandler* handler = modelHandler.get();

    if (data->IsEquipedItem(itemIndex, itemType)) {
        if (ModelHandler::bHasDefaultItemCategory(itemType)) return;
        if (handler) handler->RemoveItem(itemIndex, itemType);
        data->RemoveEquipItem(ItemTypeToPos(itemType));
        return;  // a take-off does not write the working look
    }

    const EquipPosition slot = ItemTypeToPos(itemType);
    if (data->IsEquipedPos(slot)) {
        // NOTE: the previous item is taken off under the new item's type; the
        // two share the slot, and the ids are unique within the list.
        if (handler) handler->RemoveItem(data->GetItemState(slot)->equipItemID, itemType);
        data->RemoveEquipItem(slot);
    }
    data->SetEquipItem(itemIndex, itemType);
    if (handler) handler->AttachItem(itemIndex, itemType);

    if (itemType == "onepiece" && data->IsEquipedPos(EquipPosition::MiddleCloth)) {
        const ItemState skirt = *data->GetItemState(EquipPosition::MiddleCloth);
        if (handler) handler->RemoveItem(skirt.equipItemID, skirt.equipItemType);
        data->RemoveEquipItem(ItemTypeToPos(skirt.equipItemType));
    } else if (slot == EquipPosition::MiddleCloth) {
        const ItemState* upper = data->GetItemState(EquipPosition::UpperCloth);
        if (upper && upper->equipItemType == "onepiece") {
            if (handler) handler->RemoveItem(upper->equipItemID, "onepiece");
            data->RemoveEquipItem(EquipPosition::UpperCloth);
        }
    }
    data->Save("SaveData.dat");
}

void GameContext::SetSelectItemButton(engine::GameObject* target) {
    if (engine::GameObject* previous = prevTarget.get(); previous && previous->childCount() > 0)
        SetUIImageSprite(previous->GetChild(0), "Img_UI_Backboard01");
    if (prevTarget.get() != target && target && target->childCount() > 0)
        SetUIImageSprite(target->GetChild(0), "Img_UI_Backboard02");
    prevTarget = target;
}

// ---- restoring the saved look -----------------------------------------------------------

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

    for (int i = 0; i < kEquipSlotCount; ++i) {
        const auto pos = static_cast<EquipPosition>(i);
        const ItemState* state = data->GetItemState(pos);
        if (!state || state->equipItemID == -1) continue;
        // A copy: attaching never changes the record, but the record is not ours.
        const ItemState worn = *state;
        handler->AttachItem(worn.equipItemID, worn.equipItemType, worn.color1, worn.color2);
        if (pos == EquipPosition::Eyebrow && brow && colors) colors->ApplyBrowPalette(*brow);
        if (pos == EquipPosition::Hair && hair && colors) colors->ApplyHairPalette(*hair);
    }
    handler->SetHeadScale(0.9f);
}
