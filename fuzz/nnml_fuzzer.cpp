// Loads any input as an NNML document into new paradigms, into ones that
// hold a small network and into one layer of such a network, then saves the
// result; a Retrovane network also runs a learning step on what it loaded.
// Sanitizers and libFuzzer's limits report crashes, leaks, hangs and
// unbounded memory.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "MiniNet.h"
#include "RetrovaneParadigm.h"

namespace {

using Norvel::IDX;
using Norvel::Paradigm;
using Norvel::RetrovaneParadigm;

const IDX kGeneral(Norvel::kTypeGeneral, 0);

// Takes what the writer writes up to a limit, then fails: the stream throws,
// which ends the save. A network within the fuzz build's storage bound may
// hold two million values, and writing them all would measure the
// formatting, not the reader; the writer's every way is met in the first
// pieces.
class Sink : public std::streambuf {
public:
    static constexpr std::streamsize kLimit = 1 << 16;

protected:
    int overflow(int c) override {
        if (taken_ >= kLimit) return traits_type::eof();
        ++taken_;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        if (taken_ >= kLimit) return 0;
        taken_ += n;
        return n;
    }

private:
    std::streamsize taken_ = 0;
};

void LoadAndSave(Paradigm& paradigm, const IDX& target, const std::string& text) {
    std::istringstream in(text);
    paradigm.LoadNNML(target, in);
    Sink sink;
    std::ostream out(&sink);
    out.exceptions(std::ios_base::badbit);
    paradigm.SaveNNML(kGeneral, out);
}

void SmallNetwork(Norvel::MiniNet& net) {
    net.InsertLayer(2, 1);
    net.InsertLayer(3, 2);
    net.InsertTract(1, 0);
    net.InsertTract(1, 1);
}

// Drives the Retrovane paradigm as a host does: sizes in the method's
// arguments, the layer or tract made active, then the method.
void Run(RetrovaneParadigm& net, Norvel::ULong method, const IDX& active) {
    net.SetActiveObject(active);
    net.ExecuteMethod(method, kGeneral);
}

void InsertLayer(RetrovaneParadigm& net, Norvel::Long width, Norvel::Long height) {
    Norvel::ParInfo* m = (*net.GetParameterInfo(Norvel::kTypeGeneral, 0))[RetrovaneParadigm::kInsertLayer];
    m->GetArgument(0)->SetLong(width);
    m->GetArgument(1)->SetLong(height);
    Run(net, RetrovaneParadigm::kInsertLayer, IDX());
}

IDX Layer(Norvel::ULong slot) { return IDX(Norvel::kTypeLayer, slot, kGeneral); }

// Input 0, slot 1 emptied, hidden 2 with a tract to itself, output 3, and a
// skip from 0 to 3.
void SmallNetwork(RetrovaneParadigm& net) {
    InsertLayer(net, 2, 1);
    InsertLayer(net, 1, 1);
    InsertLayer(net, 2, 2);
    InsertLayer(net, 2, 1);
    Run(net, RetrovaneParadigm::kDeleteLayer, Layer(1));
    const Norvel::ULong tracts[][2] = {{2, 0}, {2, 2}, {3, 2}, {3, 0}};
    for (const auto& t : tracts) {
        Run(net, RetrovaneParadigm::kInsertTract, IDX(Norvel::kTypeTract, Layer(t[0]), Layer(t[1])));
    }
}

// Whether a learning step stays cheap: a step costs the weights plus the
// square of the slots, and the storage bound lets a document build networks
// where that is hundreds of millions. Counted through the object walk, with
// the counting itself bounded.
bool Moderate(RetrovaneParadigm& net) {
    constexpr Norvel::ULong kMaxSlots = 256;
    constexpr Norvel::ULong kMaxNodes = 2048;  // weights at most kMaxNodes squared
    Norvel::ULong nodes = 0;
    IDX general = kGeneral;
    for (IDX layer = net.GetFirstObject(Norvel::kTypeLayer, general); !net.IsEndObject(layer); net.NextObject(layer)) {
        if (layer.GetIndex() >= kMaxSlots) return false;
        for (IDX node = net.GetFirstObject(Norvel::kTypeNode, layer); !net.IsEndObject(node); net.NextObject(node)) {
            if (++nodes > kMaxNodes) return false;
        }
    }
    return true;
}

// What was loaded must hold together: one feed-forward pass and one learning
// step where the network can be ordered ("Sweep" would run "Epochs" times,
// which the document sets).
void Learn(RetrovaneParadigm& net) {
    if (!Moderate(net)) return;
    Run(net, RetrovaneParadigm::kUpsweep, IDX());
    Run(net, RetrovaneParadigm::kDownsweep, IDX());
}

void LoadAndLearn(RetrovaneParadigm& net, const IDX& target, const std::string& text) {
    LoadAndSave(net, target, text);
    Learn(net);
}

}  // namespace

// Documents longer than this are what reach the reader's limits (nesting,
// index paths, text lengths), which do not depend on the network they are
// loaded into: they are loaded into three of the six paradigms, so that an
// execution stays cheap.
constexpr std::size_t kLong = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool all = size <= kLong;
    {
        Norvel::MiniNet fresh;
        LoadAndSave(fresh, kGeneral, text);
    }
    if (all) {
        Norvel::MiniNet net;
        SmallNetwork(net);
        LoadAndSave(net, kGeneral, text);
    }
    if (all) {
        Norvel::MiniNet net;
        SmallNetwork(net);
        LoadAndSave(net, Norvel::MiniNet::LayerIndex(1), text);
    }
    {
        RetrovaneParadigm fresh;
        fresh.SetSeed(1);
        LoadAndLearn(fresh, kGeneral, text);
    }
    {
        RetrovaneParadigm net;
        net.SetSeed(1);
        SmallNetwork(net);
        LoadAndLearn(net, kGeneral, text);
    }
    if (all) {
        RetrovaneParadigm net;
        net.SetSeed(1);
        SmallNetwork(net);
        LoadAndLearn(net, Layer(2), text);
    }
    return 0;
}
