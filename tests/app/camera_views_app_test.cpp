// The orbit camera's views in the running app, driven by the script's real
// wheel turns and drags: framings that nest (the makeup close-up, camera
// mode, the slot preview), a slot's saved view that becomes the orbit's own
// state, presets within the pinch's reach, fast wheel spins, and slot files
// whose camera pose is no view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/script_runner.h"
#include "app_fixture.h"
#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "persistence/save_data.h"
#include "persistence/save_file_codec.h"

namespace {

class CameraViews : public PlayCameraFixture {
protected:
    void SetUp() override {
        PlayCameraFixture::SetUp();
        app_->LayoutUi();
        // The wheel turns at the middle of the window, over her.
        ASSERT_EQ(engine::ui::UiSystem::Get().HitTest({270, 480}), nullptr);
    }
    bool Run(const std::string& script) {
        ScriptRunner runner(*app_, "camera.vks");
        const bool passed = runner.Run(script);
        failure_ = runner.failure();
        return passed;
    }
    glm::vec3 Position() const { return control_->camera()->transform().position(); }
    glm::vec3 Forward() const { return control_->camera()->transform().forward(); }
    glm::vec3 Pivot() const { return control_->OrbitTarget->transform().position(); }
    float Distance() const { return glm::length(Pivot() - Position()); }
    // How straight the camera looks at the pivot: 1 when the pivot is dead ahead.
    float Aim() const { return glm::dot(Forward(), glm::normalize(Pivot() - Position())); }
    std::string Label() const {
        auto* text = Context()->labelPresetNumber->GetComponentInChildren<engine::ui::Text>();
        return text ? text->text() : "(no label)";
    }
    void Preset(int index) {
        while (Context()->currentCameraIndex != index) Message("CameraModeChange");
    }
    // Loads slot 0 through the load screen, as the user does.
    void LoadSlotZero() {
        Message("SaveLoadButton");
        Message("LoadMode");
        Message("Save1");
        Message("NotifyOk");
        Message("Exit");
        RunFrames(2);
    }
    void WriteSlotZero(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir_ / SaveData::MakeSaveDataName(0), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static void ExpectNear(glm::vec3 a, glm::vec3 b, float within) {
        EXPECT_NEAR(glm::length(a - b), 0.0f, within) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                                      << b.x << ", " << b.y << ", " << b.z << ")";
    }

    std::string failure_;
};

}  // namespace

TEST_F(CameraViews, SavingASlotOnTheMakeupTabLeavesTheViewFromBeforeMakeupToComeBack) {
    Preset(2);
    ASSERT_TRUE(Run("drag 270 400 40 -30")) << failure_;
    const glm::vec3 before = Position();

    Context()->HandleMainCategory("makeup");
    const glm::vec3 closeUp = Position();
    ASSERT_GT(glm::length(closeUp - before), 1.0f);
    // The slot's preview takes the camera to preset 0 and gives it back.
    Message("SaveLoadButton");
    Message("Save1");
    Message("NotifyOk");
    RunFrames(3);
    ASSERT_TRUE(std::filesystem::exists(dir_ / SaveData::MakeSaveImageName(0)));
    Message("Exit");
    RunFrames(1);
    ExpectNear(Position(), closeUp, 1e-3f);

    Context()->HandleMainCategory("props");
    ExpectNear(Position(), before, 1e-3f);
    EXPECT_NEAR(control_->UserRotateX_Accum, 20.0f, 1e-3f);
    EXPECT_EQ(control_->PushedViewCount(), 0u);

    // The slot keeps the view of the play screen, not the close-up's.
    Preset(0);
    LoadSlotZero();
    ExpectNear(Position(), before, 1e-3f);
    EXPECT_EQ(Label(), "3");
}

TEST_F(CameraViews, LeavingCameraModeGivesBackTheViewItWasEnteredFrom) {
    Context()->HandleMainCategory("makeup");
    const glm::vec3 closeUp = Position();
    Message("CameraButton");
    ASSERT_EQ(State(), "CameraMode");
    Message("CameraModeChange");  // another preset for the pictures
    EXPECT_EQ(Label(), "2");
    ASSERT_TRUE(Run("drag 270 400 60 0")) << failure_;
    Message("CameraModeExit");
    ASSERT_EQ(State(), "Play");
    // Back on the close-up, with the preset chosen before.
    ExpectNear(Position(), closeUp, 1e-3f);
    EXPECT_EQ(Label(), "1");
    EXPECT_EQ(handler_->curSelectedIndexCameraPreset, 0);
    Context()->HandleMainCategory("props");
    const CameraDB& full = StyleDB::CameraSettings()[0];
    EXPECT_EQ(control_->DistFromTarget, glm::vec3(full.pos_x1, full.pos_y1, full.pos_z1));
    EXPECT_EQ(control_->UserRotateX_Accum, 0.0f);
}

TEST_F(CameraViews, ALoadedSlotsViewIsTheOrbitsOwnStateAndTheLabelNamesItsPreset) {
    Preset(3);
    // Tilted down by as much as the low preset leaves before the floor.
    ASSERT_TRUE(Run("drag 270 400 40 -16")) << failure_;
    const glm::vec3 saved = Position();
    ASSERT_TRUE(SaveData::Instance()->Save(SaveData::MakeSaveDataName(0)));
    Preset(0);
    ASSERT_GT(glm::length(Position() - saved), 1.0f);

    LoadSlotZero();
    ExpectNear(Position(), saved, 1e-3f);
    EXPECT_EQ(Label(), "4");
    EXPECT_EQ(Context()->currentCameraIndex, 3);
    EXPECT_EQ(handler_->curSelectedIndexCameraPreset, 3);
    const CameraDB& row = StyleDB::CameraSettings()[3];
    ExpectNear(control_->DistFromTarget, {row.pos_x1, row.pos_y1, row.pos_z1}, 1e-4f);
    EXPECT_NEAR(control_->UserRotateX_Accum, 20.0f, 1e-2f);
    EXPECT_NEAR(control_->UserRotateY_Accum, -4.0f, 1e-2f);
    EXPECT_NEAR(Aim(), 1.0f, 1e-5f);

    // The first wheel step moves her nearer along the view: she stays ahead.
    const float start = Distance();
    ASSERT_TRUE(Run("wheel 1")) << failure_;
    EXPECT_NEAR(Distance(), start - 0.6f, 1e-3f);  // (1.1 - 1) x zoom speed 3 x 2 units
    EXPECT_NEAR(Aim(), 1.0f, 1e-5f);
    // And the next preset is the one after hers.
    Message("CameraModeChange");
    EXPECT_EQ(Label(), "5");
}

TEST_F(CameraViews, ASixNotchWheelSpinZoomsByTheMostOneStepMay) {
    Preset(2);
    const float start = Distance();
    ASSERT_TRUE(Run("wheel 6")) << failure_;
    EXPECT_NEAR(Distance(), start - 4.0f, 1e-3f);
    ASSERT_TRUE(Run("wheel -12")) << failure_;
    EXPECT_NEAR(Distance(), start, 1e-3f);
}

TEST_F(CameraViews, EveryPresetStandsWithinThePinchsReach) {
    const int count = static_cast<int>(StyleDB::CameraSettings().size());
    for (bool hidden : {false, true}) {
        for (int index = 0; index < count; ++index) {
            SCOPED_TRACE(testing::Message() << "preset " << index << (hidden ? ", menu hidden" : ""));
            handler_->isHideMainMenu = hidden;
            Context()->SetCameraByDB(index);
            const float start = Distance();
            EXPECT_GE(start, CameraControl::zoomMin - 0.01f);
            EXPECT_LE(start, CameraControl::zoomMax + 0.01f);
            // A step out never brings her nearer, a step in never farther.
            ASSERT_TRUE(Run("wheel -1")) << failure_;
            EXPECT_GE(Distance(), start - 1e-3f);
            Context()->SetCameraByDB(index);
            ASSERT_TRUE(Run("wheel 1")) << failure_;
            EXPECT_LE(Distance(), start + 1e-3f);
        }
    }
    handler_->isHideMainMenu = false;
}

TEST_F(CameraViews, ASlotWhoseCameraIsNoViewLeavesTheCameraAndALookWithoutMembersIsDamaged) {
    Preset(2);
    const glm::vec3 position = Position();
    const glm::quat rotation = control_->camera()->transform().rotation();
    SaveData* data = SaveData::Instance();
    data->SetEquipItem(12, "hair");

    // A record with no members: presence 1, no fields, no properties.
    WriteSlotZero({1, 0, 0, 0, 0, 0, 0, 0, 0});
    data->SetEquipItem(26, "hair");
    ClearLog();
    LoadSlotZero();
    EXPECT_EQ(data->GetItemState(EquipPosition::Hair)->equipItemID, 26);
    ExpectNear(Position(), position, 1e-5f);
    EXPECT_EQ(LogCount("Slot 0 was not loaded; the look worn before stays on"), 1);

    // A whole look whose camera pose is no view: the look is loaded, the camera stays.
    struct Case {
        glm::vec3 position;
        glm::quat rotation;
    };
    // (The file's Euler angles stand for its rotation, so a rotation of no
    // length reaches the camera only from a record read without one.)
    for (const Case& bad :
         {Case{{NAN, 6, -12}, glm::quat(1, 0, 0, 0)}, Case{{0, 6, 12}, glm::quat(1, 0, 0, 0)}}) {
        SaveContext look = *data->saveData;
        look.itemStates[static_cast<int>(EquipPosition::Hair)].equipItemID = 12;
        look.cameraPosition = bad.position;
        look.cameraRotation = bad.rotation;
        WriteSlotZero(SaveFileCodec::EncodeSaveContext(look));
        data->SetEquipItem(26, "hair");
        LoadSlotZero();
        EXPECT_EQ(data->GetItemState(EquipPosition::Hair)->equipItemID, 12);
        ExpectNear(Position(), position, 1e-5f);
        const glm::quat now = control_->camera()->transform().rotation();
        EXPECT_NEAR(glm::dot(now, rotation), 1.0f, 1e-5f);
    }
}

TEST_F(CameraViews, AViewThatStandsOnNoPresetIsShownAsItIsAndTheLabelSaysSo) {
    // High above her, looking steeply down at her waist: no preset's pitch reaches it.
    const glm::vec3 eye{0.0f, 16.0f, -9.0f}, pivot{0.0f, 4.0f, 0.0f};
    SaveContext look = *SaveData::Instance()->saveData;
    look.cameraPosition = eye;
    look.cameraRotation = glm::quatLookAtLH(glm::normalize(pivot - eye), glm::vec3(0, 1, 0));
    WriteSlotZero(SaveFileCodec::EncodeSaveContext(look));
    LoadSlotZero();
    ExpectNear(Position(), eye, 1e-3f);
    ExpectNear(Pivot(), pivot, 1e-3f);
    EXPECT_EQ(control_->SavedViewPreset(), -1);
    EXPECT_EQ(Label(), "-");
    Message("CameraModeChange");
    EXPECT_EQ(Label(), "1");
    EXPECT_EQ(handler_->curSelectedCameraPreset.index, 0);
}
