// The kit's checks of documents, copies, random sessions and hostile
// documents.
#include <algorithm>
#include <sstream>

#include "ConformanceKit.h"
#include "KitNetwork.h"

namespace NorvelCheck {

using Norvel::IDX;
using Norvel::Long;
using Norvel::ParInfo;
using Norvel::ULong;

namespace {

IDX General() { return IDX(Norvel::kTypeGeneral, 0); }

// Loads `document`; whether the load took all of it.
bool LoadsWhole(Norvel::Paradigm& p, const std::string& document, Long& end) {
    std::istringstream in(document);
    end = p.LoadNNML(General(), in);
    return end == static_cast<Long>(document.rfind('>') + 1);
}

// A network that saves, and whose document loads back into the same
// document: what is left after a load that was refused must still be a
// network.
std::string StillWhole(Norvel::Paradigm& p, ConformanceKit::Network fresh, const std::string& what) {
    std::string failure;
    KitNetwork::Walk(p, failure, 100000);
    if (!failure.empty()) return what + ": " + failure;
    const std::string saved = KitNetwork::Save(p);
    Long end = 0;
    if (!LoadsWhole(*fresh, saved, end)) return what + ": what the paradigm holds afterwards does not load back";
    if (KitNetwork::Save(*fresh) != saved) return what + ": what the paradigm holds afterwards does not save alike";
    return std::string();
}

}  // namespace

// Saved at 17 digits, loaded, saved again: the same document (but for a
// "TSE" the paradigm computes alone), and a loaded network saves what it
// was loaded from. The same at the stream's default 6 digits.
std::string ConformanceKit::DocumentRoundTrip() const {
    Network p = Create();
    const Catalogue c = Catalogue::Of(*p);
    if (KitNetwork::Build(*p, c) == 0) return "no layer could be inserted through the catalogue's method";
    Network probe = Create();
    const std::vector<std::string> computed = KitNetwork::ComputedResults(*probe, c);
    KitNetwork::Learn(*p, c, 5);
    const std::string first = KitNetwork::Save(*p);
    Network q = Create();
    Long end = 0;
    if (!LoadsWhole(*q, first, end)) return "the document does not load: the load stops at " + std::to_string(end);
    const std::string second = KitNetwork::Save(*q);
    if (KitNetwork::Without(second, computed) != KitNetwork::Without(first, computed)) {
        return "saved, loaded and saved again, the document differs\n" +
               RoundTripSequence::Difference(first, second);
    }
    Network r = Create();
    if (!LoadsWhole(*r, second, end) || KitNetwork::Save(*r) != second) {
        return "a loaded network does not save what it was loaded from";
    }
    std::ostringstream six;
    p->SaveNNML(General(), six);
    Network s = Create();
    std::istringstream in(six.str());
    s->LoadNNML(General(), in);
    std::ostringstream again;
    s->SaveNNML(General(), again);
    if (KitNetwork::Without(again.str(), computed) != KitNetwork::Without(six.str(), computed)) {
        return "at 6 digits, saved, loaded and saved again, the document differs\n" +
               RoundTripSequence::Difference(six.str(), again.str());
    }
    return std::string();
}

// A copy saves its source's document, learns as it does, and is an object
// of its own.
std::string ConformanceKit::Copy() const {
    Network p = Create();
    const Catalogue c = Catalogue::Of(*p);
    KitNetwork::Build(*p, c);
    KitNetwork::Learn(*p, c, 3);
    Network q(copier_(*p), [](Norvel::Paradigm* x) { delete x; });
    if (!q) return "the copy failed";
    const std::string source = KitNetwork::Save(*p);
    if (KitNetwork::Save(*q) != source) {
        return "the copy saves another document\n" + RoundTripSequence::Difference(source, KitNetwork::Save(*q));
    }
    KitNetwork::Learn(*p, c, 3);
    KitNetwork::Learn(*q, c, 3);
    if (KitNetwork::Save(*q) != KitNetwork::Save(*p)) return "the copy learns otherwise than its source";
    const std::string before = KitNetwork::Save(*p);
    for (std::size_t j = 0; j < c.general.size(); ++j) {
        if (c.general[j].method || c.general[j].kind == 0) continue;
        const ParInfo* v = q->GetParameter(static_cast<ULong>(j), General());
        if (v == nullptr) continue;
        ParInfo other;
        KitNetwork::Different(c.general[j].kind, *v, other);
        q->SetParameter(static_cast<ULong>(j), General(), &other);
    }
    if (KitNetwork::Save(*p) != before) return "a change to the copy changed its source";
    return std::string();
}

// Random sessions drawn from the catalogue keep the round-trip property
// (a "TSE" the paradigm computes alone left out, as a load cannot set it).
std::string ConformanceKit::RandomSessions(const Options& options) const {
    RoundTripSequence::Subject subject;
    subject.create = [this] { return Create(); };
    Network probe = Create();
    const Catalogue c = Catalogue::Of(*probe);
    subject.unsavedResults = KitNetwork::ComputedResults(*probe, c);
    // splitmix64, a stream per seed.
    class Seeded : public RoundTripSequence::Choices {
    public:
        explicit Seeded(std::uint64_t seed) : state_(seed) {}
        ULong Below(ULong n) override {
            std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return static_cast<ULong>((z ^ (z >> 31)) % n);
        }

    private:
        std::uint64_t state_;
    };
    for (std::uint64_t seed = options.firstSeed; seed < options.firstSeed + options.sessions; ++seed) {
        Seeded choices(seed);
        const RoundTripSequence s = RoundTripSequence::Generate(choices, 60, c);
        if (s.Check(subject).empty()) continue;
        const RoundTripSequence small = s.Shrunk(subject);
        return "session " + std::to_string(seed) + " does not come back as saved: " + small.Check(subject) +
               "\nthe smallest session that fails:\n" + small.Text();
    }
    return std::string();
}

// Documents a paradigm must refuse, changing nothing of what it holds: a
// layer appended whose sizes no network can have. And documents cut short,
// corrupted, nested past the reader's depth, or no document at all: the
// load ends, and what the paradigm holds afterwards is still a network.
std::string ConformanceKit::HostileDocuments() const {
    Network p = Create();
    const Catalogue c = Catalogue::Of(*p);
    if (KitNetwork::Build(*p, c) == 0) return "no layer could be inserted through the catalogue's method";
    const std::string document = KitNetwork::Save(*p);

    // The first layer's element again, in a slot of its own, with sizes
    // that overflow, are negative, or pass any bound.
    const std::size_t begin = document.find("<Layer Index = \"");
    const std::size_t close = document.find("</Layer>", begin);
    const std::size_t tail = document.rfind("</General>");
    long inserting = -1;
    for (std::size_t i = 0; i < c.general.size(); ++i) {
        if (c.general[i].method && c.general[i].meta == Norvel::kInsertsLayer) inserting = static_cast<long>(i);
    }
    if (begin != std::string::npos && close != std::string::npos && tail != std::string::npos && inserting >= 0) {
        const std::string layer = document.substr(begin, close + 9 - begin);
        const ParInfo* method = (*p->GetParameterInfo(Norvel::kTypeGeneral, 0))[static_cast<std::size_t>(inserting)];
        static const char* const kSizes[][2] = {{"2147483647", "2147483647"}, {"-3", "2"}, {"1000000", "1000000"}};
        for (const auto& size : kSizes) {
            std::string hostile = layer;
            const std::size_t open = hostile.find('"');
            hostile.replace(open + 1, hostile.find('"', open + 1) - open - 1, "40");
            for (ULong a = 0; a < 2 && method->GetArgument(a) != nullptr; ++a) {
                const std::string par = "<Par Name = \"" + method->GetArgument(a)->GetName() + "\" Value = \"";
                const std::size_t at = hostile.find(par);
                if (at == std::string::npos) continue;
                const std::size_t value = at + par.size();
                hostile.replace(value, hostile.find('"', value) - value, size[a]);
            }
            const std::string text = document.substr(0, tail) + hostile + document.substr(tail);
            const std::string what = std::string("a layer of ") + size[0] + " x " + size[1];
            Network q = Create();
            Long end = 0;
            if (LoadsWhole(*q, text, end)) return what + " is not refused";
            IDX slot(Norvel::kTypeLayer, 40, General());
            if (q->ExistsObject(slot)) return what + " is refused, but the layer exists";
            if (KitNetwork::Save(*q) != document) {
                return what + " is refused, but changed the network\n" +
                       RoundTripSequence::Difference(document, KitNetwork::Save(*q));
            }
        }
    }

    std::vector<std::pair<std::string, std::string>> damaged;
    for (int k = 1; k <= 8; ++k) {
        damaged.emplace_back("the document cut at byte " + std::to_string(document.size() * k / 9),
                             document.substr(0, document.size() * k / 9));
    }
    std::uint32_t s = 88172645u;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    for (int k = 0; k < 8; ++k) {
        std::string flipped = document;
        for (int n = 0; n < 12; ++n) flipped[next() % flipped.size()] = static_cast<char>(next() & 0xFF);
        damaged.emplace_back("the document with bytes changed (" + std::to_string(k) + ")", flipped);
    }
    std::string noise(4096, '\0');
    for (char& ch : noise) ch = static_cast<char>(next() & 0xFF);
    damaged.emplace_back("random bytes", noise);
    std::string deep = "<General>\n";
    for (int k = 0; k < 6000; ++k) deep += "<Layer Index = \"0\">\n";
    damaged.emplace_back("layers nested 6000 deep", deep);
    for (const auto& [what, text] : damaged) {
        Network q = Create();
        Long end = 0;
        LoadsWhole(*q, text, end);
        const std::string failure = StillWhole(*q, Create(), what);
        if (!failure.empty()) return failure;
    }
    return std::string();
}

}  // namespace NorvelCheck
