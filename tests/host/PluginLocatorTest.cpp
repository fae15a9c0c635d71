/*
 * Checks where the host looks for a module file and which file it picks. A locator is built from
 * the program's folder, a library folder relative to it and the full path of the build tree's
 * module. Candidate paths are listed whether or not they exist, while lookups go to the disk. The
 * lookup tests therefore create real files in a ScratchDir and ask the same locator again, adding
 * the places of lower precedence first so that each later file has something to displace.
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
    // The program folder's candidate equals the build tree's path as long as the trailing slash is
    // not doubled, and the empty library folder adds no place.
    EXPECT_EQ(PluginLocator("/b/", "", "/b/Retrovane.np").Candidates(), std::vector<std::string>{"/b/Retrovane.np"});
}

TEST(PluginLocator, FindsTheFirstExistingFile) {
    ScratchDir dir("locator");
    const std::string bin = dir.Path("bin");
    const std::string lib = dir.Path("lib/norvel");
    ScratchDir::MakeDirectories(bin);
    ScratchDir::MakeDirectories(lib);
    ScratchDir::MakeDirectories(dir.Path("build"));
    // The build tree's module names the default module.
    const std::string build = dir.Path("build/Retrovane.np");
    const PluginLocator locator(bin, "../lib/norvel", build);

    EXPECT_EQ(locator.Find(), "");
    ScratchDir::Write(build, "x");
    EXPECT_EQ(locator.Find(), build);
    ScratchDir::Write(lib + "/Retrovane.np", "x");
    // The ".." stays unresolved in the result, so the expected text is built from bin and not from
    // lib, though both name the same folder.
    EXPECT_EQ(locator.Find(), bin + "/../lib/norvel/Retrovane.np");
    // A folder of the module's name is not the module.
    ScratchDir::MakeDirectories(bin + "/Retrovane.np");
    EXPECT_EQ(locator.Find(), bin + "/../lib/norvel/Retrovane.np");
}

TEST(PluginLocator, ListsAndNamesTheInstalledModules) {
    ScratchDir dir("modules");
    const std::string bin = dir.Path("bin");
    const std::string lib = dir.Path("lib/norvel");
    const std::string build = dir.Path("build");
    for (const std::string& d : {bin, lib, build}) ScratchDir::MakeDirectories(d);
    const PluginLocator locator(bin, "../lib/norvel", build + "/Back.np");
    EXPECT_EQ(locator.Folders(), (std::vector<std::string>{bin, bin + "/../lib/norvel", build}));
    EXPECT_EQ(locator.DefaultName(), "Back.np");
    EXPECT_TRUE(locator.Modules().empty());

    ScratchDir::Write(build + "/Back.np", "x");
    ScratchDir::Write(build + "/Map.np", "x");
    ScratchDir::Write(lib + "/Map.np", "x");
    ScratchDir::Write(lib + "/notes.txt", "x");
    ScratchDir::Write(lib + "/.np", "x");
    ScratchDir::MakeDirectories(bin + "/Folder.np");
    // The installed Map.np hides the build tree's; files of other names and
    // folders are no modules.
    EXPECT_EQ(locator.Modules(),
              (std::vector<std::string>{bin + "/../lib/norvel/Map.np", build + "/Back.np"}));
    EXPECT_EQ(locator.FindNamed("Map"), bin + "/../lib/norvel/Map.np");
    EXPECT_EQ(locator.FindNamed("Back.np"), build + "/Back.np");
    EXPECT_EQ(locator.FindNamed("Folder"), "");
    // A name holding a path finds nothing, although from lib/norvel it would lead to the existing
    // Map.np.
    EXPECT_EQ(locator.FindNamed("../norvel/Map"), "");
    EXPECT_EQ(PluginLocator::ModuleName(build + "/Back.np"), "Back");
}

TEST(PluginLocator, KnowsTheProgramsOwnFolder) {
    const std::string dir = PluginLocator::ProgramDirectory("ignored");
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(PluginLocator::IsFile(dir + "/" + NORVEL_TEST_PROGRAM_NAME)) << dir;
}

#if !defined(_WIN32)
// dlopen searches the system's library folders for a name without a slash, so "./" is put before
// it to mean the current folder.
TEST(PluginLocator, MakesABareNameAFilePath) {
    EXPECT_EQ(PluginLocator::Explicit("Retrovane.np"), "./Retrovane.np");
    EXPECT_EQ(PluginLocator::Explicit("sub/Retrovane.np"), "sub/Retrovane.np");
    EXPECT_EQ(PluginLocator::Explicit("/abs/Retrovane.np"), "/abs/Retrovane.np");
}
#endif

}  // namespace
