/*
 * Checks three separate parts of the core: the order in which owned components are destroyed, the
 * chain of causes kept by exceptions, and timers run by an explicit clock value. The component
 * tests record destruction in a shared list, which they clear before use.
 */
#include "core/Exception.h"
#include "core/LoopTimers.h"
#include "core/TComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_destroyed;

class Recorder : public TComponent {
public:
    Recorder(TComponent* owner, const char* name)
        : TComponent(owner)
    {
        Name = name;
    }
    // This body runs before the base destructor, so an owner is recorded ahead of the components
    // it owns.
    ~Recorder() override { g_destroyed.push_back(Name.ToUtf8()); }
};

} // namespace

TEST(Component, OwnerDestroysComponentsNewestFirst)
{
    g_destroyed.clear();
    auto* root = new Recorder(nullptr, "root");
    new Recorder(root, "a");
    auto* b = new Recorder(root, "b");
    new Recorder(b, "b1");
    new Recorder(root, "c");
    // Only direct components count: b1 belongs to b, not to root.
    ASSERT_EQ(root->ComponentCount(), 3);
    delete root;
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"root", "c", "b", "b1", "a"}));
}

TEST(Component, DestroyedComponentLeavesItsOwner)
{
    g_destroyed.clear();
    Recorder root(nullptr, "root");
    new Recorder(&root, "a");
    auto* b = new Recorder(&root, "b");
    new Recorder(&root, "c");
    delete b;
    ASSERT_EQ(root.ComponentCount(), 2);
    // The remaining components close the gap and keep their order, so c moves from index 2 to 1.
    EXPECT_EQ(root.Components(0)->Name, String("a"));
    EXPECT_EQ(root.Components(1)->Name, String("c"));
    EXPECT_EQ(root.FindComponent("b"), nullptr);
    EXPECT_NE(root.FindComponent("c"), nullptr);
}

TEST(Exception, BaseExceptionIsTheInnermost)
{
    const Exception inner("disk on fire");
    const Exception middle("cannot read", inner);
    const Exception outer("cannot start", middle);
    EXPECT_EQ(outer.BaseException().Message(), String("disk on fire"));
    // An exception without a cause is its own innermost one.
    EXPECT_EQ(inner.BaseException().Message(), String("disk on fire"));
    EXPECT_STREQ(outer.what(), "cannot start");
    // Copies keep the chain: errors are thrown and caught by value.
    const Exception copy = outer;
    EXPECT_EQ(copy.BaseException().Message(), String("disk on fire"));
}

TEST(LoopTimers, RunsDueTimersInOrderAndLetsCallbacksReschedule)
{
    using namespace std::chrono_literals;
    const auto t0 = LoopTimers::Clock::now();
    std::vector<int> ran;
    LoopTimers::Schedule(t0 + 20ms, [&] { ran.push_back(2); });
    const auto cancelled = LoopTimers::Schedule(t0 + 5ms, [&] { ran.push_back(99); });
    LoopTimers::Schedule(t0 + 10ms, [&] {
        ran.push_back(1);
        // Due at 15 ms, this stays pending through the run at 12 ms. The run at 30 ms must then
        // put it before the 20 ms timer, although that one was scheduled earlier.
        LoopTimers::Schedule(t0 + 15ms, [&] { ran.push_back(3); });
    });
    LoopTimers::Cancel(cancelled);
    // Had Cancel left its timer in place, the deadline would be t0 + 5ms.
    EXPECT_EQ(*LoopTimers::NextDeadline(), t0 + 10ms);
    // The time is passed in, so the test never has to sleep.
    LoopTimers::RunDue(t0 + 12ms);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    LoopTimers::RunDue(t0 + 30ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(LoopTimers::Pending(), 0u);
    EXPECT_FALSE(LoopTimers::NextDeadline().has_value());
}
