// The PostScript device: the text writer of an EPS file, after the prolog
// that defines the short procedure names every drawing uses ("col", "mt",
// "lt", "fl", "st", "gs", "gr", "lw", "lj", "sd", "tr", "rt" ...). The
// writer's end-of-line option is off: every text written here carries its
// own "\n". Device y points up; coordinates are written as doubles.
//
// Numbers are written in the short form of kel_string::set_double (plain
// decimals without trailing zeros, "%g" below 1e-4 and from 1e10) followed
// by one blank. A painter gathers an object's text and hands it to the
// writer when the object ends (and when it is destroyed); a failed write is
// the writer's to report (kel_ascii_rw::io_failed).
#pragma once

#include <string>
#include <string_view>

#include "geometry/devices/painter.h"

class kel_ascii_rw;

// The prolog definitions, one per line, in the order the EPS export writes
// them between "%%BeginProlog" and "%%EndProlog".
extern const char* const kel_eps_prolog;

// Appends the number in the short form of kel_string::set_double (without
// the cost of a kel_string); a value that is not finite is written as 0.
void kel_append_short_number(std::string& out, double value);
// The same followed by one blank.
inline void kel_ps_append_number(std::string& out, double value) {
    kel_append_short_number(out, value);
    out.push_back(' ');
}

// Appends the bytes as a PostScript string followed by " show" and a line
// feed: "(", ")" and the backslash are preceded by a backslash, bytes
// above 127 (and control bytes) are written as a backslash and three octal
// digits, so the text stays 7-bit.
void kel_ps_append_show(std::string& out, std::string_view bytes);

class kel_ps_painter : public kel_painter {
public:
    kel_ps_painter(kel_ascii_rw& writer, const kel_view_model& view);
    ~kel_ps_painter() override;

    void end_object(const kel_vector& anchor, const kel_string* id, const kel_string* name) override;
    // "gs", the path, "clip newpath"; always true.
    bool begin_clip(std::span<const kel_vector> points) override;
    // "gr".
    void end_clip() override;
    // "2 lw 0 lj", then per step the colour and a stroked line or circle.
    void fill_gradient(const kel_ggrad& gradient) override;
    // The colour, the frame moved to the box centre and turned by angle 1,
    // the first family (lines, or dots with the weft flag), then turned on
    // to angle 2 for the second family.
    void fill_hatch(const kel_ghatch& hatch, const kel_color& color) override;
    // Fill: the colour, the path, "fl". Outline: the dash, the width "lw",
    // "1 lj", the colour, the path ("closepath" when closed), then
    // "st [] 0 sd", which strokes and drops the dash.
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
    // A masked image (ImageType 3, mask interleaved with the samples, rows
    // bottom-up in hexadecimal): "FF" masks a pixel whose alpha is not 0,
    // "00" shows it. Nothing for a box without width or height.
    void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) override;
    // The font at the em ("sf"; the face's PostScript name, else the
    // default face's), then per line "gs", the frame moved to the box's
    // bottom-left corner and turned, the string shown from the baseline,
    // "gr". Strings are 7-bit: cp1252 bytes above 127 are written \ooo.
    void draw_text(const kel_text_block& text) override;

    // The dash as "[ a  b  ... ] 0 sd" in the rotated order; nothing for
    // fewer than two lengths.
    void dash(const kel_gdash& dash);
    // ---- figures (geometry/devices/figures.h)
    // "gs", the box ("x y w h re"), "clip newpath".
    bool begin_clip_rect(const kel_bounds& device_box) override;
    // Fill: the colour, the box, "re fl". Outline: the dash, the width
    // "lw", "0 lj" (mitred corners), the colour, the box, "re st [] 0 sd".
    void draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) override;
    // "gs", the arc's path, "clip newpath".
    bool begin_clip_arc(const kel_arc_figure& arc) override;
    // Fill: the colour, the path, "fl". Outline: the dash, the width "lw",
    // the colour, the path, "st [] 0 sd". The path is built in a frame
    // moved to the centre, turned and scaled to the ellipse, and the frame
    // is undone before the painting operator, so a stroke keeps its width
    // all round. An ellipse without two positive radii is drawn along its
    // outline polygon.
    void draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) override;
    // The cross: "0 lw", the colour, two lines through the box's centre
    // across the whole box, "st"; the diamond: the colour, its path, "fl".
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;

    // What was written and not yet handed to the writer.
    const std::string& pending() const { return out_; }
    void flush();

private:
    void number(double v) { kel_ps_append_number(out_, v); }
    void color(const kel_color& c);
    void path(std::span<const kel_vector> points);
    void box(const kel_bounds& b);
    void arc_path(const kel_arc_figure& arc);
    void hatch_lines(std::span<const double> lengths, double angle);
    void hatch_dots(std::span<const double> lengths, double angle);
    kel_bounds visible() const;

    kel_ascii_rw& writer_;
    std::string out_;
};
