/*
 * Checks indices as values: their parts, copying, equality and ordering. An index can contain
 * others, as its parent or as the two sides of a tract or connection, so copies and comparisons
 * have to cover the whole nested structure. The ordering must agree with equality and suit sorted
 * containers, and long chains of parents must not use up the stack.
 */
#include <gtest/gtest.h>

#include <vector>

#include "norvel/IDX.h"

namespace Norvel {
namespace {

TEST(IDXTest, DefaultIsNoneAndConstructorsKeepPartsAsPassed) {
    IDX none;
    EXPECT_TRUE(none.IsNone());
    EXPECT_EQ(none.GetType(), 0u);
    EXPECT_TRUE(none.GetParentIndex().IsNone());

    IDX layer(kTypeLayer, 3, IDX(kTypeGeneral, 0));
    EXPECT_EQ(layer.GetType(), kTypeLayer);
    EXPECT_EQ(layer.GetIndex(), 3u);
    EXPECT_EQ(layer.GetParentIndex(), IDX(kTypeGeneral, 0));

    // To side first, in both tract and connection constructors.
    IDX to(kTypeLayer, 5), from(kTypeLayer, 2);
    IDX tract(kTypeTract, to, from);
    EXPECT_EQ(tract.GetToLayerIndex().GetIndex(), 5u);
    EXPECT_EQ(tract.GetFromLayerIndex().GetIndex(), 2u);
    // The arguments are the layer and node on the to side, then the layer and node on the from
    // side, so 7 belongs to layer 5 and 4 to layer 2.
    IDX conn(kTypeConnection, to, 7, from, 4);
    EXPECT_EQ(conn.GetToNodeIndex(), 7u);
    EXPECT_EQ(conn.GetFromNodeIndex(), 4u);
    EXPECT_EQ(conn.GetToLayerIndex(), to);
    EXPECT_EQ(conn.GetFromLayerIndex(), from);
}

TEST(IDXTest, SettersChangeOnePartAndCopiesAreIndependent) {
    IDX a(kTypeTract, IDX(kTypeLayer, 1), IDX(kTypeLayer, 0));
    IDX b = a;
    // Adds to the index of the to layer, 1 + 2 = 3, and must leave the original at 1 even if the
    // two share storage until one is changed.
    b.IncrementToLayerIndex(2);
    b.SetFromLayerIndex(IDX(kTypeLayer, 9));
    EXPECT_EQ(a.GetToLayerIndex().GetIndex(), 1u) << "copies share no mutable state";
    EXPECT_EQ(a.GetFromLayerIndex().GetIndex(), 0u);
    EXPECT_EQ(b.GetToLayerIndex().GetIndex(), 3u);
    EXPECT_EQ(b.GetFromLayerIndex().GetIndex(), 9u);
    EXPECT_EQ(b.GetType(), kTypeTract);

    // An index may become the parent of itself (its former value).
    IDX self(kTypeNode, 4);
    // The argument is the very object being changed, so its old value must be secured before the
    // parent is replaced; otherwise the index could become its own parent in an endless chain.
    self.SetParentIndex(self);
    EXPECT_EQ(self.GetParentIndex(), IDX(kTypeNode, 4));
    EXPECT_EQ(self.GetIndex(), 4u);
}

TEST(IDXTest, EqualityComparesWholeIndices) {
    const IDX l0(kTypeLayer, 0), l1(kTypeLayer, 1);
    // The unequal pairs differ in the type, in the parent, in having a parent at all, in which
    // side holds which node, or in the direction of a tract.
    struct Case {
        IDX a, b;
        bool equal;
    } cases[] = {
        {IDX(kTypeLayer, 1), IDX(kTypeLayer, 1), true},
        {IDX(kTypeLayer, 1), IDX(kTypeNode, 1), false},
        {IDX(kTypeNode, 1, l0), IDX(kTypeNode, 1, l1), false},
        {IDX(kTypeNode, 1, l0), IDX(kTypeNode, 1), false},
        {IDX(kTypeConnection, l1, 2, l0, 3), IDX(kTypeConnection, l1, 2, l0, 3), true},
        {IDX(kTypeConnection, l1, 2, l0, 3), IDX(kTypeConnection, l1, 3, l0, 2), false},
        {IDX(kTypeTract, l1, l0), IDX(kTypeTract, l0, l1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // If neither index is less than the other, they must be equal, and the reverse. Sorted
        // containers treat such a pair as the same key, so a mismatch would merge or duplicate
        // entries.
        EXPECT_EQ(!(c.a < c.b) && !(c.b < c.a), c.equal);
    }
}

TEST(IDXTest, LessIsAStrictWeakOrder) {
    const IDX l0(kTypeLayer, 0), l1(kTypeLayer, 1);
    // No two entries are equal. Several differ only in a nested part, and the to side of the last
    // connection has a parent of its own, so the order has to look that deep.
    std::vector<IDX> v = {IDX(),
                          IDX(kTypeGeneral, 0),
                          l0,
                          l1,
                          IDX(kTypeNode, 0, l0),
                          IDX(kTypeNode, 0, l1),
                          IDX(kTypeNode, 1, l0),
                          IDX(kTypeTract, l1, l0),
                          IDX(kTypeTract, l0, l1),
                          IDX(kTypeConnection, l1, 0, l0, 0),
                          IDX(kTypeConnection, l1, 0, l0, 1),
                          IDX(kTypeConnection, IDX(kTypeNode, 0, l1), 0, l0, 0)};
    for (const IDX& a : v) {
        EXPECT_FALSE(a < a);
        for (const IDX& b : v) {
            // Compared by address, since only an entry paired with itself is exempt from the check
            // below.
            if (&a == &b) continue;
            EXPECT_NE(a < b, b < a) << "distinct indices are ordered one way";
            for (const IDX& c : v) {
                // Transitivity is tried for every triple; sorting and lookup in ordered containers
                // depend on it.
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c);
                }
            }
        }
    }
}

TEST(IDXTest, VeryDeepParentChainsCompareCopyAndDieWithoutRecursion) {
    // A chain this deep overflows the stack of any recursive implementation.
    constexpr int kDepth = 200000;
    IDX a, b;
    // Each round makes the former chain the parent of a new index. The two chains are built
    // separately, so finding them equal means following both to the end.
    for (int i = 0; i < kDepth; ++i) {
        a = IDX(kTypeNode, static_cast<ULong>(i % 7), a);
        b = IDX(kTypeNode, static_cast<ULong>(i % 7), b);
    }
    EXPECT_TRUE(a == b);
    IDX c = a;
    EXPECT_TRUE(c == a);
    // The assignment gives up a chain of 200000 parents at once, so releasing it must be a loop
    // and not one nested call per link.
    b = IDX(kTypeNode, 1, IDX(kTypeNode, 99));
    EXPECT_FALSE(a == b);
    a = IDX();
    EXPECT_TRUE(a.IsNone());
    // The copy outlives the original: its outermost index was made with i = 199999, and 199999 % 7
    // is 2.
    EXPECT_EQ(c.GetIndex(), static_cast<ULong>((kDepth - 1) % 7));
}

}  // namespace
}  // namespace Norvel
