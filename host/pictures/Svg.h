#ifndef NORVEL_PICTURES_SVG_H
#define NORVEL_PICTURES_SVG_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelPictures {

// Builds one standalone SVG document as text: a viewBox so that it scales,
// the title and a description first, then the drawing. Numbers are written
// the same way on every platform and in every locale, so that the same data
// give the same bytes.
class Svg {
public:
    Svg(double width, double height, const std::string& title, const std::string& description);

    // Appends the text of elements that the caller has formatted.
    void Raw(const std::string& text) { body_ += text; }

    void Rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "");
    void Line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
              const std::string& extra = "");
    void Circle(double cx, double cy, double r, const std::string& fill, const std::string& extra = "");
    void Path(const std::string& d, const std::string& attributes);
    // anchor: "start", "middle" or "end".
    void Text(double x, double y, const std::string& text, const char* anchor, double size,
              const std::string& extra = "");
    // The text element that Text appends, for a caller that places it later.
    static std::string TextElement(double x, double y, const std::string& text, const char* anchor, double size,
                                   const std::string& extra = "");
    // A horizontal colour bar from `low` to `high` with `centre` white, its
    // three values written below it and `label` above; `light`: the scale's
    // light shades (Palette::DivergingLight).
    void ColourBar(double x, double y, double w, double h, double low, double centre, double high,
                   const std::string& label, bool light = false);
    // The same for the sequential scale: white at `low`, dark blue at `high`.
    void SequentialBar(double x, double y, double w, double h, double low, double high, const std::string& label);
    // The whole document.
    std::string Finish() const;

    // Fixed notation with at most two decimals, no trailing zeros, "-0" as "0".
    static std::string Num(double value);
    // A value label: `digits` significant digits, exponent form for very
    // large or very small magnitudes; the minus sign as U+2212.
    static std::string Label(double value, int digits = 4);
    // Text for element content and attribute values.
    static std::string Escape(const std::string& text);

private:
    double width_;
    double height_;
    std::string head_;
    std::string body_;
    int gradients_ = 0;
};

}  // namespace NorvelPictures

#endif
