/*
 * Checks the parameter catalogue that a paradigm publishes against tables written out by hand. The
 * fixture creates a new paradigm for each test, and ExpectList() compares one published list with
 * one table, row by row and in order. The other tests read what the tables leave out: initial
 * values, method arguments, and which methods carry a creating meta number. They address the
 * general list by position, so moving a row in kGeneral means changing their indices too.
 */
#include <string>
#include <vector>

#include "ModuleFixture.h"

namespace Norvel {
namespace {

struct Entry {
    const char* name;
    bool method;
    // Rows for methods leave this and the range at 0, and ExpectList() does not compare them
    // there.
    ULong type;  // parameters only
    double low, high;
    ULong meta;
    const char* description;
};

// The eleven methods take positions 0 to 10 and the five parameters 11 to 15;
// DescriptorValuesAndArguments relies on these positions.
const Entry kGeneral[] = {
    {"Insert Layer", true, 0, 0, 0, 3, "Insert a layer into the workspace"},
    {"Resize Layer", true, 0, 0, 0, 0, "Resize a layer once it has been inserted"},
    {"Reset Layer Nodes", true, 0, 0, 0, 0, "Reset all activations to random values"},
    {"Reset Tract Conn", true, 0, 0, 0, 0, "Reset all weights to zero"},
    {"Sweep", true, 0, 0, 0, 0, "Learn for a set number of epochs"},
    {"Upsweep", true, 0, 0, 0, 0, "Feedforward activations"},
    {"Downsweep", true, 0, 0, 0, 0, "Learn the current pattern"},
    {"Insert Tract", true, 0, 0, 0, 4, "Connect two layers with a new tract"},
    {"Delete Tract", true, 0, 0, 0, 10, "Sever selected tract between two layers"},
    {"Delete Layer", true, 0, 0, 0, 9, "Delete selected layer"},
    {"Reset All", true, 0, 0, 0, 0, "Resets entire net"},
    {"Epochs", false, 0x8002, 0, 0, 0, "Number of epochs for learning"},
    {"TSE", false, 0x0001, 0, 0, 0, "Total Squared Error"},
    {"Eta", false, 0x0001, 0, 0, 0, "Learning rate"},
    {"Alpha", false, 0x0001, 0, 0, 0, "Momentum"},
    {"InitWts", false, 0x0001, 0, 0, 0, "Initial Weights"},
};
const Entry kLayer[] = {
    {"Width", false, 0x8002, 0, 1000, 2, "Width of network in nodes"},
    {"Height", false, 0x8002, 0, 1000, 3, "Height of network in nodes"},
};
const Entry kNode[] = {
    {"Act", false, 0x0001, 0, 1, 0, "Activation"},
    {"Net", false, 0x0101, 0, 0, 0, "Net input"},
    {"Target", false, 0x0001, 0, 1, 0, "Target"},
    {"Bias", false, 0x0001, 0, 0, 0, "Bias"},
    {"Clamped", false, 0x0080, 0, 0, 10, "Is the node clamped?"},
    {"Deactivated", false, 0x0080, 0, 0, 9, "Is the node lesioned?"},
};
const Entry kConnection[] = {
    {"Weight", false, 0x0001, -10000, 10000, 0, "Continuous weights"},
};

class CatalogueTest : public ModuleFixture {
protected:
    // The table is passed as a half-open pointer range. A failed ASSERT leaves only this helper,
    // so the calling test goes on to its next list.
    void ExpectList(ULong type, const Entry* begin, const Entry* end) {
        const auto* list = paradigm->GetParameterInfo(type, 0);
        ASSERT_NE(list, nullptr);
        // The sizes must agree before the loop, because it indexes the table by the list's length.
        ASSERT_EQ(list->size(), static_cast<std::size_t>(end - begin)) << "type " << type;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const ParInfo& p = *(*list)[i];
            const Entry& e = begin[i];
            // Names the row in each failure message; without it a mismatch in a number would not
            // tell which entry is meant.
            SCOPED_TRACE(e.name);
            EXPECT_EQ(p.GetName(), e.name);
            EXPECT_EQ(p.GetDescription(), e.description);
            EXPECT_EQ(p.IsMethod(), e.method);
            EXPECT_EQ(p.GetMetaInfo(), e.meta);
            // Methods are compared by their function flags, parameters by type and range.
            if (e.method) {
                EXPECT_EQ(p.GetFunFlags(), 32u);
            } else {
                EXPECT_EQ(p.GetType(), e.type);
                EXPECT_EQ(p.GetLow(), e.low);
                EXPECT_EQ(p.GetHigh(), e.high);
            }
        }
    }
    void SetUp() override {
        // The base set-up runs first because Create() is a fixture call and may depend on it.
        ModuleFixture::SetUp();
        paradigm = Create();
    }
    std::unique_ptr<Paradigm> paradigm;
};

TEST_F(CatalogueTest, ListsOfEveryType) {
    ExpectList(kTypeGeneral, std::begin(kGeneral), std::end(kGeneral));
    ExpectList(kTypeLayer, std::begin(kLayer), std::end(kLayer));
    ExpectList(kTypeNode, std::begin(kNode), std::end(kNode));
    ExpectList(kTypeConnection, std::begin(kConnection), std::end(kConnection));
    // Tracts have no parameters, but the list must still exist: an empty list is expected here,
    // not a null pointer.
    ASSERT_NE(paradigm->GetParameterInfo(kTypeTract, 0), nullptr);
    EXPECT_TRUE(paradigm->GetParameterInfo(kTypeTract, 0)->empty());
}

TEST_F(CatalogueTest, DescriptorValuesAndArguments) {
    const auto& general = *paradigm->GetParameterInfo(kTypeGeneral, 0);
    // Position 11 is Epochs; 12 to 15 are TSE, Eta, Alpha and InitWts.
    EXPECT_EQ(general[11]->GetLong(), 100);
    EXPECT_EQ(general[12]->GetContinuous(), 0.01) << "the catalogue carries the TSE setting";
    EXPECT_EQ(general[13]->GetContinuous(), 0.6);
    EXPECT_EQ(general[14]->GetContinuous(), 0.1);
    EXPECT_EQ(general[15]->GetContinuous(), 0.5);

    // Both methods take a width and a height, but Insert Layer starts them at 10 and Resize Layer
    // at 0. Resizing without setting them therefore asks for an empty layer.
    const struct {
        std::size_t entry;
        Long initial;
    } methods[] = {{0, 10}, {1, 0}};
    for (const auto& m : methods) {
        const auto* args = general[m.entry]->GetArguments();
        ASSERT_EQ(args->size(), 2u);
        const char* names[] = {"Width", "Height"};
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ((*args)[i]->GetName(), names[i]);
            EXPECT_EQ((*args)[i]->GetLong(), m.initial);
            // Width has meta number 2 and Height 3, the same numbers as the layer parameters of
            // those names in kLayer.
            EXPECT_EQ((*args)[i]->GetMetaInfo(), i + 2);
        }
    }
    for (std::size_t i = 2; i <= 10; ++i) EXPECT_TRUE(general[i]->GetArguments()->empty()) << i;

    const auto& layer = *paradigm->GetParameterInfo(kTypeLayer, 0);
    for (const ParInfo* p : layer) EXPECT_TRUE(p->GetAspect(0x0100)) << p->GetName();
}

TEST_F(CatalogueTest, OnlyLayersAndTractsHaveCreatingMethods) {
    std::vector<std::string> creating;
    for (const ParInfo* p : *paradigm->GetParameterInfo(kTypeGeneral, 0)) {
        const ULong meta = p->GetMetaInfo();
        // Insert Layer has 3 and Insert Tract has 4, so both fall in the range. The two delete
        // methods have 10 and 9 and the other methods 0, so they stay out. Giving another method a
        // number from 2 to 6 would make this test fail.
        if (p->IsMethod() && meta >= 2 && meta <= 6) creating.push_back(p->GetName());
    }
    EXPECT_EQ(creating, (std::vector<std::string>{"Insert Layer", "Insert Tract"}));
}

}  // namespace
}  // namespace Norvel
