// LayerComponent: one pattern set carried between a host and one layer.

#include "norvel/LayerComponent.h"

#include <gtest/gtest.h>

#include <vector>

#include "AllocationHooks.h"

namespace {

using Norvel::IDX;
using Norvel::LayerComponent;
using Norvel::PatternSet;

// Records what the component hands it; GetPattern answers one row naming
// the layer and the call.
class RecordingParadigm : public Norvel::Paradigm {
public:
    bool IsEndObject(IDX&) override { return true; }
    void NextObject(IDX&) override {}
    IDX GetFirstObject(Norvel::ULong, IDX&) override { return IDX(); }
    void GetPattern(IDX& layer, PatternSet& pattern) override {
        ++gets;
        pattern.assign(1, {static_cast<double>(layer.GetIndex()), static_cast<double>(gets)});
    }
    void SetPattern(IDX& layer, PatternSet& pattern) override {
        ++sets;
        lastLayer = layer;
        lastPattern = &pattern;
        lastRow = pattern.empty() ? nullptr : pattern[0].data();
        received = pattern;
    }

    int gets = 0;
    int sets = 0;
    IDX lastLayer;
    const PatternSet* lastPattern = nullptr;
    const double* lastRow = nullptr;
    PatternSet received;
};

const IDX kLayer(Norvel::kTypeLayer, 2);

TEST(LayerComponent, NewAndUnbound) {
    LayerComponent c;
    EXPECT_EQ(c.Size(), 1);
    EXPECT_FALSE(c.IsAtEnd());
    EXPECT_EQ(c.GetParadigm(), nullptr);
    EXPECT_EQ(c.GetLayerIDX(), IDX());
    auto* p = static_cast<PatternSet*>(c.GetPattern());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->empty());
    EXPECT_EQ(c.GetPattern(), p);

    // Without a paradigm a pattern set is dropped.
    PatternSet given{{1.0, 2.0}};
    c.SetLayerIDX(kLayer);
    c.AddPattern(&given);
    EXPECT_TRUE(p->empty());
    RecordingParadigm paradigm;
    c.SetParadigm(&paradigm);
    c.SetParadigm(nullptr);
    c.AddPattern(&given);
    EXPECT_EQ(paradigm.sets, 0);
    EXPECT_EQ(c.Next(), 0u);  // one pattern: stepping comes back to it
    EXPECT_FALSE(c.IsAtEnd());
}

TEST(LayerComponent, BoundToAParadigm) {
    RecordingParadigm paradigm;
    LayerComponent c;
    c.SetLayerIDX(kLayer);
    c.SetParadigm(&paradigm);
    EXPECT_EQ(c.GetParadigm(), &paradigm);
    EXPECT_EQ(c.GetLayerIDX(), kLayer);

    // A pattern set from outside is copied, then passed on.
    PatternSet given{{1.0, 2.0}, {3.0}};
    c.AddPattern(&given);
    EXPECT_EQ(paradigm.sets, 1);
    EXPECT_EQ(paradigm.lastLayer, kLayer);
    EXPECT_EQ(paradigm.lastPattern, c.GetPattern());  // the component's own set
    EXPECT_EQ(paradigm.received, given);
    EXPECT_EQ(given, (PatternSet{{1.0, 2.0}, {3.0}}));

    // Asking for the pattern set refreshes it from the paradigm.
    const auto* own = static_cast<PatternSet*>(c.GetPattern());
    EXPECT_EQ(paradigm.gets, 2);
    EXPECT_EQ(*own, (PatternSet{{2.0, 2.0}}));

    // Its own pattern set handed back goes straight to the paradigm, uncopied.
    const double* row = (*own)[0].data();
    c.AddPattern(c.GetPattern());
    EXPECT_EQ(paradigm.sets, 2);
    EXPECT_EQ(paradigm.lastPattern, own);
    EXPECT_EQ(paradigm.lastRow, row);

    c.RemovePattern(0);
    c.RemovePattern(-5);
    EXPECT_EQ(c.Size(), 1);
    EXPECT_EQ(paradigm.sets, 2);
    c.AddPattern(nullptr);  // names no pattern set
    EXPECT_EQ(paradigm.sets, 2);
}

// A host hands over pattern after pattern: one of the shape the component
// holds takes the place of the last without a new block; any other shape is
// copied whole. The paradigm always receives exactly the set handed over.
TEST(LayerComponent, PatternsOfTheSameShapeReuseTheStorage) {
    RecordingParadigm paradigm;
    LayerComponent c;
    c.SetLayerIDX(kLayer);
    c.SetParadigm(&paradigm);
    PatternSet first{{1.0, 2.0}, {3.0}};
    c.AddPattern(&first);
    const double* row0 = paradigm.lastPattern->at(0).data();

    PatternSet same{{4.0, 5.0}, {6.0}};
    {
        alloc::Count count;
        c.AddPattern(&same);
        EXPECT_EQ(count.Allocations(), 0u);
    }
    EXPECT_EQ(paradigm.lastPattern->at(0).data(), row0);
    EXPECT_EQ(*paradigm.lastPattern, same);

    const PatternSet others[] = {
        {{7.0}, {8.0, 9.0}},   // a row longer than its room
        {{1.0, 2.0, 3.0}},     // fewer rows
        {{1.0}, {}, {2.0}},    // more rows, one empty
        {{5.0}, {}, {}},       // shorter rows fit
        {},
    };
    for (const PatternSet& given : others) {
        PatternSet copy = given;
        c.AddPattern(&copy);
        EXPECT_EQ(*paradigm.lastPattern, given);
        EXPECT_EQ(paradigm.lastPattern, c.GetPattern());
    }
}

TEST(LayerComponent, CopiesServeTheSameParadigmWithTheirOwnPatterns) {
    RecordingParadigm paradigm;
    LayerComponent c;
    c.SetLayerIDX(kLayer);
    c.SetParadigm(&paradigm);
    PatternSet given{{4.0}};
    c.AddPattern(&given);

    LayerComponent copy(c);
    LayerComponent assigned;
    assigned = c;
    for (LayerComponent* d : {&copy, &assigned}) {
        EXPECT_EQ(d->GetParadigm(), &paradigm);
        EXPECT_EQ(d->GetLayerIDX(), kLayer);
    }
    // Each holds its own copy of the pattern set.
    c.SetParadigm(nullptr);
    copy.SetParadigm(nullptr);
    auto* mine = static_cast<PatternSet*>(c.GetPattern());
    auto* theirs = static_cast<PatternSet*>(copy.GetPattern());
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(*theirs, given);
    (*mine)[0][0] = 5.0;
    EXPECT_EQ(*theirs, given);
}

}  // namespace
