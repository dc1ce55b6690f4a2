// The 3D components that scene and prefab files carry read their settings
// and object references; a bad setting is logged and the rest still read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation/look_at.h"
#include "engine/animation/spring_bone_collider.h"
#include "engine/engine_fixture.h"
#include "engine/render/light.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/render/occlusion_focus.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"

namespace {

using namespace engine;
using json = nlohmann::json;

using SceneComponents3d = EngineTest;

// Builds the document's one root as the active scene, references resolved;
// nothing when it holds another number of roots.
GameObject* LoadRoom(const json& document) {
    SceneReader reader("room");
    auto roots = reader.Build(document);
    if (roots.size() != 1u) return nullptr;
    auto scene = std::make_unique<Scene>("Room");
    // The raw pointer is taken before the next line moves ownership into the scene; after that
    // move roots[0] no longer holds the object.
    GameObject* room = roots[0].get();
    scene->AddRoot(std::move(roots[0]));
    // References wait until the whole tree stands, because a path may name an object listed later:
    // the solver on Girl points at "Room/Camera", and Camera comes after Girl.
    reader.ResolveReferences({room});
    // The world takes over the scene here, so the returned pointer is good for as long as that
    // scene lives.
    World::Get().ReplaceActiveScene(std::move(scene));
    return room;
}

TEST_F(SceneComponents3d, ReadTheirSettingsAndReferencesFromSceneFiles) {
    // Paths come in two forms: "./Hips/Head" starts at the object that carries the component,
    // "Room/Camera" at the root. A pitchLimit of 400, a strength of 3, an intensity of -2 and the
    // kind "spot" lie outside what the components accept.
    const json document = json::parse(R"({"objects": [{"name": "Room", "children": [
      {"name": "Girl", "children": [{"name": "Hips", "children": [{"name": "Head", "components": [
         {"type": "SpringBoneCollider", "radius": 0.11, "offset": [0, 0.02, 0.01]}]}]}],
       "components": [
         {"type": "LookAtSolver", "headBone": "./Hips/Head", "target": "Room/Camera", "yawLimit": 50,
          "pitchLimit": 400, "easeSeconds": 0.5, "lookEnabled": false},
         {"type": "ContactShadow", "radius": 0.4, "strength": 3, "color": [0.1, 0.2, 0.3], "follow": "./Hips"}]},
      {"name": "Camera"},
      {"name": "Key", "components": [{"type": "Light", "kind": "key", "color": [1, 0.9, 0.8], "intensity": 1.5}]},
      {"name": "Sky", "components": [{"type": "Light", "kind": "ambient", "color": [0.1, 0.1, 0.2]}]},
      {"name": "Odd", "components": [{"type": "Light", "kind": "spot", "intensity": -2}]}]}]})");
    GameObject* room = LoadRoom(document);
    ASSERT_NE(room, nullptr);

    // Find starts below the room, so its paths leave out "Room", unlike the target path in the
    // document.
    auto* solver = room->Find("Girl")->GetComponent<LookAtSolver>();
    ASSERT_TRUE(solver);
    EXPECT_EQ(solver->headBone.get(), room->Find("Girl/Hips/Head"));
    EXPECT_EQ(solver->target(), room->Find("Camera"));
    EXPECT_FLOAT_EQ(solver->yawLimit, 50.0f);
    EXPECT_FLOAT_EQ(solver->pitchLimit, 90.0f);  // held to a quarter turn
    EXPECT_FLOAT_EQ(solver->easeSeconds, 0.5f);
    EXPECT_FALSE(solver->lookEnabled());

    auto* shadow = room->Find("Girl")->GetComponent<ContactShadow>();
    ASSERT_TRUE(shadow);
    EXPECT_FLOAT_EQ(shadow->radius, 0.4f);
    // The file says 3; strength is held to 1.
    EXPECT_FLOAT_EQ(shadow->strength, 1.0f);
    EXPECT_EQ(shadow->color, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(shadow->follow.get(), room->Find("Girl/Hips"));

    auto* collider = room->Find("Girl/Hips/Head")->GetComponent<SpringBoneCollider>();
    ASSERT_TRUE(collider);
    EXPECT_FLOAT_EQ(collider->radius, 0.11f);
    EXPECT_EQ(collider->offset, glm::vec3(0, 0.02f, 0.01f));

    // All three lights count, Odd among them: a kind that can't be read does not drop the light.
    ASSERT_EQ(Light::ActiveLights().size(), 3u);
    auto* key = room->Find("Key")->GetComponent<Light>();
    EXPECT_EQ(key->kind, LightKind::Key);
    // Radiance is colour times intensity: (1, 0.9, 0.8) * 1.5 = (1.5, 1.35, 1.2). The distance
    // allows for float rounding.
    EXPECT_LT(glm::distance(key->radiance(), glm::vec3(1.5f, 1.35f, 1.2f)), 1e-5f);
    EXPECT_EQ(room->Find("Sky")->GetComponent<Light>()->kind, LightKind::Ambient);
    auto* odd = room->Find("Odd")->GetComponent<Light>();
    // An unknown kind leaves the light a key light, and its intensity is still read, with -2 held
    // to 0.
    EXPECT_EQ(odd->kind, LightKind::Key);
    EXPECT_FLOAT_EQ(odd->intensity, 0.0f);
    EXPECT_EQ(ErrorsWith("Light kind \"spot\" is not key, fill or ambient"), 1);
}

// The focus box follows its object; what stands between an eye and any part
// of the box hides it, what stands beside, behind or beyond the eye does not.
TEST_F(SceneComponents3d, AFocusIsHiddenOnlyByWhatStandsBetweenTheEyeAndIt) {
    // On Odd, "size" has three entries but one is text, and "center" has two numbers; each is
    // logged by itself.
    const json document = json::parse(R"({"objects": [{"name": "Room", "children": [
      {"name": "Girl", "position": [0, 0.5, 0], "children": [{"name": "Body", "position": [1, 0, 0]}],
       "components": [{"type": "OcclusionFocus", "size": [1, 2, 1], "center": [0, 1, 0], "follow": "./Body"}]},
      {"name": "Odd", "components": [{"type": "OcclusionFocus", "size": [1, "tall", 1], "center": [0, 1]}]}]}]})");
    GameObject* room = LoadRoom(document);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(ErrorsWith("OcclusionFocus : \"size\" is not three numbers"), 1);
    EXPECT_EQ(ErrorsWith("OcclusionFocus : \"center\" is not three numbers"), 1);
    // IsHiddenBy takes no focus as an argument, so Odd's focus is switched off to leave Girl's as
    // the one that decides.
    room->Find("Odd")->SetActive(false);

    auto* focus = room->Find("Girl")->GetComponent<OcclusionFocus>();
    ASSERT_TRUE(focus);
    // Body stands at (0, 0.5, 0) + (1, 0, 0) = (1, 0.5, 0). The center lifts that to (1, 1.5, 0),
    // and half the size, (0.5, 1, 0.5), to each side gives the box below.
    EXPECT_EQ(focus->follow.get(), room->Find("Girl/Body"));
    // The box: x 0.5..1.5, y 0.5..2.5, z -0.5..0.5.
    const glm::vec3 eye{1, 1.5f, 10};
    struct Case {
        const char* what;
        glm::vec3 lo, hi;
        bool hides;
    };
    // The post before her knees misses the line to the box's middle, which stays at y 1.5, but the
    // line to the lower front edge is at about y 0.76 when z is 3, inside the post's 0.6 to 0.9.
    // The floor at y 0.4 is under every line, as the lowest ends at 0.5.
    const Case cases[] = {
        {"a wall between", {-5, 0, 4}, {5, 4, 4.1f}, true},
        {"a post before her knees", {0.9f, 0.6f, 3}, {1.1f, 0.9f, 3.2f}, true},
        {"a post beside the lines", {3, 0, 3}, {3.2f, 4, 3.2f}, false},
        {"a wall behind her", {-5, 0, -2}, {5, 4, -1.9f}, false},
        {"a wall behind the eye", {-5, 0, 11}, {5, 4, 11.1f}, false},
        {"the floor she stands on", {-5, 0.4f, -5}, {5, 0.4f, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OcclusionFocus::IsHiddenBy(eye, c.lo, c.hi), c.hides);
    }
    // The wall of the first case hid her a moment ago; with both focuses off the same wall must
    // count for nothing.
    room->Find("Girl")->SetActive(false);
    EXPECT_FALSE(OcclusionFocus::IsHiddenBy(eye, cases[0].lo, cases[0].hi)) << "no focus, nothing hides";
}

}  // namespace
