// The palette screen on the shipped content: the swatches take the palette's
// colours, a swatch press stores the palette position for the chosen target
// and writes the working look, the preview follows the picker, and the
// target survives leaving the screen.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/image.h"
#include "persistence/save_data.h"

namespace {

class PaletteScreen : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BootToPlay());
        ASSERT_NE(Context()->colorPicker.get(), nullptr);
        ASSERT_NE(Picker(), nullptr);
    }

    engine::ui::ColorPicker* Picker() const {
        return Context()->colorPicker->GetComponent<engine::ui::ColorPicker>();
    }
    void PressSwatch(std::size_t i) { Picker()->swatches[i]->GetComponent<engine::ui::Button>()->Click(); }
    // The play screen's own controls, hidden while the palette is open.
    std::vector<const GameContext::Ref*> PlayUI() const {
        return {&Context()->leftLine, &Context()->rightLine, &Context()->basePanel,
                &Context()->buttonPhotoMode, &Context()->SystemButton};
    }
    static engine::Color Html(const std::string& text) { return engine::Color::FromHtml(text).value(); }
};

void ExpectColor(engine::Color actual, engine::Color expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST_F(PaletteScreen, EnteringColoursTheSwatchesAndHidesThePlayUI) {
    Message("ColorButton");
    ASSERT_EQ(State(), "ColorPallete");
    EXPECT_TRUE(Context()->colorPanel->activeSelf());
    for (const auto* object : PlayUI()) EXPECT_FALSE((*object)->activeSelf()) << (*object)->name();

    const auto& palette = *StyleDB::Pallets();
    ASSERT_LE(palette.size(), Picker()->swatches.size());
    for (std::size_t i = 0; i < Picker()->swatches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Picker()->swatches[i]->activeSelf(), i < palette.size());
        if (i < palette.size()) ExpectColor(Picker()->SwatchImage(i)->color, Html(palette[i].ui_color));
    }

    Message("Exit");
    EXPECT_EQ(State(), "Play");
    EXPECT_FALSE(Context()->colorPanel->activeSelf());
    for (const auto* object : PlayUI()) EXPECT_TRUE((*object)->activeSelf()) << (*object)->name();
}

// The swatches read colours with the parser the build's catalogue check
// validates with: a short form that passes the check draws its colour, and
// only a colour the check refuses falls back to black.
TEST_F(PaletteScreen, SwatchesDrawShortFormColoursAsTheCatalogueCheckReadsThem) {
    auto& palette = *StyleDB::pallets;
    ASSERT_GE(palette.size(), 3u);
    palette[0].ui_color = "#f80";
    palette[1].ui_color = "#F804";
    palette[2].ui_color = "#f8";
    Message("ColorButton");
    ASSERT_EQ(State(), "ColorPallete");
    ExpectColor(Picker()->SwatchImage(0)->color, Html("#ff8800"));
    ExpectColor(Picker()->SwatchImage(1)->color, Html("#ff880044"));
    ExpectColor(Picker()->SwatchImage(2)->color, engine::Color::Black());
}

TEST_F(PaletteScreen, ASwatchStoresItsPositionForTheTargetAndWritesTheWorkingLook) {
    struct Case {
        const char* target;
        std::size_t swatch;
        int hair;  // expected palette indices afterwards
        int brow;
    };
    // In sequence: each press keeps what the earlier ones stored.
    const Case cases[] = {{"Eyebrow", 3, 0, 3}, {"Hair2", 1, 1, 3}, {"Hair1", 5, 5, 3}};
    Message("ColorButton");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Message(c.target);
        PressSwatch(c.swatch);
        EXPECT_EQ(SaveData::Instance()->HairPaletteIndex(), c.hair);
        EXPECT_EQ(SaveData::Instance()->BrowPaletteIndex(), c.brow);
        SaveContext file = WorkingLookFile();
        EXPECT_EQ(file.hairPaletteIndex, c.hair);
        EXPECT_EQ(file.browPaletteIndex, c.brow);
        // The press also reaches the preview through the picker's event.
        ExpectColor(Picker()->PreviewImage()->color, Picker()->SwatchImage(c.swatch)->color);
    }
}

TEST_F(PaletteScreen, TheTargetIsKeptBetweenVisitsAndThePreviewOnlyFollowsWhileOpen) {
    Message("ColorButton");
    Message("Eyebrow");
    Message("BackButton");
    ASSERT_EQ(State(), "Play");
    EXPECT_EQ(Picker()->listenerCount(), 0u);

    // Closed: a press still applies the swatch, but the preview stays.
    engine::Color before = Picker()->PreviewImage()->color;
    PressSwatch(2);
    ExpectColor(Picker()->PreviewImage()->color, before);

    Message("ColorButton");
    EXPECT_EQ(Context()->currentColorTarget, ColorChangeTarget::Eyebrow);
    EXPECT_EQ(Picker()->listenerCount(), 1u);
    PressSwatch(4);
    EXPECT_EQ(SaveData::Instance()->BrowPaletteIndex(), 4);
}

TEST_F(PaletteScreen, APositionOutsideThePaletteIsLoggedAndChangesNothing) {
    ClearLog();
    const int count = static_cast<int>(StyleDB::Pallets()->size());
    Context()->SetColorByDB(count);
    Context()->SetColorByDB(-1);
    EXPECT_EQ(Logged(engine::LogLevel::Error),
              (std::vector<std::string>{fmt::format("SetColorByDB : no palette entry at {}", count),
                                        "SetColorByDB : no palette entry at -1"}));
    EXPECT_EQ(SaveData::Instance()->HairPaletteIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "SaveData.dat"));
}

}  // namespace
