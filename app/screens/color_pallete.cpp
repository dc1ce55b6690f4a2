/*
 * Runs the palette screen and applies the colours chosen for hair and eyebrows. Enter shows the
 * panel, hooks the picker and paints the swatches; Exit undoes the hook and brings the play
 * interface back. Messages set currentColorTarget, which SetColorByDB later reads to decide what
 * to recolour and which index of the look to store. The picker's own colour reports go to
 * ColorChanged and reach only the preview image.
 */
#include "app/screens/color_pallete.h"

#include <fmt/format.h>

#include "app/ui_helpers.h"
#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/look_rules.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/image.h"
#include "persistence/save_data.h"

// The target is set here and not in Enter, so reopening the screen keeps the part chosen last.
GameContext::ColorPallete::ColorPallete(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::ColorPallete), "ColorPallete") {
    context->currentColorTarget = ColorChangeTarget::Hair1;
}

engine::ui::ColorPicker* GameContext::ColorPallete::Picker() const {
    return context->colorPicker ? context->colorPicker->GetComponent<engine::ui::ColorPicker>() : nullptr;
}

void GameContext::ColorPallete::Enter() {
    SceneBase::Enter();
    // Shown first: the picker wakes (and hooks its swatches) when it first becomes active.
    SetShown(context->colorPanel, true);
    if (auto* picker = Picker()) {
        // A listener left by an Enter without an Exit goes first; otherwise each colour change
        // would be handled twice.
        if (colorChangedListener_) picker->RemoveListener(colorChangedListener_);
        colorChangedListener_ =
            picker->AddListener([this](engine::Color color) { context->ColorChanged(color); });
    } else {
        engine::Log::Error("ColorPallete : the colour picker is missing");
    }
    ColorButtonSetup();
    context->ShowPlayUI(false);
}

void GameContext::ColorPallete::Execute() {}

void GameContext::ColorPallete::Exit() {
    SceneBase::Exit();
    SetShown(context->colorPanel, false);
    if (auto* picker = Picker(); picker && colorChangedListener_)
        picker->RemoveListener(colorChangedListener_);
    // Cleared even when the picker is gone, so the next Enter does not try to remove a stale id.
    colorChangedListener_ = 0;
    context->ShowPlayUI(true);
}

void GameContext::ColorPallete::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "Hair1") {
        context->currentColorTarget = ColorChangeTarget::Hair1;
    } else if (msg == "Hair2") {
        context->currentColorTarget = ColorChangeTarget::Hair2;
    } else if (msg == "Eyebrow") {
        context->currentColorTarget = ColorChangeTarget::Eyebrow;
    } else if (msg == "Exit" || msg == "BackButton") {
        context->SetState(UIState::Play);
    }
}

void GameContext::ColorPallete::ColorButtonSetup() {
    auto* picker = Picker();
    const auto* palette = StyleDB::Pallets();
    if (!picker || !palette) return;
    if (picker->swatches.size() < palette->size())
        engine::Log::Error(fmt::format("ColorPallete : {} swatches for {} palette entries",
                                       picker->swatches.size(), palette->size()));
    // The loop runs over swatches, not entries: with 12 swatches and 10 entries, swatches 10 and
    // 11 are hidden; with 8 swatches, entries 8 and 9 are not shown and the error above is logged.
    for (std::size_t i = 0; i < picker->swatches.size(); ++i) {
        SetShown(picker->swatches[i], i < palette->size());
        if (i >= palette->size()) continue;
        // An unparsable colour leaves the parse's fallback (black), as the catalogue asked for it.
        if (auto* image = picker->SwatchImage(i))
            image->color = ParseHtmlString((*palette)[i].ui_color).value_or(engine::Color::Black());
    }
}

// ---- controller operations of the palette ----------------------------------------------

void GameContext::ColorChanged(engine::Color newColor) {
    auto* picker = colorPicker ? colorPicker->GetComponent<engine::ui::ColorPicker>() : nullptr;
    if (auto* preview = picker ? picker->PreviewImage() : nullptr) preview->color = newColor;
}

// `index` is a position in the palette. The negative test comes before the cast, which would turn
// -1 into a huge unsigned value.
void GameContext::SetColorByDB(std::int32_t index) {
    const auto* palette = StyleDB::Pallets();
    if (!palette || index < 0 || static_cast<std::size_t>(index) >= palette->size()) {
        engine::Log::Error(fmt::format("SetColorByDB : no palette entry at {}", index));
        return;
    }
    SaveData* data = SaveData::Instance();
    if (!data) {
        engine::Log::Error("save data is null");
        return;
    }
    if (!data->saveData) {
        engine::Log::Error("SetColorByDB : no look is loaded; the colour is not kept");
        return;
    }
    // Without hair (or without a character) nothing is recoloured, but the
    // choice is kept: every later hair takes the stored entry.
    const PaletteDB& entry = (*palette)[static_cast<std::size_t>(index)];
    ColorChanger* colors = PaletteColorChanger();
    // Worked on as a copy: the stored look stays as it was until CommitLook receives the whole
    // changed record. The colour is applied directly to the character here, since no ReconcileLook
    // follows as it does in ChangeLook.
    SaveContext look = *data->saveData;
    if (currentColorTarget == ColorChangeTarget::Hair1 || currentColorTarget == ColorChangeTarget::Hair2) {
        if (colors) colors->ApplyHairPalette(entry);
        look = look_rules::SetHairPaletteIndex(std::move(look), index);
    } else if (currentColorTarget == ColorChangeTarget::Eyebrow) {
        if (colors) colors->ApplyBrowPalette(entry);
        look = look_rules::SetBrowPaletteIndex(std::move(look), index);
    }
    // Written even when the entry was chosen already, as every choice is.
    data->CommitLook(std::move(look));
}

// A ColorChanger on the controller's own object wins over the character's. The result is null when
// neither exists, so callers must check it before recolouring.
ColorChanger* GameContext::PaletteColorChanger() const {
    if (auto* colors = gameObject().GetComponent<ColorChanger>()) return colors;
    ModelHandler* handler = modelHandler.get();
    return handler ? handler->colorChanger() : nullptr;
}
