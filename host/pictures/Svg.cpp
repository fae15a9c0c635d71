/*
 * Collects SVG markup as text. The constructor fills head_ with the opening tag, title and
 * description, the drawing methods append to body_ in call order, and Finish joins the two and
 * closes the document. Coordinates go through Num and numbers meant for readers through Label.
 * Text content is escaped here, but fills, strokes, path data, extra attributes and Raw text are
 * inserted unchanged, so callers must pass them as valid markup.
 */
#include "Svg.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "Palette.h"

namespace NorvelPictures {

namespace {

const char kMinus[] = "\xE2\x88\x92";  // U+2212, the typographic minus

}  // namespace

Svg::Svg(double width, double height, const std::string& title, const std::string& description)
    : width_(width), height_(height) {
    head_ = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Num(width) + " " + Num(height) +
            "\" width=\"" + Num(width) + "\" height=\"" + Num(height) +
            "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" role=\"img\">\n<title>" + Escape(title) +
            "</title>\n<desc>" + Escape(description) + "</desc>\n";
    // The white background comes first, so that everything drawn later lies on top of it.
    body_ = "<rect x=\"0\" y=\"0\" width=\"" + Num(width) + "\" height=\"" + Num(height) + "\" fill=\"#ffffff\"/>\n";
}

std::string Svg::Num(double value) {
    // An SVG number cannot be NaN or infinite, so such a coordinate becomes 0 and the document
    // stays well formed.
    if (!std::isfinite(value)) return "0";
    // Rounding comes before the zero test: -0.004 rounds to negative zero, which compares equal to
    // 0 and is written without a sign.
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == 0.0) return "0";
    char buffer[64];
    // std::to_chars ignores the locale, so the decimal separator is a point everywhere.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return "0";
    // Two decimals are always present here, so stripping zeros stops at the point at the latest:
    // 100.00 becomes "100." and then "100", and 12.50 becomes "12.5".
    std::string text(buffer, r.ptr);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string Svg::Label(double value, int digits) {
    if (std::isnan(value)) return "n/a";
    if (std::isinf(value)) return value > 0 ? "\xE2\x88\x9E" : std::string(kMinus) + "\xE2\x88\x9E";
    if (value == 0.0) return "0";
    // The digits are made from the magnitude and the sign is added at the end, so that no ASCII
    // hyphen gets in front of the number.
    const double magnitude = std::fabs(value);
    char buffer[64];
    std::to_chars_result r;
    if (magnitude >= 1e-3 && magnitude < 1e6) {
        r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::general, digits);
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, digits > 3 ? 2 : 1);
    }
    std::string text(buffer, r.ptr);
    // "1.50e-05" reads better as "1.5e-5".
    const std::size_t e = text.find('e');
    // The general format can also yield an exponent: 123456 with four digits comes out as
    // "1.235e+05" and leaves here as "1.235e5". The zeros are trimmed only behind a decimal point,
    // which also ends the loop.
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (mantissa.back() == '0') mantissa.pop_back();
            if (mantissa.back() == '.') mantissa.pop_back();
        }
        const int exponent = std::atoi(text.c_str() + e + 1);
        text = mantissa + "e" + (exponent < 0 ? kMinus : "") + std::to_string(std::abs(exponent));
    }
    return value < 0 ? kMinus + text : text;
}

// Works byte by byte, once over the input, so text that is already escaped would be escaped again.
// The cast to unsigned char lets the bytes of multi-byte UTF-8 characters, which may be negative
// as char, pass unchanged. Single quotes are kept, so attribute values need double quotes around
// them.
std::string Svg::Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters are not allowed in XML 1.0 text.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    out += '?';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

void Svg::Rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra) {
    body_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
             "\" fill=\"" + fill + "\"" + (extra.empty() ? "" : " " + extra) + "/>\n";
}

void Svg::Line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
               const std::string& extra) {
    body_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
             "\" stroke=\"" + stroke + "\" stroke-width=\"" + Num(width) + "\"" + (extra.empty() ? "" : " " + extra) +
             "/>\n";
}

void Svg::Circle(double cx, double cy, double r, const std::string& fill, const std::string& extra) {
    body_ += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\" fill=\"" + fill + "\"" +
             (extra.empty() ? "" : " " + extra) + "/>\n";
}

void Svg::Path(const std::string& d, const std::string& attributes) {
    body_ += "<path d=\"" + d + "\" " + attributes + "/>\n";
}

std::string Svg::TextElement(double x, double y, const std::string& text, const char* anchor, double size,
                             const std::string& extra) {
    std::string e = "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) + "\"";
    // "start" is SVG's default and is left out. The conversion to std::string compares the
    // characters, not the pointers.
    if (std::string(anchor) != "start") e += std::string(" text-anchor=\"") + anchor + "\"";
    if (!extra.empty()) e += " " + extra;
    return e + ">" + Escape(text) + "</text>\n";
}

void Svg::Text(double x, double y, const std::string& text, const char* anchor, double size,
               const std::string& extra) {
    body_ += TextElement(x, y, text, anchor, size, extra);
}

void Svg::ColourBar(double x, double y, double w, double h, double low, double centre, double high,
                    const std::string& label, bool light) {
    // The counter is shared by both kinds of bar and never reset, so that each gradient in the
    // document has its own id for the rectangle's url(#...) to refer to.
    const std::string id = "bar" + std::to_string(gradients_++);
    body_ += "<defs><linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">";
    for (std::size_t k = 0; k < Palette::kDivergingStops; ++k) {
        // Stops are evenly spaced from 0 to 1: with seven of them, k = 3 sits at 0.5. The centre's
        // label therefore always belongs at the middle of the bar, even when low and high are not
        // equally far from it.
        const double offset = static_cast<double>(k) / static_cast<double>(Palette::kDivergingStops - 1);
        body_ += "<stop offset=\"" + Num(offset) + "\" stop-color=\"" +
                 (light ? Palette::DivergingStopLight(k) : std::string(Palette::DivergingStop(k))) + "\"/>";
    }
    body_ += "</linearGradient></defs>\n";
    body_ += "<g class=\"colour-bar\">\n";
    Text(x + w / 2, y - 5, label, "middle", 11);
    Rect(x, y, w, h, "url(#" + id + ")", "stroke=\"#555555\" stroke-width=\"0.5\"");
    Text(x, y + h + 12, Label(low), "start", 10);
    Text(x + w / 2, y + h + 12, Label(centre), "middle", 10);
    Text(x + w, y + h + 12, Label(high), "end", 10);
    body_ += "</g>\n";
}

void Svg::SequentialBar(double x, double y, double w, double h, double low, double high, const std::string& label) {
    // An id of its own: pictures shown side by side in one page share ids,
    // and the diverging bars' would be taken for this one.
    const std::string id = "sequential-bar" + std::to_string(gradients_++);
    body_ += "<defs><linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">";
    for (std::size_t k = 0; k < Palette::kSequentialStops; ++k) {
        // Five stops give the offsets 0, 0.25, 0.5, 0.75 and 1.
        const double offset = static_cast<double>(k) / static_cast<double>(Palette::kSequentialStops - 1);
        body_ += "<stop offset=\"" + Num(offset) + "\" stop-color=\"" + Palette::SequentialStop(k) + "\"/>";
    }
    body_ += "</linearGradient></defs>\n";
    body_ += "<g class=\"colour-bar\">\n";
    Text(x + w / 2, y - 5, label, "middle", 11);
    Rect(x, y, w, h, "url(#" + id + ")", "stroke=\"#555555\" stroke-width=\"0.5\"");
    Text(x, y + h + 12, Label(low), "start", 10);
    Text(x + w, y + h + 12, Label(high), "end", 10);
    body_ += "</g>\n";
}

// Leaves the collected text untouched, so drawing may continue and Finish may be called again.
std::string Svg::Finish() const { return head_ + body_ + "</svg>\n"; }

}  // namespace NorvelPictures
