// The locale follows the system language, and Japanese gives every text
// field of the controller's tree, hidden ones included, the Japanese font.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/game_context.h"
#include "app/vornika_app.h"
#include "catalogue/style_db.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"

namespace {

struct Case {
    const char* language;
    int mode;
    bool japaneseFont;
};

std::unique_ptr<VornikaApp> Boot(const std::string& language, const std::filesystem::path& dir) {
    AppOptions options;
    options.contentRoot = VORNIKA_CONTENT_ROOT;
    options.dataDirectory = dir;
    options.scripted = true;
    options.language = language;
    return VornikaApp::Create(options);
}

}  // namespace

TEST(Locale, SystemLanguagePicksTheStringTableAndTheFont) {
    constexpr Case cases[] = {{"ko", 0, false}, {"en", 1, false}, {"ja", 2, true}, {"zh", 1, false}, {"de", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        auto dir = std::filesystem::temp_directory_path() / (std::string("vornika-locale-") + c.language);
        std::filesystem::remove_all(dir);
        auto app = Boot(c.language, dir);
        ASSERT_NE(app, nullptr);
        app->RunFrame();
        EXPECT_EQ(StyleDB::StringDBMode(), c.mode);
        auto texts = app->context()->gameObject().GetComponentsInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
        ASSERT_GT(texts.size(), 50u);
        int hidden = 0;
        for (auto* text : texts) {
            if (!text->gameObject().activeInHierarchy()) ++hidden;
            ASSERT_NE(text->font(), nullptr) << text->gameObject().Path();
            EXPECT_EQ(text->font()->path() == "font/migu-1p-regular", c.japaneseFont) << text->gameObject().Path();
        }
        EXPECT_GT(hidden, 10) << "the check must reach fields hidden at start";
        app.reset();
        std::filesystem::remove_all(dir);
    }
}

TEST(Locale, TitleShowsLocalisedTextsOnItsFirstFrame) {
    auto dir = std::filesystem::temp_directory_path() / "vornika-locale-title";
    std::filesystem::remove_all(dir);
    auto app = Boot("ko", dir);
    ASSERT_NE(app, nullptr);
    app->RunFrame();
    auto* play = app->context()->titlePanel->Find("Play Button/Label");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetComponent<engine::ui::Text>()->text(), StyleDB::GetStringByIndex(100));
    EXPECT_FALSE(StyleDB::GetStringByIndex(100).empty());
    app.reset();
    std::filesystem::remove_all(dir);
}
