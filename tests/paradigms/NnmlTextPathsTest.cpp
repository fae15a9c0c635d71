// The NNML writer's and reader's fast paths change no character: documents
// come out as the stream's own formatting writes them, whatever its state,
// and the reader accepts, applies and stops exactly as reading character by
// character through the stream does, whatever the stream's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "MiniNet.h"
#include "norvel/Paradigm.h"

namespace Norvel {
namespace {

const IDX kGeneral(kTypeGeneral, 0);

// The "C" locale's facets under another locale object: the stream formats
// exactly as in the classic locale, but through its own conversions only.
std::locale CopyOfClassic() { return std::locale(std::locale::classic(), new std::numpunct<char>()); }

// A network whose values cover the forms a real number can take.
void Build(MiniNet& n) {
    ASSERT_TRUE(n.InsertLayer(4, 2));
    ASSERT_TRUE(n.InsertLayer(3, 1));
    ASSERT_TRUE(n.InsertTract(1, 0));
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {0.0,     -0.0,    0.1,     -2.5,    1.0 / 3.0, 123456.789012345,
                                        1e-300,  -4.9e-324, 1e300,   1e21,    1e15,      999999.5,
                                        0.5e-5,  100000,  1234567, -1e-7,   2.0 / 3.0, 6.02214076e23,
                                        inf,     -inf,    std::nan(""), 7,  -0.000123456789, 1e-5};
    std::size_t k = 0;
    for (MiniNet::Layer& l : n.layers) {
        for (double& a : l.act) a = values[k++ % values.size()];
        for (double& b : l.bias) b = values[k++ % values.size()];
        for (auto& w : l.weights) {
            for (double& x : w) x = values[k++ % values.size()];
        }
    }
    n.rate = 1e-5;
    n.level = -0.0;
}

std::string Save(MiniNet& n, const std::ios_base& format, const std::locale& locale) {
    std::ostringstream out;
    out.copyfmt(static_cast<const std::ios&>(format));
    out.imbue(locale);
    EXPECT_TRUE(n.SaveNNML(kGeneral, out));
    return out.str();
}

// The same document whether the stream's state lets the writer put the
// numbers together itself or makes it ask the stream for each one.
TEST(NnmlTextPaths, WriterGivesTheStreamsCharacters) {
    MiniNet n;
    Build(n);
    struct State {
        std::streamsize precision;
        std::ios_base::fmtflags flags;
    };
    const std::ios_base::fmtflags none{};
    std::vector<State> states;
    for (std::streamsize p : {0, 1, 2, 5, 6, 7, 9, 12, 15, 16, 17, 18, 20, 25, 39, 40, 41, 60, -1}) {
        states.push_back({p, none});
    }
    for (std::ios_base::fmtflags f :
         {std::ios_base::showpos, std::ios_base::fixed, std::ios_base::scientific,
          std::ios_base::fixed | std::ios_base::scientific, std::ios_base::uppercase, std::ios_base::showpoint,
          std::ios_base::hex, std::ios_base::oct | std::ios_base::showbase, std::ios_base::boolalpha,
          std::ios_base::left, std::ios_base::unitbuf}) {
        states.push_back({6, f});
        states.push_back({17, f});
    }
    for (const State& s : states) {
        std::ostringstream format;
        format.precision(s.precision);
        format.setf(s.flags);
        const std::string plain = Save(n, format, std::locale::classic());
        const std::string ownWay = Save(n, format, CopyOfClassic());
        ASSERT_EQ(plain, ownWay) << "precision " << s.precision << ", flags " << s.flags;
    }
    // A field width pads the first thing written, as the stream's own
    // operations do; nothing after it.
    std::ostringstream wide;
    wide.width(12);
    wide.fill('*');
    EXPECT_EQ(Save(n, wide, std::locale::classic()), Save(n, wide, CopyOfClassic()));
    EXPECT_EQ(Save(n, wide, std::locale::classic()).substr(0, 13), "**<General>\n<");
}

// A locale with its own decimal point and digit grouping: every number of
// the document is written with them, as the stream writes it.
TEST(NnmlTextPaths, WriterFollowsTheLocale) {
    struct Punct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '\''; }
        std::string do_grouping() const override { return "\3"; }
    };
    MiniNet n;
    ASSERT_TRUE(n.InsertLayer(1, 1));
    n.layers[0].act[0] = 1234567.25;
    std::ostringstream format;
    format.precision(10);
    const std::string text = Save(n, format, std::locale(std::locale::classic(), new Punct));
    EXPECT_NE(text.find("\n0 1'234'567,25 "), std::string::npos) << text;
}

// A buffer that hands out the text `area` characters at a time, or (area 0)
// one character per call without a buffer at all, as an unbuffered device.
class SmallAreas : public std::streambuf {
public:
    SmallAreas(std::string text, std::size_t area) : text_(std::move(text)), area_(area) {}

protected:
    int_type underflow() override {
        if (area_ == 0) return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof();
        if (pos_ >= text_.size()) return traits_type::eof();
        const std::size_t n = std::min(area_, text_.size() - pos_);
        char* first = &text_[pos_];
        setg(first, first, first + n);
        pos_ += n;
        return traits_type::to_int_type(*first);
    }
    int_type uflow() override {
        if (area_ != 0) return std::streambuf::uflow();
        return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_++]) : traits_type::eof();
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (off != 0 || dir != std::ios_base::cur) return pos_type(off_type(-1));
        return pos_type(static_cast<off_type>(pos_ - static_cast<std::size_t>(egptr() - gptr())));
    }

private:
    std::string text_;
    std::size_t area_;
    std::size_t pos_ = 0;
};

struct Outcome {
    Long result;
    std::ios_base::iostate state;
    std::string network;
};

Outcome LoadThrough(const std::string& text, std::size_t area) {
    MiniNet n;
    SmallAreas buffer(text, area);
    std::istream in(&buffer);
    Outcome o;
    o.result = n.LoadNNML(kGeneral, in);
    o.state = in.rdstate();
    std::ostringstream out;
    out.precision(17);
    n.SaveNNML(kGeneral, out);
    o.network = out.str();
    return o;
}

// Whole, cut, rowed and malformed documents read alike through a stream
// buffer of any kind: one with no buffer, tiny areas that split tags, cells
// and rows, and a single area holding everything.
TEST(NnmlTextPaths, ReaderIsTheSameThroughAnyBuffer) {
    MiniNet original;
    Build(original);
    std::ostringstream out;
    out.precision(17);
    ASSERT_TRUE(original.SaveNNML(kGeneral, out));
    const std::string text = out.str();
    std::vector<std::string> documents = {text, text + "trailing <text>", text.substr(0, text.size() / 2),
                                          text.substr(0, text.find("</ParList>") + 3)};
    documents.push_back("<General><Nodes><Par Name = \"Act\"></Par><ParList>0  1\r\n2<x 3 4</ParList></General>");
    documents.push_back("<General><Layer Index = \"0\"><Par Name = \"Width\" Value = \"2\"></Par>"
                        "<Par Name = \"Height\" Value = \"1\"></Par><Nodes><ParList>1 0x1p-2 nan 1"
                        "</ParList></Nodes></Layer></General>");
    documents.push_back(std::string("<General><Nodes><ParList>0 ") + std::string(Paradigm::kNnmlMaxTextLength, '7') +
                        "</ParList>");
    documents.push_back(std::string("<General><Nodes><ParList>0 ") +
                        std::string(Paradigm::kNnmlMaxTextLength - 3, '7') + " 1</ParList></General>");
    for (const std::string& d : documents) {
        const Outcome whole = LoadThrough(d, d.size() + 1);
        for (std::size_t area : {0, 1, 2, 3, 7, 64}) {
            const Outcome o = LoadThrough(d, area);
            EXPECT_EQ(o.result, whole.result) << "area " << area << ": " << d.substr(0, 60);
            EXPECT_EQ(o.state, whole.state) << "area " << area << ": " << d.substr(0, 60);
            EXPECT_EQ(o.network, whole.network) << "area " << area << ": " << d.substr(0, 60);
        }
    }
    // The whole document through the usual string stream.
    MiniNet loaded;
    std::istringstream in(text);
    EXPECT_EQ(loaded.LoadNNML(kGeneral, in), static_cast<Long>(text.size() - 1));
    std::ostringstream again;
    again.precision(17);
    loaded.SaveNNML(kGeneral, again);
    EXPECT_EQ(again.str(), text);
}

// The read position after a load is where reading character by character
// leaves it, for the caller to go on from.
TEST(NnmlTextPaths, ReaderLeavesTheStreamAfterTheDocument) {
    const std::string doc = "<General><Par Name = \"Epochs\" Value = \"3\"></Par></General>";
    std::istringstream in(doc + "rest");
    MiniNet n;
    EXPECT_EQ(n.LoadNNML(kGeneral, in), static_cast<Long>(doc.size()));
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest");
    EXPECT_EQ(n.epochs, 3);
}

}  // namespace
}  // namespace Norvel
