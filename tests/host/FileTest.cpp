// Output files that appear whole or not at all, and the judgement of a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sstream>

#include "AtomicFile.h"
#include "Document.h"
#include "ScratchDir.h"

namespace {

using NorvelHost::AtomicFile;
using NorvelHost::Document;

TEST(AtomicFile, TheTargetChangesOnlyOnCommit) {
    ScratchDir dir("atomic");
    const std::string target = dir.Path("out.txt");
    ScratchDir::Write(target, "old");
    std::string error;
    {
        // The inner block ends the life of this AtomicFile without a Commit, so its destructor has
        // to do the cleaning up.
        AtomicFile file;
        ASSERT_TRUE(file.Open(target, error)) << error;
        file.Stream() << "new text";
        // Read while the new text is pending: a reader of the target still gets the old content.
        EXPECT_EQ(ScratchDir::Read(target), "old");
        // The temporary file has no name while it is written where the
        // system offers that (Linux), and a short one of its own elsewhere.
#if defined(__linux__)
        EXPECT_EQ(file.TemporaryPath(), "");
#endif
        // The target alone is listed when the temporary file has no name; otherwise both are.
        EXPECT_EQ(dir.Files().size(), file.TemporaryPath().empty() ? 1u : 2u);
    }
    // Dropped without a commit: the target is untouched and nothing is left over.
    EXPECT_EQ(ScratchDir::Read(target), "old");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.txt"});

    AtomicFile file;
    ASSERT_TRUE(file.Open(target, error)) << error;
    file.Stream() << "new text";
    // Commit is what puts the new text in place of the old, and it must leave no second file in
    // the folder.
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(ScratchDir::Read(target), "new text");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.txt"});
}

#if !defined(_WIN32)  // Windows limits the whole path to 260 characters
TEST(AtomicFile, ANameAsLongAsTheSystemAllowsIsWritten) {
    // 255 bytes: no room for a suffix, so the temporary file's name is its own.
    ScratchDir dir("atomic-long");
    // 251 letters and the four characters of ".txt" make the 255 bytes.
    const std::string target = dir.Path(std::string(251, 'n') + ".txt");
    ScratchDir::Write(target, "old");
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Open(target, error)) << error;
    file.Stream() << "new text";
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(ScratchDir::Read(target), "new text");
    EXPECT_EQ(dir.Files().size(), 1u);
}
#endif

TEST(AtomicFile, ATargetInAMissingFolderFailsAtOnce) {
    ScratchDir dir("atomic-missing");
    AtomicFile file;
    std::string error;
    const std::string target = dir.Path("no/such/out.txt");
    EXPECT_FALSE(file.Open(target, error));
    // Searching backwards from position 0 tests for a prefix. What follows the colon is the
    // system's reason, which differs between systems and is not compared.
    EXPECT_EQ(error.rfind("cannot write '" + target + "': ", 0), 0u) << error;
}

TEST(AtomicFile, AFolderInTheWayIsRefusedAtOnceAndLeavesNoTemporaryFile) {
    ScratchDir dir("atomic-folder");
    const std::string target = dir.Path("out.txt");
    // Creates out.txt itself as a folder, with another folder in it so that it is not empty.
    ScratchDir::MakeDirectories(target + "/inside");
    AtomicFile file;
    std::string error;
    // The refusal must come from Open, before a caller has spent work on producing text that could
    // not be put in place.
    EXPECT_FALSE(file.Open(target, error));
    EXPECT_EQ(error, "cannot write '" + target + "': it is a folder");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.txt"});
}

TEST(Document, LoadIsCompleteOnlyWhenNothingButBlanksFollows) {
    const std::string text = "<General>\n<Layer Index = \"0\">\n</Layer>\n</General>\n";
    std::string problem;
    // The text has 50 bytes. Position 49 lies just after the last ">", with one line end still to
    // come, and position 50 is the very end; both count as complete.
    EXPECT_TRUE(Document::LoadedCompletely(static_cast<long>(text.size()) - 1, text, problem));
    EXPECT_TRUE(Document::LoadedCompletely(static_cast<long>(text.size()), text, problem));

    EXPECT_FALSE(Document::LoadedCompletely(10, text, problem));
    EXPECT_EQ(problem, "loading stopped at byte 10 (line 2)");

    EXPECT_FALSE(Document::LoadedCompletely(-1, text, problem));
    EXPECT_EQ(problem, "it ends at byte 50 (line 5) before its outermost element is closed");

    // The same -1 gets a more exact message when the text is blank or has no tag at all.
    EXPECT_FALSE(Document::LoadedCompletely(-1, " \n\r\n", problem));
    EXPECT_EQ(problem, "it is empty");
    EXPECT_FALSE(Document::LoadedCompletely(-1, "General\n", problem));
    EXPECT_EQ(problem, "it holds no tag");

    // Position 100 cannot lie in a text of 50 bytes, so it is reported as the paradigm's mistake
    // and not as damage to the document.
    EXPECT_FALSE(Document::LoadedCompletely(100, text, problem));
    EXPECT_EQ(problem, "the paradigm reported a position past its end");
}

TEST(Document, ReadsFilesAndStandardInputWhole) {
    ScratchDir dir("document");
    const std::string path = dir.Path("keep.txt");
    std::string big(200000, 'n');
    // A zero byte in the middle shows that the content is handled by its length and not as a C
    // string.
    big[123456] = '\0';
    ScratchDir::Write(path, big);
    std::istringstream none;
    std::string text;
    std::string error;
    ASSERT_TRUE(Document::ReadAll(path, none, text, error)) << error;
    EXPECT_EQ(text, big);

    std::istringstream standardInput("from\r\nstdin");
    ASSERT_TRUE(Document::ReadAll("-", standardInput, text, error)) << error;
    // The earlier 200000 bytes must be replaced, not added to, and the carriage return must come
    // through unchanged.
    EXPECT_EQ(text, "from\r\nstdin");

    EXPECT_FALSE(Document::ReadAll(dir.Path("missing.nnml"), none, text, error));
    EXPECT_EQ(error.rfind("cannot open '" + dir.Path("missing.nnml") + "': ", 0), 0u) << error;
    // A folder can be opened on some systems and fails only when read, so it has a message of its
    // own.
    EXPECT_FALSE(Document::ReadAll(dir.Root(), none, text, error));
    EXPECT_EQ(error, "cannot read '" + dir.Root() + "': it is a folder");
}

}  // namespace
