// How much a PNG screenshot shows: prints its width, height, the share of
// pixels that are not (nearly) white, and the number of distinct colours.
// Reads 8-bit RGB or RGBA without interlacing, as Chromium writes them.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// PNG stores integers with the most significant byte first, so 00 00 01 00 gives 256. The caller
// must have four readable bytes at p.
std::uint32_t Big(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

int Fail(const char* what) {
    std::fprintf(stderr, "png_ink: %s\n", what);
    return 1;
}

// Picks whichever neighbour lies closest to a + b - c. Ties go to a, then b, and that order must
// match the encoder's or the decoded bytes drift. With a=10, b=20, c=12 the estimate is 18, the
// distances are 8, 2 and 6, and b wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: png_ink FILE.png");
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return Fail("not a PNG file");
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<unsigned char> packed;
    // The 12 bytes are a chunk's length, type and checksum around its data; the checksum is
    // stepped over, not verified.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Big(&file[at]);
        // The loop condition keeps this subtraction from wrapping below zero.
        if (length > file.size() - at - 12) return Fail("truncated chunk");
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const unsigned char* data = &file[at + 8];
        if (type == "IHDR") {
            width = Big(data);
            height = Big(data + 4);
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) return Fail("unsupported PNG form");
            channels = data[9] == 2 ? 3 : 4;
            if (width == 0 || height == 0 || width > 10000 || height > 10000) return Fail("unlikely size");
        } else if (type == "IDAT") {
            // The IDAT chunks are slices of one zlib stream, so they are joined in file order
            // before inflating.
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (channels == 0) return Fail("no header");
    const std::size_t stride = std::size_t(width) * channels;
    // Each row carries one filter byte ahead of its pixels: an RGB row 2 pixels wide takes 7
    // bytes.
    std::vector<unsigned char> raw((stride + 1) * height);
    uLongf size = static_cast<uLongf>(raw.size());
    // size goes in as the buffer's capacity and comes back as the bytes written; a short result is
    // refused, so every row below is filled.
    if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != raw.size()) {
        return Fail("cannot inflate the image");
    }
    std::vector<unsigned char> image(stride * height);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* line = &raw[y * (stride + 1) + 1];
        unsigned char* out = &image[y * stride];
        const unsigned char* up = y > 0 ? &image[(y - 1) * stride] : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // Neighbours come from the rebuilt image, not from raw, so rows and bytes must be
            // handled in ascending order. Those outside the image count as 0.
            const int a = x >= std::size_t(channels) ? out[x - channels] : 0;
            const int b = up ? up[x] : 0;
            const int c = up && x >= std::size_t(channels) ? up[x - channels] : 0;
            int v = line[x];
            switch (filter) {
                case 0: break;
                case 1: v += a; break;
                case 2: v += b; break;
                case 3: v += (a + b) / 2; break;
                case 4: v += Paeth(a, b, c); break;
                default: return Fail("bad filter");
            }
            // The cast keeps the sum modulo 256, as the filters require: 250 + 10 is stored as 4.
            out[x] = static_cast<unsigned char>(v);
        }
    }
    std::size_t inked = 0;
    std::set<std::uint32_t> colours;
    for (std::size_t p = 0; p < std::size_t(width) * height; ++p) {
        const unsigned char* px = &image[p * channels];
        // One channel below 235 is enough to count; alpha is ignored.
        if (px[0] < 235 || px[1] < 235 || px[2] < 235) ++inked;
        // The set stops growing at 100000, so that printed count means "at least".
        if (colours.size() < 100000) colours.insert((std::uint32_t(px[0]) << 16) | (px[1] << 8) | px[2]);
    }
    std::printf("%u %u %.4f %zu\n", width, height, double(inked) / (double(width) * height), colours.size());
    return 0;
}
