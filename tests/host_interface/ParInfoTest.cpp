/*
 * Checks the descriptor that serves as a parameter with a value and as the declaration of a method
 * with arguments. Its type word holds the kind of the value beside other flag bits; setters switch
 * the kind, and getters convert from whichever kind is stored. A descriptor owns its arguments, so
 * copies need arguments of their own.
 */
#include <gtest/gtest.h>

#include <limits>

#include "norvel/ParInfo.h"

namespace Norvel {
namespace {

TEST(ParInfoTest, ConstructorDefaultsAndMethods) {
    ParInfo empty;
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetType(), 0u);
    EXPECT_EQ(empty.GetLow(), 0.0);
    EXPECT_TRUE(empty.IsParameter());

    ParInfo p("Width", 0x8002, 1, 0, 1000, "Width of network in nodes", 0);
    EXPECT_EQ(p.GetName(), "Width");
    EXPECT_EQ(p.GetType(), 0x8002u);
    EXPECT_EQ(p.GetHigh(), 1000.0);

    ParInfo m;
    m.MakeFunDeclaration("Insert Layer", "Inserts a layer", 0);
    EXPECT_TRUE(m.IsMethod());
    EXPECT_FALSE(m.IsParameter());
    // The descriptor takes over the new object and frees it, so the caller must not delete it.
    m.AddArgument(new ParInfo("w"));
    m.AddArgument(new ParInfo("h"));
    ASSERT_EQ(m.GetArguments()->size(), 2u);
    EXPECT_EQ(m.GetArgument(1)->GetName(), "h");
    // An argument number past the end gives null instead of reading outside the list.
    EXPECT_EQ(m.GetArgument(2), nullptr);
}

TEST(ParInfoTest, CopiesOwnTheirArguments) {
    ParInfo m;
    m.MakeFunDeclaration("f", "", 0);
    m.AddArgument(new ParInfo("a"));
    ParInfo copy(m);
    // The pointers must differ: if both descriptors held the same argument, each would free it.
    ASSERT_NE(copy.GetArgument(0), m.GetArgument(0));
    EXPECT_EQ(copy.GetArgument(0)->GetName(), "a");
    ParInfo assigned;
    assigned = m;
    // Assignment must not free the old arguments before it has copied the new ones, which here are
    // the same objects.
    assigned = assigned;  // self-assignment keeps everything
    ASSERT_NE(assigned.GetArgument(0), nullptr);
    EXPECT_EQ(assigned.GetArgument(0)->GetName(), "a");
    EXPECT_TRUE(assigned.IsMethod());
}

TEST(ParInfoTest, SettersChooseTheValueKindAndGettersConvert) {
    ParInfo v("x", 0x0101);  // continuous, with an extra flag bit
    v.SetContinuous(0.75);
    EXPECT_EQ(v.GetType(), 0x0101u) << "matching kind keeps the type";
    v.SetLong(-3);
    // 0x0101 becomes 0x8100: the value bit 0x0001 gives way to 0x8000, and the extra bit 0x0100
    // stays.
    EXPECT_EQ(v.GetType(), 0x8100u) << "only the value bits change";
    EXPECT_EQ(v.GetContinuous(), -3.0);
    EXPECT_EQ(v.GetString(), "-3");
    v.SetBoolean(true);
    EXPECT_EQ(v.GetLong(), 1);
    v.SetString("12.5abc");
    // Text is read as a number up to the first character that does not fit, so "abc" is ignored;
    // the integer getter then cuts 12.5 to 12.
    EXPECT_EQ(v.GetContinuous(), 12.5);
    EXPECT_EQ(v.GetLong(), 12);
    v.SetDiscrete(2.0, 7);
    EXPECT_EQ(v.GetDiscreteLevel(), 7u);
    EXPECT_EQ(v.GetDiscrete(), 2.0);
    v.SetContinuous(1e300);
    EXPECT_EQ(v.GetLong(), std::numeric_limits<Long>::max()) << "out-of-range reals saturate";
    v.SetContinuous(std::numeric_limits<double>::quiet_NaN());
    // Converting NaN or a real that is out of range to an integer is undefined in C++, so the
    // getter has to handle both before it casts.
    EXPECT_EQ(v.GetLong(), 0);
    v.SetContinuous(0.1);
    EXPECT_EQ(v.GetString(), "0.1") << "shortest text that reads back exactly";
}

TEST(ParInfoTest, InitClearsValueKindAndAspectsOnly) {
    ParInfo v("x", 0x0400 | ParInfo::kContinuous, 1, -1, 1, "d");
    v.SetContinuous(0.5);
    v.SetAspect(0x10000, true);
    v.SetAspect(0x4, true);
    // Set and cleared again, to show that clearing one aspect leaves the other in place.
    v.SetAspect(0x4, false);
    EXPECT_TRUE(v.GetAspect(0x10000));
    EXPECT_FALSE(v.GetAspect(0x4));
    v.SetMetaInfo(9);
    v.Init();
    EXPECT_EQ(v.GetAspects(), 0u);
    EXPECT_EQ(v.GetContinuous(), 0.0);
    // Init removes the kind of the value from the type and keeps the flag 0x0400. The name and the
    // meta information stay too.
    EXPECT_EQ(v.GetType(), 0x0400u);
    EXPECT_EQ(v.GetName(), "x");
    EXPECT_EQ(v.GetMetaInfo(), 9u);
}

}  // namespace
}  // namespace Norvel
