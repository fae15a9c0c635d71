/*
 * Checks the common base of components: how it steps through patterns, hands one over and answers
 * by default. A small subclass supplies a fixed size and a single integer pattern, and records
 * what it receives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "norvel/Component.h"

namespace Norvel {
namespace {

// A component holding a fixed number of integer patterns.
class Counter : public Component {
public:
    explicit Counter(Long size) : size_(size) {}
    Long Size() override { return size_; }
    void* GetPattern() override { return &value_; }
    // The pattern arrives as an untyped pointer, so source and target must agree on its type; here
    // both use int.
    void AddPattern(void* p) override { received.push_back(*static_cast<int*>(p)); }

    std::vector<int> received;
    int value_ = 5;

private:
    Long size_;
};

TEST(ComponentTest, NextWrapsAroundAndIsAtEndFollowsSize) {
    Counter c(3);
    EXPECT_FALSE(c.IsAtEnd());
    EXPECT_EQ(c.Next(), 1u);
    EXPECT_EQ(c.Next(), 2u);
    EXPECT_EQ(c.Next(), 0u);
    // With a size of 0 there is nothing to wrap around: the component is at its end from the
    // start, and Next must stay at 0 without dividing by the size.
    Counter empty(0);
    EXPECT_TRUE(empty.IsAtEnd());
    EXPECT_EQ(empty.Next(), 0u);
}

TEST(ComponentTest, LoadHandsOverTheSourcePattern) {
    Counter source(1), target(1);
    source.value_ = 17;
    target.Load(&source);
    // Loading from null or from itself does nothing. Had the target loaded itself, its own value 5
    // would follow the 17.
    target.Load(nullptr);
    target.Load(&target);
    EXPECT_EQ(target.received, std::vector<int>{17});
}

TEST(ComponentTest, BaseAnswers) {
    Component c;
    IDX layer(kTypeLayer, 0), node(kTypeNode, 0), comp(kTypeComponent, 1);
    EXPECT_TRUE(c.CanAddSource(layer));
    EXPECT_TRUE(c.CanAddDestination(comp));
    EXPECT_FALSE(c.CanAddSource(node));
    EXPECT_EQ(c.Size(), 0);
    EXPECT_EQ(c.GetPattern(), nullptr);
}

}  // namespace
}  // namespace Norvel
