// The palette screen: hair and eyebrow colours from the catalogue palette.
#pragma once

#include "app/game_context.h"

namespace engine::ui {
class ColorPicker;
}

class GameContext::ColorPallete : public OrvikBase::SceneBase<GameContext> {
public:
    explicit ColorPallete(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    // Colours swatch i with the `ui_color` of palette entry i; swatches past
    // the palette are hidden.
    void ColorButtonSetup();

private:
    engine::ui::ColorPicker* Picker() const;

    // The ColorChanged handler on the picker while the screen is open (0: none).
    int colorChangedListener_ = 0;
};
