/*
 * Checks that StringSetHelper copies a catalogue string into the Text component beside it each
 * time it is enabled. A one-row string table is written and loaded before each test; the tests
 * then build objects in the engine's world, set the number and the locale mode, and switch the
 * object or the component off and on. The world and the loaded strings are shared state, so the
 * fixture clears up after each test.
 */
#include "catalogue/string_set_helper.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue_test_support.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"

namespace {

using catalogue_test::CatalogueTest;
using catalogue_test::ErrorLog;

class StringSetHelperTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        WriteTable("stringset",
                   R"([{"index": 115, "string_ko": "설정", "string_en": "Settings", "string_jp": "設定"}])");
        StyleDB::LoadDB();
    }
    void TearDown() override {
        engine::World::Get().Clear();
        CatalogueTest::TearDown();
    }
};

TEST_F(StringSetHelperTest, FillsItsTextInTheCurrentLocaleEachTimeItIsEnabled) {
    StyleDB::SetStringDBMode(1);
    auto* label = engine::GameObject::Create("Settings Label");
    auto* text = label->AddComponent<engine::ui::Text>();
    auto* helper = label->AddComponent<StringSetHelper>();
    EXPECT_EQ(text->text(), "");  // enabled with the default number 0, which has no row

    helper->stringDBIndex = 115;
    // Assigning the number fills nothing by itself; the off and on again is what makes the helper
    // read it.
    label->SetActive(false);
    label->SetActive(true);
    EXPECT_EQ(text->text(), "Settings");

    StyleDB::SetStringDBMode(2);
    helper->SetEnabled(false);
    helper->SetEnabled(true);
    EXPECT_EQ(text->text(), "設定");
}

TEST_F(StringSetHelperTest, ReadsItsNumberFromTheSceneAndLogsAWrongOne) {
    engine::SceneReader reader("test");
    StringSetHelper helper;
    helper.Deserialize(nlohmann::json{{"stringDBIndex", 115}}, reader);
    EXPECT_EQ(helper.stringDBIndex, 115);

    ErrorLog errors;
    // The rejected text leaves the earlier number in place instead of resetting it to 0.
    helper.Deserialize(nlohmann::json{{"stringDBIndex", "115"}}, reader);
    EXPECT_EQ(helper.stringDBIndex, 115);
    EXPECT_TRUE(errors.HasContaining("\"stringDBIndex\" is not an integer"));
}

TEST_F(StringSetHelperTest, LogsWhenItsObjectHasNoText) {
    ErrorLog errors;
    auto* label = engine::GameObject::Create("Bare");
    // The message comes from AddComponent, which enables the helper at once, before the number is
    // assigned.
    label->AddComponent<StringSetHelper>()->stringDBIndex = 115;
    EXPECT_TRUE(errors.Has("StringSetHelper on Bare: no Text component to fill"));
}

}  // namespace
