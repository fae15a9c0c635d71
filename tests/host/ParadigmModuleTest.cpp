#include <gtest/gtest.h>

#include <string>

#include "ParadigmModule.h"

namespace {

using NorvelHost::ParadigmModule;

TEST(ParadigmModule, OpensTheRealModuleAndCreatesParadigms) {
    ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    EXPECT_EQ(module.Description(), "Retrovane");
    EXPECT_EQ(module.Author(), "K. Dorsk");
    EXPECT_EQ(module.ParadigmVersion(), 0x01000003u);
    // Both pointers are declared after module, so they are destroyed before it.
    ParadigmModule::ParadigmPtr a = module.Create();
    ParadigmModule::ParadigmPtr b = module.Create();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetParadigmName(), "Retrovane Algorithm");
}

TEST(ParadigmModule, RefusesModulesThatAreNotParadigmModules) {
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"no-such-module.np", "cannot load module 'no-such-module.np': "},
        {NORVEL_TEST_FAKE_INCOMPLETE,
         std::string("'") + NORVEL_TEST_FAKE_INCOMPLETE + "' is not a paradigm module: it lacks the function GetReference"},
        {NORVEL_TEST_FAKE_VERSION, std::string("module '") + NORVEL_TEST_FAKE_VERSION +
                                       "' was built against Paradigms 0x01000002 (16777218), but 0x01000001 "
                                       "(16777217) is loaded"},
    };
    for (const Case& c : cases) {
        ParadigmModule module;
        EXPECT_FALSE(module.Open(c.path)) << c.path;
        // The comparison covers just the length of the expected text, because the first case ends
        // where the reason for the failed load begins.
        EXPECT_EQ(module.Error().substr(0, c.error.size()), c.error);
        // Create after a refused Open must give a null pointer.
        EXPECT_FALSE(module.Create());
    }
}

TEST(ParadigmModule, AModuleThatCreatesNothingIsReported) {
    ParadigmModule module;
    // Open does not try to create a paradigm, so this module passes it and the fault appears only
    // in Create.
    ASSERT_TRUE(module.Open(NORVEL_TEST_FAKE_EMPTY)) << module.Error();
    EXPECT_FALSE(module.Create());
    EXPECT_EQ(module.Error(), std::string("module '") + NORVEL_TEST_FAKE_EMPTY + "' created no paradigm");
}

}  // namespace
