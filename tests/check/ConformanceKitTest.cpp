// The conformance kit on every paradigm of the suite: the two modules as a
// host loads them, the classes linked directly (with their copies), the
// small test paradigm; and on modules with one fault each, and the host's
// fake modules, whose failing check it must name.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConformanceKit.h"
#include "MiniNet.h"
#include "PluginModule.h"
#include "RetrovaneParadigm.h"
#include "TopovaneParadigm.h"

namespace {

using NorvelCheck::ConformanceKit;

std::string Report(const std::vector<ConformanceKit::Result>& results) {
    std::string text;
    for (const auto& r : results) {
        text += r.check + ": " +
                (r.status == ConformanceKit::Status::kPassed   ? "passed"
                 : r.status == ConformanceKit::Status::kFailed ? "FAILED"
                                                               : "skipped") +
                (r.detail.empty() ? "" : " (" + r.detail + ")") + "\n";
    }
    return text;
}

// The checks that did not pass, by name.
std::vector<std::string> Failed(const std::vector<ConformanceKit::Result>& results) {
    std::vector<std::string> names;
    for (const auto& r : results) {
        if (r.status == ConformanceKit::Status::kFailed) names.push_back(r.check);
    }
    return names;
}

std::vector<ConformanceKit::Result> RunOnModule(const std::string& path, NorvelHost::PluginModule& module) {
    EXPECT_TRUE(module.Open(path)) << module.Error();
    Norvel::ModuleEntryPoints entry;
    const char* missing = entry.Resolve([&](const char* name) { return module.Symbol(name); });
    ConformanceKit kit(entry, missing);
    ConformanceKit::Options options;
    options.sessions = 200;
    return kit.Run(options);
}

TEST(ConformanceKit, BothModulesPass) {
    for (const char* path : {NORVEL_TEST_RETROVANE, NORVEL_TEST_TOPOVANE}) {
        NorvelHost::PluginModule module;
        const auto results = RunOnModule(path, module);
        EXPECT_TRUE(Failed(results).empty()) << path << ":\n" << Report(results);
        ASSERT_EQ(results.size(), ConformanceKit::CheckNames().size());
        EXPECT_EQ(results[5].status, ConformanceKit::Status::kSkipped) << "a module makes no copies";
    }
}

// The classes linked directly, with their copy constructors.
// The small test paradigm as the kit can pass it: its layers' shape is
// their nodes'. (Written freely, as the reader's tests want it, "Width"
// makes a document that cannot come back, which the random sessions find.)
struct FixedShapeMiniNet : Norvel::MiniNet {
    FixedShapeMiniNet() { writableShape = false; }
};

template <typename P>
ConformanceKit Linked(const char* description) {
    static const char* text = description;
    Norvel::ModuleEntryPoints e;
    e.create = []() -> Norvel::Paradigm* { return new P; };
    e.description = [] { return text; };
    e.reference = [] { return ""; };
    e.author = [] { return ""; };
    e.paradigmVersion = []() -> Norvel::ULong { return 1; };
    e.paradigmsVersion = []() -> Norvel::ULong { return Norvel::kParadigmsVersion; };
    e.componentsVersion = []() -> Norvel::ULong { return Norvel::kComponentsVersion; };
    e.norvelCoreVersion = []() -> Norvel::ULong { return Norvel::kNorvelCoreVersion; };
    ConformanceKit kit(e, nullptr);
    kit.SetCopier([](Norvel::Paradigm& p) -> Norvel::Paradigm* { return new P(static_cast<P&>(p)); });
    return kit;
}

TEST(ConformanceKit, EveryParadigmClassPassesWithItsCopy) {
    const ConformanceKit kits[] = {Linked<Norvel::RetrovaneParadigm>("Retrovane"),
                                   Linked<Norvel::TopovaneParadigm>("Topovane"), Linked<FixedShapeMiniNet>("MiniNet")};
    for (const ConformanceKit& kit : kits) {
        ConformanceKit::Options options;
        options.sessions = 100;
        const auto results = kit.Run(options);
        EXPECT_TRUE(Failed(results).empty()) << Report(results);
        EXPECT_EQ(results[5].status, ConformanceKit::Status::kPassed) << Report(results);
    }
    ConformanceKit::Options options;
    options.sessions = 100;
    const auto results = Linked<Norvel::MiniNet>("MiniNet").Run(options);
    EXPECT_EQ(Failed(results), std::vector<std::string>{"random sessions"}) << Report(results);
}

TEST(ConformanceKit, NamesTheCheckABrokenModuleFails) {
    struct Case {
        const char* path;
        std::vector<std::string> failed;
        const char* detail;  // what the first failure says
    };
    const Case cases[] = {
        {NORVEL_TEST_BROKEN_ENTRY, {"entry points"}, "GetParadigmsVersion gives 16777218"},
        {NORVEL_TEST_BROKEN_PARAMETERS, {"parameters"}, "\"Rate\" of General was written"},
        {NORVEL_TEST_BROKEN_ENUMERATION, {"enumeration"}, "is walked, but ExistsObject denies it"},
        // The host's fake modules: each fails at its entry points.
        {NORVEL_TEST_FAKE_EMPTY, {"entry points"}, "CreateParadigm gives null"},
        {NORVEL_TEST_FAKE_INCOMPLETE, {"entry points"}, "does not export GetReference"},
        {NORVEL_TEST_FAKE_VERSION, {"entry points"}, "GetParadigmsVersion gives 16777218"},
    };
    for (const Case& c : cases) {
        NorvelHost::PluginModule module;
        const auto results = RunOnModule(c.path, module);
        const std::vector<std::string> failed = Failed(results);
        ASSERT_FALSE(failed.empty()) << c.path << ":\n" << Report(results);
        EXPECT_EQ(failed.front(), c.failed.front()) << c.path << ":\n" << Report(results);
        const auto first = std::find_if(results.begin(), results.end(), [](const ConformanceKit::Result& r) {
            return r.status == ConformanceKit::Status::kFailed;
        });
        EXPECT_NE(first->detail.find(c.detail), std::string::npos) << c.path << ":\n" << Report(results);
    }
}

}  // namespace
