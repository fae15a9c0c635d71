// The pictures as a reader's program sees them: parsed by an XML parser,
// their structure and coordinates checked against the data drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "CurvePicture.h"
#include "MapPicture.h"
#include "NetworkPicture.h"
#include "Palette.h"
#include "RegionsPicture.h"
#include "SvgDocument.h"
#include "WeightsPicture.h"

using namespace NorvelPictures;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const char kBlueEnd[] = "#2166ac";
const char kRedEnd[] = "#b2182b";

// A standalone picture: one svg element that scales, says what it is, and
// neither runs nor fetches anything.
void ExpectStandalone(const SvgDocument& doc, const std::string& title) {
    ASSERT_TRUE(doc.Parsed()) << doc.Error();
    const tinyxml2::XMLElement* root = doc.Root();
    ASSERT_STREQ(root->Name(), "svg");
    EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
    const std::string viewBox = SvgDocument::String(root, "viewBox");
    EXPECT_EQ(viewBox.rfind("0 0 ", 0), 0u) << viewBox;
    const tinyxml2::XMLElement* t = root->FirstChildElement("title");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->GetText()), title);
    for (const tinyxml2::XMLElement* e : doc.All()) {
        const std::string name = e->Name();
        EXPECT_TRUE(name != "script" && name != "foreignObject" && name != "image" && name != "iframe") << name;
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
            const std::string an = a->Name();
            const std::string av = a->Value();
            EXPECT_EQ(an.find("href"), std::string::npos) << name << " " << an;
            EXPECT_NE(an.rfind("on", 0), 0u) << name << " " << an;  // no event handlers
            if (e != root || an != "xmlns") {
                EXPECT_EQ(av.find("//"), std::string::npos) << an << "=" << av;
            }
            const std::size_t url = av.find("url(");
            if (url != std::string::npos) {
                EXPECT_EQ(av.compare(url, 5, "url(#"), 0) << av;
            }
        }
    }
}

std::string Fill(const tinyxml2::XMLElement* e) { return SvgDocument::String(e, "fill"); }

CurvePicture::Series Logged(const std::string& name, std::size_t epochs, double start, bool test) {
    CurvePicture::Series s;
    s.name = name;
    for (std::size_t i = 1; i <= epochs; ++i) {
        s.epochs.push_back(static_cast<double>(i));
        s.errors.push_back(start / static_cast<double>(i));
        if (test && i % 2 == 0) {
            s.testEpochs.push_back(static_cast<double>(i));
            s.testErrors.push_back(1.5 * start / static_cast<double>(i));
        }
    }
    return s;
}

}  // namespace

TEST(CurvePicture, APointPerEpochFallingWithTheErrorAndALegendEntryPerLine) {
    CurvePicture::Options options;
    options.hasGoal = true;
    options.goal = 0.05;
    const std::vector<CurvePicture::Series> runs = {Logged("a.csv", 40, 1.0, true), Logged("b<&>.csv", 25, 2.0, false)};
    const std::string text = CurvePicture::Draw(runs, options);
    SvgDocument doc(text);
    ExpectStandalone(doc, "Training and test error per epoch");

    const auto training = doc.Find("polyline", "training");
    const auto test = doc.Find("polyline", "test");
    ASSERT_EQ(training.size(), 2u);
    ASSERT_EQ(test.size(), 1u);
    EXPECT_EQ(SvgDocument::Points(training[0]).size(), 40u);
    EXPECT_EQ(SvgDocument::Points(training[1]).size(), 25u);
    EXPECT_EQ(SvgDocument::Points(test[0]).size(), 20u);
    // Distinct colours per run; the test line dashed in its run's colour.
    EXPECT_NE(SvgDocument::String(training[0], "stroke"), SvgDocument::String(training[1], "stroke"));
    EXPECT_EQ(SvgDocument::String(test[0], "stroke"), SvgDocument::String(training[0], "stroke"));
    EXPECT_FALSE(SvgDocument::String(test[0], "stroke-dasharray").empty());

    // x grows with the epoch, y (downwards) with falling error; the goal lies
    // below the start of both runs.
    const auto p = SvgDocument::Points(training[0]);
    for (std::size_t i = 1; i < p.size(); ++i) {
        EXPECT_GT(p[i].first, p[i - 1].first);
        EXPECT_GT(p[i].second, p[i - 1].second);
    }
    const auto q = SvgDocument::Points(training[1]);
    EXPECT_LT(q[0].second, p[0].second);  // run b starts at twice the error: higher up
    EXPECT_NEAR(q[0].first, p[0].first, 1e-9);
    const auto goal = doc.Find("line", "goal");
    ASSERT_EQ(goal.size(), 1u);
    EXPECT_GT(SvgDocument::Number(goal[0], "y1"), p[0].second);

    const std::string words = doc.Text();
    EXPECT_NE(words.find("epoch"), std::string::npos);
    EXPECT_NE(words.find("total squared error"), std::string::npos);
    EXPECT_NE(words.find("a.csv (training)"), std::string::npos);
    EXPECT_NE(words.find("a.csv (test)"), std::string::npos);
    EXPECT_NE(words.find("b<&>.csv (training)"), std::string::npos);
    EXPECT_NE(words.find("goal"), std::string::npos);

    EXPECT_EQ(CurvePicture::Draw(runs, options), text) << "the same data, the same bytes";
}

TEST(CurvePicture, LogarithmicAxisSpacesDecadesEquallyAndLongRunsAreReduced) {
    CurvePicture::Series s;
    s.name = "decades";
    for (int i = 0; i < 4; ++i) {
        s.epochs.push_back(i + 1);
        s.errors.push_back(std::pow(10.0, -i));
    }
    CurvePicture::Options options;
    options.logScale = true;
    SvgDocument doc(CurvePicture::Draw({s}, options));
    ExpectStandalone(doc, "Training error per epoch");
    const auto p = SvgDocument::Points(doc.Find("polyline", "training").at(0));
    ASSERT_EQ(p.size(), 4u);
    const double step = p[1].second - p[0].second;
    EXPECT_GT(step, 0);
    EXPECT_NEAR(p[2].second - p[1].second, step, 0.02);
    EXPECT_NEAR(p[3].second - p[2].second, step, 0.02);
    EXPECT_NE(doc.Text().find("(log scale)"), std::string::npos);

    // A zero error on a logarithmic axis stays inside the picture.
    s.errors[3] = 0.0;
    const auto z = SvgDocument::Points(SvgDocument(CurvePicture::Draw({s}, options)).Find("polyline", "training").at(0));
    EXPECT_TRUE(std::isfinite(z[3].second));

    CurvePicture::Series longRun = Logged("long", CurvePicture::kMaxPoints + 1000, 1.0, false);
    SvgDocument reduced(CurvePicture::Draw({longRun}, CurvePicture::Options()));
    ASSERT_TRUE(reduced.Parsed());
    EXPECT_EQ(SvgDocument::Points(reduced.Find("polyline", "training").at(0)).size(), CurvePicture::kMaxPoints);
    // The note that says so: a line below the axis label, inside the picture.
    const auto note = reduced.Find("text", "note");
    ASSERT_EQ(note.size(), 1u);
    const tinyxml2::XMLElement* epochLabel = nullptr;
    for (const auto* e : reduced.Find("text", "axis-label")) {
        if (std::string(e->GetText()) == "epoch") epochLabel = e;
    }
    ASSERT_NE(epochLabel, nullptr);
    EXPECT_GE(SvgDocument::Number(note[0], "y"), SvgDocument::Number(epochLabel, "y") + 12);
    double w = 0, h = 0;
    std::sscanf(SvgDocument::String(reduced.Root(), "viewBox").c_str(), "0 0 %lf %lf", &w, &h);
    EXPECT_LE(SvgDocument::Number(note[0], "y") + 3, h);
}

TEST(CurvePicture, MeansPerPatternWhereTestErrorsAreDrawnAndTheGoalOverTheLines) {
    // Sums over 4 training and 12 test patterns whose means are alike: as
    // means, the two lines of a run coincide; as sums they do not.
    CurvePicture::Series s;
    s.name = "run.csv";
    s.patterns = 4;
    s.testPatterns = 12;
    for (int i = 1; i <= 10; ++i) {
        s.epochs.push_back(i);
        s.errors.push_back(4.0 / i);
        s.testEpochs.push_back(i);
        s.testErrors.push_back(12.0 / i);
    }
    CurvePicture::Options options;
    options.hasGoal = true;
    options.goal = 2.0;  // a summed training error: 0.5 per pattern
    for (const auto errors : {CurvePicture::Errors::Auto, CurvePicture::Errors::Sum}) {
        options.errors = errors;
        SvgDocument doc(CurvePicture::Draw({s}, options));
        ASSERT_TRUE(doc.Parsed());
        const bool means = errors == CurvePicture::Errors::Auto;
        const auto training = SvgDocument::Points(doc.Find("polyline", "training").at(0));
        const auto test = SvgDocument::Points(doc.Find("polyline", "test").at(0));
        EXPECT_EQ(training == test, means);
        bool named = false;
        for (const auto* e : doc.Find("text", "axis-label")) {
            named = named || std::string(e->GetText()).find(means ? "mean squared error per pattern"
                                                                  : "total squared error") == 0;
        }
        EXPECT_TRUE(named);
        // The goal is drawn after (over) every line, at the mean of the goal.
        const std::string text = CurvePicture::Draw({s}, options);
        EXPECT_GT(text.find("class=\"goal\""), text.rfind("<polyline"));
        EXPECT_NE(text.find(means ? ">goal 0.5<" : ">goal 2<"), std::string::npos);
    }
    // Without the counts, sums are all there is.
    s.testPatterns = 0;
    options.errors = CurvePicture::Errors::Auto;
    EXPECT_FALSE(CurvePicture::ShowsMeans({s}, options.errors));
}

TEST(CurvePicture, LegendEntriesStayWholeAndDistinct) {
    const std::string stem = "a_rather_long_training_run_name_with_eta_";
    const std::vector<CurvePicture::Series> runs = {Logged(stem + "0.6.csv", 5, 1.0, true),
                                                    Logged(stem + "0.3.csv", 5, 1.0, true),
                                                    Logged("short.csv", 5, 1.0, false),
                                                    // alike once shortened: they differ in the middle
                                                    Logged(std::string(16, 'a') + "1" + std::string(16, 'b'), 5, 1.0, false),
                                                    Logged(std::string(16, 'a') + "2" + std::string(16, 'b'), 5, 1.0, false)};
    SvgDocument doc(CurvePicture::Draw(runs, CurvePicture::Options()));
    ASSERT_TRUE(doc.Parsed());
    double w = 0, h = 0;
    std::sscanf(SvgDocument::String(doc.Root(), "viewBox").c_str(), "0 0 %lf %lf", &w, &h);
    std::set<std::string> entries;
    const auto* legend = doc.Find("g", "legend").at(0);
    for (const auto* e = legend->FirstChildElement("text"); e != nullptr; e = e->NextSiblingElement("text")) {
        const std::string entry = e->GetText();
        EXPECT_TRUE(entries.insert(entry).second) << "two entries read " << entry;
        // Room for the whole entry at 0.6 of the font size a character,
        // a generous average for a sans-serif face.
        const auto characters = std::count_if(entry.begin(), entry.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(SvgDocument::Number(e, "x") + 11 * 0.6 * static_cast<double>(characters), w) << entry;
    }
    EXPECT_EQ(entries.size(), 7u);
}

TEST(CurvePicture, ReducedRunsKeepTheirFirstAndLastEpoch) {
    // The first error is neither the least nor the greatest of its span, nor
    // is the last of its own.
    CurvePicture::Series s;
    s.name = "long";
    const std::size_t n = CurvePicture::kMaxPoints * 3;
    for (std::size_t i = 1; i <= n; ++i) {
        s.epochs.push_back(static_cast<double>(i));
        s.errors.push_back(i == 1 ? 1.0 : i == 2 ? 2.0 : i == n ? 0.5 : (i % 2 == 0 ? 0.9 : 0.1));
    }
    const auto points =
        SvgDocument::Points(SvgDocument(CurvePicture::Draw({s}, CurvePicture::Options())).Find("polyline", "training").at(0));
    ASSERT_GE(points.size(), 3u);
    // Epoch 1 (error 1) first, below epoch 2 (error 2, the greatest).
    EXPECT_GT(points[0].second, points[1].second);
    EXPECT_LT(points[0].first, points[1].first);
    // The last point is the last epoch's (error 0.5), unlike every point
    // between (0.1 or 0.9).
    EXPECT_LT(points[points.size() - 2].first, points.back().first);
    for (std::size_t i = 2; i + 1 < points.size(); ++i) EXPECT_NE(points[i].second, points.back().second) << i;
}

TEST(CurvePicture, NoRunsOrEmptyRunsStillGiveAPicture) {
    for (const auto& runs : {std::vector<CurvePicture::Series>{}, std::vector<CurvePicture::Series>{Logged("e", 0, 1, false)},
                             std::vector<CurvePicture::Series>{Logged("one", 1, 1, false)}}) {
        SvgDocument doc(CurvePicture::Draw(runs, CurvePicture::Options()));
        ExpectStandalone(doc, "Training error per epoch");
        for (const auto* e : doc.All()) {
            for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
                const std::string v = a->Value();
                EXPECT_EQ(v.find("nan"), std::string::npos);
                EXPECT_EQ(v.find("inf"), std::string::npos);
            }
        }
    }
}

namespace {

// 2 inputs, a 3x2 grid, one output: a chain, a skip tract from the inputs
// to the output and a tract of the grid to itself.
NetworkDescription SmallNet() {
    NetworkDescription net;
    net.layers.resize(3);
    net.layers[0] = {"Layer(0)", 0, 2, 1, {0.0, 1.0}, {0.1, -0.2}};
    net.layers[1] = {"Layer(1)", 1, 3, 2, {0.2, 0.4, 0.5, 0.6, 0.8, 1.0}, {0.5, -1.0, 0.25, 0, 0.1, -0.1}};
    net.layers[2] = {"Layer(2)", 2, 1, 1, {0.7}, {2.0}};
    auto tract = [](const char* name, std::size_t to, std::size_t from, std::size_t rows, std::size_t columns) {
        NetworkDescription::Tract t;
        t.name = name;
        t.to = to;
        t.from = from;
        t.rows = rows;
        t.columns = columns;
        t.hasWeights = true;
        for (std::size_t k = 0; k < rows * columns; ++k) t.weights.push_back(0.1 * static_cast<double>(k) - 0.3);
        t.lowest = *std::min_element(t.weights.begin(), t.weights.end());
        t.highest = *std::max_element(t.weights.begin(), t.weights.end());
        return t;
    };
    net.tracts.push_back(tract("Tract(1,0)", 1, 0, 6, 2));
    net.tracts.push_back(tract("Tract(2,1)", 2, 1, 1, 6));
    net.tracts.push_back(tract("Tract(2,0)", 2, 0, 1, 2));
    NetworkDescription::Tract self = tract("Tract(1,1)", 1, 1, 6, 6);
    for (std::size_t k = 0; k < 6; ++k) self.weights[k * 6 + k] = kNaN;  // no connection of a node to itself
    net.tracts.push_back(self);
    return net;
}

}  // namespace

TEST(NetworkPicture, NodesOfOneSizeLabelsBesideTheirArrowsAndArrowsUnderConnections) {
    // 8x8 inputs, 32 hidden, 10 outputs: the first tract too large for its
    // connections, the second drawn connection by connection.
    NetworkDescription net;
    net.layers = {{"Layer(0)", 0, 8, 8, std::vector<double>(64, 0.5), std::vector<double>(64, 100.0)},
                  {"Layer(1)", 1, 32, 1, std::vector<double>(32, 0.5), std::vector<double>(32, -1.0)},
                  {"Layer(2)", 2, 10, 1, std::vector<double>(10, 0.5), std::vector<double>(10, 1.0)}};
    NetworkDescription::Tract big;
    big.name = "Tract(1,0)";
    big.to = 1;
    big.from = 0;
    big.rows = 32;
    big.columns = 64;
    big.hasWeights = true;
    NetworkDescription::Tract small = big;
    small.name = "Tract(2,1)";
    small.to = 2;
    small.from = 1;
    small.rows = 10;
    small.columns = 32;
    small.weights.assign(320, 0.25);
    net.tracts = {big, small};
    const std::string text = NetworkPicture::Draw(net, NetworkPicture::Options());
    SvgDocument doc(text);
    ASSERT_TRUE(doc.Parsed());
    const auto nodes = doc.Find("circle", "node");
    ASSERT_EQ(nodes.size(), 64u + 32u + 10u);
    for (const auto* n : nodes) EXPECT_EQ(SvgDocument::Number(n, "r"), SvgDocument::Number(nodes[0], "r"));
    // The first tract's label just above its arrow, not above the tall column.
    const auto tracts = doc.Find("path", "tract");
    const auto labels = doc.Find("text", "tract-label");
    ASSERT_EQ(labels.size(), 2u);
    const std::string d = SvgDocument::String(tracts.at(0), "d");
    const double arrowY = std::strtod(d.c_str() + d.find(',') + 1, nullptr);
    EXPECT_LT(SvgDocument::Number(labels[0], "y"), arrowY);
    EXPECT_GT(SvgDocument::Number(labels[0], "y"), arrowY - 15);
    // Every tract's arrow before (under) the first connection.
    EXPECT_LT(text.rfind("class=\"tract\""), text.find("class=\"connection\""));

    // By bias: the input layer's take no part, and neither colour nor scale.
    NetworkPicture::Options bias;
    bias.fill = NetworkPicture::Fill::Bias;
    SvgDocument biased(NetworkPicture::Draw(net, bias));
    const auto filled = biased.Find("circle", "node");
    EXPECT_EQ(Fill(filled[0]), "#ffffff");
    EXPECT_EQ(Fill(filled[64]), kBlueEnd);   // -1, the scale's low end
    EXPECT_EQ(Fill(filled[96]), kRedEnd);    // 1, its high end (not 100)
}

TEST(NetworkPicture, ANodePerNodeAConnectionPerWeightAndEachKindOfTractDistinct) {
    const NetworkDescription net = SmallNet();
    NetworkPicture::Options options;
    const std::string text = NetworkPicture::Draw(net, options);
    SvgDocument doc(text);
    ExpectStandalone(doc, "Network");

    EXPECT_EQ(doc.Find("circle", "node").size(), 2u + 6u + 1u);
    EXPECT_EQ(doc.Find("path", "connection").size(), 12u + 6u + 2u + 30u);
    const auto tracts = doc.Find("path", "tract");
    ASSERT_EQ(tracts.size(), 4u);
    std::vector<std::string> looks;
    for (const auto* t : tracts) {
        looks.push_back(SvgDocument::String(t, "stroke") + SvgDocument::String(t, "stroke-dasharray"));
    }
    // Chain tracts alike; the skip and the self tract unlike them and unlike each other.
    EXPECT_EQ(looks[0], looks[1]);
    EXPECT_NE(looks[2], looks[0]);
    EXPECT_NE(looks[3], looks[0]);
    EXPECT_NE(looks[3], looks[2]);

    // Layers from left to right in learning order; the grid layer 3 across, 2 down.
    const auto nodes = doc.Find("circle", "node");
    EXPECT_LT(SvgDocument::Number(nodes[0], "cx"), SvgDocument::Number(nodes[2], "cx"));
    EXPECT_LT(SvgDocument::Number(nodes[2], "cx"), SvgDocument::Number(nodes[8], "cx"));
    EXPECT_LT(SvgDocument::Number(nodes[2], "cx"), SvgDocument::Number(nodes[3], "cx"));
    EXPECT_EQ(SvgDocument::Number(nodes[2], "cx"), SvgDocument::Number(nodes[5], "cx"));
    EXPECT_LT(SvgDocument::Number(nodes[2], "cy"), SvgDocument::Number(nodes[5], "cy"));
    // A one-row layer stands upright.
    EXPECT_EQ(SvgDocument::Number(nodes[0], "cx"), SvgDocument::Number(nodes[1], "cx"));

    // Activations 0 and 1 take the ends of the scale, 0.5 its white centre.
    EXPECT_EQ(Fill(nodes[0]), kBlueEnd);
    EXPECT_EQ(Fill(nodes[1]), kRedEnd);
    EXPECT_EQ(Fill(nodes[4]), Palette::DivergingAt(0.0));
    // The strongest connection has the weight scale's end colour and the greatest width.
    const auto connections = doc.Find("path", "connection");
    const tinyxml2::XMLElement* widest = connections[0];
    for (const auto* c : connections) {
        if (SvgDocument::Number(c, "stroke-width") > SvgDocument::Number(widest, "stroke-width")) widest = c;
    }
    EXPECT_EQ(SvgDocument::String(widest, "stroke"), kRedEnd);

    const std::string words = doc.Text();
    for (const char* w : {"Layer(1) 3\xC3\x97" "2 hidden", "Layer(0) 2\xC3\x97" "1 input", "Layer(2) 1\xC3\x97" "1 output",
                          "skip 1\xC3\x97" "2", "self 6\xC3\x97" "6", "node activation", "connection weight"}) {
        EXPECT_NE(words.find(w), std::string::npos) << w;
    }
    EXPECT_EQ(NetworkPicture::Draw(net, options), text);

    // A tract's label runs into no layer's name (each as wide as 0.6 of its
    // font size a character, centred, a line high).
    const auto layerLabels = doc.Find("text", "layer-label");
    const auto tractLabels = doc.Find("text", "tract-label");
    ASSERT_EQ(layerLabels.size(), 3u);
    ASSERT_EQ(tractLabels.size(), 4u);
    struct Box {
        double left, right, top, bottom;
    };
    auto box = [](const tinyxml2::XMLElement* e) {
        const std::string text = e->GetText();
        const double size = SvgDocument::Number(e, "font-size");
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
        const double half = 0.3 * size * static_cast<double>(characters);
        const double x = SvgDocument::Number(e, "x"), y = SvgDocument::Number(e, "y");
        return Box{x - half, x + half, y - size, y + 2};
    };
    for (std::size_t k : {0u, 1u}) {  // the chain tracts
        const Box a = box(tractLabels[k]);
        for (const auto* name : layerLabels) {
            const Box b = box(name);
            const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << net.tracts[k].name << " runs into " << name->GetText();
        }
    }

    options.fill = NetworkPicture::Fill::Bias;
    SvgDocument biases(NetworkPicture::Draw(net, options));
    ASSERT_TRUE(biases.Parsed());
    const auto b = biases.Find("circle", "node");
    EXPECT_EQ(Fill(b[8]), kRedEnd);                     // the largest bias, 2
    EXPECT_EQ(Fill(b[3]), Palette::DivergingAt(-0.5));  // -1 on a scale of -2 to 2
    EXPECT_NE(biases.Text().find("node bias"), std::string::npos);
}

namespace {

// The elements of one layer's group in a network picture.
std::vector<const tinyxml2::XMLElement*> OfLayer(const SvgDocument& doc, const std::string& layer, const char* name,
                                                 const char* cls) {
    std::vector<const tinyxml2::XMLElement*> out;
    for (const auto* g : doc.Find("g", "layer")) {
        if (SvgDocument::String(g, "data-layer") != layer) continue;
        for (const auto* e = g->FirstChildElement(name); e != nullptr; e = e->NextSiblingElement(name)) {
            if (SvgDocument::String(e, "class") == cls) out.push_back(e);
        }
    }
    return out;
}

}  // namespace

TEST(NetworkPicture, LargeLayersAsBlockAveragesAndLargeTractsWithoutConnections) {
    NetworkDescription net;
    net.layers.resize(3);
    net.layers[0] = {"Layer(0)", 0, 100, 100, std::vector<double>(10000, 0.0), std::vector<double>(10000, 0.0)};
    net.layers[1] = {"Layer(1)", 1, 40, 1, std::vector<double>(40, 1.0), std::vector<double>(40, 0.0)};
    // A long row: its nodes would be drawn smaller than a pixel.
    net.layers[2] = {"Layer(2)", 2, 200, 1, std::vector<double>(200, 0.0), std::vector<double>(200, 0.0)};
    net.layers[0].activations[0] = 1.0;  // one node of the first block of 2x2
    net.layers[2].activations[1] = 1.0;  // one node of the first run of 4
    NetworkDescription::Tract t;
    t.name = "Tract(1,0)";
    t.to = 1;
    t.rows = 40;
    t.columns = 10000;
    t.hasWeights = true;
    t.lowest = -1;
    t.highest = 1;
    net.tracts.push_back(t);
    SvgDocument doc(NetworkPicture::Draw(net, NetworkPicture::Options()));
    ExpectStandalone(doc, "Network");
    const auto blocks = OfLayer(doc, "Layer(0)", "rect", "block");
    ASSERT_EQ(blocks.size(), 50u * 50u);
    EXPECT_EQ(Fill(blocks[0]), Palette::Diverging(0.25, 0, 0.5, 1));
    EXPECT_EQ(OfLayer(doc, "Layer(1)", "circle", "node").size(), 40u);
    EXPECT_TRUE(OfLayer(doc, "Layer(1)", "rect", "block").empty());
    const auto runs = OfLayer(doc, "Layer(2)", "rect", "block");
    ASSERT_EQ(runs.size(), 50u);
    EXPECT_EQ(Fill(runs[0]), Palette::Diverging(0.25, 0, 0.5, 1));
    EXPECT_TRUE(OfLayer(doc, "Layer(2)", "circle", "node").empty());
    EXPECT_TRUE(doc.Find("path", "connection").empty());
    const auto notes = doc.Find("text", "note");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(std::string(notes[0]->GetText()), "averages of 2\xC3\x97" "2 nodes");
    EXPECT_EQ(std::string(notes[1]->GetText()), "averages of 4\xC3\x97" "1 nodes");
}

TEST(NetworkPicture, ABackwardTractMeetsALayerBesideItsLoopToItself) {
    // Layer(1) feeds Layer(2), which feeds back to Layer(1); Layer(1) also
    // feeds itself. Both arcs run below Layer(1): the backward one must not
    // end inside the loop.
    NetworkDescription net;
    net.layers = {{"Layer(0)", 0, 2, 1, {0, 0}, {0, 0}},
                  {"Layer(1)", 1, 3, 1, {0, 0, 0}, {0, 0, 0}},
                  {"Layer(2)", 2, 1, 1, {0}, {0}}};
    for (const auto& ends : {std::pair<std::size_t, std::size_t>{1, 0}, {2, 1}, {1, 2}, {1, 1}}) {
        NetworkDescription::Tract t;
        t.name = "Tract(" + std::to_string(ends.first) + "," + std::to_string(ends.second) + ")";
        t.to = ends.first;
        t.from = ends.second;
        t.rows = net.layers[t.to].activations.size();
        t.columns = net.layers[t.from].activations.size();
        net.tracts.push_back(t);
    }
    SvgDocument doc(NetworkPicture::Draw(net, NetworkPicture::Options()));
    ExpectStandalone(doc, "Network");
    const auto tracts = doc.Find("path", "tract");
    ASSERT_EQ(tracts.size(), 4u);
    // "M x,y Q cx,cy x2,y2" for the backward arc, "M x,y C ..." for the loop,
    // which starts 8 left of the layer's middle.
    double x1, y1, cx, cy, x2, y2;
    ASSERT_EQ(std::sscanf(SvgDocument::String(tracts[2], "d").c_str(), "M%lf,%lf Q%lf,%lf %lf,%lf", &x1, &y1, &cx, &cy,
                          &x2, &y2),
              6);
    double loopX, loopY;
    ASSERT_EQ(std::sscanf(SvgDocument::String(tracts[3], "d").c_str(), "M%lf,%lf C", &loopX, &loopY), 2);
    const double middle = loopX + 8;
    EXPECT_GE(std::fabs(x2 - middle), 20.0) << "the backward arc ends in the loop";
    EXPECT_GT(x2, middle) << "beside the loop on the side the arc comes from";
    EXPECT_GT(x1, x2);
    EXPECT_GT(y2, loopY - 3);  // both below the layer
}

namespace {

WeightMatrix Matrix(std::size_t rows, std::size_t columns, std::size_t fromWidth, std::size_t fromHeight) {
    WeightMatrix m;
    m.name = "Tract(1,0)";
    m.toName = "Layer(1)";
    m.fromName = "Layer(0)";
    m.rows = rows;
    m.columns = columns;
    m.fromWidth = fromWidth;
    m.fromHeight = fromHeight;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            m.values.push_back(std::sin(static_cast<double>(r * 7 + c * 3)) * 0.5);
        }
    }
    return m;
}

}  // namespace

TEST(WeightsPicture, ACellPerWeightColouredFromTheZeroCentredScale) {
    WeightMatrix m = Matrix(5, 7, 7, 1);
    m.values[2 * 7 + 3] = 2.0;   // the largest weight
    m.values[4 * 7 + 6] = -1.0;  // half of it, negative
    m.values[0] = kNaN;          // no connection
    SvgDocument doc(WeightsPicture::Draw(m, WeightsPicture::Options()));
    ExpectStandalone(doc, "Weights of Tract(1,0)");
    const auto groups = doc.Find("g", "cells");
    ASSERT_EQ(groups.size(), 1u);
    std::vector<const tinyxml2::XMLElement*> cells;
    for (const auto* e = groups[0]->FirstChildElement("rect"); e != nullptr; e = e->NextSiblingElement("rect")) {
        cells.push_back(e);
    }
    ASSERT_EQ(cells.size(), 35u);
    auto cell = [&](int r, int c) -> const tinyxml2::XMLElement* {
        for (const auto* e : cells) {
            if (SvgDocument::Number(e, "x") == c && SvgDocument::Number(e, "y") == r) return e;
        }
        return nullptr;
    };
    ASSERT_NE(cell(2, 3), nullptr);
    EXPECT_EQ(Fill(cell(2, 3)), kRedEnd);
    EXPECT_EQ(Fill(cell(4, 6)), Palette::DivergingAt(-0.5));
    EXPECT_EQ(Fill(cell(0, 0)), Palette::Missing());
    const std::string words = doc.Text();
    for (const char* w : {"from-node (Layer(0))", "to-node (Layer(1))", "weight", "weights from \xE2\x88\x92" "1 to 2"}) {
        EXPECT_NE(words.find(w), std::string::npos) << w;
    }
    // Numbered axes: every node of so small a matrix.
    for (const char* n : {"0", "4", "6"}) EXPECT_NE(words.find(std::string("\n") + n + "\n"), std::string::npos) << n;
}

TEST(WeightsPicture, AMillionWeightsAsBlockAveragesOfAFewMegabytes) {
    WeightMatrix m = Matrix(1024, 1024, 32, 32);
    for (double& v : m.values) v = 0.0;
    for (std::size_t r = 0; r < 8; ++r) {
        for (std::size_t c = 0; c < 8; ++c) m.values[r * 1024 + 1016 + c] = 3.0;  // the last block of the first row
    }
    const std::string text = WeightsPicture::Draw(m, WeightsPicture::Options());
    EXPECT_LT(text.size(), 2u * 1024 * 1024);
    SvgDocument doc(text);
    ExpectStandalone(doc, "Weights of Tract(1,0)");
    const auto rects = doc.Find("g", "cells").at(0);
    std::size_t count = 0;
    const tinyxml2::XMLElement* last = nullptr;
    for (const auto* e = rects->FirstChildElement("rect"); e != nullptr; e = e->NextSiblingElement("rect")) {
        ++count;
        if (SvgDocument::Number(e, "x") == 127 && SvgDocument::Number(e, "y") == 0) last = e;
    }
    EXPECT_EQ(count, 128u * 128u);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Fill(last), kRedEnd);
    EXPECT_NE(doc.Text().find("128\xC3\x97" "128 averages of blocks of 8\xC3\x97" "8 weights"), std::string::npos);

    WeightsPicture::Options fields;
    fields.fields = true;
    const std::string fieldText = WeightsPicture::Draw(m, fields);
    EXPECT_LT(fieldText.size(), 5u * 1024 * 1024);
    SvgDocument f(fieldText);
    ASSERT_TRUE(f.Parsed());
    EXPECT_EQ(f.Find("g", "field").size(), WeightsPicture::kMaxFields);
    EXPECT_NE(f.Text().find("the first 256 of 1024 to-nodes; averages of 2\xC3\x97" "2 weights"), std::string::npos);
}

TEST(WeightsPicture, ReceptiveFieldsLayTheWeightsOnTheFromLayersGrid) {
    WeightMatrix m = Matrix(3, 12, 4, 3);
    m.values[1 * 12 + 2 * 4 + 3] = 5.0;  // node 1, grid column 3, row 2
    WeightsPicture::Options options;
    options.fields = true;
    ASSERT_TRUE(WeightsPicture::HasFields(m));
    SvgDocument doc(WeightsPicture::Draw(m, options));
    ExpectStandalone(doc, "Weights of Tract(1,0) (receptive fields)");
    const auto fields = doc.Find("g", "field");
    ASSERT_EQ(fields.size(), 3u);
    const auto* cells = fields[1]->FirstChildElement("g");
    std::size_t count = 0;
    for (const auto* e = cells->FirstChildElement("rect"); e != nullptr; e = e->NextSiblingElement("rect")) {
        ++count;
        const bool peak = SvgDocument::Number(e, "x") == 3 && SvgDocument::Number(e, "y") == 2;
        EXPECT_EQ(Fill(e) == kRedEnd, peak);
    }
    EXPECT_EQ(count, 12u);
    // A one-row from-layer has no grid: the heat map instead.
    EXPECT_FALSE(WeightsPicture::HasFields(Matrix(3, 12, 12, 1)));
    EXPECT_TRUE(SvgDocument(WeightsPicture::Draw(Matrix(3, 12, 12, 1), options)).Find("g", "field").empty());
}

namespace {

RegionMap Plane(std::size_t outputs) {
    RegionMap map;
    map.xLow = -0.1;
    map.xHigh = 1.1;
    map.yLow = -0.1;
    map.yHigh = 1.1;
    map.columns = 12;
    map.rows = 10;
    map.outputs = outputs;
    for (std::size_t r = 0; r < map.rows; ++r) {
        for (std::size_t c = 0; c < map.columns; ++c) {
            // Output 0 is high at the right, output 1 at the top.
            map.values.push_back(map.SampleX(c));
            if (outputs > 1) map.values.push_back(map.SampleY(r));
        }
    }
    map.points = {{0, 0, {0, 1}}, {1, 0, {1, 0}}, {0, 1, {0, 1}}, {1, 1, {1, 0}}};
    if (outputs == 1) {
        for (auto& p : map.points) p.targets.resize(1);
    }
    return map;
}

}  // namespace

TEST(RegionsPicture, OneOutputAsColourWithItsHalfContour) {
    const RegionMap map = Plane(1);
    SvgDocument doc(RegionsPicture::Draw(map, RegionsPicture::Options()));
    ExpectStandalone(doc, "Decision regions");
    const auto points = doc.Find("circle", "pattern");
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(Fill(points[0]), kBlueEnd);  // target 0
    EXPECT_EQ(Fill(points[1]), kRedEnd);   // target 1
    EXPECT_LT(SvgDocument::Number(points[0], "cx"), SvgDocument::Number(points[1], "cx"));
    EXPECT_GT(SvgDocument::Number(points[0], "cy"), SvgDocument::Number(points[2], "cy"));  // up is up
    // The output is 0.5 at x = 0.5: a vertical contour between the patterns.
    const auto contour = doc.Find("path", "contour");
    ASSERT_EQ(contour.size(), 1u);
    const std::string d = SvgDocument::String(contour[0], "d");
    const double x = std::strtod(d.c_str() + 1, nullptr);
    EXPECT_NEAR(x, (SvgDocument::Number(points[0], "cx") + SvgDocument::Number(points[1], "cx")) / 2, 0.01);
    // Every sample drawn: each row's runs cover its cells.
    const auto plane = doc.Find("g", "plane").at(0);
    double covered = 0;
    for (const auto* e = plane->FirstChildElement("rect"); e != nullptr; e = e->NextSiblingElement("rect")) {
        covered += SvgDocument::Number(e, "width") - 0.3;
    }
    EXPECT_NEAR(covered, 440.0 * 10, 0.5);
    const std::string words = doc.Text();
    EXPECT_NE(words.find("input 0"), std::string::npos);
    EXPECT_NE(words.find("input 1"), std::string::npos);
    EXPECT_NE(words.find("output 0.5"), std::string::npos);
    // The plane in light shades, so that a point never shares its colour:
    // the least channel of every plane colour is well above the points'.
    auto least = [](const std::string& colour) {
        int low = 255;
        for (int k = 0; k < 3; ++k) low = std::min(low, std::stoi(colour.substr(1 + 2 * k, 2), nullptr, 16));
        return low;
    };
    for (const auto* e = plane->FirstChildElement("rect"); e != nullptr; e = e->NextSiblingElement("rect")) {
        EXPECT_GE(least(Fill(e)), 0x99) << Fill(e);
    }
    EXPECT_LT(least(Fill(points[0])), 0x70);
    EXPECT_LT(least(Fill(points[1])), 0x70);
}

TEST(RegionsPicture, SeveralOutputsTakeTheColourOfTheLargest) {
    const RegionMap map = Plane(2);
    SvgDocument doc(RegionsPicture::Draw(map, RegionsPicture::Options()));
    ExpectStandalone(doc, "Decision regions");
    EXPECT_TRUE(doc.Find("path", "contour").empty());
    const auto points = doc.Find("circle", "pattern");
    EXPECT_EQ(Fill(points[0]), Palette::Category(1));
    EXPECT_EQ(Fill(points[1]), Palette::Category(0));
    // Bottom right: output 0 largest; top left: output 1.
    const auto plane = doc.Find("g", "plane").at(0);
    auto at = [&](double x, double y) -> std::string {
        for (const auto* e = plane->FirstChildElement("rect"); e != nullptr; e = e->NextSiblingElement("rect")) {
            const double ex = SvgDocument::Number(e, "x"), ey = SvgDocument::Number(e, "y");
            if (x >= ex && x < ex + SvgDocument::Number(e, "width") - 0.3 && y >= ey &&
                y < ey + SvgDocument::Number(e, "height") - 0.3) {
                return Fill(e);
            }
        }
        return "";
    };
    EXPECT_EQ(at(80 + 439, 70 + 439), Palette::CategoryLight(0));
    EXPECT_EQ(at(81, 71), Palette::CategoryLight(1));
}

TEST(WeightsPicture, AMapsFieldsStandOnItsGrid) {
    // A 4x3 map of 2x2 fields: field f in column f % 4 and row f / 4.
    WeightMatrix m = Matrix(12, 4, 2, 2);
    m.toWidth = 4;
    m.toHeight = 3;
    WeightsPicture::Options options;
    options.fields = true;
    SvgDocument doc(WeightsPicture::Draw(m, options));
    ExpectStandalone(doc, "Weights of Tract(1,0) (receptive fields)");
    const auto fields = doc.Find("g", "field");
    ASSERT_EQ(fields.size(), 12u);
    auto where = [&](std::size_t f, double& x, double& y) {
        const std::string t = SvgDocument::String(fields[f]->FirstChildElement("g"), "transform");
        ASSERT_EQ(std::sscanf(t.c_str(), "translate(%lf %lf)", &x, &y), 2) << t;
    };
    double x0 = 0, y0 = 0, x = 0, y = 0;
    where(0, x0, y0);
    for (std::size_t f = 1; f < 12; ++f) {
        where(f, x, y);
        EXPECT_EQ(x == x0, f % 4 == 0) << f;
        EXPECT_EQ(y == y0, f / 4 == 0) << f;
    }
    where(5, x, y);
    double x4 = 0, y4 = 0;
    where(4, x4, y4);
    EXPECT_GT(x, x4);
    EXPECT_EQ(y, y4);
    EXPECT_NE(doc.Text().find("the images on the 4\xC3\x97" "3 grid of Layer(1)"), std::string::npos);
    // A map of more fields than a flat layout shows: every one of them.
    WeightMatrix big = Matrix(300, 4, 2, 2);
    big.toWidth = 20;
    big.toHeight = 15;
    EXPECT_EQ(SvgDocument(WeightsPicture::Draw(big, options)).Find("g", "field").size(), 300u);
}

namespace {

UnitMap Units(std::size_t width, std::size_t height, bool hexagonal) {
    UnitMap m;
    m.name = "Layer(1)";
    m.tractName = "Tract(1,0)";
    m.width = width;
    m.height = height;
    m.hexagonal = hexagonal;
    m.neighbours = hexagonal ? 6 : 8;
    for (std::size_t i = 0; i < width * height; ++i) m.distances.push_back(1.0 + static_cast<double>(i % 5));
    return m;
}

// The centre of a unit: a square's middle, a hexagon's top corner straight above it.
void Centre(const tinyxml2::XMLElement* e, bool hexagonal, double& x, double& y) {
    if (!hexagonal) {
        x = SvgDocument::Number(e, "x") + SvgDocument::Number(e, "width") / 2;
        y = SvgDocument::Number(e, "y") + SvgDocument::Number(e, "height") / 2;
        return;
    }
    const std::string d = SvgDocument::String(e, "d");
    double top = 0;
    ASSERT_EQ(std::sscanf(d.c_str(), "M%lf %lf", &x, &top), 2) << d;
    double ignored = 0, yy = 0;
    // The fourth corner is the bottom one.
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) at = d.find('L', at + 1);
    ASSERT_EQ(std::sscanf(d.c_str() + at, "L%lf %lf", &ignored, &yy), 2) << d;
    y = (top + yy) / 2;
}

}  // namespace

TEST(MapPicture, AUnitPerCellShadedByItsDistanceOnItsGrid) {
    for (const bool hexagonal : {false, true}) {
        UnitMap m = Units(4, 3, hexagonal);
        m.distances[6] = 9.0;  // the farthest
        m.distances[7] = kNaN;  // a unit without neighbours
        SvgDocument doc(MapPicture::Draw(m, MapPicture::Options()));
        ExpectStandalone(doc, "U-matrix of Layer(1)");
        std::vector<const tinyxml2::XMLElement*> units;
        for (const auto* e : doc.All()) {
            if (e->Attribute("data-unit") != nullptr) units.push_back(e);
        }
        ASSERT_EQ(units.size(), 12u);
        for (const auto* e : units) EXPECT_STREQ(e->Name(), hexagonal ? "path" : "rect");
        EXPECT_EQ(Fill(units[6]), Palette::Sequential(1.0));
        EXPECT_EQ(Fill(units[0]), Palette::Sequential(0.0));
        EXPECT_EQ(Fill(units[7]), Palette::Missing());
        // Unit i at row i / 4, column i % 4; on the hexagonal grid odd rows
        // half a unit right and rows √3/2 of a unit apart, so that the six
        // neighbours of a unit stand equally far.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x4 = 0, y4 = 0;
        Centre(units[0], hexagonal, x0, y0);
        Centre(units[1], hexagonal, x1, y1);
        Centre(units[4], hexagonal, x4, y4);
        const double cell = x1 - x0;
        EXPECT_GT(cell, 0);
        EXPECT_NEAR(y1, y0, 1e-9);
        EXPECT_NEAR(x4 - x0, hexagonal ? cell / 2 : 0.0, 0.02);
        EXPECT_NEAR(y4 - y0, hexagonal ? cell * std::sqrt(3.0) / 2 : cell, 0.02);
        EXPECT_NE(doc.Text().find(hexagonal ? "4\xC3\x97" "3 hexagonal grid" : "4\xC3\x97" "3 rectangular grid"),
                  std::string::npos);
    }
}

TEST(MapPicture, HitsOrMajorityLabelsOnTheUnits) {
    UnitMap m = Units(3, 2, false);
    m.patternsName = "digits.txt";
    m.patterns = 7;
    m.hits = {3, 0, 1, 0, 2, 1};
    auto marks = [](const UnitMap& map) {
        std::vector<std::string> texts;
        SvgDocument doc(MapPicture::Draw(map, MapPicture::Options()));
        EXPECT_TRUE(doc.Parsed());
        for (const auto* e : doc.Find("text", "mark")) texts.push_back(e->GetText());
        return texts;
    };
    EXPECT_EQ(marks(m), (std::vector<std::string>{"3", "1", "2", "1"}));
    m.labelled = true;
    m.labels = {"7", "", "1", "", "7", "4"};
    m.correct = 5;
    EXPECT_EQ(marks(m), (std::vector<std::string>{"7", "1", "7", "4"}));
    const std::string text = SvgDocument(MapPicture::Draw(m, MapPicture::Options())).Text();
    EXPECT_NE(text.find("by their winner's label, 5 of 7 patterns (71.4%) are right"), std::string::npos) << text;
}
