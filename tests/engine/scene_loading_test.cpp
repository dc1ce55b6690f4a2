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
#include "support/temp_dir.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using nlohmann::json;
using Trace = std::vector<std::string>;

// Feeds JSON documents to SceneReader, SceneManager and Prefab, then checks the object tree, the
// bound references, the component hooks and the logged errors. The fixture points the content root
// at a temporary folder, so a test writes its files there first and then loads them by name.
// BuildIntoWorld skips the files and drives the reader directly. Link is the probe component: it
// holds references of each kind under test and reports its hooks through gTrace, which SetUp aims
// at the running test's trace_ and TearDown clears. Error counts add up over a test, so later
// expectations include earlier failures.
Trace* gTrace = nullptr;

// Scene component with an object and an image reference, and a hook trace
// ("<object>.<Hook>").
class Link : public Component {
public:
    Ref<GameObject> target;
    Ref<ui::Image> image;
    std::vector<Ref<GameObject>> list;
    std::string label;

    // Bind and BindList take the address of a member together with a path, and the objects are
    // looked up later in ResolveReferences. That is why a path may name an object that comes
    // further down in the file. A missing key passes a null JSON value, which leaves the reference
    // empty without an error, as on the "Hidden" object of kMenuScene.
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
    // Does nothing while gTrace is null, so a Link may run its hooks when no fixture is listening.
    void Note(const char* hook) {
        if (gTrace) gTrace->push_back(name() + "." + hook);
    }
};

class SceneLoading : public EngineTest {
protected:
    // Registration has to come before the first load: a type the registry does not know is logged
    // and left out, so without the last line no "TestLink" entry would be built.
    static void SetUpTestSuite() {
        RegisterEngineComponents();
        Prefab::RegisterLoader();
        ComponentRegistry::Register<Link>("TestLink");
    }
    // The content root is shared by the whole process, so the previous one is saved here and put
    // back in TearDown. Paths given to WriteResource land in the "Resources" folder below the new
    // root.
    void SetUp() override {
        EngineTest::SetUp();
        gTrace = &trace_;
        root_ = temp_.Create();
        fs::create_directories(root_ / "Resources" / "scenes");
        previousRoot_ = Resources::ContentRoot();
        Resources::SetContentRoot(root_);
    }
    // The base class is torn down first, while gTrace still points at trace_, so hooks that fire
    // during it have a live vector to write to. The pointer is cleared afterwards because trace_
    // dies with the fixture.
    void TearDown() override {
        EngineTest::TearDown();
        Resources::SetContentRoot(previousRoot_);
        gTrace = nullptr;
    }
    // The stream is a temporary that closes at the end of its statement, so the text is completely
    // on disk before a test goes on to load it. Parent folders are made as needed, and binary mode
    // keeps the bytes as given on each platform.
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
        // Plain pointers are collected before the owners move into the scene. Moving an owner does
        // not move the object, so they stay valid as long as the scene keeps its roots.
        std::vector<GameObject*> raw;
        for (auto& root : roots) {
            raw.push_back(root.get());
            scene->AddRoot(std::move(root));
        }
        // References can be resolved only when the whole tree exists, and this happens before the
        // scene enters the world, so they are already bound when Awake and OnEnable run.
        reader.ResolveReferences(raw);
        World::Get().ReplaceActiveScene(std::move(scene));
        return raw;
    }

    Trace trace_;
    test_support::TempDir temp_;
    fs::path root_, previousRoot_;
};

// Shows the path forms side by side: "Host/Canvas/Play" starts at a root, "./Canvas/Play" starts
// at the object that holds the component, and "." is that object itself. The "image" path also
// names an object, and the reader binds the Image component found on it.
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
    // The file gives degrees but the transform keeps a quaternion, so the angle comes back through
    // a conversion and is compared with a tolerance, unlike position and scale.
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
    // The target "." resolves to the owner even though the object is inactive, and the "Other"
    // root reaches the same object by its full path. Being inactive holds back hooks, not lookups.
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

// Each bad entry costs only itself: the two bad components, the child 42 and the root string are
// logged and dropped, while "Host", its "TestLink" and "Plain" are still built.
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
    // A list keeps one slot for each path in the file. The path that is not found leaves an empty
    // slot at index 0, so "Host/Plain" stays at index 1 instead of sliding forward.
    ASSERT_EQ(link->list.size(), 2u);
    EXPECT_FALSE(link->list[0]);
    EXPECT_EQ(link->list[1].get(), host->Find("Plain"));
    EXPECT_EQ(host->childCount(), 1);

    EXPECT_EQ(ErrorsWith("unknown component type NoSuchComponent"), 1);
    EXPECT_EQ(ErrorsWith("has no type"), 1);
    EXPECT_EQ(ErrorsWith("reference Host/Nowhere not found"), 1);
    EXPECT_EQ(ErrorsWith("reference ./Missing not found"), 1);
    // "Host/Plain" exists but has no Image, so it fails as the "image" reference, with its own
    // message. The same path succeeds in "list", which asks for objects rather than components.
    EXPECT_EQ(ErrorsWith("reference Host/Plain has no component of the expected type"), 1);
    // One error is for the child 42 and one for the string among the roots.
    EXPECT_EQ(ErrorsWith("not a JSON object"), 2);

    // The three ways to lack an "objects" array: the document is itself an array, the key holds a
    // number, or the key is absent. Each gives an empty result and one error, which makes the
    // three counted below.
    for (const char* bad : {R"([])", R"({"objects": 3})", R"({})"}) {
        SCOPED_TRACE(bad);
        SceneReader reader("bad");
        EXPECT_TRUE(reader.Build(json::parse(bad)).empty());
    }
    EXPECT_EQ(ErrorsWith("expected an object with an \"objects\" array"), 3);
}

TEST_F(SceneLoading, HeldAsyncLoadWaitsAtNinetyPercentUntilAllowed) {
    WriteResource("scenes/Menu.json", kMenuScene);
    // Set before the load starts, since the checks below count in frames when the operation must
    // have reached a given state.
    SceneManager::SetDeterministic(true);

    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* keptChild = GameObject::Create("Badge", keeper);
    keptChild->AddComponent<Link>();
    World::Get().DontDestroyOnLoad(keptChild);  // moves its root
    GameObject* old = GameObject::Create("OldScreen");
    old->AddComponent<Link>();
    // The raw pointer dangles once the old scene is destroyed. The Ref turns empty instead, so it
    // can be tested both before and after the switch.
    Ref<GameObject> oldRef(old);
    // Creating the objects and moving "Keeper" have already run hooks. Clearing here leaves only
    // what the load itself causes.
    trace_.clear();

    std::vector<std::pair<std::string, LoadSceneMode>> loaded;
    // The listener writes to a local vector by reference, and the returned number is what removes
    // it again further down.
    int listener = SceneManager::AddSceneLoadedListener(
        [&](Scene& scene, LoadSceneMode mode) { loaded.emplace_back(scene.name(), mode); });

    auto operation = SceneManager::LoadSceneAsync("Menu", Activation::Held);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->sceneName(), "Menu");
    EXPECT_FALSE(operation->activationAllowed());
    // Five frames are more than the load needs, so the value shows that progress stops at 0.9 and
    // does not creep on. While it is held, the old scene stays alive, the listener is not called
    // and nothing from the new file can be found in the world.
    RunFrames(5);
    EXPECT_FLOAT_EQ(operation->progress(), 0.9f);
    EXPECT_FALSE(operation->isDone());
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(oldRef);
    EXPECT_EQ(World::Get().Find("Host"), nullptr);

    // Allowing activation only lifts the hold. The switch itself happens in the next frame, hence
    // one more RunFrames before the checks.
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
    // DontDestroyOnLoad was called on the child, yet the root is what moved: "Keeper" is in the
    // persistent scene and "Badge" is still under it.
    EXPECT_EQ(keeper->scene(), &World::Get().persistentScene());
    EXPECT_TRUE(keptChild->activeInHierarchy());
    Trace ofOld, ofKept;
    // The new scene's own Link objects write to the same trace, so lines are picked by object
    // name. A search with rfind at position 0 matches only at the start of the line.
    for (auto& line : trace_) {
        if (line.rfind("OldScreen.", 0) == 0) ofOld.push_back(line);
        if (line.rfind("Badge.", 0) == 0) ofKept.push_back(line);
    }
    EXPECT_EQ(ofOld, (Trace{"OldScreen.OnDisable", "OldScreen.OnDestroy"}));
    EXPECT_TRUE(ofKept.empty());

    // A second load replaces the scene again and still keeps the object.
    SceneManager::RemoveSceneLoadedListener(listener);
    WriteResource("scenes/Empty.json", R"({"objects": []})");
    // Without Activation::Held the load activates by itself, and a single frame completes it.
    auto second = SceneManager::LoadSceneAsync("Empty");
    RunFrames(1);
    EXPECT_TRUE(second->isDone());
    // The count is still one because the listener was removed before this load.
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(World::Get().Find("Host"), nullptr);
    EXPECT_EQ(World::Get().Find("Keeper/Badge"), keptChild);
    EXPECT_EQ(ErrorCount(), 0u);
}

// "Keeper" is not in the scene file. The path is found because resolving also looks at objects
// that were kept from before, outside the scene being loaded.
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
    // The text stops in the middle of the array, so the file exists but cannot be parsed. This is
    // a different failure from the missing "Nowhere".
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
    // isDone means the operation has ended, not that it succeeded. A failed load still returns an
    // operation and finishes it, so code waiting on it does not hang.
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
    // The parent stands at x = 10 and the prefab root has the local position (0, 5, 0), so the
    // world position is (10, 5, 0): the instance keeps its own local position under the new
    // parent.
    EXPECT_EQ(first->transform().position(), glm::vec3(10, 5, 0));
    auto* link = second->GetComponent<Link>();
    // Checked on the second instance on purpose: if "./Icon" resolved against the first copy, or
    // against a tree shared by both, this pointer would differ.
    EXPECT_EQ(link->target.get(), second->Find("Icon"));
    EXPECT_EQ(link->image.get(), second->Find("Icon")->GetComponent<ui::Image>());
    EXPECT_EQ(trace_, (Trace{"Row.Awake", "Row.OnEnable", "Row.Awake", "Row.OnEnable"}));

    WriteResource("Items/Bad.prefab.json", "[1, 2]");
    EXPECT_EQ(Resources::Load<Prefab>("Items/Bad"), nullptr);
    EXPECT_EQ(ErrorsWith("is not a JSON object"), 1);
}

}  // namespace

namespace {

// A scene of `levels` objects, each the only child of the one before ("L0/L1/...").
std::string NestedScene(int levels) {
    std::string text = R"({"objects": [)";
    // Doubled braces are how fmt writes a literal brace. Two levels give {"objects": [{"name":
    // "L0", "children": [{"name": "L1", "children": []}]}]}, so each object adds two levels of
    // JSON, its braces and its "children" array, on top of the outer two.
    for (int i = 0; i < levels; ++i) text += fmt::format(R"({{"name": "L{}", "children": [)", i);
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}";
}

// For 3 levels this gives "L0/L1/L2", the path of the innermost object in NestedScene(3).
std::string NestedPath(int levels) {
    std::string path = "L0";
    for (int i = 1; i < levels; ++i) path += fmt::format("/L{}", i);
    return path;
}

TEST_F(SceneLoading, IncludedPrefabsStandInPlaceWithTheEntrysOwnSettings) {
    WriteResource("Parts/Icon.prefab.json", R"({"name": "Icon", "components": [{"type": "Image"}]})");
    WriteResource("Parts/Row.prefab.json", R"({"name": "Row", "position": [0, 5, 0], "active": false,
        "components": [{"type": "TestLink", "target": "Host/Second/Icon", "image": "./Icon"}],
        "children": [{"prefab": "Parts/Icon"}]})");
    // The first entry takes everything from the included file: its name, its position and its
    // inactive state. The second overrides all three, and that name is what makes
    // "Host/Second/Icon" a valid path.
    WriteResource("scenes/Rows.json", R"({"objects": [{"name": "Host", "children": [
        {"prefab": "Parts/Row"},
        {"prefab": "Parts/Row", "name": "Second", "position": [1, 2, 3], "active": true}]}]})");
    ASSERT_TRUE(SceneManager::LoadScene("Rows"));
    EXPECT_EQ(ErrorCount(), 0u);

    GameObject* first = World::Get().Find("Host/Row");
    GameObject* second = World::Get().Find("Host/Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // An include puts the file's root where the entry stood, with no wrapper object around it, so
    // two entries make two children.
    EXPECT_EQ(World::Get().Find("Host")->childCount(), 2);
    EXPECT_EQ(first->transform().localPosition(), glm::vec3(0, 5, 0));
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(second->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_TRUE(second->activeSelf());
    // References inside an included file resolve against the whole scene.
    auto* link = second->GetComponent<Link>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->target.get(), World::Get().Find("Host/Second/Icon"));
    EXPECT_EQ(link->image.get(), second->Find("Icon")->GetComponent<ui::Image>());

    // A prefab asset expands its includes as it loads.
    auto row = Resources::Load<Prefab>("Parts/Row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->description["children"][0]["name"], "Icon");
}

TEST_F(SceneLoading, BadIncludesRefuseTheFileWithTheReason) {
    WriteResource("Parts/A.prefab.json", R"({"name": "A", "children": [{"prefab": "Parts/B"}]})");
    WriteResource("Parts/B.prefab.json", R"({"name": "B", "children": [{"prefab": "Parts/A"}]})");
    WriteResource("Parts/Self.prefab.json", R"({"prefab": "Parts/Self"})");
    WriteResource("Parts/Broken.prefab.json", R"({"name": )");
    WriteResource("Parts/List.prefab.json", R"([{"name": "A"}])");
    WriteResource("Parts/Holder.prefab.json",
                  R"({"name": "Holder", "children": [{"prefab": "Parts/Gone"}]})");
    // Seventy files, each holding the next: no cycle, but deeper than any scene may be.
    for (int i = 0; i < 70; ++i)
        WriteResource(fmt::format("Deep/{}.prefab.json", i),
                      fmt::format(R"({{"name": "D{}", "children": [{{"prefab": "Deep/{}"}}]}})", i, i + 1));
    // Ends the chain with a real file, so it can fail only for its depth. "Deep/0" stands at level
    // 1 and "Deep/63" at level 64, and the include inside "Deep/63" would be level 65. That is why
    // the expected message begins with that file and works outwards.
    WriteResource("Deep/70.prefab.json", R"({"name": "End"})");

    // The entry is pasted into a scene's "objects" array, and the other string is the error text
    // expected right after the scene's name.
    struct Case {
        const char* entry;
        const char* says;
    };
    const Case cases[] = {
        {R"({"prefab": "../outside"})", "include ../outside leaves the content root"},
        {R"({"prefab": "/etc/passwd"})", "include /etc/passwd leaves the content root"},
        {R"({"prefab": "Parts/Nowhere"})", "included prefab Parts/Nowhere not found"},
        {R"({"prefab": "Parts/Holder"})", "included prefab Parts/Gone not found (in Parts/Holder)"},
        {R"({"prefab": "Parts/A"})", "include cycle Parts/A -> Parts/B -> Parts/A"},
        {R"({"prefab": "Parts/Self"})", "include cycle Parts/Self -> Parts/Self"},
        {R"({"prefab": "Parts/Broken"})", "included prefab Parts/Broken is not valid JSON"},
        {R"({"prefab": "Parts/List"})", "included prefab Parts/List is not a JSON object"},
        {R"({"prefab": 3})", "an include's \"prefab\" is not a path"},
        {R"({"prefab": "Parts/Holder", "children": []})",
         "include of Parts/Holder sets \"children\", which an include cannot"},
        {R"({"prefab": "Deep/0"})",
         "has objects nested deeper than 64 (in Deep/63, in Deep/62, in Deep/61, ..., in Deep/0)"},
    };
    GameObject* current = GameObject::Create("Current");
    int scene = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string name = fmt::format("Bad{}", scene++);
        // "Kept" is a good object placed before the bad entry. A bad include refuses the whole
        // file, so "Kept" must not turn up in the world, whereas the reader keeps the good
        // neighbours of a bad component.
        WriteResource("scenes/" + name + ".json",
                      fmt::format(R"({{"objects": [{{"name": "Kept"}}, {}]}})", c.entry));
        EXPECT_FALSE(SceneManager::LoadScene(name));
        // Each case has its own scene name, Bad0 to Bad10, so the count is one although the errors
        // of earlier cases are still in the log.
        EXPECT_EQ(ErrorsWith(fmt::format("scene {} {}", name, c.says)), 1);
    }
    EXPECT_EQ(World::Get().Find("Current"), current);
    EXPECT_EQ(World::Get().Find("Kept"), nullptr);
}

TEST_F(SceneLoading, AbsurdlyDeepFilesAreRefusedWithoutOverflowingTheStack) {
    SceneManager::SetDeterministic(true);
    GameObject* current = GameObject::Create("Current");
    // Two limits are in play: 64 nested objects and 256 levels of JSON. One object too many makes
    // 65 * 2 + 2 = 132 levels, which passes the JSON limit and meets the object limit. 200000
    // objects make 400002 levels and are stopped by the JSON limit.
    WriteResource("scenes/Deepest.json", NestedScene(kMaxObjectDepth));
    WriteResource("scenes/TooDeep.json", NestedScene(kMaxObjectDepth + 1));
    WriteResource("scenes/Absurd.json", NestedScene(200000));
    WriteResource("Parts/Absurd.prefab.json", std::string(200000, '[') + std::string(200000, ']'));

    EXPECT_FALSE(SceneManager::LoadScene("TooDeep"));
    EXPECT_EQ(ErrorsWith("scene TooDeep has objects nested deeper than 64"), 1);
    EXPECT_FALSE(SceneManager::LoadScene("Absurd"));
    EXPECT_EQ(ErrorsWith("scene Absurd is nested deeper than 256 levels"), 1);
    auto async = SceneManager::LoadSceneAsync("Absurd");
    RunFrames(1);
    EXPECT_TRUE(async->isDone());
    EXPECT_EQ(ErrorsWith("scene Absurd is nested deeper than 256 levels"), 2);
    EXPECT_EQ(Resources::Load<Prefab>("Parts/Absurd"), nullptr);
    // The text leaves out the scene name, so it also matches the two "Absurd" scene errors; the
    // prefab adds the third.
    EXPECT_EQ(ErrorsWith("is nested deeper than 256 levels"), 3);
    EXPECT_EQ(World::Get().Find("Current"), current);

    // The deepest allowed tree loads whole.
    ASSERT_TRUE(SceneManager::LoadScene("Deepest"));
    EXPECT_NE(World::Get().Find(NestedPath(kMaxObjectDepth)), nullptr);

    // A document made in code goes straight to the reader, which keeps the
    // allowed levels and leaves out the rest.
    SceneReader reader("made");
    auto roots = reader.Build(json::parse(NestedScene(kMaxObjectDepth + 10)));
    ASSERT_EQ(roots.size(), 1u);
    // Find on an object starts at its children, so the leading "L0/" of three characters is cut
    // off: "L0/L1/L2" becomes "L1/L2".
    EXPECT_NE(roots[0]->Find(NestedPath(kMaxObjectDepth).substr(3)), nullptr);
    EXPECT_EQ(roots[0]->Find(NestedPath(kMaxObjectDepth + 1).substr(3)), nullptr);
    // Ten levels are too many but only one error is logged, because the first object past the
    // limit is left out together with everything beneath it.
    EXPECT_EQ(ErrorsWith("scene made: objects nest deeper than 64"), 1);
}

}  // namespace
