/*
 * Checks how a paradigm object names things and keeps its subtype rows, with a new MinimalParadigm
 * in each test. Default names follow from the index alone, while custom names are looked up both
 * from object to name and from name to object, and the two can disagree after a rename. The
 * subtype test calls InitNormal first, so position 0 is already taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MinimalParadigm.h"

namespace Norvel {
namespace {

TEST(ParadigmNamesTest, DefaultNames) {
    MinimalParadigm p;
    // Two different layers show what names leave out: Node(9) and Weight(7,4) mention neither, so
    // different objects can share a default name.
    const IDX l2(kTypeLayer, 2), l5(kTypeLayer, 5);
    const struct {
        IDX object;
        const char* name;
    } cases[] = {
        {IDX(kTypeLayer, 3), "Layer(3)"},
        {IDX(kTypeLayer, 0), "Layer(0)"},
        {IDX(kTypeModel, 1), "Model(1)"},
        {IDX(kTypeModule, 2), "Module(2)"},
        {IDX(kTypeTract, l5, l2), "Tract(5,2)"},
        {IDX(kTypeNode, 9, l2), "Node(9)"},
        {IDX(kTypeConnection, l5, 7, l2, 4), "Weight(7,4)"},
        {IDX(kTypeConnection, l5, 0xFFFFFFFF, l2, 0xFFFFFFFF), "Weight(4294967295,4294967295)"},
        {IDX(kTypeComponent, 6), "Component(6)"},
        {IDX(kTypeGeneral, 0), ""},
        {IDX(), ""},
        {IDX(3, 1), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(p.GetDefaultObjectName(c.object), c.name);
}

TEST(ParadigmNamesTest, CustomNamesRenameAndTakeover) {
    MinimalParadigm p;
    const IDX a(kTypeLayer, 0), b(kTypeLayer, 1);

    p.SetObjectName(a, "");
    EXPECT_FALSE(p.HasCustomName(a)) << "empty names are ignored";
    EXPECT_EQ(p.GetObjectIndexFromCustomName("").GetType(), 0u);

    p.SetObjectName(a, "X");
    p.SetObjectName(a, "Y");
    EXPECT_EQ(p.GetObjectName(a), "Y");
    EXPECT_EQ(p.GetObjectIndexFromCustomName("X"), a) << "old names keep their last owner";
    EXPECT_EQ(p.GetObjectIndexFromCustomName("Y"), a);

    // The takeover moves only the lookup by name to b; a still reports Y, so two objects can show
    // one name.
    p.SetObjectName(b, "Y");
    EXPECT_EQ(p.GetObjectName(a), "Y");
    EXPECT_EQ(p.GetObjectName(b), "Y");
    EXPECT_EQ(p.GetObjectIndexFromCustomName("Y"), b);

    p.SetObjectName(a, "");
    EXPECT_EQ(p.GetObjectName(a), "Y") << "an empty name changes nothing";
}

TEST(ParadigmNamesTest, LookupIsExactAndDefaultNamesAreNotFound) {
    MinimalParadigm p;
    const IDX l1(kTypeLayer, 1);
    EXPECT_EQ(p.GetObjectIndexFromCustomName("Layer(1)").GetType(), 0u);
    // Layer 1 takes the text of layer 0's default name. The clash is accepted, and the lookup
    // gives layer 1.
    p.SetObjectName(l1, "Layer(0)");
    EXPECT_EQ(p.GetObjectName(l1), "Layer(0)");
    EXPECT_EQ(p.GetObjectIndexFromCustomName("Layer(0)"), l1);
    p.SetObjectName(IDX(kTypeNode, 0, l1), "out");
    EXPECT_EQ(p.GetObjectIndexFromCustomName("Out").GetType(), 0u) << "case-sensitive";
    EXPECT_EQ(p.GetObjectIndexFromCustomName("ou").GetType(), 0u);
    EXPECT_FALSE(p.HasCustomName(IDX(kTypeNode, 0))) << "the parent is part of the index";
    EXPECT_TRUE(p.HasCustomName(IDX(kTypeNode, 0, l1)));
}

TEST(ParadigmNamesTest, SubtypesCountUpPerTypeAndRefuseUnknownRows) {
    MinimalParadigm p;
    p.InitNormal();
    EXPECT_EQ(p.AddObjectSubType(kTypeLayer, "Wide"), 1u);
    EXPECT_EQ(p.AddObjectSubType(kTypeLayer, "Wide"), 2u) << "names are not compared";
    EXPECT_EQ(p.AddObjectSubType(kTypeNode, "Sigma"), 1u);
    // Takes a row number, not a type: row 4 is the layer row, which holds Normal, Wide and Wide by
    // now, so Deep gets 3.
    EXPECT_EQ(p.AddObjectSubTypeWithConvertedType(4, "Deep"), 3u);
    const std::vector<std::string>* row = p.GetObjectSubtypeInfo(kTypeLayer);
    EXPECT_EQ(*row, (std::vector<std::string>{"Normal", "Wide", "Wide", "Deep"}));
    EXPECT_EQ(p.GetParameterInfoSize(4), 4u) << "one parameter list per subtype";
    EXPECT_NE(p.GetParameterInfo(kTypeLayer, 3), nullptr);
    p.AddObjectSubType(kTypeLayer, "Later");
    EXPECT_EQ(row->size(), 5u) << "the row itself is returned, not a copy";

    // 3 combines the bits of types 1 and 2 and has no row of its own.
    EXPECT_EQ(p.GetObjectSubtypeInfo(3), nullptr);
    EXPECT_EQ(p.AddObjectSubType(3, "x"), kNoSubtype);
    EXPECT_EQ(p.AddObjectSubTypeWithConvertedType(9, "x"), kNoSubtype);
    EXPECT_EQ(p.GetParameterInfoSize(9), 0u);
}

}  // namespace
}  // namespace Norvel
