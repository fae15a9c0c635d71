// Loads any input as an NNML document into a new paradigm, into one that
// holds a small network and into one layer of it, then saves the result.
// Sanitizers and libFuzzer's limits report crashes, leaks, hangs and
// unbounded memory.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

#include "MiniNet.h"

namespace {

// Takes and drops whatever the writer writes.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void LoadAndSave(Norvel::Paradigm& paradigm, const Norvel::IDX& target, const std::string& text) {
    std::istringstream in(text);
    paradigm.LoadNNML(target, in);
    Discard sink;
    std::ostream out(&sink);
    paradigm.SaveNNML(Norvel::IDX(Norvel::kTypeGeneral, 0), out);
}

void SmallNetwork(Norvel::MiniNet& net) {
    net.InsertLayer(2, 1);
    net.InsertLayer(3, 2);
    net.InsertTract(1, 0);
    net.InsertTract(1, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Norvel::IDX general(Norvel::kTypeGeneral, 0);
    {
        Norvel::MiniNet fresh;
        LoadAndSave(fresh, general, text);
    }
    {
        Norvel::MiniNet net;
        SmallNetwork(net);
        LoadAndSave(net, general, text);
    }
    {
        Norvel::MiniNet net;
        SmallNetwork(net);
        LoadAndSave(net, Norvel::MiniNet::LayerIndex(1), text);
    }
    return 0;
}
