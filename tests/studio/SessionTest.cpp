// The studio's session library through its JSON commands, on Retrovane and
// on the small test paradigm: what a page does, and what a hostile page
// might send.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if !defined(_WIN32)
#  include <signal.h>
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Document.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PatternFile.h"
#include "StudioSession.h"
#include "../host/ScratchDir.h"

using nlohmann::json;
using NorvelStudio::StudioSession;

namespace {

// Drives StudioSession through JSON commands and checks the answers, the refusals and the state
// left behind. The suites are parameterised by who holds the paradigm, and the first also by
// module. Fixtures open a session and grow a small network with Build, which finds its methods in
// the catalogue; Ok and Refused send a command and check whether it was accepted. Training goes on
// after its start command has answered, so tests call AwaitRun before they read a result. The text
// here is four patterns of two inputs and one target.
const char* const kXor = "0 0 0\n0 1 1\n1 0 1\n1 1 0\n";

// Where the session holds its paradigm: a thread here, or a worker process.
enum class Owner { Thread, Worker };

// Becomes part of the generated test names, where gtest allows only letters, digits and
// underscores, and each name must be unique.
std::string OwnerName(Owner owner) { return owner == Owner::Worker ? "Worker" : "Thread"; }

#if defined(_WIN32)
const auto kOwners = ::testing::Values(Owner::Thread);
#else
// Shared by the suites below, so each of their tests runs once per owner and must give the same
// answers from both.
const auto kOwners = ::testing::Values(Owner::Thread, Owner::Worker);
#endif

// Kept apart from OpenSession so that tests can change limits or paths before they open, or expect
// the opening to fail.
StudioSession::Options SessionOptions(const std::string& module, Owner owner, const std::string& net = "") {
    StudioSession::Options options;
    options.modulePath = module;
    options.netPath = net;
    options.worker = owner == Owner::Worker;
    return options;
}

std::unique_ptr<StudioSession> OpenSession(const std::string& module, Owner owner, const std::string& net = "") {
    std::string error;
    auto session = StudioSession::Open(SessionOptions(module, owner, net), error);
    // EXPECT rather than ASSERT, which works only in functions returning void. The result can
    // therefore be null, and callers check it before use.
    EXPECT_TRUE(session) << error;
    if (session) {
        // WorkerId is 0 exactly when the paradigm is held by a thread; this proves that the owner
        // asked for is the one in use.
        EXPECT_EQ(session->WorkerId() != 0, owner == Owner::Worker);
    }
    return session;
}

json Ok(StudioSession& s, const json& request) {
    json answer = s.Call(request);
    // An answer without "ok" counts as failed. The answer is returned in either case, so a test
    // goes on after the recorded failure.
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << " -> " << answer.dump();
    return answer;
}

std::string Refused(StudioSession& s, const json& request) {
    json answer = s.Call(request);
    // The default is true here, the reverse of Ok, so that an answer lacking "ok" fails this check
    // too.
    EXPECT_FALSE(answer.value("ok", true)) << request.dump() << " -> " << answer.dump();
    return answer.value("error", "");
}

// An object is named by type, index and parent, with indices from 0: Layer(1) is the second layer,
// held by the network's one object of type 1.
json Layer(unsigned slot) { return {{"type", 8}, {"index", slot}, {"parent", {{"type", 1}, {"index", 0}}}}; }
// The receiving layer comes first, as in the paradigm's own names: TractObject(1, 0) is
// Tract(1,0), leading from layer 0 to layer 1. Swapped, it names another tract.
json TractObject(unsigned to, unsigned from) { return {{"type", 16}, {"index", 0}, {"toLayer", Layer(to)}, {"fromLayer", Layer(from)}}; }

// The General method with the given insertion number (meta information):
// how a host finds "insert a layer" and "insert a tract" in any paradigm.
unsigned MethodByMeta(StudioSession& s, unsigned meta) {
    json info = Ok(s, {{"command", "info"}});
    for (const json& type : info["catalogue"]) {
        // Only entries of type 1, the General object, are searched; other types may use the same
        // meta numbers for something else.
        if (type["type"] != 1) continue;
        for (const json& e : type["entries"]) {
            if (e["method"] == true && e["meta"] == meta) return e["number"];
        }
    }
    ADD_FAILURE() << "no method with meta information " << meta;
    // Zero can be the number of a real method, so after this failure the caller may run the wrong
    // one; read the first failure reported, not the later ones.
    return 0;
}

// Builds a chain of layers of the given widths through the catalogue alone.
void Build(StudioSession& s, const std::vector<int>& widths) {
    const unsigned insertLayer = MethodByMeta(s, 3);
    const unsigned insertTract = MethodByMeta(s, 4);
    // A fixed seed makes the starting weights the same in every run. It adds no undo step: Build
    // of {2, 1} leaves three, two layers and one tract, and a test below counts on that.
    Ok(s, {{"command", "seed"}, {"seed", 1}});
    for (int w : widths) {
        Ok(s, {{"command", "method"}, {"number", insertLayer}, {"arguments", {{"Width", w}, {"Height", 1}}}});
    }
    // Written as k + 1 < size because size() - 1 would wrap around for an empty list. Widths {2,
    // 2, 1} give the tracts (1,0) and (2,1).
    for (unsigned k = 0; k + 1 < widths.size(); ++k) {
        Ok(s, {{"command", "method"}, {"number", insertTract}, {"object", TractObject(k + 1, k)}});
    }
}

json FirstConnection(StudioSession& s, unsigned to, unsigned from) {
    json children = Ok(s, {{"command", "children"}, {"parent", TractObject(to, from)}});
    for (const json& g : children["groups"]) {
        // Type 64 is the group of connections; its first item is the one whose weight the map of
        // the tract shows in its first cell.
        if (g["type"] == 64) return g["items"][0]["object"];
    }
    ADD_FAILURE() << "the tract has no connections: " << children.dump();
    return json();
}

json AwaitRun(StudioSession& s) {
    for (int i = 0; i < 3000; ++i) {
        json status = Ok(s, {{"command", "status"}});
        // Every state but "running" ends the wait, so a paused run returns as well as a finished
        // one, and the caller must check which it got.
        if (status["run"]["state"] != "running") return status["run"];
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached after 3000 polls with 5 ms between them, 15 seconds of sleeping; the null returned
    // makes the caller's checks fail too.
    ADD_FAILURE() << "training did not end";
    return json();
}

class AnyParadigm : public ::testing::TestWithParam<std::tuple<const char*, Owner>> {
protected:
    // The parameter pairs a module path with an owner. Each test opens a session of its own, so no
    // history is carried from one to the next.
    std::unique_ptr<StudioSession> Open() { return OpenSession(std::get<0>(GetParam()), std::get<1>(GetParam())); }
};

TEST_P(AnyParadigm, BuildsEditsUndoesAndNamesThroughTheCatalogue) {
    auto s = Open();
    ASSERT_TRUE(s);
    Build(*s, {2, 3});
    json network = Ok(*s, {{"command", "network"}});
    ASSERT_EQ(network["layers"].size(), 2u);
    EXPECT_EQ(network["layers"][0]["nodes"], 2);
    EXPECT_EQ(network["layers"][1]["nodes"], 3);
    EXPECT_EQ(network["layers"][0]["role"], "input");
    EXPECT_EQ(network["layers"][1]["role"], "output");
    ASSERT_EQ(network["tracts"].size(), 1u);

    // A connection's form, built from its descriptors, and an edit read back.
    const json connection = FirstConnection(*s, 1, 0);
    json form = Ok(*s, {{"command", "object"}, {"object", connection}});
    ASSERT_FALSE(form["parameters"].empty());
    const json weight = form["parameters"][0];
    EXPECT_EQ(weight["kind"], "continuous");
    const double before = weight["value"];
    // 0.375 is 3/8, which binary floating point holds exactly, so it can be compared for equality
    // when read back.
    Ok(*s, {{"command", "set"}, {"object", connection}, {"number", weight["number"]}, {"value", 0.375}});
    EXPECT_EQ(Ok(*s, {{"command", "object"}, {"object", connection}})["parameters"][0]["value"], 0.375);

    // Undo and redo of the value, then of the structure.
    Ok(*s, {{"command", "undo"}});
    EXPECT_EQ(Ok(*s, {{"command", "object"}, {"object", connection}})["parameters"][0]["value"], before);
    Ok(*s, {{"command", "redo"}});
    EXPECT_EQ(Ok(*s, {{"command", "object"}, {"object", connection}})["parameters"][0]["value"], 0.375);
    // After the redo the newest step is the edit of the value again, so this undo takes the value
    // back and the next one takes the tract, the last thing Build inserted.
    Ok(*s, {{"command", "undo"}});
    Ok(*s, {{"command", "undo"}});  // the tract
    EXPECT_TRUE(Ok(*s, {{"command", "network"}})["tracts"].empty());
    Ok(*s, {{"command", "redo"}});
    EXPECT_EQ(Ok(*s, {{"command", "network"}})["tracts"].size(), 1u);

    // A custom name, kept through undo and redo of other changes.
    Ok(*s, {{"command", "rename"}, {"object", Layer(1)}, {"name", "hidden codes"}});
    EXPECT_EQ(Ok(*s, {{"command", "object"}, {"object", Layer(1)}})["name"], "hidden codes");
    // Names are unique among layers: the one given to Layer(1) is refused for Layer(0), and the
    // error says that it is taken.
    EXPECT_NE(Refused(*s, {{"command", "rename"}, {"object", Layer(0)}, {"name", "hidden codes"}}).find("already"),
              std::string::npos);
    // Inserting a layer and undoing it brings an earlier network back; the custom name must come
    // back with it, although no part of this change touched it.
    Ok(*s, {{"command", "method"}, {"number", MethodByMeta(*s, 3)}, {"arguments", {{"Width", 1}, {"Height", 1}}}});
    Ok(*s, {{"command", "undo"}});
    EXPECT_EQ(Ok(*s, {{"command", "network"}})["layers"][1]["name"], "hidden codes");

    // The document holds 17 digits.
    Ok(*s, {{"command", "set"}, {"object", connection}, {"number", weight["number"]}, {"value", 0.1}});
    const std::string text = Ok(*s, {{"command", "document"}})["text"];
    // 0.1 has no exact binary form. Seventeen significant digits are enough to read back the very
    // same double, and they show as 0.10000000000000001.
    EXPECT_NE(text.find("0.10000000000000001"), std::string::npos);
}

TEST_P(AnyParadigm, RefusesHostileCommandsAndGoesOn) {
    auto s = Open();
    ASSERT_TRUE(s);
    // Asked before Build, while the history is still empty in both directions.
    EXPECT_NE(Refused(*s, {{"command", "undo"}}).find("nothing to undo"), std::string::npos);
    EXPECT_NE(Refused(*s, {{"command", "redo"}}).find("nothing to redo"), std::string::npos);
    Build(*s, {2, 1});
    const json connection = FirstConnection(*s, 1, 0);
    struct Case {
        json request;
        // A fragment that must occur in the error, so the wording around it can change without
        // breaking the test.
        const char* message;
    };
    // The rows count on the network built above: layers 0 and 1 exist, so Layer(7) does not; the
    // tract runs from 0 to 1, so TractObject(0, 1) does not; and the input layer takes 2 numbers.
    const Case cases[] = {
        {{{"command", "object"}, {"object", Layer(7)}}, "no such object"},
        {{{"command", "object"}, {"object", {{"type", 8}, {"index", -1}}}}, "whole number"},
        {{{"command", "object"}, {"object", {{"type", 8}, {"bogus", 1}}}}, "no part"},
        {{{"command", "object"}, {"object", "layer 1"}}, "must be given as"},
        {{{"command", "set"}, {"object", connection}, {"number", 99}, {"value", 1}}, "no parameter number 99"},
        {{{"command", "set"}, {"object", connection}, {"number", 0}, {"value", "heavy"}}, "takes a finite number"},
        {{{"command", "set"}, {"object", connection}, {"number", 0}}, "needs a \"value\""},
        {{{"command", "method"}, {"number", 4000}}, "no method number 4000"},
        {{{"command", "method"}, {"number", MethodByMeta(*s, 3)}, {"arguments", {{"Depth", 1}}}}, "no argument \"Depth\""},
        {{{"command", "children"}, {"limit", 1000000}}, "from 0 to"},
        {{{"command", "forward"}, {"inputs", {1}}}, "list of 2 numbers"},
        {{{"command", "train"}, {"action", "start"}, {"settings", {{"trainSet", 42}}}}, "no pattern set 42"},
        {{{"command", "train"}, {"action", "fly"}}, "start, step, pause or stop"},
        {{{"command", "train"}, {"action", "pause"}}, "not running"},
        {{{"command", "addPatterns"}, {"name", "bad"}, {"text", "0 0 x\n"}}, "bad:1:"},
        {{{"command", "open"}, {"text", "<NNML><General"}, {"name", "broken.nnml"}}, "broken.nnml:"},
        {{{"command", "save"}}, "without a network file"},
        {{{"command", "tract"}, {"object", TractObject(0, 1)}}, "no such object"},
        {{{"command", "compare"}}, "no network is marked"},
        {{{"command", "launch"}}, "no command \"launch\""},
        {{{"verb", "info"}}, "needs \"command\""},
        {json::array({1, 2}), "JSON object"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Refused(*s, c.request).find(c.message), std::string::npos) << c.request.dump();
    }
    // Text that is not a command at all.
    EXPECT_NE(s->CallText("{\"command\": ").find("not JSON"), std::string::npos);
    // The brackets balance, so this is well-formed JSON and is refused for its depth alone.
    EXPECT_NE(s->CallText(std::string(100, '[') + std::string(100, ']')).find("nests deeper"), std::string::npos);
    // Nothing of it changed the network or the way back.
    json network = Ok(*s, {{"command", "network"}});
    EXPECT_EQ(network["layers"].size(), 2u);
    // Two layers and one tract from Build. A refused command that had left a step behind would
    // raise the count, and the three undos below would not reach the empty network.
    EXPECT_EQ(network["history"]["undo"], 3);
    for (int i = 0; i < 3; ++i) Ok(*s, {{"command", "undo"}});
    EXPECT_NE(Refused(*s, {{"command", "undo"}}).find("nothing to undo"), std::string::npos);
    EXPECT_TRUE(Ok(*s, {{"command", "network"}})["layers"].empty());
}

INSTANTIATE_TEST_SUITE_P(Modules, AnyParadigm,
                         ::testing::Combine(::testing::Values(NORVEL_TEST_MODULE, NORVEL_TEST_MININET_MODULE), kOwners),
                         [](const ::testing::TestParamInfo<AnyParadigm::ParamType>& info) {
                             const std::string module = std::get<0>(info.param);
                             // The path itself has characters that a test name may not contain, so
                             // it is reduced to one of two words: the names run from
                             // RetrovaneThread to MiniNetWorker.
                             return std::string(module.find("MiniNet") != std::string::npos ? "MiniNet" : "Retrovane") +
                                    OwnerName(std::get<1>(info.param));
                         });

class MiniNetSession : public ::testing::TestWithParam<Owner> {};

TEST_P(MiniNetSession, TrainingWithoutLearningMethodsIsRefusedWithTheReason) {
    auto s = OpenSession(NORVEL_TEST_MININET_MODULE, GetParam());
    ASSERT_TRUE(s);
    Build(*s, {2, 1});
    const unsigned id = Ok(*s, {{"command", "addPatterns"}, {"name", "xor.txt"}, {"text", kXor}})["id"];
    // The patterns fit the 2-1 network, so what is left to refuse is the learning itself; the
    // error names the method that the paradigm lacks.
    EXPECT_NE(Refused(*s, {{"command", "train"}, {"action", "start"}, {"settings", {{"trainSet", id}}}}).find("Upsweep"),
              std::string::npos);
    // A refused start leaves the run "idle", as if it had never been asked for.
    EXPECT_EQ(Ok(*s, {{"command", "status"}})["run"]["state"], "idle");
}

INSTANTIATE_TEST_SUITE_P(Owners, MiniNetSession, kOwners,
                         [](const ::testing::TestParamInfo<Owner>& info) { return OwnerName(info.param); });

// A paradigm that learns without targets, driven by the same commands: the
// self-organising map of 4 inputs and 3x3 units.
class MapSession : public ::testing::TestWithParam<Owner> {
protected:
    void SetUp() override {
        s = OpenSession(NORVEL_TEST_MAP_MODULE, GetParam());
        ASSERT_TRUE(s);
        // Build is not used because it makes every layer 1 high, while the map needs 3 by 3 units.
        const unsigned insertLayer = MethodByMeta(*s, 3);
        const unsigned insertTract = MethodByMeta(*s, 4);
        Ok(*s, {{"command", "seed"}, {"seed", 1}});
        Ok(*s, {{"command", "method"}, {"number", insertLayer}, {"arguments", {{"Width", 4}, {"Height", 1}}}});
        Ok(*s, {{"command", "method"}, {"number", insertLayer}, {"arguments", {{"Width", 3}, {"Height", 3}}}});
        Ok(*s, {{"command", "method"}, {"number", insertTract}, {"object", TractObject(1, 0)}});
        // Two clusters, the second labelled 7 and the first 2.
        std::string inputs, labelled;
        for (int i = 0; i < 20; ++i) {
            // i % 5 moves a from 0.10 to 0.14. Row 0 is "0.100000 0.100000 0.1 0.2" with label 2;
            // row 1 has a = 0.11 and is "0.890000 0.890000 0.9 0.8" with label 7. The clusters lie
            // far apart, so the map can separate them fully.
            const double a = 0.1 + 0.01 * (i % 5);
            const bool second = i % 2 == 1;
            const std::string row = second ? std::to_string(1 - a) + " " + std::to_string(1 - a) + " 0.9 0.8"
                                           : std::to_string(a) + " " + std::to_string(a) + " 0.1 0.2";
            inputs += row + "\n";
            labelled += row + (second ? " 7\n" : " 2\n");
        }
        // Added first, so it is sets[0] when the sets are listed and the labelled one is sets[1];
        // the test below relies on that order.
        plain_ = Ok(*s, {{"command", "addPatterns"}, {"name", "plain.txt"}, {"text", inputs}})["id"];
        labelled_ = Ok(*s, {{"command", "addPatterns"}, {"name", "labelled.txt"}, {"text", labelled}})["id"];
    }
    std::unique_ptr<StudioSession> s;
    unsigned plain_ = 0;
    unsigned labelled_ = 0;
};

TEST_P(MapSession, TrainsWithoutTargetsAndDrawsItsMap) {
    json sets = Ok(*s, {{"command", "patterns"}})["sets"];
    ASSERT_EQ(sets.size(), 2u);
    for (const json& set : sets) {
        EXPECT_TRUE(set["fits"].get<bool>()) << set.dump();
        // False for the labelled set too: its fifth column is a label, not a value for an output
        // to learn.
        EXPECT_FALSE(set["targets"].get<bool>()) << set.dump();
    }
    EXPECT_TRUE(sets[1]["labels"].get<bool>());
    Ok(*s, {{"command", "train"}, {"action", "start"},
            {"settings", {{"trainSet", labelled_}, {"testSet", plain_}, {"epochs", 5}}}});
    json run = AwaitRun(*s);
    EXPECT_EQ(run["state"], "finished") << run.dump();
    EXPECT_EQ(run["epoch"], 5);
    EXPECT_GT(run["error"].get<double>(), 0.0);
    // One point for each epoch: a run this short is not thinned.
    EXPECT_EQ(s->Board().Read(0, 0)["points"].size(), 5u);
    // The curve: the mean "TSE" per pattern of each epoch.
    const std::string curve = Ok(*s, {{"command", "picture"}, {"kind", "curve"}})["svg"];
    EXPECT_NE(curve.find("mean"), std::string::npos) << curve;
    // 5 epochs of 20 patterns: the schedule stands at step 100 in the document.
    const std::string document = Ok(*s, {{"command", "document"}})["text"];
    // 100 is 5 epochs times the 20 training patterns. Had passes over the test set moved the
    // schedule as well, the number would be higher.
    EXPECT_NE(document.find("<Par Name = \"Step\" Value = \"100\"></Par>"), std::string::npos);

    // The U-matrix, with each unit's majority label: the two clusters' units
    // carry 2 and 7, and every pattern is classified right.
    const std::string svg = Ok(*s, {{"command", "picture"}, {"kind", "map"}, {"set", labelled_}})["svg"];
    std::size_t units = 0;
    // Counts the occurrences of the attribute, each search starting one character after the last
    // hit; a 3 by 3 map must give 9.
    for (std::size_t at = svg.find("data-unit="); at != std::string::npos; at = svg.find("data-unit=", at + 1)) ++units;
    EXPECT_EQ(units, 9u);
    EXPECT_NE(svg.find(">2</text>"), std::string::npos);
    EXPECT_NE(svg.find(">7</text>"), std::string::npos);
    EXPECT_NE(svg.find("20 of 20 patterns (100%) are right"), std::string::npos) << svg;
    // Drawing it passed the patterns forward and left the network as it was.
    EXPECT_EQ(Ok(*s, {{"command", "document"}})["text"], document);
    // Without a set there are no labels to count; the map is still drawn and says so in its text.
    EXPECT_EQ(Ok(*s, {{"command", "picture"}, {"kind", "map"}})["svg"].get<std::string>().find("no patterns given") !=
                  std::string::npos,
              true);
}

INSTANTIATE_TEST_SUITE_P(Owners, MapSession, kOwners,
                         [](const ::testing::TestParamInfo<Owner>& info) { return OwnerName(info.param); });

class RetrovaneSession : public ::testing::TestWithParam<Owner> {
protected:
    void SetUp() override {
        s = OpenSession(NORVEL_TEST_MODULE, GetParam());
        ASSERT_TRUE(s);
        // Two inputs, two hidden nodes and one output: small enough to learn the exclusive or, and
        // with two inputs as the region pictures need.
        Build(*s, {2, 2, 1});
        xor_ = Ok(*s, {{"command", "addPatterns"}, {"name", "xor.txt"}, {"text", kXor}})["id"];
    }
    std::unique_ptr<StudioSession> s;
    unsigned xor_ = 0;
};

TEST_P(RetrovaneSession, RangesReadOnlyValuesAndRefusedMethods) {
    // Type 32 is a node; this is the single node of the output layer.
    const json node = {{"type", 32}, {"index", 0}, {"parent", Layer(2)}};
    json form = Ok(*s, {{"command", "object"}, {"object", node}});
    json act;
    for (const json& p : form["parameters"]) {
        // Found by name, since its place among the parameters is the paradigm's affair. If no
        // parameter has that name, act stays null and the check below ends the test.
        if (p["name"] == "Act") act = p;
    }
    ASSERT_TRUE(act.is_object());
    EXPECT_TRUE(act["ranged"].get<bool>());
    EXPECT_NE(Refused(*s, {{"command", "set"}, {"object", node}, {"number", act["number"]}, {"value", 2.5}}).find("from 0 to 1"),
              std::string::npos);
    json layerForm = Ok(*s, {{"command", "object"}, {"object", Layer(0)}});
    ASSERT_TRUE(layerForm["parameters"][0]["readOnly"].get<bool>());
    EXPECT_NE(Refused(*s, {{"command", "set"}, {"object", Layer(0)}, {"number", 0}, {"value", 5}}).find("kept by the paradigm"),
              std::string::npos);
    // A method that needs an active layer, given none: the paradigm refuses.
    unsigned resize = 0;
    for (const json& m : layerForm["generalMethods"]) {
        if (m["name"] == "Resize Layer") resize = m["number"];
    }
    // The session passes the method on and the paradigm turns it down, so the command as a whole
    // fails.
    EXPECT_NE(Refused(*s, {{"command", "method"}, {"number", resize}}).find("refused"), std::string::npos);
    // Inserting a tract that exists: the paradigm clears the active object.
    json again = Ok(*s, {{"command", "method"}, {"number", MethodByMeta(*s, 4)}, {"object", TractObject(1, 0)}});
    // Unlike the refusal above, this command is accepted: Ok has checked that, and the paradigm's
    // objection comes back as a warning beside the result.
    EXPECT_NE(again.value("warning", "").find("could not act"), std::string::npos);
}

TEST_P(RetrovaneSession, TrainsAsTheCommandLineDoesAndUndoesTheRun) {
    // Taken before training and used twice: as the starting point of the second training below,
    // and as what the undo must restore.
    const std::string start = Ok(*s, {{"command", "document"}})["text"];
    // The 20000 epochs are only a ceiling; the goal is meant to end the run, which the reason
    // below confirms.
    json settings = {{"trainSet", xor_}, {"eta", 0.6}, {"alpha", 0.1}, {"goal", 0.01}, {"epochs", 20000}};
    Ok(*s, {{"command", "train"}, {"action", "start"}, {"settings", settings}});
    json run = AwaitRun(*s);
    EXPECT_EQ(run["state"], "finished");
    EXPECT_EQ(run["reason"], "reached the goal");
    EXPECT_LE(run["error"].get<double>(), 0.01);
    EXPECT_EQ(run["evaluation"]["train"]["correct"], 4);
    // The number of epochs actually run, so that the loop below repeats exactly as many.
    const std::uint64_t epochs = run["epoch"];

    // The same network trained by the command line's loop gives the same bits.
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE));
    auto paradigm = module.Create();
    std::string error;
    // The document carries 17 digits, so the second network starts from the same doubles as the
    // first; fewer digits would spoil the comparison of bits.
    ASSERT_TRUE(NorvelHost::Document::Load(*paradigm, start, "start", error)) << error;
    NorvelHost::NetworkDriver driver(*paradigm);
    NorvelHost::NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends));
    ASSERT_TRUE(driver.SetGeneralReal("Eta", 0.6) && driver.SetGeneralReal("Alpha", 0.1));
    NorvelHost::PatternFile patterns;
    std::istringstream in(kXor);
    ASSERT_TRUE(patterns.Read(in, "xor", 2, 1, NorvelHost::PatternFile::Targets::Required, error));
    for (std::uint64_t e = 0; e < epochs; ++e) {
        for (const auto& p : patterns.Patterns()) {
            // Each pattern is presented, passed up and passed down before the next, in the order
            // of the file. Another order would add the same numbers differently and end in other
            // bits.
            ASSERT_TRUE(driver.PresentPattern(ends, p.inputs, &p.targets) && driver.Upsweep() && driver.Downsweep());
        }
    }
    // The evaluation at the end leaves the network as training left it.
    std::string expected;
    ASSERT_TRUE(NorvelHost::Document::Save(*paradigm, 17, expected, error));
    // Equal text at 17 digits means equal values, so this compares the whole network and not just
    // its error.
    EXPECT_EQ(Ok(*s, {{"command", "document"}})["text"], expected);

    // The curve: thinned to a bounded number of points, in epoch order.
    json board = s->Board().Read(0, 0);
    ASSERT_FALSE(board["points"].empty());
    // A bound on the points kept, however long the run.
    EXPECT_LE(board["points"].size(), 2048u);
    for (std::size_t k = 1; k < board["points"].size(); ++k) {
        EXPECT_LT(board["points"][k - 1][0].get<std::uint64_t>(), board["points"][k][0].get<std::uint64_t>());
    }
    EXPECT_EQ(board["state"]["epoch"], epochs);

    // One undo goes back to the network before the run.
    Ok(*s, {{"command", "undo"}});
    // The run is one step of the history, whatever its number of epochs.
    EXPECT_EQ(Ok(*s, {{"command", "document"}})["text"], start);
}

TEST_P(RetrovaneSession, StepsPausesResumesAndStops) {
    // A step trains a single epoch and then pauses, which the state and the epoch below show.
    Ok(*s, {{"command", "train"}, {"action", "step"}, {"settings", {{"trainSet", xor_}}}});
    json run = AwaitRun(*s);
    EXPECT_EQ(run["state"], "paused");
    EXPECT_EQ(run["epoch"], 1);
    EXPECT_EQ(run["evaluation"]["train"]["patterns"], 4);
    // Structure cannot change under a running loop.
    Ok(*s, {{"command", "train"}, {"action", "start"}, {"settings", {{"epochs", 0}}}});
    // Started twice: the second is refused, the first goes on.
    EXPECT_NE(Refused(*s, {{"command", "train"}, {"action", "start"}}).find("running already"), std::string::npos);
    // The start above gave 0 epochs, which sets no end, so the run is sure to be still going when
    // these two commands arrive.
    EXPECT_NE(Refused(*s, {{"command", "method"}, {"number", MethodByMeta(*s, 3)}}).find("pause it"), std::string::npos);
    Ok(*s, {{"command", "train"}, {"action", "pause"}});
    // Asked without waiting: the pause command must answer only once the loop has really paused.
    EXPECT_EQ(Ok(*s, {{"command", "status"}})["run"]["state"], "paused");
    Ok(*s, {{"command", "train"}, {"action", "stop"}});
    EXPECT_EQ(Ok(*s, {{"command", "status"}})["run"]["state"], "finished");
    // The paused run was ended by the first stop, so a second finds none to end.
    EXPECT_NE(Refused(*s, {{"command", "train"}, {"action", "stop"}}).find("not running"), std::string::npos);
}

// The command line's stops: a run whose error is no longer a number ends
// with the trainer's reason instead of running its epochs.
TEST_P(RetrovaneSession, ANonFiniteErrorStopsTheRun) {
    // The second target is 1e200. Its squared error is near 1e400, beyond the largest double of
    // about 1.8e308, so the sum becomes infinite in the first epoch.
    const unsigned wild = Ok(*s, {{"command", "addPatterns"}, {"name", "wild.txt"}, {"text", "0 1 1\n1 1 1e200\n"}})["id"];
    Ok(*s, {{"command", "train"}, {"action", "start"}, {"settings", {{"trainSet", wild}, {"epochs", 100}}}});
    json run = AwaitRun(*s);
    EXPECT_EQ(run["state"], "finished");
    // The epoch that failed is not counted as done, although the reason names it as epoch 1.
    EXPECT_EQ(run["epoch"], 0);
    EXPECT_NE(run["reason"].get<std::string>().find("epoch 1: the summed squared error is not finite"), std::string::npos)
        << run.dump();
}

TEST_P(RetrovaneSession, TestSetPatienceEndsTheRun) {
    // These targets contradict the training set, which wants 0 for both inputs. The better the
    // network learns, the worse it does here, so patience is sure to run out.
    const unsigned test = Ok(*s, {{"command", "addPatterns"}, {"name", "test.txt"}, {"text", "0 0 1\n1 1 1\n"}})["id"];
    EXPECT_NE(Refused(*s, {{"command", "train"}, {"action", "start"}, {"settings", {{"trainSet", xor_}, {"patience", 5}}}})
                  .find("patience needs a test set"),
              std::string::npos);
    // 100000 epochs is a ceiling that the run should not reach; 20 epochs in a row without a
    // better test error end it.
    Ok(*s, {{"command", "train"},
            {"action", "start"},
            {"settings", {{"trainSet", xor_}, {"testSet", test}, {"patience", 20}, {"epochs", 100000}}}});
    json run = AwaitRun(*s);
    EXPECT_NE(run["reason"].get<std::string>().find("no better on the test set"), std::string::npos);
    EXPECT_TRUE(run["testError"].is_number());
    EXPECT_TRUE(run["evaluation"].contains("test"));
}

TEST_P(RetrovaneSession, HeatMapForwardPassRegionsAndComparison) {
    json map = Ok(*s, {{"command", "tract"}, {"object", TractObject(1, 0)}});
    EXPECT_EQ(map["rows"], 2);
    EXPECT_EQ(map["columns"], 2);
    // Four doubles are 32 bytes, and base64 turns every 3 bytes begun into 4 characters: 11
    // groups, 44 characters.
    EXPECT_EQ(map["base64"].get<std::string>().size(), 44u);  // four doubles
    const json connection = FirstConnection(*s, 1, 0);
    // As bytes for the server to send: little-endian doubles, row by row.
    json bytes = Ok(*s, {{"command", "tract"}, {"object", TractObject(1, 0)}, {"binary", true}});
    ASSERT_TRUE(bytes["values"].is_binary());
    const std::vector<std::uint8_t>& cells = bytes["values"].get_binary();
    ASSERT_EQ(cells.size(), 32u);
    std::uint64_t bits = 0;
    // Put together by shifts, the lowest byte first, so the result does not depend on the byte
    // order of the machine that runs the test.
    for (int b = 0; b < 8; ++b) bits |= std::uint64_t(cells[static_cast<std::size_t>(b)]) << (8 * b);
    double first = 0.0;
    // Copies the bit pattern into the double; reading it through a cast pointer would break the
    // aliasing rules.
    std::memcpy(&first, &bits, sizeof first);
    EXPECT_EQ(first, Ok(*s, {{"command", "object"}, {"object", connection}})["parameters"][0]["value"].get<double>());
    // The mark must come before the edit, since compare and the difference map measure against the
    // network as marked.
    Ok(*s, {{"command", "mark"}});
    Ok(*s, {{"command", "set"}, {"object", connection}, {"number", 0}, {"value", 3.0}});
    json compare = Ok(*s, {{"command", "compare"}});
    bool seen = false;
    for (const json& o : compare["objects"]) {
        // Exactly 1: of the tract's four weights only the one set above may count as changed.
        if (o["object"]["type"] == 16 && o["values"].contains("Weight") && o["values"]["Weight"]["changed"] == 1) seen = true;
    }
    EXPECT_TRUE(seen) << compare.dump();
    json difference = Ok(*s, {{"command", "tract"}, {"object", TractObject(1, 0)}, {"difference", true}});
    // The weight rose to 3.0 from a smaller starting value, so the largest difference is positive.
    EXPECT_GT(difference["high"].get<double>(), 0.0);

    json forward = Ok(*s, {{"command", "forward"}, {"set", xor_}, {"index", 1}});
    ASSERT_EQ(forward["outputs"].size(), 1u);
    // Index 1 is the second pattern, "0 1 1": the input layer must show its two inputs, without
    // the target.
    EXPECT_EQ(forward["layers"][0]["values"], json::array({0.0, 1.0}));
    json regions = Ok(*s, {{"command", "regions"}, {"set", xor_}, {"resolution", 10}});
    // A grid of 10 by 10 values, and one point for each of the four patterns.
    EXPECT_EQ(regions["values"].size(), 100u);
    EXPECT_EQ(regions["points"].size(), 4u);
}

// The name of the running test, for a folder of its own.
std::string TestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
        // Names of parameterised tests contain slashes, as in "Owners/RetrovaneSession", which
        // would make nested folders. With dashes, each test and owner gets one flat folder and
        // does not meet the files of another.
        if (c == '/') c = '-';
    }
    return name;
}

TEST_P(RetrovaneSession, OpensSavesAndRefusesHostileDocuments) {
    ScratchDir dir(TestName());
    const std::string path = dir.Path("studio_session_net.nnml");
    const std::string text = Ok(*s, {{"command", "document"}})["text"];
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a session opens it.
        std::ofstream(path) << text;
    }
    auto saving = OpenSession(NORVEL_TEST_MODULE, GetParam(), path);
    ASSERT_TRUE(saving);
    EXPECT_EQ(Ok(*saving, {{"command", "network"}})["layers"].size(), 3u);
    const json connection = FirstConnection(*saving, 1, 0);
    // Makes the network differ from the file, so the comparison after the save cannot pass on the
    // old content.
    Ok(*saving, {{"command", "set"}, {"object", connection}, {"number", 0}, {"value", -2.5}});
    // Save writes NET, whatever file a command names.
    const std::string elsewhere = dir.Path("studio_session_elsewhere.nnml");
    // Three likely keys for a path are tried; the save succeeds and ignores them all.
    Ok(*saving, {{"command", "save"}, {"path", elsewhere}, {"file", elsewhere}, {"name", elsewhere}});
    // A file that cannot be opened was not created.
    EXPECT_FALSE(std::ifstream(elsewhere).good());
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), Ok(*saving, {{"command", "document"}})["text"].get<std::string>());

    // Hostile documents: the error, and the network as it was.
    const std::string hostile[] = {"", "no tags at all", "<NNML>" + std::string(5000, '<'),
                                   text.substr(0, text.size() / 2)};
    for (const std::string& h : hostile) {
        // The error carries the name given with the text, so a user sees which upload failed.
        EXPECT_NE(Refused(*saving, {{"command", "open"}, {"text", h}, {"name", "upload.nnml"}}).find("upload.nnml"),
                  std::string::npos);
    }
    EXPECT_EQ(Ok(*saving, {{"command", "document"}})["text"], saved.str());
}

// While the loop runs, every edit waits for a pause: a weight set under it
// would be overwritten, and its undo step would bring a mid-run value back.
// Saving goes on, and what the run learns after a save is unsaved again.
TEST_P(RetrovaneSession, EditsWaitForAPauseAndASaveDuringARunStaysHonest) {
    ScratchDir dir(TestName());
    const std::string path = dir.Path("net.nnml");
    ScratchDir::Write(path, Ok(*s, {{"command", "document"}})["text"]);
    auto saving = OpenSession(NORVEL_TEST_MODULE, GetParam(), path);
    ASSERT_TRUE(saving);
    const unsigned patterns = Ok(*saving, {{"command", "addPatterns"}, {"name", "xor.txt"}, {"text", kXor}})["id"];
    const json connection = FirstConnection(*saving, 1, 0);
    // Zero epochs sets no end, so the loop runs until the pause below, however fast the machine
    // is.
    Ok(*saving, {{"command", "train"}, {"action", "start"}, {"settings", {{"trainSet", patterns}, {"epochs", 0}}}});
    // Both are asked before the answers are judged, while the loop is running.
    const std::string refusals[] = {
        Refused(*saving, {{"command", "set"}, {"object", connection}, {"number", 0}, {"value", 1.5}}),
        Refused(*saving, {{"command", "rename"}, {"object", Layer(0)}, {"name", "inputs"}}),
    };
    for (const std::string& r : refusals) EXPECT_NE(r.find("pause it"), std::string::npos) << r;
    Ok(*saving, {{"command", "save"}});
    // Read after the save, so it is at or past the epoch that was written. The loop below waits
    // for more than 10 further epochs, so the network has surely moved on from the file.
    const std::uint64_t savedAt = Ok(*saving, {{"command", "status"}})["run"]["epoch"];
    for (int i = 0; i < 2000 && Ok(*saving, {{"command", "status"}})["run"]["epoch"].get<std::uint64_t>() <= savedAt + 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Ok(*saving, {{"command", "train"}, {"action", "pause"}});
    EXPECT_NE(ScratchDir::Read(path), Ok(*saving, {{"command", "document"}})["text"].get<std::string>());
    // The network summary and the run's status report this separately, and both must say that
    // there is something to save.
    EXPECT_TRUE(Ok(*saving, {{"command", "network"}})["unsaved"].get<bool>());
    EXPECT_TRUE(Ok(*saving, {{"command", "status"}})["run"]["unsaved"].get<bool>());
    // Paused, the weight can be set, and the run goes on from it.
    Ok(*saving, {{"command", "set"}, {"object", connection}, {"number", 0}, {"value", 1.5}});
    Ok(*saving, {{"command", "save"}});
    // Paused, nothing changes between the save and this question, so the mark is gone.
    EXPECT_FALSE(Ok(*saving, {{"command", "network"}})["unsaved"].get<bool>());
}

// A picture leaves the network as it was: the regions' passes forward put
// back every activation they change.
TEST_P(RetrovaneSession, PicturesLeaveTheNetworkAsItWas) {
    // Leaves known activations in the network, those of pattern 2. A picture that did not put its
    // own passes back would show up as a changed document.
    Ok(*s, {{"command", "forward"}, {"set", xor_}, {"index", 2}});
    const std::string before = Ok(*s, {{"command", "document"}})["text"];
    const json history = Ok(*s, {{"command", "network"}})["history"];
    const json requests[] = {
        {{"command", "picture"}, {"kind", "regions"}, {"set", xor_}, {"resolution", 12}},
        {{"command", "regions"}, {"set", xor_}, {"resolution", 10}},
        {{"command", "picture"}, {"kind", "network"}},
        {{"command", "picture"}, {"kind", "tract"}, {"object", TractObject(1, 0)}},
        {{"command", "evaluate"}, {"set", xor_}},
    };
    for (const json& r : requests) {
        Ok(*s, r);
        // Compared after each request rather than once at the end, so that a failure names the
        // request that caused it.
        EXPECT_EQ(Ok(*s, {{"command", "document"}})["text"], before) << r.dump();
    }
    // No picture or evaluation may add a step for undo to take back.
    EXPECT_EQ(Ok(*s, {{"command", "network"}})["history"], history);
}

// The diagram is `norvel plot net`'s: a tract too large to draw its
// connections still shows the range of its weights.
TEST_P(RetrovaneSession, TheDiagramShowsTheWeightRangeOfLargeTracts) {
    auto big = OpenSession(NORVEL_TEST_MODULE, GetParam());
    ASSERT_TRUE(big);
    Build(*big, {100, 50, 2});  // 5000 weights from the input layer
    const std::string svg = Ok(*big, {{"command", "picture"}, {"kind", "network"}})["svg"];
    EXPECT_EQ(svg.find("no weights"), std::string::npos);
    // In UTF-8 these bytes are a multiplication sign and a minus sign: "50×100, w −". The literal
    // is split after \x97 because a hex escape takes every hex digit that follows, and would
    // otherwise swallow the 100.
    EXPECT_NE(svg.find("50\xC3\x97" "100, w \xE2\x88\x92"), std::string::npos) << svg;
}

// Deleting a layer that tracts use says what goes with it, and what stays
// is drawn as it is: the tract out of it joins nothing until a layer takes
// its slot again.
TEST_P(RetrovaneSession, DeletingALayerSaysWhatItRemoves) {
    // In the network of 2, 2 and 1 nodes this is the middle layer: the tract into it has 2 times 2
    // = 4 connections and goes with it, while the tract out of it stays, emptied.
    json answer = Ok(*s, {{"command", "method"}, {"number", MethodByMeta(*s, 9)}, {"object", Layer(1)}});
    const std::string removed = answer.value("removed", "");
    EXPECT_NE(removed.find("Layer(1) (2 nodes)"), std::string::npos) << answer.dump();
    EXPECT_NE(removed.find("Tract(1,0) (4 connections)"), std::string::npos) << removed;
    EXPECT_NE(removed.find("Tract(2,1) stays, with no connections"), std::string::npos) << removed;
    json network = Ok(*s, {{"command", "network"}});
    ASSERT_EQ(network["tracts"].size(), 1u);
    // The tract is still listed but marked as joining nothing, so a page must not expect both of
    // its ends to exist.
    EXPECT_FALSE(network["tracts"][0]["joins"].get<bool>());
    EXPECT_EQ(network["tracts"][0]["connections"], 0);
    const std::string svg = Ok(*s, {{"command", "picture"}, {"kind", "network"}})["svg"];
    // The diagram counts only tracts it can draw, so it says 0 while the summary above still lists
    // one.
    EXPECT_NE(svg.find("0 tracts"), std::string::npos) << svg.substr(0, 1000);
    EXPECT_EQ(svg.find("no weights"), std::string::npos);
}

// One round trip per edit: the command's answer carries the views the page
// shows, as they are after it.
TEST_P(RetrovaneSession, AnEditAnswersWithTheViewsItChanged) {
    const json connection = FirstConnection(*s, 1, 0);
    // Each key asks for one view, and its value holds the settings that view would take as a
    // command of its own.
    const json view = {{"network", true},
                       {"diagram", {{"note", "after the edit"}}},
                       {"regions", {{"set", xor_}, {"resolution", 8}}},
                       {"tract", {{"object", TractObject(1, 0)}}}};
    json answer = Ok(*s, {{"command", "set"}, {"object", connection}, {"number", 0}, {"value", 3.0}, {"view", view}});
    EXPECT_EQ(answer["value"], 3.0);
    const json& views = answer["views"];
    // rfind with position 0 tests whether the text begins with the given words, without searching
    // the rest.
    EXPECT_EQ(views["network"]["history"]["undoLabel"].get<std::string>().rfind("set Weight", 0), 0u) << views["network"];
    EXPECT_TRUE(views["network"]["unsaved"].get<bool>());
    EXPECT_NE(views["diagram"].get<std::string>().find("after the edit"), std::string::npos);
    EXPECT_EQ(views["regions"].get<std::string>().rfind("<svg", 0), 0u);
    // The weight just set to 3.0 is the tract's largest, so the view was made after the edit and
    // not before it.
    EXPECT_EQ(views["tract"]["high"], 3.0);
    // The view and the separate command must give the same picture, or the page would change when
    // it is loaded anew.
    EXPECT_EQ(views["diagram"], Ok(*s, {{"command", "picture"}, {"kind", "network"}, {"note", "after the edit"}})["svg"]);

    // A structure change answers with the summary, the form and the tree.
    json method = Ok(*s, {{"command", "method"},
                          {"number", MethodByMeta(*s, 3)},
                          {"arguments", {{"Width", 3}, {"Height", 1}}},
                          {"view", {{"network", true}, {"patterns", true}, {"object", Layer(3)}, {"children", {{"type", 1}, {"index", 0}}}}}});
    // Three layers from the fixture and the new one, which takes slot 3; that is why the view can
    // ask for Layer(3) in the very command that creates it.
    EXPECT_EQ(method["views"]["network"]["layers"].size(), 4u);
    EXPECT_EQ(method["views"]["object"]["name"], "Layer(3)");
    EXPECT_EQ(method["views"]["patterns"].size(), 1u);
    EXPECT_FALSE(method["views"]["children"]["groups"].empty());
    // A view that cannot be given says why; the command stands.
    json gone = Ok(*s, {{"command", "undo"}, {"view", {{"object", Layer(3)}}}});
    // The undo removes the layer whose form is asked for. Ok has checked that the command
    // succeeded; the error sits inside that one view.
    EXPECT_NE(gone["views"]["object"].value("error", "").find("no such object"), std::string::npos) << gone.dump();
}

TEST_P(RetrovaneSession, AnswersEachCallerItsOwnCommand) {
    // Callers on several threads at once, each answered with what it asked.
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Different for every call: thread 2 sends 2000 to 2049, thread 3 sends 3000 to
                // 3049. An answer given to the wrong caller therefore shows a seed that caller did
                // not send.
                const int seed = t * 1000 + i;
                json answer = s->Call({{"command", "seed"}, {"seed", seed}});
                // An answer without a seed counts as wrong too, since -1 is never sent.
                if (answer.value("seed", -1) != seed) ++wrong;
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_P(RetrovaneSession, ALongRunsCurveKeepsItsStartItsEndAndItsPeaks) {
    // 5000 epochs: the curve is thinned once at least.
    Ok(*s, {{"command", "train"}, {"action", "start"},
            {"settings", {{"trainSet", xor_}, {"eta", 0.6}, {"alpha", 0.1}, {"epochs", 5000}}}});
    json run = AwaitRun(*s);
    ASSERT_EQ(run["state"], "finished");
    const json points = s->Board().Read(0, 0)["points"];
    ASSERT_GE(points.size(), 2u);
    // Fewer points than epochs shows that thinning took place; without it the checks of both ends
    // below would prove little.
    EXPECT_LT(points.size(), 5000u);
    EXPECT_EQ(points.front()[0], 1u);
    EXPECT_EQ(points.back()[0], 5000u);
    // The last point is the error the run ended with, so the curve and the status agree.
    EXPECT_EQ(points.back()[1], run["error"]);

    // Thinned again and again, a curve keeps its ends and its spikes.
    std::vector<NorvelStudio::ProgressBoard::Point> curve;
    // A smooth falling curve, 1/e, with epochs counted from 1: the point at index 1500 belongs to
    // epoch 1501, which is the number looked for below.
    for (std::uint64_t e = 1; e <= 4096; ++e) curve.push_back({e, 1.0 / static_cast<double>(e), -1.0});
    curve[1500].train = 7.0;   // a spike
    // All other values are above zero, so -1 is the lowest of the curve, as 7 is the highest.
    curve[3000].train = -1.0;  // a trough
    while (curve.size() > 40) NorvelStudio::ProgressBoard::Thin(curve);
    EXPECT_EQ(curve.front().epoch, 1u);
    EXPECT_EQ(curve.back().epoch, 4096u);
    bool spike = false, trough = false;
    for (std::size_t k = 0; k < curve.size(); ++k) {
        spike = spike || curve[k].epoch == 1501;
        trough = trough || curve[k].epoch == 3001;
        if (k > 0) {
            // Keeping the extremes must not put points out of order or keep one twice.
            EXPECT_LT(curve[k - 1].epoch, curve[k].epoch);
        }
    }
    EXPECT_TRUE(spike);
    EXPECT_TRUE(trough);
}

INSTANTIATE_TEST_SUITE_P(Owners, RetrovaneSession, kOwners,
                         [](const ::testing::TestParamInfo<Owner>& info) { return OwnerName(info.param); });

class SessionLimits : public ::testing::TestWithParam<Owner> {};

TEST_P(SessionLimits, UndoForgetsTheOldestStepsPastItsBytes) {
    StudioSession::Options options = SessionOptions(NORVEL_TEST_MODULE, GetParam());
    // Room for a few of the snapshots below but not for all twelve, so the oldest must go.
    options.limits.undoBytes = 12000;
    std::string error;
    auto s = StudioSession::Open(options, error);
    ASSERT_TRUE(s) << error;
    const unsigned insertLayer = MethodByMeta(*s, 3);
    // Each change a snapshot larger than the one before.
    std::vector<std::string> documents = {Ok(*s, {{"command", "document"}})["text"]};
    const int changes = 12;
    for (int k = 0; k < changes; ++k) {
        Ok(*s, {{"command", "method"}, {"number", insertLayer}, {"arguments", {{"Width", 4}, {"Height", 2}}}});
        documents.push_back(Ok(*s, {{"command", "document"}})["text"]);
        const json history = Ok(*s, {{"command", "network"}})["history"];
        EXPECT_LE(history["bytes"].get<std::size_t>(), options.limits.undoBytes) << "after change " << k + 1;
        // The bound may push out old steps, but the newest must remain as long as it fits by
        // itself.
        EXPECT_GE(history["undo"].get<int>(), 1) << "after change " << k + 1;
    }
    const int kept = Ok(*s, {{"command", "network"}})["history"]["undo"];
    // Shows that steps were really forgotten; otherwise the test would say nothing about the
    // bound.
    ASSERT_LT(kept, changes);
    // Undoing all that is kept ends at documents[changes - kept]: with 5 steps kept of 12, that is
    // the network after change 7.
    for (int k = 0; k < kept; ++k) Ok(*s, {{"command", "undo"}});
    EXPECT_NE(Refused(*s, {{"command", "undo"}}).find("nothing to undo"), std::string::npos);
    // Back as far as the newest steps reach, not to the start.
    EXPECT_EQ(Ok(*s, {{"command", "document"}})["text"], documents[static_cast<std::size_t>(changes - kept)]);
    // And forward again to the last change.
    for (int k = 0; k < kept; ++k) Ok(*s, {{"command", "redo"}});
    // The redo steps have to fit as well: undoing must not lose the way forward.
    EXPECT_EQ(Ok(*s, {{"command", "document"}})["text"], documents.back());

    // A bound smaller than one step keeps none, and says so by refusing.
    options.limits.undoBytes = 64;
    auto tiny = StudioSession::Open(options, error);
    ASSERT_TRUE(tiny) << error;
    Ok(*tiny, {{"command", "method"}, {"number", insertLayer}, {"arguments", {{"Width", 2}, {"Height", 1}}}});
    // The insertion itself succeeds. Only its undo step is dropped, since no snapshot fits into 64
    // bytes.
    EXPECT_EQ(Ok(*tiny, {{"command", "network"}})["history"]["bytes"], 0);
    EXPECT_NE(Refused(*tiny, {{"command", "undo"}}).find("nothing to undo"), std::string::npos);
}

TEST_P(SessionLimits, OpenSaysWhatCannotBeLoaded) {
    ScratchDir scratch(TestName());
    const std::string dir = scratch.Root() + "/";
    const std::string broken = dir + "studio_broken.nnml";
    {
        // Both tags are left open, so the file exists and can be read but does not load.
        std::ofstream(broken) << "<NNML><General>";
    }
    struct Case {
        const char* what;
        StudioSession::Options options;
        std::string message;
    };
    StudioSession::Options noModule = SessionOptions(dir + "no_such_module.np", GetParam());
    StudioSession::Options brokenNet = SessionOptions(NORVEL_TEST_MODULE, GetParam(), broken);
    StudioSession::Options noPatterns = SessionOptions(NORVEL_TEST_MODULE, GetParam());
    // The module is good here, so the missing pattern file alone makes Open fail.
    noPatterns.patternPaths = {dir + "no_such_patterns.txt"};
    const Case cases[] = {
        {"a module that is not there", noModule, "no_such_module.np"},
        {"a network that does not load", brokenNet, "studio_broken.nnml"},
        {"a pattern file that is not there", noPatterns, "no_such_patterns.txt"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Failure is a null session with the reason in error, for a worker as well as for a
        // thread; the reason must name the file at fault.
        EXPECT_FALSE(StudioSession::Open(c.options, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, SessionLimits, kOwners,
                         [](const ::testing::TestParamInfo<Owner>& info) { return OwnerName(info.param); });

#if !defined(_WIN32)
TEST(WorkerSession, AWorkerThatDiesFailsEveryLaterCommandAndNotTheHost) {
    auto s = OpenSession(NORVEL_TEST_MODULE, Owner::Worker);
    ASSERT_TRUE(s);
    Build(*s, {2, 1});
    // SIGKILL cannot be caught, so the worker gets no chance to answer or to tidy up.
    ASSERT_EQ(kill(static_cast<pid_t>(s->WorkerId()), SIGKILL), 0);
    // Asked twice: the first command may be the one that finds the worker gone, and the second
    // must be refused as plainly instead of waiting for an answer.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(Refused(*s, {{"command", "network"}}).find("worker process ended"), std::string::npos);
    }
    // What was published last stays readable.
    EXPECT_TRUE(s->Board().Read(0, 0)["state"].is_object());
}
#endif

}  // namespace
