/*
 * Parses SVG text once, in the constructor, and answers the tests' questions from the resulting
 * tree. Find() and Text() both filter the list that All() builds, and the static helpers read the
 * attributes of a single element. Element pointers belong to the XML document held here, so they
 * are good only while this object lives. A failed parse throws nothing; it shows in Parsed() and
 * Error().
 */
#ifndef NORVEL_TESTS_SVGDOCUMENT_H
#define NORVEL_TESTS_SVGDOCUMENT_H

#include <tinyxml2.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A picture parsed by a real XML parser, with the queries the tests need.
class SvgDocument {
public:
    explicit SvgDocument(const std::string& text) {
        parsed_ = document_.Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS;
        if (!parsed_) error_ = document_.ErrorStr();
    }

    bool Parsed() const { return parsed_; }
    const std::string& Error() const { return error_; }
    const tinyxml2::XMLElement* Root() const { return document_.RootElement(); }

    // Every element, depth first.
    std::vector<const tinyxml2::XMLElement*> All() const {
        std::vector<const tinyxml2::XMLElement*> out;
        // The loop takes siblings and the recursion takes children, so a parent comes before its
        // children. A null root ends the loop at once and leaves the list empty.
        std::function<void(const tinyxml2::XMLElement*)> walk = [&](const tinyxml2::XMLElement* e) {
            for (; e != nullptr; e = e->NextSiblingElement()) {
                out.push_back(e);
                walk(e->FirstChildElement());
            }
        };
        walk(Root());
        return out;
    }
    // Elements named `name` whose class list holds `cls` (any class when empty).
    std::vector<const tinyxml2::XMLElement*> Find(const std::string& name, const std::string& cls = "") const {
        std::vector<const tinyxml2::XMLElement*> out;
        for (const tinyxml2::XMLElement* e : All()) {
            if (name != e->Name()) continue;
            if (!cls.empty()) {
                const char* c = e->Attribute("class");
                if (c == nullptr) continue;
                // The class list is compared word by word, so "axis" matches "x axis" but not
                // "axis-label".
                std::istringstream words(c);
                std::string w;
                bool found = false;
                while (words >> w) found = found || w == cls;
                if (!found) continue;
            }
            out.push_back(e);
        }
        return out;
    }
    // All text of the document, element contents joined by newlines.
    std::string Text() const {
        std::string text;
        for (const tinyxml2::XMLElement* e : All()) {
            // GetText() gives only text that comes before any child element; text after a child is
            // left out.
            if (e->GetText() != nullptr) text += std::string(e->GetText()) + "\n";
        }
        return text;
    }

    static double Number(const tinyxml2::XMLElement* e, const char* attribute) {
        const char* v = e->Attribute(attribute);
        // A missing attribute reads as 0, just like one that says 0.
        return v == nullptr ? 0.0 : std::strtod(v, nullptr);
    }
    static std::string String(const tinyxml2::XMLElement* e, const char* attribute) {
        const char* v = e->Attribute(attribute);
        return v == nullptr ? std::string() : std::string(v);
    }
    // The "x,y x,y ..." list of a polyline.
    static std::vector<std::pair<double, double>> Points(const tinyxml2::XMLElement* e) {
        std::vector<std::pair<double, double>> out;
        std::istringstream in(String(e, "points"));
        std::string pair;
        while (in >> pair) {
            // For "10,20.5" the comma is at 2, so x is read from "10" and y from "20.5".
            const std::size_t comma = pair.find(',');
            out.emplace_back(std::strtod(pair.substr(0, comma).c_str(), nullptr),
                             std::strtod(pair.substr(comma + 1).c_str(), nullptr));
        }
        return out;
    }

private:
    tinyxml2::XMLDocument document_;
    bool parsed_ = false;
    std::string error_;
};

#endif
