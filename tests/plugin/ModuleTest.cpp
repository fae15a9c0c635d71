/*
 * Checks the built module from outside, through its exported functions and the Paradigm interface.
 * The identification functions are looked up by name and called with no paradigm made; the other
 * tests get fresh paradigms from the fixture and read their defaults. Parameters go by plain
 * number here, as the paradigm's own constants are not included.
 */
#include <string>

#include "ModuleFixture.h"

namespace Norvel {
namespace {

using TextFn = const char* (*)();
using NumberFn = ULong (*)();

class ModuleTest : public ModuleFixture {};

TEST_F(ModuleTest, IdentificationWithoutAnyParadigm) {
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"GetDescription", "Retrovane"}, {"GetReference", ""}, {"GetParadigmAuthor", "K. Dorsk"}};
    for (const auto& t : texts) {
        auto fn = Module().Function<TextFn>(t.name);
        ASSERT_NE(fn, nullptr) << t.name;
        EXPECT_STREQ(fn(), t.text);
    }
    const struct {
        const char* name;
        ULong value;
    } numbers[] = {{"GetParadigmVersion", 16777219},
                   {"GetParadigmsVersion", 16777217},
                   {"GetComponentsVersion", 16777217},
                   {"GetNorvelCoreVersion", 16777217}};
    // A lookup by name returns an untyped match, so the signature given as NumberFn has to agree
    // with the exported function; nothing checks it.
    for (const auto& n : numbers) {
        auto fn = Module().Function<NumberFn>(n.name);
        ASSERT_NE(fn, nullptr) << n.name;
        EXPECT_EQ(fn(), n.value) << n.name;
    }
    // The class itself must not be visible under its name; hosts reach it only through the
    // factory.
    EXPECT_EQ(Module().Symbol("RetrovaneParadigm"), nullptr);
}

TEST_F(ModuleTest, FreshParadigmAnswers) {
    auto p = Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetParadigmName(), "Retrovane Algorithm");
    EXPECT_EQ(p->GetMajorVersion(), "1");
    EXPECT_EQ(p->GetMinorVersion(), "0");
    EXPECT_EQ(p->ImplementsWhichObject(), 248u);
    EXPECT_EQ(p->GetObjectSubtype(IDX(kTypeLayer, 0)), 0u);
    EXPECT_EQ(*p->GetObjectSubtypeInfo(kTypeLayer), std::vector<std::string>{"Normal"});
}

TEST_F(ModuleTest, GeneralParametersReadTheMembers) {
    auto p = Create();
    const IDX general(kTypeGeneral, 0);
    ParInfo* epochs = p->GetParameter(11, general);
    ASSERT_NE(epochs, nullptr);
    EXPECT_EQ(epochs->GetLong(), 100);
    const struct {
        ULong number;
        double value;
    } reals[] = {{12, 0.0}, {13, 0.6}, {14, 0.1}, {15, 0.5}};
    for (const auto& r : reals) {
        ParInfo* v = p->GetParameter(r.number, general);
        ASSERT_NE(v, nullptr) << r.number;
        EXPECT_EQ(v->GetContinuous(), r.value) << r.number;
    }
}

TEST_F(ModuleTest, ObjectsShareNothing) {
    auto a = Create();
    auto b = Create();
    const IDX general(kTypeGeneral, 0);
    ParInfo value;
    value.SetContinuous(0.25);
    // Parameter 13 starts at 0.6 in both objects. After the write a reads 0.25 and b still 0.6, so
    // the value is held by the object and not by the module.
    ASSERT_TRUE(a->SetParameter(13, general, &value));
    EXPECT_EQ(a->GetParameter(13, general)->GetContinuous(), 0.25);
    EXPECT_EQ(b->GetParameter(13, general)->GetContinuous(), 0.6);
    // Each paradigm also has its own return value object, so reading from one does not overwrite
    // what the other returned.
    EXPECT_NE(a->GetParRetVal(), b->GetParRetVal());
}

}  // namespace
}  // namespace Norvel
