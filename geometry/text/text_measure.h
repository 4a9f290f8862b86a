// Measuring text for layout: the width, line height and descent, in device
// units, of a text set in a font at a point size.
//
// Text objects measure their lines through their view
// (kel_view_model::measure_text). A window may measure with the toolkit on
// its GUI thread; everything else (exports, batch runs, modules laying out
// labels on the worker thread, tests) measures headless, with FreeType over
// the faces of the font catalogue. The two agree to about a device unit: the
// headless measure is the unhinted advance of each character (with the
// font's pair kerning) and the font's own ascender and descender, at the
// 96 units per inch of a screen, so a point size p gives an em of p * 4 / 3
// units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class kel_string;

// The em of a point size, in device units (96 per inch, as a screen).
inline constexpr double kel_text_em_per_point = 96.0 / 72.0;

struct kel_text_extent {
    double width = 0.0;    // advance of the whole text
    double height = 0.0;   // line height: ascent plus descent
    double descent = 0.0;  // below the baseline, positive
};

class kel_text_measurer {
public:
    virtual ~kel_text_measurer() = default;
    // Measures the text in the font named by the description
    // ("family:<family>-face:<face>..."), falling back to the default face
    // for a null description or a family the catalogue does not hold. An
    // empty text has a width of 0 and the font's height. False (out zero)
    // when no font can be had or the size is below 1.
    [[nodiscard]] virtual bool measure(const kel_string* font_description, int point_size, const kel_string* text,
                                       kel_text_extent& out) = 0;
};

// The process's headless measurer: safe to call from any thread at once.
// Faces come from the font catalogue (which must be filled before other
// threads start, as always); without a catalogue entry the family is
// matched through fontconfig, and failing that the system's sans-serif face
// is used.
kel_text_measurer& kel_headless_text_measurer();

// The advance of every character of a text and the font's ascent and
// descent, in ems of the font: unhinted, a pair's kerning added to the
// advance of its first character. Devices that place each character
// themselves (the metafile writer) scale them to their font size.
struct kel_text_advances {
    std::vector<double> advances;  // one per character of the text
    double ascent = 0.0;
    double descent = 0.0;  // below the baseline, positive
};

// Measures in the font named by the description, chosen and replaced as
// the headless measurer does. False (out empty) when no font can be had.
[[nodiscard]] bool kel_measure_advances(const kel_string* font_description, std::u32string_view text,
                                        kel_text_advances& out);

// The face the headless measurer sets a font description in: the same
// choice and the same fallbacks, so that a device drawing a laid-out text
// uses the face its boxes were measured with.
struct kel_text_face {
    std::string file;             // the font file (native path)
    std::string postscript_name;  // the face's own; empty when it has none
    std::string family;           // the face's own family name (UTF-8)
    bool bold = false;
    bool italic = false;
};

// False (out empty) when no font can be had at all.
[[nodiscard]] bool kel_find_text_face(const kel_string* font_description, kel_text_face& out);
