/*
 * Feeds pattern texts from memory to a reader and checks the values, line numbers and error
 * messages that come out. Most tests read a whole stream with Read and then look at the stored
 * patterns; one takes patterns singly, with Begin followed by Next. The mode passed along decides
 * whether the columns after the inputs are required, optional or free labels. A failed Read is
 * expected to leave no patterns behind, even when earlier lines were good.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PatternFile.h"

namespace {

using NorvelHost::PatternFile;
using Targets = PatternFile::Targets;

TEST(PatternFile, ReadsValuesTargetsCommentsAndSeparators) {
    std::istringstream in(
        "# inputs, then the target\n"
        "\n"
        "0 0 0\n"
        "   # an indented comment\n"
        "0,1,\t1\r\n"
        "  1 , 0 , 1  \n"
        "+1e0 1 -0.0");  // no line break at the end
    PatternFile file;
    std::string error;
    ASSERT_TRUE(file.Read(in, "xor.txt", 2, 1, Targets::Required, error)) << error;
    ASSERT_EQ(file.Patterns().Size(), 4u);
    EXPECT_TRUE(file.HasTargets());
    const std::vector<double> lines = {3, 5, 6, 7};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(file.Patterns()[i].line, lines[i]);
    EXPECT_EQ(file.Patterns()[1].inputs.ToVector(), (std::vector<double>{0, 1}));
    EXPECT_EQ(file.Patterns()[1].targets.ToVector(), (std::vector<double>{1}));
    EXPECT_EQ(file.Patterns()[3].inputs.ToVector(), (std::vector<double>{1, 1}));
    // The text says -0.0, which compares equal to 0, so this check does not look at the sign.
    EXPECT_EQ(file.Patterns()[3].targets.ToVector(), (std::vector<double>{0}));
}

TEST(PatternFile, TargetsAreOptionalForRunButTheFileMustAgree) {
    // One reader serves three reads in a row, so each Read has to begin afresh: the two-column
    // layout of the first must not carry over to the next.
    PatternFile file;
    std::string error;
    std::istringstream inputsOnly("0 1\n1 1\n");
    ASSERT_TRUE(file.Read(inputsOnly, "p", 2, 1, Targets::Optional, error)) << error;
    EXPECT_FALSE(file.HasTargets());
    EXPECT_TRUE(file.Patterns()[0].targets.empty());

    std::istringstream mixed("0 1 1\n1 1\n");
    EXPECT_FALSE(file.Read(mixed, "p", 2, 1, Targets::Optional, error));
    EXPECT_EQ(error, "p:2: expected 3 values (inputs and targets, as the first pattern), found 2");
    EXPECT_TRUE(file.Patterns().Empty());

    std::istringstream required("0 1\n");
    EXPECT_FALSE(file.Read(required, "p", 2, 1, Targets::Required, error));
    EXPECT_EQ(error, "p:1: expected 3 values (2 inputs and 1 target), found 2");
}

// A faulty text with the whole error it must give; the message is compared in full, not in part.
struct BadCase {
    std::string text;
    std::string error;
};

// For a paradigm without targets: the inputs, then label columns that the
// first pattern counts, whatever the output layer.
TEST(PatternFile, LabelColumnsAfterTheInputsAsManyAsOnTheFirstLine) {
    struct Case {
        const char* text;
        bool read;
        std::size_t columns;
        std::vector<double> labels;  // of the last pattern
        const char* message;         // part of the error
    };
    // The label count is the first line's values less the 2 inputs: five values give 3 labels.
    // Later lines must match it in both directions, neither fewer nor more, and a first line
    // shorter than the inputs is refused at once.
    const Case cases[] = {
        {"0 1\n1 1\n", true, 0, {}, ""},
        {"0 1 7\n1 1 3\n", true, 1, {3}, ""},
        {"0 1 0 1 0\n1 1 1 0 0\n", true, 3, {1, 0, 0}, ""},
        {"0 1 7\n1 1\n", false, 0, {}, "p:2: expected 3 values (inputs and 1 label, as the first pattern), found 2"},
        {"0 1\n1 1 7\n", false, 0, {}, "p:2: expected 2 values (inputs, as the first pattern), found 3"},
        {"0\n", false, 0, {}, "p:1: expected 2 values (inputs), then at most 4096 labels, found 1"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        PatternFile file;
        std::string error;
        // The output count of 100 agrees with no case here, so a reader that took the label count
        // from it would fail them.
        ASSERT_EQ(file.Read(in, "p", 2, 100, Targets::Labels, error), c.read) << c.text << error;
        if (!c.read) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(file.TargetColumns(), c.columns) << c.text;
        EXPECT_EQ(file.HasTargets(), c.columns > 0) << c.text;
        EXPECT_EQ(file.Patterns()[1].inputs.ToVector(), (std::vector<double>{1, 1}));
        EXPECT_EQ(file.Patterns()[1].targets.ToVector(), c.labels) << c.text;
    }
    // More label columns than any class list has: refused on the first line,
    // without keeping them.
    std::string wide = "0 1";
    // The loop runs up to and including the limit, which makes one label too many: 4097 where 4096
    // are allowed.
    for (std::size_t k = 0; k <= PatternFile::kMaxLabelColumns; ++k) wide += " 0";
    std::istringstream in(wide + "\n");
    PatternFile file;
    std::string error;
    EXPECT_FALSE(file.Read(in, "p", 2, 0, Targets::Labels, error));
    EXPECT_NE(error.find("at most 4096 labels"), std::string::npos) << error;
}

TEST(PatternFile, NamesFileAndLineOfEveryFault) {
    // Several of these, such as nan, inf and 0x10, are numbers to strtod, so a reader resting on
    // it alone would let them pass; 1e400 is beyond the range of a double. Unprintable bytes
    // appear in the message as escapes. Commas may separate values, but nothing may be missing
    // before or after one.
    const std::vector<BadCase> cases = {
        {"\n# c\n1 1 1 1\n", "p:3: expected 2 values (inputs) or 3 values (inputs and targets), found 4"},
        {"0\n", "p:1: expected 2 values (inputs) or 3 values (inputs and targets), found 1"},
        {"0 0 0\n0 x 1\n", "p:2: 'x' is not a number"},
        {"0 0 # trailing comment\n", "p:1: '#' is not a number"},
        {"0 0 nan\n", "p:1: 'nan' is not a number"},
        {"0 0 inf\n", "p:1: 'inf' is not a number"},
        {"0 0 1e400\n", "p:1: '1e400' is not a number"},
        {"0 0 0x10\n", "p:1: '0x10' is not a number"},
        {"0 1..2 0\n", "p:1: '1..2' is not a number"},
        {"0,,1\n", "p:1: empty value before ','"},
        {", 0 1\n", "p:1: empty value before ','"},
        {"0 1,\n", "p:1: empty value after ','"},
        {"0 \x01\xff 1\n", "p:1: '\\x01\\xff' is not a number"},
        {"", "p: holds no patterns"},
        {"# nothing but comments\n\n  \n", "p: holds no patterns"},
    };
    for (const BadCase& c : cases) {
        std::istringstream in(c.text);
        PatternFile file;
        std::string error;
        // Optional mode allows 2 or 3 values on the first pattern, which is why a wrong count
        // there names both layouts.
        EXPECT_FALSE(file.Read(in, "p", 2, 1, Targets::Optional, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(file.Patterns().Empty());
    }
}

TEST(PatternFile, AnOverlongValueStopsWithoutBeingStored) {
    // A line of ten million digits: refused at the value, not read whole.
    std::istringstream in("0 " + std::string(10000000, '7') + " 1\n");
    PatternFile file;
    std::string error;
    EXPECT_FALSE(file.Read(in, "big", 2, 1, Targets::Required, error));
    // rfind with position 0 can match only at the start, so this tests a prefix. The message
    // quotes just the beginning of the value, followed by dots.
    EXPECT_EQ(error.rfind("big:1: value '77777777777777777777'... is too long", 0), 0u) << error;
}

TEST(PatternFile, AByteOrderMarkAtTheStartIsSkipped) {
    // The literal is split because a hex escape takes in all hex digits that follow: joined, \xbf
    // and 0 would be read as one number too large for a char.
    std::istringstream in("\xef\xbb\xbf" "0 1 1\n");
    PatternFile file;
    std::string error;
    ASSERT_TRUE(file.Read(in, "p", 2, 1, Targets::Required, error)) << error;
    EXPECT_EQ(file.Patterns()[0].inputs.ToVector(), (std::vector<double>{0, 1}));
    // Two of the mark's three bytes are not a mark, and they are reported as such rather than as a
    // bad number.
    std::istringstream broken("\xef\xbb" "0 1 1\n");
    EXPECT_FALSE(file.Read(broken, "p", 2, 1, Targets::Required, error));
    EXPECT_EQ(error, "p:1: the file starts with bytes that are not text");
}

TEST(PatternFile, PatternsComeOneByOneAsTheirLinesAreRead) {
    // A stream buffer that has only the first line so far: Next gives its
    // pattern without asking for more.
    struct FirstLineOnly : std::streambuf {
        explicit FirstLineOnly(std::string text) : text_(std::move(text)) {
            // The whole text becomes the get area, so reads are served from memory until it runs
            // out. The pointers lead into text_, hence the buffer must stay where it is and not be
            // copied.
            setg(&text_[0], &text_[0], &text_[0] + text_.size());
        }
        // The stream calls this once the get area is used up, so asked counts the attempts to read
        // past the first line.
        int_type underflow() override {
            ++asked;
            return traits_type::eof();
        }
        std::string text_;
        int asked = 0;
    } buffer("0 1 1\n");
    std::istream in(&buffer);
    PatternFile file;
    file.Begin(in, "p", 2, 1, Targets::Optional);
    PatternFile::Pattern p;
    std::string error;
    ASSERT_TRUE(file.Next(p, error)) << error;
    EXPECT_EQ(p.targets, (std::vector<double>{1}));
    // The line break is enough to finish the pattern. A reader that looked one character further
    // would have made this 1, and on a live source it would wait for input before giving out a
    // pattern it already had.
    EXPECT_EQ(buffer.asked, 0);
    // The second call does reach the end of the buffer, where no further pattern is to be had.
    EXPECT_FALSE(file.Next(p, error));
    EXPECT_EQ(error, "");
}

TEST(PatternFile, ExtraValuesAreCountedNotKept) {
    std::string line;
    for (int i = 0; i < 100000; ++i) line += "1 ";
    std::istringstream in(line);
    PatternFile file;
    std::string error;
    // The message must give the full count, so the reader goes on counting to the end of the line
    // although 3 values would do to see the fault.
    EXPECT_FALSE(file.Read(in, "p", 2, 1, Targets::Required, error));
    EXPECT_EQ(error, "p:1: expected 3 values (2 inputs and 1 target), found 100000");
}

}  // namespace
