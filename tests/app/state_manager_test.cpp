// The state manager's change, push and pop, observed through the entry and
// exit lines every state writes, on a tiny owner with three probe states.
#include "app/framework/state_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "support/log_capture.h"

namespace {

// Declared ahead because the two aliases below name the templates with Owner, while Owner itself
// holds a pointer to one of them.
struct Owner;
using Manager = OrvikBase::StateManager<Owner>;
using Base = OrvikBase::SceneBase<Owner>;

struct Owner {
    // Not owned. It must be set before a state is entered or executed, because Probe follows it
    // without a null check.
    Manager* manager = nullptr;
    // "<entered state> sees <current state>" for every Enter.
    std::vector<std::string> seenOnEnter;
    std::vector<std::string> executed;
};

// No test registers a state under Unknown. No id is 0, because a Probe reads 0 as no change
// wanted.
constexpr int A = 1, B = 2, C = 3, Unknown = 99;

class Probe : public Base {
public:
    Probe(Owner* owner, int id, std::string name, int changeOnExecute = 0)
        : Base(owner, id, std::move(name)), changeOnExecute_(changeOnExecute) {}

    // Base::Enter has to be called, as it writes the line that Trace collects. Reading the
    // manager's current state in the middle of entering shows whether it was set before or after
    // this call.
    void Enter() override {
        Base::Enter();
        auto* current = context->manager->GetCurrentState();
        context->seenOnEnter.push_back(stateName + " sees " + (current ? current->stateName : "(none)"));
    }
    void Execute() override {
        context->executed.push_back(stateName);
        // The name is recorded first, so the list shows who ran even though this call exits the
        // probe and enters the next one before it returns.
        if (changeOnExecute_) context->manager->ChangeState(changeOnExecute_);
    }

private:
    int changeOnExecute_;
};

// Records the "Enter : " and "Exit : " lines of the platform log.
// The state changes logged while it lives ("Enter : X", "Exit : X").
class Trace : public test_support::LogCapture {
public:
    // The tests compare the captured texts as whole lists, so a line with another prefix would
    // make them fail; the filter drops those.
    Trace()
        : LogCapture([](engine::LogLevel, std::string_view line) {
              return line.starts_with("Enter : ") || line.starts_with("Exit : ");
          }) {}
};

// Owner and manager refer to each other by address, so a Fixture has to stay where it was built.
// The owner comes first because the manager is constructed with its address.
struct Fixture {
    Owner owner;
    Manager manager{&owner};
    Fixture() {
        owner.manager = &manager;
        manager.states.push_back(std::make_unique<Probe>(&owner, A, "A"));
        manager.states.push_back(std::make_unique<Probe>(&owner, B, "B"));
        manager.states.push_back(std::make_unique<Probe>(&owner, C, "C"));
    }
    std::string Current() const {
        auto* s = manager.GetCurrentState();
        return s ? s->stateName : "(none)";
    }
    std::string Stacked() const { return manager.stackedState ? manager.stackedState->stateName : "(none)"; }
};

enum class Op { Change, Push, Pop };
struct Step {
    Op op;
    int id = 0;
};

// The trace is the complete expected list, in order; current and stacked are state names, with
// "(none)" for an empty slot.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> trace;
    const char* current;
    const char* stacked;
};

}  // namespace

TEST(StateManager, ChangePushAndPopEnterAndExitInOrder) {
    const Step pop{Op::Pop};
    auto change = [](int id) { return Step{Op::Change, id}; };
    auto push = [](int id) { return Step{Op::Push, id}; };
    // The last case, traced: after change(A) and push(B) the slot holds A. change(C) exits B and
    // enters C but leaves A in the slot, so the pop exits C and makes A current again with no
    // second "Enter : A".
    const std::vector<Case> cases = {
        {"changes exit the old state before entering the new one",
         {change(A), change(B), change(A)},
         {"Enter : A", "Exit : A", "Enter : B", "Exit : B", "Enter : A"},
         "A",
         "(none)"},
        {"a change to the current id does nothing", {change(A), change(A)}, {"Enter : A"}, "A", "(none)"},
        {"a change to an unknown id does nothing",
         {change(A), change(Unknown)},
         {"Enter : A"},
         "A",
         "(none)"},
        {"push then pop enters and exits only the pushed state",
         {change(A), push(B), pop},
         {"Enter : A", "Enter : B", "Exit : B"},
         "A",
         "(none)"},
        {"push keeps the state underneath in the slot",
         {change(A), push(B)},
         {"Enter : A", "Enter : B"},
         "B",
         "A"},
        {"pushing the current state again keeps the slot",
         {change(A), push(B), push(B), pop},
         {"Enter : A", "Enter : B", "Exit : B"},
         "A",
         "(none)"},
        {"a push of an unknown id does nothing", {change(A), push(Unknown)}, {"Enter : A"}, "A", "(none)"},
        {"pop with nothing stacked does nothing", {change(A), pop}, {"Enter : A"}, "A", "(none)"},
        {"pop before any state does nothing", {pop}, {}, "(none)", "(none)"},
        {"a second pop does nothing",
         {change(A), push(B), pop, pop},
         {"Enter : A", "Enter : B", "Exit : B"},
         "A",
         "(none)"},
        {"a change while pushed keeps the stacked state; the pop does not re-enter it",
         {change(A), push(B), change(C), pop},
         {"Enter : A", "Enter : B", "Exit : B", "Enter : C", "Exit : C"},
         "A",
         "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, as the current and stacked state would otherwise carry
        // over. The capture starts after the probes are registered and ends before they are
        // destroyed.
        Fixture f;
        Trace trace;
        for (const auto& step : c.steps) {
            switch (step.op) {
                case Op::Change:
                    f.manager.ChangeState(step.id);
                    break;
                case Op::Push:
                    f.manager.PushState(step.id);
                    break;
                case Op::Pop:
                    f.manager.PopState();
                    break;
            }
        }
        EXPECT_EQ(trace.Texts(), c.trace);
        EXPECT_EQ(f.Current(), c.current);
        EXPECT_EQ(f.Stacked(), c.stacked);
    }
}

TEST(StateManager, PushedStateIsEnteredWhileTheOneUnderneathIsStillCurrent) {
    Fixture f;
    f.manager.ChangeState(A);
    f.manager.ChangeState(B);
    f.manager.PushState(C);
    // ChangeState makes the state current before Enter, so A and B see themselves. PushState calls
    // Enter first, so C still sees B.
    EXPECT_EQ(f.owner.seenOnEnter, (std::vector<std::string>{"A sees A", "B sees B", "C sees B"}));
}

TEST(StateManager, ExecuteRunsOnlyTheCurrentStateAndChangesFromItTakeEffectAtOnce) {
    Owner owner;
    Manager manager(&owner);
    owner.manager = &manager;
    manager.states.push_back(std::make_unique<Probe>(&owner, A, "A", /*changeOnExecute=*/B));
    manager.states.push_back(std::make_unique<Probe>(&owner, B, "B"));
    manager.states.push_back(std::make_unique<Probe>(&owner, C, "C"));

    manager.Execute();  // no state yet
    EXPECT_TRUE(owner.executed.empty());

    Trace trace;
    manager.ChangeState(A);
    // One call runs A, which changes to B; B is entered but not executed until a later call. That
    // is why B appears just once in the final list, after C.
    manager.Execute();
    EXPECT_EQ(trace.Texts(), (std::vector<std::string>{"Enter : A", "Exit : A", "Enter : B"}));
    EXPECT_EQ(manager.GetCurrentState()->stateName, "B");

    manager.PushState(C);
    manager.Execute();
    manager.PopState();
    manager.Execute();
    EXPECT_EQ(owner.executed, (std::vector<std::string>{"A", "C", "B"}));
}

TEST(StateManager, GetStateAnswersTheFirstRegisteredStateWithTheId) {
    Fixture f;
    // A second state with an id already in use can be added; the lookup below still returns the
    // earlier one.
    f.manager.states.push_back(std::make_unique<Probe>(&f.owner, A, "second A"));
    ASSERT_NE(f.manager.GetState(A), nullptr);
    EXPECT_EQ(f.manager.GetState(A)->stateName, "A");
    EXPECT_EQ(f.manager.GetState(Unknown), nullptr);
    EXPECT_EQ(f.manager.GetCurrentState(), nullptr);
}

TEST(StateManager, BaseStateLogsItsMessages) {
    test_support::LogCapture log;
    Owner owner;
    Base state(&owner, 7, "Seven");
    // The owner has no manager here, so handling a message must not need one. The whole Info list
    // is compared, so constructing the state must not log at that level.
    state.HandleMessage("Hello");
    EXPECT_EQ(log.Texts(engine::LogLevel::Info), (std::vector<std::string>{"Handle Message : Hello"}));
}
