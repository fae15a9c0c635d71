// Prints what a saved network is made of on this platform: generator draws,
// activations and the text of numbers written and read back. The native and
// the Windows build must print the same bytes (cmake/CrossCompare.cmake).
//
//   cross_probe random|exp|text [-o FILE]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "Logistic.h"
#include "norvel/Random.h"

namespace {

std::uint64_t Bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double FromBits(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

std::string Hex(double d) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Bits(d)));
    return text;
}

// A generator of our own for the arguments, so both builds probe the same ones.
struct Sequence {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
};

// The initial weights and biases of a network: draws of nnrand(2) mapped to
// (v - 1) * InitWts.
void ProbeRandom(std::ostream& out) {
    for (Norvel::ULong seed : {0u, 1u, 42u, 123456789u, 0xFFFFFFFFu}) {
        Norvel::Random generator(false);
        generator.SetSeed(seed);
        out << "seed " << seed << '\n';
        for (int i = 0; i < 200; ++i) {
            const double v = generator.Number(2);
            out << Hex(v) << ' ' << (v - 1.0) * 0.5 << '\n';
        }
    }
}

// The activation function over the range a net input takes, and beyond.
void ProbeExp(std::ostream& out) {
    out.precision(17);
    Sequence s;
    for (int i = 0; i < 20000; ++i) {
        const double scale = i % 3 == 0 ? 1.0 : i % 3 == 1 ? 40.0 : 750.0;
        const double x = (2.0 * s.Unit() - 1.0) * scale;
        const double a = Norvel::Logistic(x);
        out << Hex(x) << ' ' << Hex(Norvel::PortableExp(x)) << ' ' << Hex(a) << ' ' << a << '\n';
    }
}

// Numbers as a document holds them: written with six digits (the stream's
// default) and with 17, and read back.
void ProbeText(std::ostream& out) {
    const double special[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.0 / 3.0, 2.0 / 3.0, 1e-5, 1.5e-7, 123456.5,
                              1234567.0, 9.999995e-5, 1e100, 1e-100, 1.7976931348623157e308,
                              2.2250738585072014e-308, 4.9406564584124654e-324, 0.60000000000000009,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    Sequence s;
    for (int i = 0; i < 20000 + static_cast<int>(sizeof special / sizeof special[0]); ++i) {
        double x;
        if (i < static_cast<int>(sizeof special / sizeof special[0])) {
            x = special[i];
        } else if (i % 2 == 0) {
            x = FromBits(s.Next());  // any double, every exponent
            if (x != x) continue;
        } else {
            x = (2.0 * s.Unit() - 1.0) * (i % 3 == 0 ? 1e-6 : 10.0);  // weights and activations
        }
        std::ostringstream six;
        std::ostringstream full;
        full.precision(17);
        six << x;
        full << x;
        double back6 = 0.0;
        double back17 = 0.0;
        std::istringstream(six.str()) >> back6;
        std::istringstream(full.str()) >> back17;
        out << six.str() << ' ' << full.str() << ' ' << Hex(back6) << ' ' << (Bits(back17) == Bits(x) ? "exact" : "LOST")
            << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "-o")) {
        std::fprintf(stderr, "usage: cross_probe random|exp|text [-o FILE]\n");
        return 2;
    }
    std::ostringstream out;
    const std::string what = argv[1];
    if (what == "random") {
        ProbeRandom(out);
    } else if (what == "exp") {
        ProbeExp(out);
    } else if (what == "text") {
        ProbeText(out);
    } else {
        std::fprintf(stderr, "cross_probe: unknown probe %s\n", argv[1]);
        return 2;
    }
    if (argc == 4) {
        // Lines end with a line feed on every platform.
        std::ofstream file(argv[3], std::ios::binary);
        file << out.str();
        return file.flush() ? 0 : 1;
    }
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::cout << out.str();
    return std::cout.flush() ? 0 : 1;
}
