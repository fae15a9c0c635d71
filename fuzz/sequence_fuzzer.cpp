// Random host sessions with a Retrovane network, taken from the fuzzer's
// bytes: every method with its arguments and active object, parameters of
// objects that exist and that do not, learning. Whatever network they make
// must save and load back as itself and go on as the original does
// (tests/plugin/RoundTripSequence.h); a difference prints the smallest
// sequence that still shows it and aborts, and coverage leads the fuzzer to
// what random sequences miss.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RoundTripSequence.h"

namespace {

using roundtrip::RoundTripSequence;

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
    ByteChoices choices(data, size);
    const RoundTripSequence s = RoundTripSequence::Generate(choices, 200);
    if (s.Check().empty()) return 0;
    const RoundTripSequence small = s.Shrunk();
    std::fprintf(stderr, "a network that does not come back as saved; the smallest sequence:\n%s%s\n",
                 small.Text().c_str(), small.Check().c_str());
    std::abort();
}
