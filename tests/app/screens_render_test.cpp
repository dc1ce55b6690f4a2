// The screens drawn offscreen: presses go through hit-testing to the right
// message, covered and hidden buttons get nothing, a canvas whose drawing is
// off leaves no UI pixels, and every screen draws something in each language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/string_format.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "character/equip_position.h"
#include "character/model_handler.h"
#include "engine/media/png.h"
#include "engine/render/window.h"
#include "engine/scene/world.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "persistence/save_data.h"
#include "support/tap.h"

namespace {

class ScreensRender : public AppFixture {
protected:
    void Boot(const std::string& language = "en") { AppFixture::Boot(language, NeedsDrawing::Yes); }
    // The UI messages handled since the test began, in order.
    std::vector<std::string> Handled() const { return LoggedAfter("Handle Message : "); }
    // A real press at the centre of the object, through hit-testing, in the next frame.
    void Tap(const std::string& path) {
        app_->LayoutUi();
        ASSERT_NO_FATAL_FAILURE(test_support::TapObject(path));
        RunFrames(1);
    }
};

// Pixels that differ from the frame's corner colour.
int CountNotBackground(const engine::Image& frame, int x0, int y0, int x1, int y1) {
    const std::uint8_t* bg = frame.Pixel(0, 0);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = frame.Pixel(x, y);
            if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24) ++count;
        }
    return count;
}

// How a text field is laid out in its rect after the last UI layout, as the
// UI draws it, in reference pixels.
struct LaidOutText {
    std::string text;
    int fontSize = 0;
    bool fits = false;
    int lines = 0;
};
LaidOutText LayOut(const std::string& path, const engine::Window& window) {
    auto* object = engine::World::Get().Find(path);
    if (!object) return {};
    auto* text = object->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
    auto* canvas = engine::World::Get().Find("Vornika/Title Canvas")->GetComponent<engine::ui::Canvas>();
    if (!text || !canvas || !text->font()) return {};
    auto rect = engine::ui::UiSystem::Get().ScreenRectOf(text->gameObject());
    if (!rect) return {};
    const float scale = canvas->ScaleFor(float(window.drawableWidth()), float(window.drawableHeight()));
    engine::TextStyle style;
    style.font = text->font().get();
    style.fontSize = text->fontSize;
    style.lineSpacing = text->lineSpacing;
    style.wrap = text->wrap ? engine::Wrap::Words : engine::Wrap::No;
    style.bestFit = text->bestFit;
    style.minFontSize = text->minSize;
    auto layout = engine::TextLayout::Build(text->text(), {0, 0, rect->w / scale, rect->h / scale}, style);
    return {text->text(), layout.fontSize(), layout.fits(), layout.lineCount()};
}

}  // namespace

TEST_F(ScreensRender, TapsReachTheirMessageAndCoveredOrHiddenButtonsGetNothing) {
    Boot();
    // The terms panel's dim covers the title: its PLAY button must not answer.
    ASSERT_EQ(State(), "UserAgree");
    Tap("Vornika/Title Canvas/Title Panel/Play Button");
    EXPECT_TRUE(Handled().empty());
    EXPECT_EQ(State(), "UserAgree");
    // A hidden button (the terms text's close) gets nothing either.
    Tap("Vornika/Title Canvas/Login Root/Terms Panel/Close");
    EXPECT_TRUE(Handled().empty());
    Tap("Vornika/Title Canvas/Login Root/Guide Panel/Agree");
    EXPECT_EQ(State(), "Login");
    Tap("Vornika/Title Canvas/Login Root/Login Panel/Close");
    EXPECT_EQ(State(), "Title");
    Tap("Vornika/Title Canvas/Title Panel/Play Button");
    ASSERT_FALSE(Handled().empty());
    EXPECT_EQ(Handled().back(), "PlayButton");
    RunFrames(5);
    Tap("Vornika/InGame Canvas/System Button");
    EXPECT_EQ(Handled().back(), "SystemButton");
    EXPECT_EQ(State(), "SystemPopup");
}

TEST_F(ScreensRender, APressOnNoControlIsFreeForTheCamera) {
    Boot();
    ToPlay();
    app_->LayoutUi();
    // The middle of the room view holds no control and no panel.
    EXPECT_FALSE(engine::ui::UiSystem::Get().PointerDown({270, 300}));
    EXPECT_TRUE(engine::ui::UiSystem::Get().PointerDown({50, 50}));  // the settings button
    engine::ui::UiSystem::Get().PointerUp({400, 300});               // released elsewhere: no click
    RunFrames(1);
    EXPECT_EQ(State(), "Play");
}

TEST_F(ScreensRender, ACanvasWhoseDrawingIsOffLeavesNoUiPixels) {
    Boot();
    ToPlay();
    // Only the UI is asked about: the room keeps its clear colour without her
    // and her background.
    if (ModelHandler* handler = Context()->modelHandler.get()) {
        handler->gameObject().SetActive(false);
        if (handler->background_loc) handler->background_loc->SetActive(false);
    }
    auto shown = app_->RunFrameAndCapture();
    ASSERT_TRUE(shown);
    EXPECT_GT(CountNotBackground(*shown, 0, 0, shown->width, shown->height), 1000);
    Context()->HideUICamera();
    auto hidden = app_->RunFrameAndCapture();
    ASSERT_TRUE(hidden);
    // She stays in the room view; where the controls were, only the room is left:
    // the item panel below her feet, the column of buttons right of her, the
    // settings button.
    EXPECT_EQ(CountNotBackground(*hidden, 0, 620, hidden->width, hidden->height), 0);
    EXPECT_EQ(CountNotBackground(*hidden, 440, 0, hidden->width, 600), 0);
    EXPECT_EQ(CountNotBackground(*hidden, 0, 0, 120, 120), 0);
    // The objects stay active while the canvas is not drawn.
    EXPECT_TRUE(Context()->inGameCanvas->activeInHierarchy());
    Context()->ShowUICamera();
    auto back = app_->RunFrameAndCapture();
    EXPECT_GT(CountNotBackground(*back, 0, 0, back->width, back->height), 1000);
}

TEST_F(ScreensRender, JapaneseTextsDrawWithTheJapaneseFont) {
    Boot("ja");
    for (auto* text :
         Context()->gameObject().GetComponentsInChildren<engine::ui::Text>(engine::IncludeInactive::Yes))
        ASSERT_EQ(text->font()->path(), "font/migu-1p-regular") << text->gameObject().Path();
    // The guide text of the terms panel is Japanese and draws ink.
    auto frame = app_->RunFrameAndCapture();
    ASSERT_TRUE(frame);
    app_->LayoutUi();
    auto* guide = engine::World::Get().Find("Vornika/Title Canvas/Login Root/Guide Panel/Guide Text");
    auto rect = engine::ui::UiSystem::Get().ScreenRectOf(*guide);
    ASSERT_TRUE(rect);
    int ink = CountNotBackground(*frame, int(rect->x), int(rect->y), int(rect->x + rect->w),
                                 int(rect->y + rect->h));
    EXPECT_GT(ink, 200);
}

TEST_F(ScreensRender, AccountPanelShowsThePlatformAndTheUserId) {
    Boot();
    Message("UserAgreeOK");
    Message("LoginClose");
    RunFrames(1);
    SaveData::Instance()->SetUserEmail("mina@example.com.g");
    SaveData::Instance()->SetUserID("U-1024");
    Context()->SetLoginState();
    Tap("Vornika/Title Canvas/Title Panel/Login");
    ASSERT_EQ(State(), "Logout");
    auto* panel = engine::World::Get().Find("Vornika/Title Canvas/Login Root/Logout Panel");
    ASSERT_TRUE(panel && panel->activeInHierarchy());
    EXPECT_EQ(panel->Find("User ID")->GetComponent<engine::ui::Text>()->text(), "U-1024");
    EXPECT_EQ(panel->Find("Platform")->GetComponent<engine::ui::Image>()->spriteName(), "Icon_Google");
    EXPECT_EQ(panel->Find("Platform/Words")->GetComponent<engine::ui::Text>()->text(),
              FormatIndexed(StyleDB::GetStringByIndex(63), {StyleDB::GetStringByIndex(67)}));
    auto frame = app_->RunFrameAndCapture();
    ASSERT_TRUE(frame);
    if (const char* out = std::getenv("VORNIKA_SHOT_DIR"))
        (void)engine::SavePngFile(std::string(out) + "/account.png", *frame);
}

TEST_F(ScreensRender, DraggingTheItemListScrollsWithInertiaAndPressesNothing) {
    Boot();
    ToPlay();
    app_->LayoutUi();
    auto* list = engine::World::Get().Find("Vornika/InGame Canvas/Item Panel/Item Scroll");
    ASSERT_NE(list, nullptr);
    auto* scroll = list->GetComponent<engine::ui::ScrollRect>();
    auto rect = engine::ui::UiSystem::Get().ScreenRectOf(*list);
    ASSERT_TRUE(rect);
    auto& ui = engine::ui::UiSystem::Get();
    glm::vec2 start{rect->x + rect->w / 2, rect->y + rect->h * 0.8f};
    ASSERT_TRUE(ui.PointerDown(start));
    for (int i = 1; i <= 6; ++i) {
        ui.PointerMove(start - glm::vec2(0, 20.0f * i));
        RunFrames(1);
    }
    ui.PointerUp(start - glm::vec2(0, 120));
    float released = scroll->offset.y;
    EXPECT_GT(released, 100.0f);  // reference pixels: 120 window pixels at a scale of 0.5
    RunFrames(5);
    EXPECT_GT(scroll->offset.y, released) << "inertia carries the list on after the finger lifts";
    EXPECT_FALSE(SaveData::Instance()->IsEquipedPos(EquipPosition::Hair)) << "a drag must not press an item";
}

// The server gives every account a 32-digit id: the title's sign-in label
// keeps its own size in every language (the id is shortened around an
// ellipsis there), and the account panel shows the id whole.
TEST_F(ScreensRender, TitleSignInLabelStaysReadableWithAServersUserId) {
    const std::string id = "9f86d081884c7d659a2feaa0c55ad015";
    for (const char* language : {"en", "ko", "ja"}) {
        SCOPED_TRACE(language);
        ClearData();
        Boot(language);
        Message("UserAgreeOK");
        Message("LoginClose");
        RunFrames(1);
        ASSERT_EQ(State(), "Title");
        SaveData::Instance()->SetUserEmail("mina@example.com.g");
        SaveData::Instance()->SetUserID(id);
        Context()->SetLoginState();
        auto frame = app_->RunFrameAndCapture();
        ASSERT_TRUE(frame);
        app_->LayoutUi();

        const LaidOutText title = LayOut("Vornika/Title Canvas/Title Panel/Login", *app_->window());
        EXPECT_EQ(title.text, FormatIndexed(StyleDB::GetStringByIndex(21), {"9f86d081\xE2\x80\xA6"
                                                                            "d015"}));
        EXPECT_TRUE(title.fits);
        EXPECT_EQ(title.lines, 1);
        // The label is set at 40; the whole id pulled it down to about half.
        EXPECT_GE(title.fontSize, 34) << title.text;

        auto* label = engine::World::Get().Find("Vornika/Title Canvas/Title Panel/Login/Label");
        ASSERT_NE(label, nullptr);
        auto rect = engine::ui::UiSystem::Get().ScreenRectOf(*label);
        ASSERT_TRUE(rect);
        EXPECT_GT(CountNotBackground(*frame, int(rect->x), int(rect->y), int(rect->x + rect->w),
                                     int(rect->y + rect->h)),
                  300);
        if (const char* out = std::getenv("VORNIKA_SHOT_DIR"))
            (void)engine::SavePngFile(std::string(out) + "/title-signed-in-" + language + ".png", *frame);

        Tap("Vornika/Title Canvas/Title Panel/Login");
        ASSERT_EQ(State(), "Logout");
        app_->LayoutUi();
        const LaidOutText panel =
            LayOut("Vornika/Title Canvas/Login Root/Logout Panel/User ID", *app_->window());
        EXPECT_EQ(panel.text, id);
        EXPECT_TRUE(panel.fits);
        EXPECT_GE(panel.fontSize, 30);
    }
}
