#ifndef NORVEL_NNML_CHARS_H
#define NORVEL_NNML_CHARS_H

#include <cstddef>
#include <istream>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Norvel {
namespace Nnml {

// The document's characters one at a time, as `in.get(c)` gives them, read
// straight from the characters the stream's buffer holds: no sentry and no
// update of the buffer per character. The characters taken are committed to
// the buffer (Commit) before anything else reads the stream, so that it
// stands where the same `get` calls would have left it. What `get` does
// besides is kept: a stream that is not good gives nothing and fails; the
// end of input sets eofbit and failbit; an exception from the buffer sets
// badbit (which throws when the stream's exception mask asks for it). The
// tied stream is flushed once, by the sentry that Start takes, instead of
// before every character.
class Chars {
public:
    explicit Chars(std::istream& in) noexcept : in_(in) {}
    Chars(const Chars&) = delete;
    Chars& operator=(const Chars&) = delete;
    ~Chars() { Commit(); }

    // Flushes the tied stream, as the first `get` would.
    static void Start(std::istream& in);

    bool Get(char& c) {
        if (next_ == end_) return Refill(c);
        c = *next_++;
        return true;
    }

    // How a token ended: at one of its stop characters, at one character
    // more than it has room for, or because the stream gave out.
    enum Token { kStopped, kTooLong, kFailed };

    // Appends characters to `text` up to the first ' ', '\r', '\n' or '<',
    // which is read and given in `stop`, as a `get` per character would.
    // `room` characters may be appended; the one after them is read and
    // kTooLong returned.
    Token ReadToken(std::string& text, std::size_t room, char& stop) {
        for (;;) {
            // Within the buffer's area, a whole run at once.
            const char* p = FindStop(next_, end_);
            const auto run = static_cast<std::size_t>(p - next_);
            if (run > room) {
                text.append(next_, room);
                next_ += room + 1;
                return kTooLong;
            }
            text.append(next_, run);
            room -= run;
            next_ += run;
            if (next_ != end_) {
                stop = *next_++;
                return kStopped;
            }
            char c;
            if (!Refill(c)) return kFailed;
            if (IsStop(c)) {
                stop = c;
                return kStopped;
            }
            if (room == 0) return kTooLong;
            text.push_back(c);
            --room;
        }
    }

    void Commit() noexcept;

private:
    static bool IsStop(char c) noexcept { return c == ' ' || c == '\r' || c == '\n' || c == '<'; }

    // The first stop character in [p, end), or end; sixteen at a time.
    static const char* FindStop(const char* p, const char* end) noexcept {
#if defined(__SSE2__) && defined(__GNUC__)
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i open = _mm_set1_epi8('<');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, cr)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, open)));
            const int mask = _mm_movemask_epi8(hit);
            if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
#endif
        while (p != end && !IsStop(*p)) ++p;
        return p;
    }

    // The buffer's next character, refilling its area when that is used up.
    bool Refill(char& c);

    std::istream& in_;
    char* next_ = nullptr;  // the area of the buffer being read, [next_, end_)
    char* end_ = nullptr;
};

}  // namespace Nnml
}  // namespace Norvel

#endif
