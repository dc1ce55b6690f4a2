// The palette screen on the shipped content: the swatches take the palette's
// colours, a swatch press stores the palette position for the chosen target
// and writes the working look, the preview follows the picker, and the
// target survives leaving the screen.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/game_context.h"
#include "app/vornika_app.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/button.h"
#include "engine/ui/color_picker.h"
#include "engine/ui/image.h"
#include "persistence/save_data.h"
#include "persistence/save_file_codec.h"

namespace {

class PaletteScreen : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("vornika-palette-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        AppOptions options;
        options.contentRoot = VORNIKA_CONTENT_ROOT;
        options.dataDirectory = dir_;
        options.scripted = true;
        app_ = VornikaApp::Create(options);
        ASSERT_NE(app_, nullptr);
        Frames(1);
        Message("UserAgreeNO");
        Frames(1);
        Message("PlayButton");
        Frames(3);
        ASSERT_EQ(State(), "Play");
        AttachPicker();
    }
    void TearDown() override {
        app_.reset();
        std::filesystem::remove_all(dir_);
    }

    // The picker as the scene describes it, unless the scene has it already.
    void AttachPicker() {
        engine::GameObject* host = Context()->colorPicker.get();
        ASSERT_NE(host, nullptr);
        if (host->GetComponent<engine::ui::ColorPicker>()) return;
        nlohmann::json swatches = nlohmann::json::array();
        for (int i = 0; i < 12; ++i)
            swatches.push_back("Vornika/InGame Canvas/Palette Panel/Color Picker/Swatches/Swatch " + std::to_string(i));
        const nlohmann::json data = {{"swatches", swatches},
                                     {"preview", "Vornika/InGame Canvas/Palette Panel/Color Picker/Preview"}};
        engine::SceneReader reader("test");
        host->AddComponent<engine::ui::ColorPicker>()->Deserialize(data, reader);
        reader.ResolveReferences({});
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) app_->RunFrame();
    }
    void Message(const std::string& msg) { Context()->HandleUIMessage(msg); }
    GameContext* Context() const { return app_->context(); }
    std::string State() const { return Context()->stateManager->GetCurrentState()->stateName; }
    engine::ui::ColorPicker* Picker() const { return Context()->colorPicker->GetComponent<engine::ui::ColorPicker>(); }
    void PressSwatch(std::size_t i) { Picker()->swatches[i]->GetComponent<engine::ui::Button>()->Click(); }
    SaveContext WorkingLookFile() const {
        std::ifstream in(dir_ / "SaveData.dat", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto record = SaveFileCodec::DecodeSaveContext(bytes);
        EXPECT_TRUE(record) << "SaveData.dat does not decode";
        return record ? record.value() : SaveContext{};
    }
    static engine::Color Html(const std::string& text) { return engine::Color::FromHtml(text).value(); }

    std::filesystem::path dir_;
    std::unique_ptr<VornikaApp> app_;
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
    for (auto* object : {&Context()->leftLine, &Context()->rightLine, &Context()->basePanel,
                         &Context()->buttonPhotoMode, &Context()->SystemButton})
        EXPECT_FALSE((*object)->activeSelf()) << (*object)->name();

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
    for (auto* object : {&Context()->leftLine, &Context()->rightLine, &Context()->basePanel,
                         &Context()->buttonPhotoMode, &Context()->SystemButton})
        EXPECT_TRUE((*object)->activeSelf()) << (*object)->name();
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
    std::vector<std::string> errors;
    int id = engine::Log::AddListener([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    const int count = static_cast<int>(StyleDB::Pallets()->size());
    Context()->SetColorByDB(count);
    Context()->SetColorByDB(-1);
    engine::Log::RemoveListener(id);
    EXPECT_EQ(errors, (std::vector<std::string>{fmt::format("SetColorByDB : no palette entry at {}", count),
                                                "SetColorByDB : no palette entry at -1"}));
    EXPECT_EQ(SaveData::Instance()->HairPaletteIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "SaveData.dat"));
}

}  // namespace
