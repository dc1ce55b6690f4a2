// The object tree: lifecycle hooks, activation, deferred destruction,
// reparenting and copying templates with Instantiate.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/engine_fixture.h"
#include "engine/frame_loop.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/toggle.h"

namespace {

using namespace engine;
using Trace = std::vector<std::string>;

// Writes "<tag>.<Hook>" for every hook it receives.
class Recorder : public Component {
public:
    // The trace is borrowed, not owned, and every hook writes through the pointer, so the vector
    // has to outlive the component. Several recorders may share one trace, which is how a test
    // sees the order of hooks across objects.
    Recorder(Trace* trace, std::string tag) : trace_(trace), tag_(std::move(tag)) {}

    // Optional; an empty function is skipped. It runs after the hook has been noted, so whatever
    // it sets off appears in the trace behind this component's own OnDestroy.
    std::function<void()> onDestroy;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy();
    }
    // The copy writes to the same trace, with a prime added to its tag: a clone of "row" reports
    // "row'.Awake", so hooks of copy and template can be told apart. The onDestroy callback is not
    // carried over.
    std::unique_ptr<Component> Clone() const override {
        auto copy = std::make_unique<Recorder>(trace_, tag_ + "'");
        return copy;
    }

private:
    void Note(const char* hook) { trace_->push_back(tag_ + "." + hook); }
    Trace* trace_;
    std::string tag_;
};

// Not cloneable: Instantiate leaves it out.
class Marker : public Component {};

class ObjectTree : public EngineTest {
protected:
    // The trace since the last call.
    Trace Take() { return std::exchange(trace_, {}); }

    // Shared by the recorders of a test. Take() swaps in an empty vector, so each expectation
    // covers just the hooks since the previous Take().
    Trace trace_;
};

// Compares each axis with a tolerance, since rotated and scaled placements go through
// floating-point maths and rarely match exactly. The checks are non-fatal, so one call can report
// several wrong axes.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(ObjectTree, HooksFollowTheOrderOfLifeThroughParentActivation) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<Recorder>(&trace_, "c");
    // Adding to an active object runs Awake and OnEnable before AddComponent returns. Start is
    // held back for the next frame, where it comes before the first Update.
    EXPECT_EQ(Take(), (Trace{"c.Awake", "c.OnEnable"}));

    RunFrames(2);
    EXPECT_EQ(Take(), (Trace{"c.Start", "c.Update", "c.Update"}));

    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The parent's switch changes the child's effective state but leaves its own flag alone. That
    // flag decides whether the child wakes again with the parent.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(Take(), (Trace{"c.OnDisable"}));
    RunFrames(1);
    EXPECT_EQ(Take(), Trace{});

    // Awake and Start run once in a life; OnEnable each time.
    parent->SetActive(true);
    RunFrames(1);
    EXPECT_EQ(Take(), (Trace{"c.OnEnable", "c.Update"}));

    // A child switched off by itself stays off when its parent comes back.
    child->SetActive(false);
    parent->SetActive(false);
    parent->SetActive(true);
    // The single entry comes from the child's own switch. The parent going off and on adds
    // nothing, because the child was already inactive in the hierarchy and remains so.
    EXPECT_EQ(Take(), (Trace{"c.OnDisable"}));
    child->SetActive(true);

    GameObject::Destroy(parent);
    RunFrames(1);
    // OnEnable stems from reactivating the child above. No Update follows, although a frame ran,
    // because the parent was marked destroyed before that frame began.
    EXPECT_EQ(Take(), (Trace{"c.OnEnable", "c.OnDisable", "c.OnDestroy"}));
}

TEST_F(ObjectTree, ComponentsOfInactiveObjectsWaitForActivation) {
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    GameObject* under = GameObject::Create("Under", hidden);
    hidden->AddComponent<Recorder>(&trace_, "h");
    under->AddComponent<Recorder>(&trace_, "u");
    auto* disabled = under->AddComponent<Recorder>(&trace_, "d");
    // Done while the object is still inactive, so the component is already disabled when its first
    // Awake comes.
    disabled->SetEnabled(false);
    RunFrames(1);
    EXPECT_EQ(Take(), Trace{});

    // A disabled component is awoken with its object but not enabled.
    hidden->SetActive(true);
    // Activation walks parent before child and, within an object, components in the order they
    // were added. Each one gets Awake and OnEnable together before the next is touched.
    EXPECT_EQ(Take(), (Trace{"h.Awake", "h.OnEnable", "u.Awake", "u.OnEnable", "d.Awake"}));
    RunFrames(1);
    // All pending Starts run before the first Update of the frame, so an Update can rely on its
    // neighbours having started.
    EXPECT_EQ(Take(), (Trace{"h.Start", "u.Start", "h.Update", "u.Update"}));

    disabled->SetEnabled(true);
    RunFrames(1);
    // Start was still owed to "d" because it had never been enabled. Once it is, Start comes ahead
    // of the whole frame's updates, even those of components that started earlier.
    EXPECT_EQ(Take(), (Trace{"d.OnEnable", "d.Start", "h.Update", "u.Update", "d.Update"}));
}

TEST_F(ObjectTree, ReparentingUnderAnInactiveParentDisables) {
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    GameObject* moving = GameObject::Create("Moving");
    moving->AddComponent<Recorder>(&trace_, "m");
    Take();

    moving->SetParent(hidden);
    // No frame is run here: SetParent itself re-evaluates the effective activity of the moved
    // object and fires the hook.
    EXPECT_EQ(Take(), (Trace{"m.OnDisable"}));
    moving->SetParent(nullptr);
    EXPECT_EQ(Take(), (Trace{"m.OnEnable"}));
    EXPECT_EQ(World::Get().Find("Moving"), moving);
}

TEST_F(ObjectTree, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject* root = GameObject::Create("Root");
    GameObject* leaf = GameObject::Create("Leaf", root);
    auto* recorder = leaf->AddComponent<Recorder>(&trace_, "leaf");
    // These handles test false once their target is gone, which lets the test ask about liveness
    // without touching a dead raw pointer.
    Ref<GameObject> rootRef(root);
    Ref<GameObject> leafRef(leaf);
    Ref<Recorder> recorderRef(recorder);
    RunFrames(1);
    Take();

    GameObject::Destroy(root);
    // Still there to read during this frame, but gone for searches and updates.
    ASSERT_TRUE(rootRef);
    EXPECT_EQ(rootRef->name(), "Root");
    // Destroying the root marks its descendants at the same moment, so the leaf reports it without
    // a frame in between.
    EXPECT_TRUE(leaf->isDestroyed());
    EXPECT_FALSE(leaf->activeInHierarchy());
    EXPECT_EQ(World::Get().Find("Root"), nullptr);
    EXPECT_EQ(World::Get().Find("Root/Leaf"), nullptr);
    EXPECT_EQ(World::Get().activeScene().Find("Root"), nullptr);
    GameObject::Destroy(root);  // twice is harmless

    RunFrames(1);
    // One pair of hooks despite two Destroy calls, and no Update from the frame in which the
    // objects ended.
    EXPECT_EQ(Take(), (Trace{"leaf.OnDisable", "leaf.OnDestroy"}));
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(leafRef);
    EXPECT_FALSE(recorderRef);
    EXPECT_TRUE(World::Get().activeScene().roots().empty());
}

TEST_F(ObjectTree, DestroyedSiblingIsSkippedByFindAndTheLiveOneFound) {
    GameObject* panel = GameObject::Create("Panel");
    GameObject* old = GameObject::Create("Row", panel);
    // The dead row is still waiting for the end of the frame when its namesake is added after it.
    // A search that stopped at the first matching name would hit the dead one.
    GameObject::Destroy(old);
    GameObject* fresh = GameObject::Create("Row", panel);
    EXPECT_EQ(panel->Find("Row"), fresh);
    EXPECT_EQ(panel->FindDeep("Row"), fresh);
    EXPECT_EQ(World::Get().Find("Panel/Row"), fresh);
}

TEST_F(ObjectTree, DestroyedComponentDisappearsAtOnceAndEndsWithTheFrame) {
    GameObject* host = GameObject::Create("Host");
    auto* recorder = host->AddComponent<Recorder>(&trace_, "r");
    Ref<Recorder> ref(recorder);
    Take();

    GameObject::Destroy(recorder);
    // The lookup hides the component at once, while the handle below shows that the object behind
    // it still exists until the frame ends.
    EXPECT_EQ(host->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(ref);
    RunFrames(1);
    EXPECT_EQ(Take(), (Trace{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_TRUE(host->components().empty());
    EXPECT_FALSE(host->isDestroyed());
}

TEST_F(ObjectTree, DestructionStartedByOnDestroyEndsInTheSameFrame) {
    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    // Queues a second destruction while the first is being carried out. The clean-up has to go on
    // until nothing is pending, or "Second" would survive into the next frame.
    first->AddComponent<Recorder>(&trace_, "a")->onDestroy = [second] { GameObject::Destroy(second); };
    second->AddComponent<Recorder>(&trace_, "b");
    Ref<GameObject> secondRef(second);
    RunFrames(1);
    Take();

    GameObject::Destroy(first);
    RunFrames(1);
    EXPECT_FALSE(secondRef);
    // "b" still gets its Update because it was not marked until the end of the frame, when a's
    // OnDestroy ran. "a" was marked before the frame and gets none.
    EXPECT_EQ(Take(), (Trace{"b.Update", "a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
}

TEST_F(ObjectTree, SetParentKeepsOrDropsTheWorldPlacement) {
    GameObject* pivot = GameObject::Create("Pivot");
    pivot->transform().SetLocalPosition({10, 0, 0});
    pivot->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    pivot->transform().SetLocalScale({2, 2, 2});

    GameObject* kept = GameObject::Create("Kept");
    kept->transform().SetLocalPosition({1, 2, 3});
    kept->SetParent(pivot, KeepWorld::Yes);
    ExpectNear(kept->transform().position(), {1, 2, 3});
    // World scale 1 under a parent scaled by 2 needs a local scale of 1 / 2 = 0.5. The unchanged
    // forward vector likewise shows that the local rotation cancels the pivot's quarter turn.
    ExpectNear(kept->transform().localScale(), {0.5f, 0.5f, 0.5f});
    ExpectNear(kept->transform().forward(), {0, 0, 1});

    // And back out to a root: still where it was.
    kept->SetParent(nullptr, KeepWorld::Yes);
    ExpectNear(kept->transform().localPosition(), {1, 2, 3});
    ExpectNear(kept->transform().localScale(), {1, 1, 1});

    GameObject* moved = GameObject::Create("Moved");
    moved->transform().SetLocalPosition({1, 0, 0});
    moved->SetParent(pivot, KeepWorld::No);
    ExpectNear(moved->transform().localPosition(), {1, 0, 0});
    // Local (1, 0, 0) is scaled by 2 to (2, 0, 0), turned 90 degrees about Y to (0, 0, -2), then
    // shifted by the pivot's (10, 0, 0) to (10, 0, -2).
    ExpectNear(moved->transform().position(), {10, 0, -2});
    EXPECT_EQ(moved->Path(), "Pivot/Moved");
}

TEST_F(ObjectTree, CachedWorldPlacementFollowsEveryChangeAbove) {
    GameObject* root = GameObject::Create("Root");
    GameObject* mid = GameObject::Create("Mid", root);
    GameObject* leaf = GameObject::Create("Leaf", mid);
    leaf->transform().SetLocalPosition({0, 1, 0});
    ExpectNear(leaf->transform().position(), {0, 1, 0});  // cached from here on

    root->transform().SetLocalPosition({5, 0, 0});
    ExpectNear(leaf->transform().position(), {5, 1, 0});
    mid->transform().SetLocalScale({1, 3, 1});
    // The leaf's local height of 1 is stretched by 3, and the root adds 5 on x.
    ExpectNear(leaf->transform().position(), {5, 3, 0});
    mid->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    // The stretched offset (0, 3, 0) turns about Z to (-3, 0, 0); adding the root's 5 gives x = 2.
    // Every read between the changes refills the cache, so each step checks a fresh invalidation.
    ExpectNear(leaf->transform().position(), {2, 0, 0});

    // A new parent moves the subtree even though its local placement stays.
    GameObject* other = GameObject::Create("Other");
    other->transform().SetLocalPosition({0, 0, 7});
    ExpectNear(other->transform().position(), {0, 0, 7});
    mid->SetParent(other, KeepWorld::No);
    // The offset (-3, 0, 0) is kept from Mid, but the root's 5 on x is replaced by Other's 7 on z.
    ExpectNear(leaf->transform().position(), {-3, 0, 7});
}

TEST_F(ObjectTree, SetParentRefusesACycle) {
    GameObject* top = GameObject::Create("Top");
    GameObject* middle = GameObject::Create("Middle", top);
    GameObject* bottom = GameObject::Create("Bottom", middle);

    // Would make Top its own ancestor. The call leaves the hierarchy as it was and logs one error
    // instead.
    top->SetParent(bottom);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(bottom->Path(), "Top/Middle/Bottom");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("own descendant"), std::string::npos);
}

// Template: Row [Button -> Row/Icon's Image, binding on Row/Icon, Toggle, Recorder, Marker]
//             Icon [Image]
// plus an Image outside the template that the toggle points at.
struct RowTemplate {
    // Plain pointers into the live scene, owning nothing; they are valid as long as the objects
    // they name.
    GameObject* row;
    GameObject* icon;
    ui::Image* iconImage;
    ui::Image* outsideImage;
    ui::Button* button;
    ui::Toggle* toggle;
};

// The objects are created active, so the recorder's Awake and OnEnable land in the trace at once.
// Callers that check hooks call Take() before copying.
RowTemplate MakeRowTemplate(Trace* trace) {
    RowTemplate t{};
    GameObject* outside = GameObject::Create("Outside");
    t.outsideImage = outside->AddComponent<ui::Image>();
    t.row = GameObject::Create("Row");
    t.row->transform().SetLocalPosition({4, 5, 6});
    t.icon = GameObject::Create("Icon", t.row);
    t.iconImage = t.icon->AddComponent<ui::Image>();
    t.iconImage->color = Color(1, 0, 0, 1);
    t.button = t.row->AddComponent<ui::Button>();
    t.button->message = "ItemPressed";
    t.button->targetGraphic = t.iconImage;
    t.button->onClick.push_back(ui::UiBinding{Ref<GameObject>(t.icon), "HandleUIMessage", "x"});
    t.button->AddListener([] {});
    t.toggle = t.row->AddComponent<ui::Toggle>();
    t.toggle->graphic = t.iconImage;
    // Deliberately points out of the row, while the button's target and the toggle's graphic point
    // inside it. Copying must treat the two kinds differently.
    t.toggle->targetGraphic = t.outsideImage;
    t.row->AddComponent<Recorder>(trace, "row");
    t.row->AddComponent<Marker>();
    return t;
}

TEST_F(ObjectTree, InstantiateCopiesCloneableComponentsAndRemapsInnerReferences) {
    RowTemplate t = MakeRowTemplate(&trace_);
    GameObject* list = GameObject::Create("List");
    Take();

    GameObject* copy = GameObject::Instantiate(*t.row, list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Path(), "List/Row");
    ExpectNear(copy->transform().localPosition(), {4, 5, 6});
    // Just the primed recorder reports: the copy goes through its own Awake and OnEnable, and the
    // template receives no hook.
    EXPECT_EQ(Take(), (Trace{"row'.Awake", "row'.OnEnable"}));
    EXPECT_EQ(copy->GetComponent<Marker>(), nullptr);

    GameObject* icon = copy->Find("Icon");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon, t.icon);
    auto* image = icon->GetComponent<ui::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->color, Color(1, 0, 0, 1));

    auto* button = copy->GetComponent<ui::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->message, "ItemPressed");
    // The reference was redirected to the copied image. If it still named the template's icon,
    // pressing the copy would affect the original.
    EXPECT_EQ(button->targetGraphic.get(), image);
    ASSERT_EQ(button->onClick.size(), 1u);
    EXPECT_EQ(button->onClick[0].target.get(), icon);
    // Bindings are data and travel with the copy, with their targets remapped; listeners added
    // from code do not.
    EXPECT_EQ(button->listenerCount(), 0u);

    auto* toggle = copy->GetComponent<ui::Toggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->graphic.get(), image);
    // Outside the copied tree: still the original.
    EXPECT_EQ(toggle->targetGraphic.get(), t.outsideImage);

    // The template itself is untouched.
    EXPECT_EQ(t.button->targetGraphic.get(), t.iconImage);
    EXPECT_EQ(t.button->listenerCount(), 1u);
}

TEST_F(ObjectTree, InstantiateOfAnInactiveTemplateStaysAsleep) {
    RowTemplate t = MakeRowTemplate(&trace_);
    t.row->SetActive(false);
    Take();

    GameObject* copy = GameObject::Instantiate(*t.row);
    // The copy inherits the template's own inactive flag. Its recorder is therefore not awoken
    // until SetActive below, although the template's had been awake before.
    EXPECT_FALSE(copy->activeSelf());
    // Without a parent argument the copy goes into the active scene.
    EXPECT_EQ(copy->scene(), &World::Get().activeScene());
    EXPECT_EQ(Take(), Trace{});
    copy->SetActive(true);
    EXPECT_EQ(Take(), (Trace{"row'.Awake", "row'.OnEnable"}));
}

TEST_F(ObjectTree, InstantiateLeavesOutWhatWasDestroyedThisFrame) {
    RowTemplate t = MakeRowTemplate(&trace_);
    GameObject::Create("Gone", t.row);
    // No frame runs before Instantiate, so the child and the toggle are marked but not yet
    // removed. The copy has to check the marks itself.
    GameObject::Destroy(t.row->Find("Gone"));
    GameObject::Destroy(t.toggle);

    GameObject* copy = GameObject::Instantiate(*t.row);
    EXPECT_EQ(copy->Find("Gone"), nullptr);
    // The living child is still copied, so the missing one is not the result of children being
    // dropped altogether.
    EXPECT_NE(copy->Find("Icon"), nullptr);
    // The template no longer reports a Toggle, so its copies must not carry one.
    EXPECT_EQ(copy->GetComponent<ui::Toggle>(), nullptr);
}

}  // namespace
