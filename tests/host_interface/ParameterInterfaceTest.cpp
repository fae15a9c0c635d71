/*
 * Checks the registry that holds lists of descriptors, one row for each type code and one list for
 * each subtype. Rows must be given a size before descriptors can be added, and the registry owns
 * what it is handed, even when it refuses it. Copies get lists and a return value of their own,
 * while the operations of the base class simply refuse.
 */
#include <gtest/gtest.h>

#include "norvel/ParameterInterface.h"

namespace Norvel {
namespace {

TEST(ParameterInterfaceTest, Type2IndexGivesOneRowPerTypeCode) {
    // Values that are no type code share row 9, also when they lie between valid codes, as 3 does.
    const struct {
        ULong type, row;
    } cases[] = {{kTypeNone, 0},      {kTypeGeneral, 1}, {kTypeModel, 2},     {kTypeModule, 3},
                 {kTypeLayer, 4},     {kTypeTract, 5},   {kTypeNode, 6},      {kTypeConnection, 7},
                 {kTypeComponent, 8}, {3, 9},            {256, 9},            {0xFFFFFFFF, 9}};
    for (const auto& c : cases) EXPECT_EQ(ParameterInterface::Type2Index(c.type), c.row) << c.type;
}

TEST(ParameterInterfaceTest, RegistryAppendsAndRefusesWhatHasNoList) {
    ParameterInterface pi;
    EXPECT_EQ(pi.GetParameterInfo(kTypeLayer, 0), nullptr) << "no lists before sizing";
    // Sizing takes the row number, 4 for layers, while adding and looking up take the type code.
    // The 2 gives the row the subtypes 0 and 1.
    ASSERT_TRUE(pi.SetParameterInfoSize(4, 2));
    EXPECT_EQ(pi.GetParameterInfoSize(4), 2u);
    EXPECT_TRUE(pi.AddParameter(kTypeLayer, new ParInfo("Width"), 0));
    EXPECT_TRUE(pi.AddParameter(kTypeLayer, new ParInfo("Height"), 0));
    EXPECT_TRUE(pi.AddParameter(kTypeLayer, new ParInfo("Other"), 1));
    // Refusals take ownership and free the descriptor (checked by LeakSanitizer).
    EXPECT_FALSE(pi.AddParameter(kTypeLayer, new ParInfo("x"), 2));
    // This type maps to row 9, which can have no lists, as the sizing call below confirms.
    EXPECT_FALSE(pi.AddParameter(3, new ParInfo("x"), 0));
    EXPECT_FALSE(pi.AddParameter(kTypeLayer, nullptr, 0));
    EXPECT_FALSE(pi.SetParameterInfoSize(9, 1));
    EXPECT_FALSE(pi.SetParameterInfoSize(4, ParameterInterface::kMaxSubtypes + 1));
    EXPECT_EQ(pi.GetParameterInfoSize(9), 0u);

    auto* list = pi.GetParameterInfo(kTypeLayer, 0);
    ASSERT_NE(list, nullptr);
    // Still two entries: the refused descriptors left no trace, and the one for subtype 1 went to
    // its own list.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1]->GetName(), "Height");

    ASSERT_TRUE(pi.SetParameterInfoSize(4, 1));  // shrinking frees the dropped lists
    EXPECT_EQ(pi.GetParameterInfo(kTypeLayer, 1), nullptr);
    // The list that stays keeps its entries when the row shrinks.
    EXPECT_EQ(pi.GetParameterInfo(kTypeLayer, 0)->size(), 2u);
}

TEST(ParameterInterfaceTest, CopiesAreDeepAndSharedPartsStable) {
    ParameterInterface a;
    a.SetParameterInfoSize(1, 1);
    a.AddParameter(kTypeGeneral, new ParInfo("Eta"), 0);
    a.SetActiveObject(IDX(kTypeLayer, 2));
    ParameterInterface b(a);
    ParameterInterface c;
    c = a;
    // The copy constructor and the assignment have to pass the same checks.
    for (ParameterInterface* copy : {&b, &c}) {
        ASSERT_EQ(copy->GetParameterInfo(kTypeGeneral, 0)->size(), 1u);
        // Other descriptors at other addresses, since each registry frees its own.
        EXPECT_NE((*copy->GetParameterInfo(kTypeGeneral, 0))[0], (*a.GetParameterInfo(kTypeGeneral, 0))[0]);
        EXPECT_EQ(copy->GetActiveObject(), IDX(kTypeLayer, 2));
    }
    // Repeated calls on one registry give the same object, so a pointer to it stays usable; each
    // copy has a separate one.
    EXPECT_EQ(a.GetParRetVal(), a.GetParRetVal());
    EXPECT_NE(b.GetParRetVal(), a.GetParRetVal());

    ParameterInterface base;  // the virtual operations of the base refuse
    EXPECT_EQ(base.GetParameter(0, IDX()), nullptr);
    // A real value is passed, so the refusal does not come from a null argument.
    EXPECT_FALSE(base.SetParameter(0, IDX(), base.GetParRetVal()));
    EXPECT_FALSE(base.CanExecuteMethod(0, IDX()));
    EXPECT_FALSE(base.ExecuteMethod(0, IDX()));
}

}  // namespace
}  // namespace Norvel
