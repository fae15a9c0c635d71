// The Topovane network as a host builds, edits, reads and saves it: the
// catalogue, the editing methods and their refusals, parameters, the walk
// of objects, patterns, the storage bound and documents.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "MapSupport.h"
#include "TopovaneInspector.h"
#include "norvel/Random.h"

namespace topotest {
namespace {

using ParList = Norvel::ParameterInterface::ParList;

// The order matters as much as the names: an entry's position is the number by which hosts execute
// a method or reach a parameter, so an entry put in the middle shifts those after it.
TEST(TopovaneCatalogue, ListsItsMethodsAndParametersInOrder) {
    P p;
    const ParList& general = *p.GetParameterInfo(Norvel::kTypeGeneral, 0);
    const char* const names[] = {"Insert Layer", "Resize Layer", "Insert Tract", "Delete Tract", "Delete Layer",
                                 "Reset All",    "Upsweep",      "Downsweep",    "Sweep",        "Rate",
                                 "RateEnd",      "Radius",       "RadiusEnd",    "Steps",        "Step",
                                 "Topology",     "InitWts",      "TSE",          "TopoError"};
    ASSERT_EQ(general.size(), sizeof names / sizeof names[0]);
    for (std::size_t i = 0; i < general.size(); ++i) {
        EXPECT_EQ(general[i]->GetName(), names[i]);
        // Methods fill the front of the list. Insert Layer to Sweep are numbers 0 to 8, and the
        // parameters start with Rate at 9.
        EXPECT_EQ(general[i]->IsMethod(), i < P::kMethodCount) << names[i];
    }
    EXPECT_EQ(general[P::kInsertLayer]->GetMetaInfo(), Norvel::kInsertsLayer);
    EXPECT_EQ(general[P::kInsertTract]->GetMetaInfo(), Norvel::kInsertsTract);
    EXPECT_EQ(general[P::kInsertLayer]->GetArgument(0)->GetName(), "Width");
    EXPECT_EQ(general[P::kInsertLayer]->GetArgument(1)->GetName(), "Height");
    EXPECT_EQ(p.GetParameterInfo(Norvel::kTypeNode, 0)->size(), 2u);
    EXPECT_EQ((*p.GetParameterInfo(Norvel::kTypeNode, 0))[P::kDistance]->GetName(), "Distance");
    EXPECT_EQ((*p.GetParameterInfo(Norvel::kTypeConnection, 0))[P::kWeight]->GetName(), "Weight");
    EXPECT_EQ(p.GetParameterInfo(Norvel::kTypeLayer, 0)->size(), 2u);
    // A tract has a parameter list, but an empty one; the weights belong to its connections.
    EXPECT_TRUE(p.GetParameterInfo(Norvel::kTypeTract, 0)->empty());
    EXPECT_EQ(p.GetParadigmName(), "Topovane Map");
    // The defaults train a 10x10 map on 8x8 digits.
    EXPECT_EQ(Real(p, P::kRate, General()), 0.5);
    EXPECT_EQ(Real(p, P::kRadius, General()), 3.0);
    EXPECT_EQ(Whole(p, P::kSteps, General()), 10000);
    EXPECT_EQ(Whole(p, P::kStep, General()), 0);
    EXPECT_EQ(Whole(p, P::kTopology, General()), 0);
}

// Each value is stored and read back, or refused with the old value kept.
TEST(TopovaneParameters, GeneralValuesReadBackOrAreRefused) {
    // One double holds either kind of value; `whole` chooses whether it is written and read as a
    // Long or as a real.
    struct Case {
        ULong number;
        bool whole;
        double value;
        bool accepted;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits differ by parameter: a negative Rate is accepted but a negative Radius is not,
    // and Steps may be 0 but not -1. The NaN and infinite values tried are all refused.
    const Case cases[] = {
        {P::kRate, false, 0.25, true},     {P::kRate, false, -0.5, true},      {P::kRate, false, nan, false},
        {P::kRateEnd, false, inf, false},  {P::kRadius, false, 0.0, true},     {P::kRadius, false, 1e300, true},
        {P::kRadius, false, -1.0, false},  {P::kRadiusEnd, false, nan, false}, {P::kInitWts, false, 2.0, true},
        {P::kInitWts, false, -inf, false}, {P::kSteps, true, 0, true},         {P::kSteps, true, -1, false},
        {P::kStep, true, 77, true},        {P::kStep, true, -5, false},        {P::kTopology, true, 1, true},
        {P::kTopology, true, 2, false},    {P::kTopology, true, -1, false},    {P::kTSE, false, 3.5, true},
        {P::kTopoError, false, 1.0, true},
    };
    for (const Case& c : cases) {
        // A new network for each case, so that an accepted value cannot become the next case's
        // starting value.
        P p;
        const double before = c.whole ? Whole(p, c.number, General()) : Real(p, c.number, General());
        const bool ok = c.whole ? SetWhole(p, c.number, General(), static_cast<Long>(c.value))
                                : SetReal(p, c.number, General(), c.value);
        EXPECT_EQ(ok, c.accepted) << "parameter " << c.number << " = " << c.value;
        const double after = c.whole ? Whole(p, c.number, General()) : Real(p, c.number, General());
        if (c.accepted) {
            EXPECT_EQ(after, c.value) << "parameter " << c.number;
        } else {
            EXPECT_EQ(after, before) << "parameter " << c.number << ": a refusal changed it";
        }
    }
    P p;
    // Methods share the numbering with parameters but hold no value, so asking for one gives null,
    // as does the number just past TopoError.
    for (ULong method = 0; method < P::kMethodCount; ++method) EXPECT_EQ(p.GetParameter(method, General()), nullptr);
    EXPECT_EQ(p.GetParameter(P::kTopoError + 1, General()), nullptr);
}

TEST(TopovaneParameters, ShapeIsTheGridsAndNodesAndWeightsReadBack) {
    P p;
    BuildMap(p, 3, 2, 4, 2);
    // Width can be written only with the value it already has. Changing the shape goes through
    // Resize Layer, which also has to rebuild the codebook.
    EXPECT_TRUE(SetWhole(p, P::kWidth, Layer(1), 4));  // what it is
    EXPECT_FALSE(SetWhole(p, P::kWidth, Layer(1), 8));
    EXPECT_EQ(Whole(p, P::kWidth, Layer(1)), 4);
    EXPECT_TRUE(SetReal(p, P::kAct, Node(0, 5), 0.75));
    EXPECT_EQ(Real(p, P::kAct, Node(0, 5)), 0.75);
    EXPECT_TRUE(SetReal(p, P::kDistance, Node(1, 7), 2.5));
    EXPECT_EQ(Real(p, P::kDistance, Node(1, 7)), 2.5);
    // A 3x2 layer has nodes 0 to 5, so 6 is the first number past its end.
    EXPECT_FALSE(SetReal(p, P::kAct, Node(0, 6), 1.0));  // no such node
    // The last weight of the codebook: unit 7 of the 4x2 map from node 5 of the 3x2 input.
    EXPECT_TRUE(SetReal(p, P::kWeight, Connection(1, 7, 0, 5), -3.0));
    EXPECT_EQ(Real(p, P::kWeight, Connection(1, 7, 0, 5)), -3.0);
    EXPECT_EQ(p.GetParameter(P::kWeight, Connection(1, 8, 0, 0)), nullptr);
    EXPECT_EQ(p.GetParameter(P::kWeight, Connection(0, 0, 1, 0)), nullptr);  // no tract 1 -> 0
    EXPECT_EQ(p.GetParameter(0, Tract(1, 0)), nullptr);
}

// The codebook is drawn with the framework's generator, value by value,
// (v - 1) x InitWts.
TEST(TopovaneEditing, InsertTractDrawsTheCodebookFromTheGenerator) {
    P p;
    p.SetSeed(42);
    SetReal(p, P::kInitWts, General(), 0.25);
    InsertLayer(p, 3, 1);
    InsertLayer(p, 2, 2);
    EXPECT_EQ(Method(p, P::kInsertTract, Tract(1, 0)), Tract(1, 0));
    // A second network with the same seed serves only as a generator. The draws agree only if
    // inserting the two layers takes none from p's generator.
    P q;
    q.SetSeed(42);
    // The order of the loops is part of the rule: all inputs of unit 0 first, then those of unit
    // 1. A draw of 1.5 becomes (1.5 - 1) x 0.25 = 0.125.
    for (ULong i = 0; i < 4; ++i) {
        for (ULong j = 0; j < 3; ++j) {
            EXPECT_EQ(Real(p, P::kWeight, Connection(1, i, 0, j)), (q.nnrand(2) - 1.0) * 0.25);
        }
    }
}

// What cannot be done changes nothing: the network saves as before.
TEST(TopovaneEditing, RefusalsChangeNothing) {
    // `result` is what ExecuteMethod returns, not whether anything changed. The refused tract
    // edits and layer deletions still return true, while a refused insertion or resize returns
    // false.
    struct Case {
        const char* name;
        ULong method;
        IDX active;
        Long width, height;
        bool result;
    };
    // The cases rely on the network built in the loop below: a 3x2 input in slot 0, its 4x2 map in
    // slot 1 and a 2x2 layer without tracts in slot 2. Tract(1, 2) thus names two existing layers
    // and is refused because the map already has its input.
    const Case cases[] = {
        {"a layer of width 0", P::kInsertLayer, IDX(), 0, 3, false},
        {"a layer of negative height", P::kInsertLayer, IDX(), 3, -1, false},
        {"a layer wider than 1000", P::kInsertLayer, IDX(), 1001, 1, false},
        {"a resize to 0", P::kResizeLayer, Layer(1), 0, 2, false},
        {"a resize of no layer", P::kResizeLayer, Tract(1, 0), 2, 2, false},
        {"a resize of an empty slot", P::kResizeLayer, Layer(5), 2, 2, false},
        {"a tract from a layer to itself", P::kInsertTract, Tract(0, 0), 0, 0, true},
        {"a second tract into a map", P::kInsertTract, Tract(1, 2), 0, 0, true},
        {"the tract that exists", P::kInsertTract, Tract(1, 0), 0, 0, true},
        {"a tract from no layer", P::kInsertTract, Tract(1, 9), 0, 0, true},
        {"a tract that is a layer", P::kInsertTract, Layer(0), 0, 0, true},
        {"deleting no tract", P::kDeleteTract, Tract(2, 0), 0, 0, true},
        {"deleting no layer", P::kDeleteLayer, Layer(7), 0, 0, true},
        {"method 9", 9, Layer(0), 0, 0, false},
    };
    for (const Case& c : cases) {
        P p;
        p.SetSeed(1);
        BuildMap(p, 3, 2, 4, 2);
        InsertLayer(p, 2, 2);
        const std::string before = Save(p);
        // Number 9 is no method, so entry 0 stands in to keep the lookup on a method's entry;
        // arguments are written only for the two methods that take a shape.
        ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[c.method < P::kMethodCount ? c.method : 0];
        if (c.method == P::kInsertLayer || c.method == P::kResizeLayer) {
            m->GetArgument(0)->SetLong(c.width);
            m->GetArgument(1)->SetLong(c.height);
        }
        p.SetActiveObject(c.active);
        EXPECT_EQ(p.ExecuteMethod(c.method, General()), c.result) << c.name;
        EXPECT_EQ(Save(p), before) << c.name;
        // As these methods return true even when they refuse, the empty active object is how a
        // host can tell that nothing was done.
        if (c.method >= P::kInsertTract && c.method <= P::kDeleteLayer) {
            EXPECT_EQ(p.GetActiveObject(), IDX()) << c.name << ": the active object stays";
        }
    }
}

// A map keeps the weight vectors of the units whose grid positions it
// keeps; a layer that feeds a map keeps its columns by node number.
TEST(TopovaneEditing, ResizeKeepsWhatStillHasItsPlace) {
    P p;
    p.SetSeed(2);
    BuildMap(p, 3, 1, 3, 2);
    std::vector<std::vector<double>> before(6, std::vector<double>(3));
    for (ULong i = 0; i < 6; ++i) {
        for (ULong j = 0; j < 3; ++j) before[i][j] = Real(p, P::kWeight, Connection(1, i, 0, j));
    }
    ASSERT_TRUE(ResizeLayer(p, 1, 2, 3));  // 3x2 to 2x3: units (0,0),(1,0),(0,1),(1,1) stay
    // Pairs of new and old unit number. A unit's number is y x width + x, so position (0,1) was 3
    // in the map three units wide and is 2 in the one two units wide, and (1,1) goes from 4 to 3.
    // Copying by number instead of position would mix up the rows.
    const ULong kept[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}};
    for (const auto& k : kept) {
        for (ULong j = 0; j < 3; ++j) EXPECT_EQ(Real(p, P::kWeight, Connection(1, k[0], 0, j)), before[k[1]][j]);
    }
    // Unit 4 is now at (0,2), a row the old map lacked. Its weight has no old value to match, so
    // the test asks only that it exists, -12345.0 being what Real gives for null.
    EXPECT_NE(Real(p, P::kWeight, Connection(1, 4, 0, 0)), -12345.0);
    EXPECT_EQ(p.GetParameter(P::kWeight, Connection(1, 6, 0, 0)), nullptr);

    const double w10 = Real(p, P::kWeight, Connection(1, 1, 0, 0));
    // The codebook's row length goes from 3 to 5, so every row after the first moves in storage.
    // Reading unit 1, not unit 0, is what shows that the rows were moved correctly.
    ASSERT_TRUE(ResizeLayer(p, 0, 5, 1));  // the input grows: columns 0 to 2 stay
    EXPECT_EQ(Real(p, P::kWeight, Connection(1, 1, 0, 0)), w10);
    EXPECT_NE(p.GetParameter(P::kWeight, Connection(1, 5, 0, 4)), nullptr);
    // Shrinking to one node keeps column 0 and drops the rest, so the weight from node 1 is gone.
    ASSERT_TRUE(ResizeLayer(p, 0, 1, 1));
    EXPECT_EQ(Real(p, P::kWeight, Connection(1, 1, 0, 0)), w10);
    EXPECT_EQ(p.GetParameter(P::kWeight, Connection(1, 1, 0, 1)), nullptr);
}

TEST(TopovaneEditing, DeleteAndResetAll) {
    P p;
    p.SetSeed(3);
    BuildMap(p, 2, 1, 2, 2);
    SetWhole(p, P::kStep, General(), 40);
    const double w = Real(p, P::kWeight, Connection(1, 0, 0, 0));
    // Reset All starts the schedule again at step 0 and draws a new codebook. The generator has
    // moved on since the first draw, so the weight compared below differs.
    Method(p, P::kResetAll, IDX());
    EXPECT_EQ(Whole(p, P::kStep, General()), 0);
    EXPECT_NE(Real(p, P::kWeight, Connection(1, 0, 0, 0)), w);

    // Deleting the input takes the map's codebook with it.
    EXPECT_EQ(Method(p, P::kDeleteLayer, Layer(0)), Layer(0));
    IDX layer = Layer(0);
    EXPECT_FALSE(p.ExistsObject(layer));
    IDX tract = Tract(1, 0);
    EXPECT_FALSE(p.ExistsObject(tract));
    // The next layer goes into the empty slot.
    InsertLayer(p, 2, 1);
    // Deleting layer 0 did not renumber the map, which is still in slot 1, so the new tract can be
    // named as before.
    EXPECT_EQ(p.GetActiveObject(), Layer(0));
    EXPECT_EQ(Method(p, P::kInsertTract, Tract(1, 0)), Tract(1, 0));
    // A deletion that succeeds leaves the deleted tract as the active object, where a refused one
    // leaves it empty.
    EXPECT_EQ(Method(p, P::kDeleteTract, Tract(1, 0)), Tract(1, 0));
    EXPECT_FALSE(p.ExistsObject(tract));
}

TEST(TopovaneEnumeration, WalksEveryObjectOnce) {
    P p;
    BuildMap(p, 3, 1, 2, 1);
    InsertLayer(p, 1, 1);
    Method(p, P::kDeleteLayer, Layer(2));
    InsertLayer(p, 2, 1, Layer(3));  // into slot 3, past the empty slot 2
    IDX general = General();
    std::vector<ULong> slots;
    // The pattern of every walk: GetFirstObject gives a start or the end mark, and NextObject
    // advances the index in place. The end must be tested before the index is used, since a walk
    // may be empty.
    for (IDX l = p.GetFirstObject(Norvel::kTypeLayer, general); !p.IsEndObject(l); p.NextObject(l)) {
        slots.push_back(l.GetIndex());
        ASSERT_TRUE(p.ExistsObject(l));
    }
    // Slot numbers, not a running count: the empty slot 2 is passed over and the last layer is
    // still 3.
    EXPECT_EQ(slots, (std::vector<ULong>{0, 1, 3}));
    IDX map = Layer(1);
    IDX t = p.GetFirstObject(Norvel::kTypeTract, map);
    ASSERT_FALSE(p.IsEndObject(t));
    EXPECT_EQ(t.GetFromLayerIndex().GetIndex(), 0u);
    std::vector<std::pair<ULong, ULong>> connections;
    // Connections run through all input nodes of one unit before the next unit. With 3 inputs,
    // connection k joins unit k / 3 to input k % 3, so number 1 is (0, 1) and number 3 is (1, 0).
    for (IDX c = p.GetFirstObject(Norvel::kTypeConnection, t); !p.IsEndObject(c); p.NextObject(c)) {
        ASSERT_TRUE(p.ExistsObject(c));
        connections.emplace_back(c.GetToNodeIndex(), c.GetFromNodeIndex());
    }
    EXPECT_EQ(connections.size(), 6u);
    EXPECT_EQ(connections[1], std::make_pair(0u, 1u));
    EXPECT_EQ(connections[3], std::make_pair(1u, 0u));
    // A map has a single incoming tract, so one step reaches the end.
    p.NextObject(t);
    EXPECT_TRUE(p.IsEndObject(t));
    IDX input = Layer(0);
    // Tracts are listed under the layer they lead into. The input layer has none, and its walk is
    // at the end from the start.
    IDX none = p.GetFirstObject(Norvel::kTypeTract, input);
    EXPECT_TRUE(p.IsEndObject(none));
}

TEST(TopovanePatterns, RowsAreTheGridsRows) {
    P p;
    BuildMap(p, 3, 2, 2, 2);
    // Too long on purpose for a 3x2 layer: the fourth value of the first row and the whole third
    // row have no node and are dropped.
    Norvel::PatternSet in = {{0.1, 0.2, 0.3, 9.0}, {0.4, 0.5, 0.6}, {7.0}};
    IDX layer = Layer(0);
    p.SetPattern(layer, in);
    Norvel::PatternSet out;
    p.GetPattern(layer, out);
    EXPECT_EQ(out, (Norvel::PatternSet{{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}));
    IDX empty = Layer(5);
    p.SetPattern(empty, in);
    // `out` still holds the two rows read above, so this shows that reading an empty slot clears
    // the caller's set and does not just leave it alone.
    p.GetPattern(empty, out);
    EXPECT_TRUE(out.empty());
}

// Networks past the storage bound are refused before anything is obtained.
TEST(TopovaneStorageBound, RefusesWhatPassesTheBound) {
    P p;
    ASSERT_TRUE(InsertLayer(p, 1000, 1000));
    ASSERT_TRUE(InsertLayer(p, 1000, 1000));
    const std::string before = Save(p);
    // Each layer alone is within the bound, but a codebook between them would need 10^6 x 10^6 =
    // 10^12 weights, about 8 terabytes as doubles.
    EXPECT_EQ(Method(p, P::kInsertTract, Tract(1, 0)), IDX());
    IDX tract = Tract(1, 0);
    EXPECT_FALSE(p.ExistsObject(tract));
    // A layer far past the slots would need a record for every slot between.
    EXPECT_FALSE(InsertLayer(p, 1, 1, Layer(0xFFFFFFF0u)));
    // The refused insertion must not have grown the slot list on its way to failing.
    EXPECT_EQ(Norvel::TopovaneInspector::Layers(p).size(), 2u);
    P q;
    // 1000 inputs by 200 units is 200000 weights, well within what is accepted, so the refusal
    // below comes from the growth of the input alone.
    BuildMap(q, 1000, 1, 200, 1);
    EXPECT_FALSE(ResizeLayer(q, 0, 1000, 1000));  // 200 x 10^6 values
    // The height still reads 1: the bound is checked before the layer takes its new shape, so
    // layer and codebook still fit each other.
    EXPECT_EQ(Whole(q, P::kHeight, Layer(0)), 1);
}

// A trained map saved at 17 digits loads back as itself and learns on alike.
TEST(TopovaneDocuments, ATrainedMapComesBackAndLearnsOnAlike) {
    for (Long topology : {0, 1}) {
        P p;
        p.SetSeed(8);
        BuildMap(p, 4, 2, 5, 3);
        // Adding, deleting and adding again leaves slot 2 empty and slot 3 filled, so the document
        // must carry slot numbers and not only the order of the layers.
        InsertLayer(p, 1, 1);
        Method(p, P::kDeleteLayer, Layer(2));
        InsertLayer(p, 2, 2, Layer(3));
        SetWhole(p, P::kTopology, General(), topology);
        // The schedule of 30 ends inside the second run: 20 steps are learned before saving, and
        // the tenth after loading reaches its end. The loaded map keeps pace only if Step and the
        // schedule's values came back too.
        SetWhole(p, P::kSteps, General(), 30);
        std::vector<double> x(8);
        for (int k = 0; k < 20; ++k) {
            for (std::size_t j = 0; j < x.size(); ++j) x[j] = std::sin(k * 1.7 + j);
            SetInput(p, x);
            p.ExecuteMethod(P::kSweep, General());
        }
        const std::string saved = Save(p);
        P q;
        std::istringstream in(saved);
        // LoadNNML returns the number of characters it used, up to and including the last '>', so
        // anything after that is not counted.
        ASSERT_EQ(q.LoadNNML(General(), in), static_cast<Long>(saved.rfind('>') + 1));
        ASSERT_EQ(Save(q), saved);
        for (int k = 0; k < 20; ++k) {
            // Different inputs from the first run, given to both maps alike. No random draws are
            // involved, so a difference can come only from what loading restored.
            for (std::size_t j = 0; j < x.size(); ++j) x[j] = std::cos(k * 0.3 + j);
            SetInput(p, x);
            SetInput(q, x);
            p.ExecuteMethod(P::kSweep, General());
            q.ExecuteMethod(P::kSweep, General());
        }
        EXPECT_EQ(Save(q), Save(p));
        // Step goes on counting past the end of the schedule: 20 + 20 = 40, although Steps is 30.
        EXPECT_EQ(Whole(q, P::kStep, General()), 40);
    }
}

}  // namespace
}  // namespace topotest
