#include "Chars.h"

#include <algorithm>
#include <ios>
#include <limits>
#include <streambuf>

namespace Norvel {
namespace Nnml {

namespace {

using Traits = std::istream::traits_type;

// Reading position of a stream buffer: a buffer's get area is reachable only
// from a class derived from std::streambuf.
class GetArea : public std::streambuf {
public:
    static char* Next(std::streambuf& b) { return (b.*&GetArea::gptr)(); }
    static char* End(std::streambuf& b) { return (b.*&GetArea::egptr)(); }
    // Moves the buffer's reading position n characters on, within its area.
    static void Advance(std::streambuf& b, std::ptrdiff_t n) {
        for (; n > 0; n -= std::numeric_limits<int>::max()) {
            (b.*&GetArea::gbump)(static_cast<int>(std::min<std::ptrdiff_t>(n, std::numeric_limits<int>::max())));
        }
    }
};

}  // namespace

void Chars::Start(std::istream& in) { std::istream::sentry enter(in, true); }

void Chars::Commit() noexcept {
    if (next_ != nullptr) {
        std::streambuf& buffer = *in_.rdbuf();
        GetArea::Advance(buffer, next_ - GetArea::Next(buffer));
    }
    next_ = end_ = nullptr;
}

bool Chars::Refill(char& c) {
    Commit();
    if (!in_.good()) {
        in_.setstate(std::ios_base::failbit);
        return false;
    }
    std::istream::int_type ch;
    try {
        std::streambuf& buffer = *in_.rdbuf();
        ch = buffer.sgetc();
        if (!Traits::eq_int_type(ch, Traits::eof())) {
            char* next = GetArea::Next(buffer);
            char* end = GetArea::End(buffer);
            if (next != end) {
                // A buffered source: read its area from here on.
                next_ = next;
                end_ = end;
                c = *next_++;
                return true;
            }
            ch = buffer.sbumpc();  // a source without a buffer
        }
    } catch (...) {
        in_.setstate(std::ios_base::badbit);
        return false;
    }
    if (Traits::eq_int_type(ch, Traits::eof())) {
        in_.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return false;
    }
    c = Traits::to_char_type(ch);
    return true;
}

}  // namespace Nnml
}  // namespace Norvel
