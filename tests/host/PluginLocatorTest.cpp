/*
 * Checks where the module Retrovane.np is looked for and in which order. A locator is built from
 * the program's folder, an install path relative to it, and the full path in the build tree.
 * Candidates lists the places as text, and Find returns the first one that is an existing file, or
 * an empty string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "PluginLocator.h"
#include "ScratchDir.h"

namespace {

using NorvelHost::PluginLocator;

TEST(PluginLocator, LooksBesideTheProgramThenInstalledThenBuildTree) {
    const PluginLocator locator("/opt/n/bin", "../lib/norvel", "/src/build/lib/norvel/Retrovane.np");
    const std::vector<std::string> expected = {"/opt/n/bin/Retrovane.np", "/opt/n/bin/../lib/norvel/Retrovane.np",
                                               "/src/build/lib/norvel/Retrovane.np"};
    EXPECT_EQ(locator.Candidates(), expected);
    // Without a known program folder only the build tree is left; a place
    // named twice is looked at once.
    EXPECT_EQ(PluginLocator("", "../lib/norvel", "/b/Retrovane.np").Candidates(),
              std::vector<std::string>{"/b/Retrovane.np"});
    // The trailing slash of "/b/" is not doubled, so the first place has the same text as the
    // build tree's path and the two become one entry.
    EXPECT_EQ(PluginLocator("/b/", "", "/b/Retrovane.np").Candidates(), std::vector<std::string>{"/b/Retrovane.np"});
}

TEST(PluginLocator, FindsTheFirstExistingFile) {
    ScratchDir dir("locator");
    const std::string bin = dir.Path("bin");
    const std::string lib = dir.Path("lib/norvel");
    // On POSIX systems a path through bin/.. resolves only if bin exists, so the folder is made
    // even though it holds no module yet.
    ScratchDir::MakeDirectories(bin);
    ScratchDir::MakeDirectories(lib);
    const std::string build = dir.Path("build-Retrovane.np");
    const PluginLocator locator(bin, "../lib/norvel", build);

    // The files appear from the last place to the first, so each new one has to win over those
    // already there.
    EXPECT_EQ(locator.Find(), "");
    ScratchDir::Write(build, "x");
    EXPECT_EQ(locator.Find(), build);
    ScratchDir::Write(lib + "/Retrovane.np", "x");
    EXPECT_EQ(locator.Find(), bin + "/../lib/norvel/Retrovane.np");
    // A folder of the module's name is not the module.
    ScratchDir::MakeDirectories(bin + "/Retrovane.np");
    EXPECT_EQ(locator.Find(), bin + "/../lib/norvel/Retrovane.np");
}

TEST(PluginLocator, KnowsTheProgramsOwnFolder) {
    // The argument names nothing useful, so the folder must be found by other means; the test's
    // own executable lying in it proves the answer.
    const std::string dir = PluginLocator::ProgramDirectory("ignored");
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(PluginLocator::IsFile(dir + "/" + NORVEL_TEST_PROGRAM_NAME)) << dir;
}

#if !defined(_WIN32)
// The system loader searches its library path for a name without a slash, so a bare name gets "./"
// to mean the current folder. Names that already hold a slash stay as they are.
TEST(PluginLocator, MakesABareNameAFilePath) {
    EXPECT_EQ(PluginLocator::Explicit("Retrovane.np"), "./Retrovane.np");
    EXPECT_EQ(PluginLocator::Explicit("sub/Retrovane.np"), "sub/Retrovane.np");
    EXPECT_EQ(PluginLocator::Explicit("/abs/Retrovane.np"), "/abs/Retrovane.np");
}
#endif

}  // namespace
