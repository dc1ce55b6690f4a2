// Scene files: building object trees from JSON, binding references by path,
// loading scenes asynchronously and instantiating prefabs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/engine_fixture.h"
#include "engine/frame_loop.h"
#include "engine/resources/resources.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using nlohmann::json;
using Trace = std::vector<std::string>;

Trace* gTrace = nullptr;

// Scene component with an object and an image reference, and a hook trace
// ("<object>.<Hook>").
class Link : public Component {
public:
    Ref<GameObject> target;
    Ref<ui::Image> image;
    std::vector<Ref<GameObject>> list;
    std::string label;

    void Deserialize(const json& data, SceneReader& reader) override {
        label = data.value("label", std::string());
        reader.Bind(target, data.value("target", json()));
        reader.Bind(image, data.value("image", json()));
        reader.BindList(list, data.value("list", json()));
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) {
        if (gTrace) gTrace->push_back(name() + "." + hook);
    }
};

class SceneLoading : public EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineComponents();
        Prefab::RegisterLoader();
        ComponentRegistry::Register<Link>("TestLink");
    }
    void SetUp() override {
        EngineTest::SetUp();
        gTrace = &trace_;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / fmt::format("vornika-h5-scenes-{}", info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "Resources" / "scenes");
        previousRoot_ = Resources::ContentRoot();
        Resources::SetContentRoot(root_);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Resources::SetContentRoot(previousRoot_);
        gTrace = nullptr;
        fs::remove_all(root_);
    }
    void WriteResource(const std::string& relative, const std::string& text) {
        fs::path file = root_ / "Resources" / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Builds `document` into the active scene the way a scene load does.
    std::vector<GameObject*> BuildIntoWorld(const json& document) {
        SceneReader reader("test");
        auto roots = reader.Build(document);
        auto scene = std::make_unique<Scene>("Built");
        std::vector<GameObject*> raw;
        for (auto& root : roots) {
            raw.push_back(root.get());
            scene->AddRoot(std::move(root));
        }
        reader.ResolveReferences(raw);
        World::Get().ReplaceActiveScene(std::move(scene));
        return raw;
    }

    Trace trace_;
    fs::path root_, previousRoot_;
};

const char* kMenuScene = R"({"objects": [
  {"name": "Host", "position": [1, 2, 3], "scale": [2, 2, 2], "rotation": [0, 90, 0],
   "components": [{"type": "TestLink", "label": "host",
                   "target": "Host/Canvas/Play", "image": "./Canvas/Play",
                   "list": ["Host/Canvas", "./Canvas/Hidden", "Other"]}],
   "children": [
     {"name": "Canvas", "children": [
        {"name": "Play", "components": [
           {"type": "Image", "sprite": "btn_play", "color": [1, 0, 0, 1]},
           {"type": "Button", "message": "PlayButton"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "TestLink", "target": "."}]}]}]},
  {"name": "Other", "components": [{"type": "TestLink", "target": "Host/Canvas/Hidden"}]}]})";

TEST_F(SceneLoading, ReaderBuildsTheTreeAndBindsReferencesByPath) {
    auto roots = BuildIntoWorld(json::parse(kMenuScene));
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(ErrorCount(), 0u);
    GameObject* host = World::Get().Find("Host");
    GameObject* play = World::Get().Find("Host/Canvas/Play");
    GameObject* hidden = World::Get().Find("Host/Canvas/Hidden");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(hidden, nullptr);

    EXPECT_EQ(host->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(host->transform().localScale(), glm::vec3(2, 2, 2));
    EXPECT_NEAR(Transform::ToEulerDegrees(host->transform().localRotation()).y, 90.0f, 1e-3f);
    EXPECT_FALSE(hidden->activeSelf());

    auto* link = host->GetComponent<Link>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->label, "host");
    EXPECT_EQ(link->target.get(), play);
    EXPECT_EQ(link->image.get(), play->GetComponent<ui::Image>());
    ASSERT_EQ(link->list.size(), 3u);
    EXPECT_EQ(link->list[0].get(), World::Get().Find("Host/Canvas"));
    EXPECT_EQ(link->list[1].get(), hidden);
    EXPECT_EQ(link->list[2].get(), World::Get().Find("Other"));
    EXPECT_EQ(hidden->GetComponent<Link>()->target.get(), hidden);
    EXPECT_EQ(World::Get().Find("Other")->GetComponent<Link>()->target.get(), hidden);

    auto* image = play->GetComponent<ui::Image>();
    EXPECT_EQ(image->spriteName(), "btn_play");
    EXPECT_EQ(image->color, Color(1, 0, 0, 1));
    auto* button = play->GetComponent<ui::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->message, "PlayButton");
    EXPECT_EQ(button->targetGraphic.get(), image);  // defaults to the image beside it

    // Hooks ran once the tree joined the world, and not for the inactive object.
    EXPECT_EQ(trace_, (Trace{"Host.Awake", "Host.OnEnable", "Other.Awake", "Other.OnEnable"}));
}

TEST_F(SceneLoading, ReaderLogsWhatItCannotBuildAndKeepsTheRest) {
    const json document = json::parse(R"({"objects": [
      {"name": "Host", "components": [
         {"type": "NoSuchComponent"},
         {"label": "no type"},
         {"type": "TestLink", "label": "kept", "target": "Host/Nowhere", "image": "Host/Plain",
          "list": ["./Missing", "Host/Plain"]}],
       "children": [{"name": "Plain"}, 42]},
      "not an object"]})");
    auto roots = BuildIntoWorld(document);
    ASSERT_EQ(roots.size(), 1u);
    GameObject* host = roots[0];
    ASSERT_EQ(host->components().size(), 1u);
    auto* link = host->GetComponent<Link>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->label, "kept");
    EXPECT_FALSE(link->target);
    EXPECT_FALSE(link->image);
    ASSERT_EQ(link->list.size(), 2u);
    EXPECT_FALSE(link->list[0]);
    EXPECT_EQ(link->list[1].get(), host->Find("Plain"));
    EXPECT_EQ(host->childCount(), 1);

    EXPECT_EQ(ErrorsWith("unknown component type NoSuchComponent"), 1);
    EXPECT_EQ(ErrorsWith("has no type"), 1);
    EXPECT_EQ(ErrorsWith("reference Host/Nowhere not found"), 1);
    EXPECT_EQ(ErrorsWith("reference ./Missing not found"), 1);
    EXPECT_EQ(ErrorsWith("reference Host/Plain has no component of the expected type"), 1);
    EXPECT_EQ(ErrorsWith("not a JSON object"), 2);

    for (const char* bad : {R"([])", R"({"objects": 3})", R"({})"}) {
        SCOPED_TRACE(bad);
        SceneReader reader("bad");
        EXPECT_TRUE(reader.Build(json::parse(bad)).empty());
    }
    EXPECT_EQ(ErrorsWith("expected an object with an \"objects\" array"), 3);
}

TEST_F(SceneLoading, HeldAsyncLoadWaitsAtNinetyPercentUntilAllowed) {
    WriteResource("scenes/Menu.json", kMenuScene);
    SceneManager::SetDeterministic(true);

    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* keptChild = GameObject::Create("Badge", keeper);
    keptChild->AddComponent<Link>();
    World::Get().DontDestroyOnLoad(keptChild);  // moves its root
    GameObject* old = GameObject::Create("OldScreen");
    old->AddComponent<Link>();
    Ref<GameObject> oldRef(old);
    trace_.clear();

    std::vector<std::pair<std::string, LoadSceneMode>> loaded;
    int listener = SceneManager::AddSceneLoadedListener(
        [&](Scene& scene, LoadSceneMode mode) { loaded.emplace_back(scene.name(), mode); });

    auto operation = SceneManager::LoadSceneAsync("Menu", Activation::Held);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->sceneName(), "Menu");
    EXPECT_FALSE(operation->activationAllowed());
    RunFrames(5);
    EXPECT_FLOAT_EQ(operation->progress(), 0.9f);
    EXPECT_FALSE(operation->isDone());
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(oldRef);
    EXPECT_EQ(World::Get().Find("Host"), nullptr);

    operation->AllowActivation();
    RunFrames(1);
    EXPECT_TRUE(operation->isDone());
    EXPECT_FLOAT_EQ(operation->progress(), 1.0f);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].first, "Menu");
    EXPECT_EQ(loaded[0].second, LoadSceneMode::Single);
    EXPECT_EQ(World::Get().activeScene().name(), "Menu");
    EXPECT_NE(World::Get().Find("Host/Canvas/Play"), nullptr);

    // The old scene is gone with its hooks; the kept object lives on untouched.
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(World::Get().Find("Keeper/Badge"), keptChild);
    EXPECT_EQ(keeper->scene(), &World::Get().persistentScene());
    EXPECT_TRUE(keptChild->activeInHierarchy());
    Trace ofOld, ofKept;
    for (auto& line : trace_) {
        if (line.rfind("OldScreen.", 0) == 0) ofOld.push_back(line);
        if (line.rfind("Badge.", 0) == 0) ofKept.push_back(line);
    }
    EXPECT_EQ(ofOld, (Trace{"OldScreen.OnDisable", "OldScreen.OnDestroy"}));
    EXPECT_TRUE(ofKept.empty());

    // A second load replaces the scene again and still keeps the object.
    SceneManager::RemoveSceneLoadedListener(listener);
    WriteResource("scenes/Empty.json", R"({"objects": []})");
    auto second = SceneManager::LoadSceneAsync("Empty");
    RunFrames(1);
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(World::Get().Find("Host"), nullptr);
    EXPECT_EQ(World::Get().Find("Keeper/Badge"), keptChild);
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(SceneLoading, SceneReferencesReachObjectsKeptAcrossLoads) {
    GameObject* keeper = GameObject::Create("Keeper");
    World::Get().DontDestroyOnLoad(keeper);
    WriteResource(
        "scenes/Shop.json",
        R"({"objects": [{"name": "Shop", "components": [{"type": "TestLink", "target": "Keeper"}]}]})");
    ASSERT_TRUE(SceneManager::LoadScene("Shop"));
    auto* link = World::Get().Find("Shop")->GetComponent<Link>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->target.get(), keeper);
}

TEST_F(SceneLoading, MissingOrBrokenSceneIsLoggedAndLeavesTheActiveSceneAlone) {
    WriteResource("scenes/Broken.json", "{\"objects\": [");
    SceneManager::SetDeterministic(true);
    GameObject* current = GameObject::Create("Current");
    int calls = 0;
    SceneManager::AddSceneLoadedListener([&](Scene&, LoadSceneMode) { ++calls; });

    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_EQ(ErrorsWith("scene Nowhere not found"), 1);
    auto broken = SceneManager::LoadSceneAsync("Broken");
    auto escaping = SceneManager::LoadSceneAsync("../Broken");
    RunFrames(2);
    EXPECT_TRUE(broken->isDone());
    EXPECT_TRUE(escaping->isDone());
    EXPECT_EQ(ErrorsWith("scene Broken is not valid JSON"), 1);
    EXPECT_EQ(ErrorsWith("refused path"), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(World::Get().Find("Current"), current);
}

TEST_F(SceneLoading, PrefabInstantiatesItsTreeWithRelativeReferences) {
    WriteResource("Items/Row.prefab.json", R"({"name": "Row", "position": [0, 5, 0],
        "components": [{"type": "TestLink", "target": "./Icon", "image": "./Icon"}],
        "children": [{"name": "Icon", "components": [{"type": "Image"}]}]})");
    auto prefab = Resources::Load<Prefab>("Items/Row");
    ASSERT_NE(prefab, nullptr);
    GameObject* list = GameObject::Create("List");
    list->transform().SetLocalPosition({10, 0, 0});
    trace_.clear();

    GameObject* first = prefab->Instantiate(list);
    GameObject* second = prefab->Instantiate(list);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(first->transform().position(), glm::vec3(10, 5, 0));
    auto* link = second->GetComponent<Link>();
    EXPECT_EQ(link->target.get(), second->Find("Icon"));
    EXPECT_EQ(link->image.get(), second->Find("Icon")->GetComponent<ui::Image>());
    EXPECT_EQ(trace_, (Trace{"Row.Awake", "Row.OnEnable", "Row.Awake", "Row.OnEnable"}));

    WriteResource("Items/Bad.prefab.json", "[1, 2]");
    EXPECT_EQ(Resources::Load<Prefab>("Items/Bad"), nullptr);
    EXPECT_EQ(ErrorsWith("is not a JSON object"), 1);
}

}  // namespace
