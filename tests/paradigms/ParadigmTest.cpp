/*
 * Checks the base behaviour of a paradigm through MinimalParadigm: the answers of a new object,
 * the effect of InitNormal, the top-level query, copying, and the random generator. State is built
 * up in order within a test, so moving a draw or an InitNormal call changes what later lines
 * should see. Generator checks compare exact values, which works because both sides start from the
 * same state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "MinimalParadigm.h"
#include "norvel/ParadigmsVersion.h"

namespace Norvel {
namespace {

TEST(ParadigmTest, FreshObjectGivesNeutralAnswers) {
    MinimalParadigm p;
    for (ULong type : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u}) {
        ASSERT_NE(p.GetObjectSubtypeInfo(type), nullptr);
        EXPECT_TRUE(p.GetObjectSubtypeInfo(type)->empty());
        EXPECT_EQ(p.GetParameterInfo(type, 0), nullptr) << "no parameter lists before InitNormal";
    }
    EXPECT_TRUE(p.IsArchitectureModified());
    EXPECT_EQ(p.GetParadigmName(), "");
    EXPECT_EQ(p.GetCodeAuthor(), "");
    EXPECT_EQ(p.GetMajorVersion(), "1");
    EXPECT_EQ(p.GetMinorVersion(), "0");
    std::tm date{};
    // Preset values show that a false result leaves the caller's date untouched.
    date.tm_year = 123;
    date.tm_mday = 7;
    EXPECT_FALSE(p.GetCodeDate(date));
    EXPECT_EQ(date.tm_year, 123);
    EXPECT_EQ(date.tm_mday, 7);
    IDX any(kTypeLayer, 0);
    EXPECT_FALSE(p.ExistsObject(any));
    EXPECT_EQ(p.ImplementsWhichObject(), 0u);
    EXPECT_EQ(p.GetObjectSubtype(any), 0u);
    EXPECT_TRUE(p.GetActiveObject().IsNone());
    EXPECT_FALSE(p.HasCustomName(any));
    EXPECT_EQ(GetParadigmsVersion(), 16777217u);
    EXPECT_EQ(GetParadigmsCompatibleVersion(), 16777217u);
}

TEST(ParadigmTest, InitNormalAppendsNormalAndResetsListCounts) {
    MinimalParadigm p;
    p.InitNormal();
    for (ULong row = 0; row < 9; ++row) {
        EXPECT_EQ(p.GetParameterInfoSize(row), 1u);
    }
    EXPECT_EQ(*p.GetObjectSubtypeInfo(kTypeLayer), std::vector<std::string>{"Normal"});
    p.AddObjectSubType(kTypeLayer, "Extra");
    EXPECT_EQ(p.GetParameterInfoSize(4), 2u);
    // A second call appends another Normal to the names but sets the list count back to 1, so the
    // two sizes no longer match.
    p.InitNormal();
    EXPECT_EQ(*p.GetObjectSubtypeInfo(kTypeNode), (std::vector<std::string>{"Normal", "Normal"}));
    EXPECT_EQ(p.GetParameterInfoSize(4), 1u) << "list count set back to 1";
}

TEST(ParadigmTest, TopLevelObjectAsksForTypeZeroUnderGeneral) {
    MinimalParadigm p;
    EXPECT_EQ(p.GetTopLevelObject(), IDX(kTypeGeneral, 0));
    EXPECT_EQ(p.lastFirstType, 0u);
    EXPECT_EQ(p.lastFirstParent, IDX(kTypeGeneral, 0));
}

TEST(ParadigmTest, CopiesCarryGeneratorStateNamesAndSubtypes) {
    MinimalParadigm a;
    a.InitNormal();
    a.SetSeed(11);
    // Two draws move the generator past its seed, so a copy that took over only the seed would
    // give the first number again, not the third.
    a.nnrand(2);
    a.nnrand(2);
    a.SetObjectName(IDX(kTypeLayer, 0), "input");
    a.AddObjectSubType(kTypeNode, "Sigma");
    a.SetArchitectureModified(false);

    MinimalParadigm b(a);
    MinimalParadigm c;
    c = a;
    c = c;
    // Drawn after both copies exist: a, b and c each make their own third draw, and none advances
    // another.
    const double next = a.nnrand(2);
    for (MinimalParadigm* copy : {&b, &c}) {
        EXPECT_EQ(copy->nnrand(2), next) << "the copy continues from the source's generator state";
        EXPECT_EQ(copy->GetObjectName(IDX(kTypeLayer, 0)), "input");
        EXPECT_EQ(copy->GetObjectSubtypeInfo(kTypeNode)->size(), 2u);
        EXPECT_FALSE(copy->IsArchitectureModified());
        EXPECT_EQ(copy->GetSeed(), 11u);
    }
    b.SetObjectName(IDX(kTypeLayer, 0), "changed");
    EXPECT_EQ(a.GetObjectName(IDX(kTypeLayer, 0)), "input");
}

TEST(ParadigmTest, GeneratorForwardsUnchanged) {
    MinimalParadigm p;
    Random reference(false);
    p.SetSeed(5);
    reference.SetSeed(5);
    // Both generators must make the same draws in the same order, since each draw can affect the
    // next.
    for (ULong n : {2u, 1u, 1000u}) EXPECT_EQ(p.nnrand(n), reference.Number(n));
    p.SetRandomType(RANDOM_UNIFORM);
    EXPECT_EQ(p.GetRandomType(), RANDOM_UNIFORM);
    MinimalParadigm q;
    q.SetSeed();
    p.SetSeed();
    EXPECT_NE(p.nnrand(2), q.nnrand(2)) << "the argument-less seed randomizes";
}

}  // namespace
}  // namespace Norvel
