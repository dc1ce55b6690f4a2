// How she is framed: the presets' two sets, her height in seated poses, the
// makeup close-up's hair and hat, the screenshot framing and the look-at
// switch, on the shipped prefab (its CameraControl takes the room's rig) and
// the shipped camera table.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/character_fixture.h"
#include "engine/animation/look_at.h"
#include "engine/scene/camera.h"

namespace character_test {
namespace {

// Each test starts with the character's CameraControl initialised and attached to the room's rig.
// Expected positions are worked out from the camera table's rows, so the tests check how a row is
// applied and not the numbers in it.
class FramingTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        MakeCharacter();
        control_ = handler_->cameraControl();
        ASSERT_NE(control_, nullptr);
        // The control gets a frame to initialise. The asserts after it stop the test if that did
        // not happen, since the camera and target helpers depend on it.
        RunFrames(1);
        ASSERT_TRUE(control_->isInitDone);
        ASSERT_EQ(control_->Orbiter.get(), engine::World::Get().Find("Camera Rig"));
    }
    // Rows are found by their index field, not by their place in the table. A missing row fails
    // the test and returns the first one, because a reference has to refer to something; the table
    // must not be empty.
    static const CameraDB& Row(int index) {
        for (const CameraDB& row : StyleDB::CameraSettings())
            if (row.index == index) return row;
        ADD_FAILURE() << "no camera row " << index;
        return StyleDB::CameraSettings().front();
    }
    glm::vec3 CameraPosition() const { return control_->camera()->transform().position(); }
    glm::vec3 TargetPosition() const { return control_->OrbitTarget->transform().position(); }
    float BodyHeight() const { return handler_->baseBody->transform().localPosition().y; }
    // The user's offsets as a drag and a pinch leave them.
    void Adjust() {
        // These values differ from what choosing a preset leaves, such as 0 for UserRotateX_Accum
        // and -1 for UserZoom_Accum, so kept offsets cannot be mistaken for dropped ones.
        control_->UserRotateX_Accum = 30.0f;
        control_->UserRotateY_Accum = 10.0f;
        control_->UserZoom_Accum = 9.0f;
        control_->UserSpanHeight = 0.5f;
    }
    // The tolerance absorbs the rounding of the rotation and distance arithmetic.
    static void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
        EXPECT_NEAR(actual.z, expected.z, 1e-3f);
    }

    CameraControl* control_ = nullptr;
};

TEST_F(FramingTest, TheMenuChoosesTheSetAndShowingItAgainKeepsTheUsersOffsets) {
    handler_->SetMenuHide(true);
    Adjust();
    handler_->SetCameraPreset(2);
    const CameraDB& row = Row(2);
    EXPECT_EQ(handler_->curSelectedIndexCameraPreset, 2);
    EXPECT_EQ(handler_->curSelectedCameraPreset.index, 2);
    // Set 2, the offsets dropped.
    ExpectNear(TargetPosition(), {0, row.orbiterHeight2_y, 0});
    // The row's offset points from the camera to the target, so it is subtracted. With the user's
    // offsets dropped, no turn is applied to it.
    ExpectNear(CameraPosition(), TargetPosition() - glm::vec3(row.pos_x2, row.pos_y2, row.pos_z2));
    EXPECT_EQ(control_->UserRotateX_Accum, 0.0f);
    // At -1 the user's zoom has no say and the distance comes from the preset, as the position
    // above shows.
    EXPECT_EQ(control_->UserZoom_Accum, -1.0f);

    Adjust();
    // The preset stays the same, but showing the menu moves it from its second set of values to
    // its first. Unlike choosing a preset, this leaves the user's offsets in place.
    handler_->SetMenuHide(false);
    EXPECT_FALSE(handler_->isHideMainMenu);
    EXPECT_EQ(control_->DistFromTarget, glm::vec3(row.pos_x1, row.pos_y1, row.pos_z1));
    EXPECT_EQ(control_->OrbiterHeight, row.orbiterHeight1_y);
    EXPECT_EQ(control_->UserRotateX_Accum, 30.0f);
    EXPECT_EQ(control_->UserRotateY_Accum, 10.0f);
    // The user's zoom replaces the preset's distance: the camera ends 9 away whatever the length
    // of the row's offset. Turning around the target does not change that length.
    EXPECT_NEAR(glm::length(TargetPosition() - CameraPosition()), 9.0f, 1e-3f);
    // The user's height shift is added to the height of the new set, so 0.5 comes on top of it.
    EXPECT_NEAR(TargetPosition().y, row.orbiterHeight1_y + 0.5f, 1e-3f);
}

TEST_F(FramingTest, OnlyASeatedPoseTakesThePresetsModelHeight) {
    struct Case {
        int animation;
        bool menuHidden;
        float expected;
    };
    const float seated = StyleDB::GetItemDB(5, "animation")->offset_y;
    // The standing pose expects its own offset with the menu shown or hidden. The seated pose adds
    // the model height of the set that the menu state selects.
    const Case cases[] = {
        {0, false, StyleDB::GetItemDB(0, "animation")->offset_y},
        {0, true, StyleDB::GetItemDB(0, "animation")->offset_y},
        {5, false, seated + Row(1).modelHeight1_y},
        {5, true, seated + Row(1).modelHeight2_y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "animation " << c.animation << " hidden " << c.menuHidden);
        PutOn(c.animation, "animation");
        // The flag is set directly, so the SetCameraPreset call below is the one that picks the
        // set. It comes after the pose because the height depends on the pose being worn.
        handler_->isHideMainMenu = c.menuHidden;
        handler_->SetCameraPreset(1);
        EXPECT_NEAR(BodyHeight(), c.expected, 1e-4f);
    }
    // The shipped close-up lifts a seated girl; the thing to test is that it is not zero.
    EXPECT_GT(Row(1).modelHeight1_y, 0.0f);
}

TEST_F(FramingTest, APresetNumberWithoutARowIsLoggedAndLeavesTheCamera) {
    handler_->SetCameraPreset(3);
    const glm::vec3 camera = CameraPosition();
    log_.Clear();
    // The refused number must not be stored either: the selected row is still 3 afterwards.
    handler_->SetCameraPreset(99, true);
    EXPECT_EQ(log_.Texts(),
              std::vector<std::string>{"SetCameraPreset : no camera preset 99; the camera stays"});
    ExpectNear(CameraPosition(), camera);
    EXPECT_EQ(handler_->curSelectedCameraPreset.index, 3);
}

TEST_F(FramingTest, MakeupShowsTheShortHairHidesTheHatAndGivesBothBack) {
    // The view to come back to is preset 2 with the user's offsets applied, so a restore that only
    // chose the preset again would miss it.
    const glm::vec3 before = [&] {
        handler_->SetCameraPreset(2);
        Adjust();
        handler_->SetMenuHide(false);
        return CameraPosition();
    }();
    PutOn(12, "hair");
    PutOn(1, "hat");
    // The same pointer is checked to the end: makeup mode switches the hat off instead of taking
    // it off, and the restore switches that object on again.
    engine::GameObject* hat = handler_->currentHat();
    ASSERT_NE(hat, nullptr);
    ASSERT_EQ(handler_->currentHair()->name(), StyleDB::GetItemDB(12, "hair")->prefab_name);

    handler_->SetMakeUpMode();
    EXPECT_EQ(handler_->currentHair()->name(), StyleDB::GetItemDB(34, "hair")->prefab_name);
    EXPECT_FALSE(hat->activeSelf());
    // The short hair is only shown. The record still names the chosen hair, so a look saved during
    // makeup would keep 12.
    EXPECT_EQ(look_.record.GetItemState(EquipPosition::Hair)->equipItemID, 12);
    EXPECT_EQ(handler_->curSelectedCameraPreset.index, 1);
    EXPECT_EQ(control_->DistFromTarget, glm::vec3(Row(1).pos_x1, Row(1).pos_y1, Row(1).pos_z1));
    // "makeup" pressed again: still the close-up, and still the way back.
    handler_->SetMakeUpMode();
    EXPECT_EQ(look_.record.GetItemState(EquipPosition::Hair)->equipItemID, 12);

    // One restore has to undo both presses. Had the second press stored the state again, this
    // would return to the close-up and the short hair.
    handler_->RestoreMakeUpMode();
    EXPECT_EQ(handler_->currentHair()->name(), StyleDB::GetItemDB(12, "hair")->prefab_name);
    EXPECT_TRUE(hat->activeSelf());
    ExpectNear(CameraPosition(), before);
    EXPECT_EQ(control_->UserRotateX_Accum, 30.0f);
}

TEST_F(FramingTest, MakeupWithoutHairPutsNoHairOnEitherWay) {
    // The test means something only if the character starts without hair. Neither the short hair
    // on the way in nor a leftover on the way out may appear.
    ASSERT_EQ(handler_->currentHair(), nullptr);
    handler_->SetMakeUpMode();
    EXPECT_EQ(handler_->currentHair(), nullptr);
    handler_->RestoreMakeUpMode();
    EXPECT_EQ(handler_->currentHair(), nullptr);
    EXPECT_FALSE(look_.IsEquipedPos(EquipPosition::Hair));
}

TEST_F(FramingTest, ScreenshotFramingIsTheWholeBodyWithTheMenuHiddenAndComesBack) {
    handler_->SetCameraPreset(3);
    Adjust();
    handler_->SetMenuHide(false);
    const glm::vec3 before = CameraPosition();

    handler_->SetScreenShotMode();
    EXPECT_TRUE(handler_->isHideMainMenu);
    // Preset 0 is used with its second set, the one for a hidden menu, and the user's offsets are
    // dropped for the picture.
    EXPECT_EQ(control_->DistFromTarget, glm::vec3(Row(0).pos_x2, Row(0).pos_y2, Row(0).pos_z2));
    EXPECT_EQ(control_->UserRotateX_Accum, 0.0f);

    handler_->RestoreScreenShotMode();
    EXPECT_FALSE(handler_->isHideMainMenu);
    // The position matches only if the offsets from Adjust come back along with the preset and the
    // menu.
    ExpectNear(CameraPosition(), before);
    EXPECT_EQ(handler_->curSelectedIndexCameraPreset, 3);
}

TEST_F(FramingTest, TheLookAtSwitchAimsBothSolversAtTheCameraEveryTimeItGoesOn) {
    engine::LookAtSolver* head = handler_->lookAtHead.get();
    engine::LookAtSolver* neck = handler_->lookAtOuterNeck.get();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(neck, nullptr);
    engine::GameObject* camera = &engine::Camera::Main()->gameObject();
    // Switching on a second time shows that the switch still works after it has been off.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        handler_->ToggleLookAtCamera(on);
        EXPECT_EQ(handler_->GetLookAtCameraState(), on);
        for (engine::LookAtSolver* solver : {head, neck}) {
            EXPECT_EQ(solver->lookEnabled(), on);
            EXPECT_EQ(solver->target(), camera);  // off keeps the target
        }
    }
}

// The head eases toward the camera over several frames instead of snapping, and
// eases back when let go.
TEST_F(FramingTest, TheHeadTurnsTowardTheCameraSmoothlyAndLetsGoSmoothly) {
    engine::LookAtSolver* head = handler_->lookAtHead.get();
    handler_->SetCameraPreset(3);  // from her side: the head has to turn
    handler_->ToggleLookAtCamera(true);
    RunFrames(1);
    const float early = head->weight();
    // After one frame the weight has to lie between 0 and 0.5: above 0 shows that the turn has
    // begun, below 0.5 that it did not snap.
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 0.5f);
    RunFrames(30);
    EXPECT_NEAR(head->weight(), 1.0f, 1e-4f);
    handler_->ToggleLookAtCamera(false);
    RunFrames(1);
    // Letting go mirrors this: one frame later more than half the weight is left, and 30 frames
    // later it is gone.
    EXPECT_GT(head->weight(), 0.5f);
    RunFrames(30);
    EXPECT_NEAR(head->weight(), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace character_test
