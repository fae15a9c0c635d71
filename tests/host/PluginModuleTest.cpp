// Loading a module at run time, dlopen on POSIX and LoadLibrary on Windows:
// the failures and their messages, and Windows paths. (The module's entry
// points themselves: ModuleTest.)
#include "PluginModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

using NorvelHost::PluginModule;

#if defined(_WIN32)
// The folder of this program, with backslashes, as Windows gives it.
std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\'));
}
#endif

TEST(PluginModule, UnknownSymbolIsNamedAndLeavesTheModuleUsable) {
    PluginModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE_PATH)) << module.Error();
    EXPECT_EQ(module.Symbol("NoSuchEntryPoint"), nullptr);
    EXPECT_NE(module.Error().find("NoSuchEntryPoint"), std::string::npos) << module.Error();
    // Internal functions of the module are not exported.
    EXPECT_EQ(module.Symbol("DllMain"), nullptr);
    EXPECT_NE(module.Symbol("CreateParadigm"), nullptr);
}

TEST(PluginModule, MissingFileFailsWithTheGivenPath) {
#if defined(_WIN32)
    const std::string path = "no such folder\\Retrovane.np";
#else
    const std::string path = "no such folder/Retrovane.np";
#endif
    PluginModule module;
    EXPECT_FALSE(module.Open(path));
    EXPECT_FALSE(module.IsOpen());
    EXPECT_FALSE(module.Error().empty());
    EXPECT_EQ(module.Path(), path);
    EXPECT_EQ(module.Symbol("CreateParadigm"), nullptr);
}

TEST(PluginModule, FileThatIsNoModuleFails) {
    const std::string path = ::testing::TempDir() + "not_a_module.np";
    std::ofstream(path, std::ios::binary) << "MZ but not a module\n";
    PluginModule module;
    EXPECT_FALSE(module.Open(path));
    const std::string& error = module.Error();
    EXPECT_FALSE(error.empty());
    // Windows' texts name the file as "%1": the message names the path instead.
    EXPECT_EQ(error.find("%1"), std::string::npos) << error;
    std::remove(path.c_str());
}

#if defined(_WIN32)
TEST(PluginModule, WindowsPathsWithEitherSeparator) {
    const std::string backslashed = ProgramFolder() + "\\Retrovane.np";
    std::string slashed = backslashed;
    for (char& c : slashed) {
        if (c == '\\') c = '/';
    }
    for (const std::string& path : {backslashed, slashed}) {
        PluginModule module;
        EXPECT_TRUE(module.Open(path)) << path << ": " << module.Error();
        EXPECT_EQ(module.Path(), path);
        EXPECT_NE(module.Symbol("CreateParadigm"), nullptr);
    }
}
#endif

}  // namespace
