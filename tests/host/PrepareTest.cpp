// Data as people have it: CSV records, the preparation of a training set,
// the same preparation applied to new rows, and FANN's training files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "PatternFile.h"
#include "PreparedRows.h"
#include "Preparation.h"
#include "Preparer.h"

namespace {

using NorvelHost::CsvReader;
using NorvelHost::PatternFile;
using NorvelHost::Preparation;
using NorvelHost::PreparedRows;
using NorvelHost::Preparer;

// Puts the header first and the data records after it. Next returns false both at the end and on a
// fault, and error alone tells the two apart, so a caller that expects success has to pass in an
// empty string.
std::vector<std::vector<std::string>> Records(const std::string& text, std::string& error) {
    std::istringstream in(text);
    CsvReader reader;
    std::vector<std::vector<std::string>> records;
    if (!reader.Begin(in, "d.csv", error)) return records;
    records.push_back(reader.Header());
    std::vector<std::string> fields;
    while (reader.Next(fields, error)) records.push_back(fields);
    return records;
}

// The second case combines a byte order mark, CRLF line ends, a blank line between records and a
// last line without a line end; none of them leaves a trace in the fields. In the third the
// header's tab is the delimiter, so the comma in "2,5" is data. A line of one comma is a record of
// two empty fields, and a quote in the middle of an unquoted field is an ordinary character.
TEST(CsvReader, ReadsDelimitersQuotesAndLineEnds) {
    const struct {
        const char* text;
        std::vector<std::vector<std::string>> records;
    } cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"\xEF\xBB\xBF" "a;b\r\n1;2\r\n\r\n3;4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"a\tb c\n1\t2,5\n", {{"a", "b c"}, {"1", "2,5"}}},
        // Quotes as RFC 4180 has them: delimiters, doubled quotes and line
        // breaks inside.
        {"\"x,y\",z\n\"say \"\"hi\"\"\",\"two\nlines\"\n", {{"x,y", "z"}, {"say \"hi\"", "two\nlines"}}},
        {"a,b\n,\n", {{"a", "b"}, {"", ""}}},
        {"h\n5'11\"\n", {{"h"}, {"5'11\""}}},
        // A header's quoted semicolons do not make it semicolon-separated.
        {"\"a;b;c\",d\n1,2\n", {{"a;b;c", "d"}, {"1", "2"}}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Records(c.text, error), c.records) << c.text;
        EXPECT_EQ(error, "") << c.text;
    }
}

TEST(CsvReader, RefusesBrokenRecordsWithTheirLine) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"a,b\n1,\"2\n3,4\n", "d.csv:2: a quote is left open"},
        {"a,b\n1,\"2\"x\n", "d.csv:2: field 2: text after its closing quote"},
        {"", "d.csv: holds no header"},
        {"\n\n", "d.csv: holds no header"},
        {"a,b\n" + std::string(CsvReader::kMaxFieldLength + 1, '7') + "\n", "d.csv:2: field 1 is longer than 64 KiB"},
        {"a\n" + std::string(CsvReader::kMaxFields, ',') + "\n", "d.csv:2: more than 100000 fields"},
        {"\xEF\xBB" "a\n", "d.csv:1: the file starts with bytes that are not text"},
    };
    for (const auto& c : cases) {
        std::string error;
        Records(c.text, error);
        // rfind with position 0 can match at the start alone, so this compares a prefix and leaves
        // the message free to go on with more detail.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
}

// Clears error first, so that one string can serve several calls in a test. After a failure the
// caller gets a fresh Result, and nothing half prepared can satisfy a later check.
Preparer::Result Prepared(const std::string& csv, Preparer::Options options, std::string& error) {
    std::istringstream in(csv);
    Preparer::Result result;
    error.clear();
    if (!Preparer::Prepare(in, "d.csv", options, result, error)) result = Preparer::Result();
    return result;
}

Preparer::Options Target(const std::string& column) {
    Preparer::Options o;
    o.target = column;
    return o;
}

TEST(Preparer, ScalesNumbersOneHotsCategoriesAndNamesClasses) {
    std::string error;
    const Preparer::Result r =
        Prepared("size,colour,kind\n1,red,cat\n3,blue,dog\n2,red,dog\n", Target("kind"), error);
    ASSERT_EQ(error, "");
    const Preparation& p = r.preparation;
    EXPECT_EQ(p.target.classes, (std::vector<std::string>{"cat", "dog"}));
    ASSERT_EQ(p.InputWidth(), 3u);  // size, red, blue
    ASSERT_EQ(r.train.Size(), 3u);
    // Size 3 is the largest of 1 to 3 and becomes 1.0. The two values after it stand for red and
    // blue, in the order the file first shows them and not in alphabetical order.
    EXPECT_EQ(r.train.Inputs(1).ToVector(), (std::vector<double>{1.0, 0.0, 1.0}));
    EXPECT_EQ(r.train.Targets(1).ToVector(), (std::vector<double>{0.0, 1.0}));
    // Size 2 lies halfway: (2 - 1) / (3 - 1) = 0.5.
    EXPECT_EQ(r.train.Inputs(2).ToVector(), (std::vector<double>{0.5, 1.0, 0.0}));
    EXPECT_EQ(r.train.Line(2), 4u);
}

TEST(Preparer, StandardScalingAndANumericTargetMappedIntoTheLogisticsRange) {
    Preparer::Options o = Target("y");
    o.scale = Preparation::Scale::Standard;
    std::string error;
    const Preparer::Result r = Prepared("x,y\n1,10\n3,30\n5,20\n", o, error);
    ASSERT_EQ(error, "");
    const Preparation& p = r.preparation;
    EXPECT_FALSE(p.target.categorical);
    EXPECT_DOUBLE_EQ(p.inputs[0].offset, 3.0);
    // The mean of 1, 3 and 5 is 3 and the squared distances add up to 8. Dividing by the variance
    // 8/3 makes the scaled squares add up to 3, the number of rows; a variance taken over n - 1
    // would give 2.
    EXPECT_DOUBLE_EQ(r.train.Inputs(0)[0] * r.train.Inputs(0)[0] + r.train.Inputs(1)[0] * r.train.Inputs(1)[0] +
                         r.train.Inputs(2)[0] * r.train.Inputs(2)[0],
                     3.0);  // unit variance
    // The smallest target, 10, maps to 0.1 and the largest, 30, to 0.9, away from the ends 0 and 1
    // that a logistic output approaches but does not reach. TargetValue goes the other way: 0.5 is
    // the middle of the range and gives 20.
    EXPECT_DOUBLE_EQ(r.train.Targets(0)[0], 0.1);
    EXPECT_DOUBLE_EQ(r.train.Targets(1)[0], 0.9);
    EXPECT_DOUBLE_EQ(p.TargetValue(0.5), 20.0);
}

TEST(Preparer, SplitsByClassReproduciblyWithStatisticsOfTheTrainingPartOnly) {
    std::string csv = "x,c\n";
    // x runs from 0 to 59, the first 40 rows are class a and the last 20 class b. A split of 0.75
    // takes 30 and 15 of them for training, 45 in all, and leaves 10 and 5 for the test part.
    for (int i = 0; i < 60; ++i) csv += std::to_string(i) + "," + (i < 40 ? "a" : "b") + "\n";
    Preparer::Options o = Target("c");
    o.split = 0.75;
    o.hasSeed = true;
    o.seed = 7;
    std::string error;
    const Preparer::Result r = Prepared(csv, o, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(r.train.Size(), 45u);
    ASSERT_EQ(r.test.Size(), 15u);
    std::size_t a = 0;
    double lowest = 1e9;
    double highest = -1e9;
    for (std::size_t i = 0; i < r.train.Size(); ++i) {
        // Class a is the first class, so its rows have 1.0 in the first target value.
        a += r.train.Targets(i)[0] == 1.0 ? 1 : 0;
        lowest = std::min(lowest, r.train.Inputs(i)[0]);
        highest = std::max(highest, r.train.Inputs(i)[0]);
    }
    EXPECT_EQ(a, 30u);  // three quarters of each class
    // The training part reaches exactly 0 and 1 because its own smallest and largest x set the
    // scale. With statistics of the whole file it would do so only if both x = 0 and x = 59 had
    // been drawn into it.
    EXPECT_EQ(lowest, 0.0);
    EXPECT_EQ(highest, 1.0);
    // The same seed gives the same parts, in the same order.
    const Preparer::Result again = Prepared(csv, o, error);
    EXPECT_EQ(again.train.AllValues().ToVector(), r.train.AllValues().ToVector());
    EXPECT_EQ(again.test.AllValues().ToVector(), r.test.AllValues().ToVector());
}

TEST(Preparer, RefusesOrDropsMissingAndUnreadableValuesNamingLineAndColumn) {
    const std::string csv = "a,b,c\n1,2,x\n1,,y\n3,NaN,x\n4,five,y\n5,6,x\n";
    std::string error;
    Prepared(csv, Target("c"), error);
    EXPECT_EQ(error.rfind("d.csv:3:2: b: a missing value", 0), 0u) << error;
    // The shorter text leaves out the rows with missing values, since preparation stops at the
    // first fault and would not get as far as 'five'. As the column also holds the number 2,
    // 'five' is a fault and not a category.
    Prepared("a,b,c\n1,2,x\n4,five,y\n", Target("c"), error);
    EXPECT_EQ(error.rfind("d.csv:3:2: b: 'five' is not a number", 0), 0u) << error;
    Preparer::Options drop = Target("c");
    drop.dropMissing = true;
    const Preparer::Result r = Prepared(csv, drop, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(r.rows, 5u);
    // The empty field, NaN and 'five' each cost their whole row, which leaves the first and the
    // last of the five.
    EXPECT_EQ(r.dropped, 3u);
    EXPECT_EQ(r.train.Size(), 2u);
    ASSERT_FALSE(r.notes.empty());
    EXPECT_NE(r.notes[0].find("left out 3 of 5 rows"), std::string::npos) << r.notes[0];
}

TEST(Preparer, HostileFiles) {
    std::string wide = "y";
    std::string row = "1";
    // Builds a header of the target y and 10000 inputs x0 to x9999, with one matching row of small
    // numbers.
    for (int i = 0; i < 10000; ++i) {
        wide += ",x" + std::to_string(i);
        row += "," + std::to_string(i % 7);
    }
    const struct {
        std::string csv;
        std::string target;
        const char* error;  // empty: prepared
    } cases[] = {
        {"a,b\n1,2\n3\n", "b", "d.csv:3: 1 fields, the header has 2"},
        {"a,b\n1,\"2\n", "b", "d.csv:2: a quote is left open"},
        {"a,b\n", "b", "d.csv: a header and no rows"},
        {"a,b,a\n1,2,3\n", "b", "d.csv: columns 1 and 3 are both named 'a'"},
        {"a,b\n1,2\n", "c", "d.csv: no column named 'c'"},
        {"a,b\nnan,1\n", "b", "d.csv:2:1: a: a missing value"},
        {"a,b\ninf,1\n", "b", ""},  // not a number: "inf" is a category of a
        {wide + "\n" + row + "\n" + row + "\n", "y", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const Preparer::Result r = Prepared(c.csv, Target(c.target), error);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "") << c.csv.substr(0, 60);
        } else {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
        }
    }
    std::string error;
    // With a single row each input column is constant, and still none is left out: the width is
    // 10000, the target y not counted.
    const Preparer::Result r = Prepared(wide + "\n" + row + "\n", Target("y"), error);
    EXPECT_EQ(r.preparation.InputWidth(), 10000u);
}

TEST(Preparer, ReportsConstantColumnsAndClassesOfOneRow) {
    Preparer::Options o = Target("c");
    o.split = 0.5;
    o.hasSeed = true;
    std::string error;
    const Preparer::Result r = Prepared("k,z,c\n1,same,a\n1,same,a\n1,same,b\n", o, error);
    ASSERT_EQ(error, "");
    // The notes are joined into one text, so the checks do not depend on their order or number.
    std::string notes;
    for (const std::string& n : r.notes) notes += n + "\n";
    EXPECT_NE(notes.find("input 'k' is constant (1)"), std::string::npos) << notes;
    EXPECT_NE(notes.find("input 'z' is constant ('same')"), std::string::npos) << notes;
    EXPECT_NE(notes.find("class 'b' has one row"), std::string::npos) << notes;
    // Class numbers: prepared as a value unless named categorical, with a hint.
    const Preparer::Result digits = Prepared("x,d\n1,0\n2,1\n3,1\n", Target("d"), error);
    ASSERT_EQ(error, "");
    EXPECT_NE(digits.notes.back().find("--categorical d"), std::string::npos);
}

TEST(Preparation, SavedAndReadBackAppliesTheSameToNewRowsInAnyColumnOrder) {
    std::string error;
    const Preparer::Result r =
        Prepared("size,colour,kind\n1,red,<b>cat</b>\n3,blue,dog \"x\"\n", Target("kind"), error);
    ASSERT_EQ(error, "");
    Preparation back;
    // The class names hold angle brackets and quotes, which have to survive the escaping in JSON.
    // Comparing the second ToJson with the first also covers the members that are not checked one
    // by one.
    ASSERT_TRUE(Preparation::FromJson(r.preparation.ToJson(), back, error)) << error;
    EXPECT_EQ(back.target.classes, (std::vector<std::string>{"<b>cat</b>", "dog \"x\""}));
    EXPECT_EQ(back.ToJson(), r.preparation.ToJson());

    // The columns come in another order, with one more that the preparation does not know: they
    // are matched by name, and 'other' is passed over.
    std::istringstream rows("kind,other,colour,size\n\"dog \"\"x\"\"\",9,red,2\n<b>cat</b>,9,blue,5\n");
    PreparedRows prepared;
    ASSERT_TRUE(prepared.Begin(rows, "new.csv", back, true, error)) << error;
    std::vector<double> in;
    std::vector<double> out;
    std::uint64_t line = 0;
    ASSERT_TRUE(prepared.Next(in, out, line, error)) << error;
    // The scale is still that of the training rows, 1 to 3: size 2 gives 0.5 here, and size 5 in
    // the next row gives (5 - 1) / 2 = 2.
    EXPECT_EQ(in, (std::vector<double>{0.5, 1.0, 0.0}));
    EXPECT_EQ(out, (std::vector<double>{0.0, 1.0}));
    ASSERT_TRUE(prepared.Next(in, out, line, error)) << error;
    EXPECT_EQ(in, (std::vector<double>{2.0, 0.0, 1.0}));  // beyond the training range: not clipped
    // False with an empty error means the end of the rows, not a fault.
    EXPECT_FALSE(prepared.Next(in, out, line, error));
    EXPECT_EQ(error, "");

    const struct {
        const char* csv;
        const char* error;
    } faults[] = {
        {"size,colour\n1,red\n", "new.csv: has no column 'kind'"},
        {"size,colour,kind\n1,green,dog\n", "new.csv:2:2: colour: 'green' is not one of the column's values"},
        {"size,colour,kind\n1,red,cow\n", "new.csv:2:3: kind: 'cow' is not one of the classes"},
        {"size,colour,kind\n1,red\n", "new.csv:2: 2 fields, the header has 3"},
    };
    for (const auto& f : faults) {
        std::istringstream text(f.csv);
        PreparedRows p;
        // A missing column already shows in the header, while the other faults need a row to be
        // read; joining the two calls lets either of them be the one that fails.
        const bool ok = p.Begin(text, "new.csv", back, true, error) && p.Next(in, out, line, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.rfind(f.error, 0), 0u) << "got: " << error << "\nwanted: " << f.error;
    }
    for (const char* bad : {"", "[]", "{\"norvel\": \"preparation\", \"version\": 2}", "{\"norvel\": 1}",
                            "{\"norvel\":\"preparation\",\"version\":1,\"source\":\"s\",\"columns\":[],"
                            "\"scale\":\"minmax\",\"missing\":\"drop\",\"inputs\":[{\"column\":3}]}"}) {
        EXPECT_FALSE(Preparation::FromJson(bad, back, error)) << bad;
        EXPECT_NE(error, "");
    }
}

// Flattens each pattern into one row: inputs, then targets, then the line number as the last
// value. Reading stops at the end or at a fault, so error has to be looked at as well as the rows.
std::vector<std::vector<double>> ReadAll(const std::string& text, std::size_t inputs, std::size_t outputs,
                                         PatternFile::Targets targets, std::string& error, bool* fann = nullptr) {
    std::istringstream in(text);
    PatternFile file;
    file.Begin(in, "f.data", inputs, outputs, targets);
    std::vector<std::vector<double>> rows;
    PatternFile::Pattern p;
    while (file.Next(p, error)) {
        std::vector<double> row = p.inputs;
        row.insert(row.end(), p.targets.begin(), p.targets.end());
        row.push_back(static_cast<double>(p.line));
        rows.push_back(row);
    }
    if (fann != nullptr) *fann = file.Fann();
    return rows;
}

TEST(PatternFile, ReadsFannTrainingFilesAsTheyAre) {
    using T = PatternFile::Targets;
    std::string error;
    bool fann = false;
    // XOR in FANN's form: its first line would fit a 2-1 pattern too.
    const auto xor_ = ReadAll("4 2 1\n0 0\n0\n0 1\n1\n1 0\n1\n1 1\n0\n", 2, 1, T::Required, error, &fann);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fann);
    ASSERT_EQ(xor_.size(), 4u);
    EXPECT_EQ(xor_[1], (std::vector<double>{0, 1, 1, 4}));
    // The same first line in a plain file of 2-1 patterns is a pattern.
    const auto plain = ReadAll("4 2 1\n0 1 1\n", 2, 1, T::Required, error, &fann);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fann);
    EXPECT_EQ(plain, (std::vector<std::vector<double>>{{4, 2, 1, 1}, {0, 1, 1, 2}}));
    // The last line has no line end and its pattern still counts.
    const auto encoder = ReadAll("2 3 2\n1 0 0\n1 0\n0 1 0\n0 1", 3, 2, T::Optional, error, &fann);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fann);
    EXPECT_EQ(encoder.size(), 2u);

    const struct {
        const char* text;
        std::size_t inputs;
        std::size_t outputs;
        const char* error;
    } faults[] = {
        {"3 2 1\n0 0\n0\n", 2, 1, "f.data: holds 1 pattern, its first line (FANN's) says 3"},
        {"1 2 1\n0 0\n0\n1 1\n1\n", 2, 1, "f.data:4: more than the 1 pattern"},
        {"1 3 2\n0 0\n0 0\n", 3, 2, "f.data:2: expected the 3 values of pattern 1's inputs"},
        {"1 3 2\n0 0 1\n", 3, 2, "f.data:2: the inputs of pattern 1 have no line of outputs"},
        {"4 5 1\n0 0\n0\n", 2, 2, "f.data:1: the first line of a FANN training file for 5 inputs and 1 output, but"},
    };
    for (const auto& f : faults) {
        // The rows read before the fault are of no interest here, so the result is dropped.
        ReadAll(f.text, f.inputs, f.outputs, T::Required, error);
        EXPECT_EQ(error.rfind(f.error, 0), 0u) << "got: " << error << "\nwanted: " << f.error;
    }
}

}  // namespace

#include "CommandLine.h"

namespace {

// A split of 0.7 parses while 1 is refused, and a seed without a split is refused too, as there
// would be nothing to draw.
TEST(CommandLine, PrepareAndTheOptionsThatReadPreparations) {
    using NorvelHost::CommandLine;
    const struct {
        std::vector<const char*> args;
        const char* error;  // empty: parsed
    } cases[] = {
        {{"prepare", "d.csv", "--target", "y", "--inputs", "a,b", "--split", "0.7", "--seed", "1", "-o", "p"}, ""},
        {{"run", "n.nnml", "d.csv", "--inputs", "--prep", "p.prep.json"}, ""},
        {{"new", "--for", "p.prep.json", "--hidden", "8,4"}, ""},
        {{"prepare", "d.csv", "-o", "p"}, "prepare: --target COLUMN is required"},
        {{"prepare", "d.csv", "--target", "y"}, "prepare: -o PREFIX is required"},
        {{"prepare", "--target", "y", "-o", "p"}, "prepare: expected DATA.csv"},
        {{"prepare", "d.csv", "--target", "y", "--split", "1", "-o", "p"}, "--split: '1' is not a share"},
        {{"prepare", "d.csv", "--target", "y", "--seed", "1", "-o", "p"}, "--seed: prepare draws only the split"},
        {{"prepare", "d.csv", "--target", "y", "--inputs", "a,,b", "-o", "p"}, "--inputs: an empty column name"},
        {{"new", "--for", "p.prep.json", "--layers", "2,1"}, "new: --for sizes the layers itself"},
        {{"new", "--layers", "2,1", "--hidden", "3"}, "--hidden needs --for"},
        {{"show", "n.nnml", "--prep", "p.prep.json"}, "option '--prep' does not apply to 'show'"},
    };
    for (const auto& c : cases) {
        // Parse gets an argument list like that of main, with the program's name first, so the
        // words under test begin at index 1.
        std::vector<const char*> argv = {"norvel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine line;
        std::string error;
        const bool ok = line.Parse(static_cast<int>(argv.size()), argv.data(), error);
        EXPECT_EQ(ok, *c.error == '\0') << c.args[0] << ": " << error;
        // An empty prefix matches any text, so for the cases that should parse it is the check of
        // ok above that decides.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
}

}  // namespace
