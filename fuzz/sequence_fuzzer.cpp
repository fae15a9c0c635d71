// Random host sessions with a network of either paradigm, taken from the
// fuzzer's bytes (the first byte picks Retrovane or Topovane): every method
// with its arguments and active object, parameters of objects that exist
// and that do not, learning. Whatever network they make must save and load
// back as itself and go on as the original does
// (host/check/RoundTripSequence.h); a difference prints the smallest
// sequence that still shows it and aborts, and coverage leads the fuzzer to
// what random sequences miss.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RetrovaneRoundTrip.h"
#include "TopovaneRoundTrip.h"

namespace {

using NorvelCheck::RoundTripSequence;

// Each choice takes as many bytes as its range needs; past the end every
// choice is 0 and the sequence ends.
class ByteChoices : public RoundTripSequence::Choices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    Norvel::ULong Below(Norvel::ULong n) override {
        std::uint64_t value = 0;
        for (std::uint64_t range = 1; range < n && at_ < size_; range <<= 8) value = (value << 8) | data_[at_++];
        return static_cast<Norvel::ULong>(value % n);
    }
    bool Exhausted() const override { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const RoundTripSequence::Subject subject =
        data[0] % 2 == 0 ? roundtrip::RetrovaneSubject() : roundtrip::TopovaneSubject();
    const NorvelCheck::Catalogue catalogue = NorvelCheck::Catalogue::Of(*subject.create());
    ByteChoices choices(data + 1, size - 1);
    const RoundTripSequence s = RoundTripSequence::Generate(choices, 200, catalogue);
    if (s.Check(subject).empty()) return 0;
    const RoundTripSequence small = s.Shrunk(subject);
    std::fprintf(stderr, "a network that does not come back as saved; the smallest sequence:\n%s%s\n",
                 small.Text().c_str(), small.Check(subject).c_str());
    std::abort();
}
