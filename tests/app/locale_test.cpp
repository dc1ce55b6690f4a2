// The locale follows the system language, and Japanese gives every text
// field of the controller's tree, hidden ones included, the Japanese font.
#include <gtest/gtest.h>

#include "app/game_context.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"

namespace {

// Boots the app in different system languages and checks which string table mode is picked and
// which font the text fields carry. One test repeats the boot for each table row; the other looks
// at the title's play label straight after booting.
struct Case {
    const char* language;
    int mode;
    bool japaneseFont;
};

class Locale : public AppFixture {};

}  // namespace

TEST_F(Locale, SystemLanguagePicksTheStringTableAndTheFont) {
    constexpr Case cases[] = {
        {"ko", 0, false}, {"en", 1, false}, {"ja", 2, true}, {"zh", 1, false}, {"de", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Clears the data of the previous round, so each language starts afresh.
        ClearData();
        ASSERT_NO_FATAL_FAILURE(Boot(c.language));
        EXPECT_EQ(StyleDB::StringDBMode(), c.mode);
        auto texts =
            Context()->gameObject().GetComponentsInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
        ASSERT_GT(texts.size(), 50u);
        int hidden = 0;
        for (auto* text : texts) {
            if (!text->gameObject().activeInHierarchy()) ++hidden;
            ASSERT_NE(text->font(), nullptr) << text->gameObject().Path();
            // Compares two booleans, so the Japanese font is required for "ja" and equally refused
            // for the other languages.
            EXPECT_EQ(text->font()->path() == "font/migu-1p-regular", c.japaneseFont)
                << text->gameObject().Path();
        }
        EXPECT_GT(hidden, 10) << "the check must reach fields hidden at start";
    }
}

TEST_F(Locale, TitleShowsLocalisedTextsOnItsFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(Boot("ko"));
    auto* play = Context()->titlePanel->Find("Play Button/Label");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetComponent<engine::ui::Text>()->text(), StyleDB::GetStringByIndex(100));
    // Rules out a match between two empty strings above.
    EXPECT_FALSE(StyleDB::GetStringByIndex(100).empty());
}
