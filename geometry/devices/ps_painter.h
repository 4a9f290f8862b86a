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

#include "geometry/devices/ps_like_painter.h"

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

class kel_ps_painter : public kel_ps_like_painter {
public:
    kel_ps_painter(kel_ascii_rw& writer, const kel_view_model& view);
    ~kel_ps_painter() override;

    void end_object(const kel_vector& anchor, const kel_string* id, const kel_string* name) override;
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

    // What was written and not yet handed to the writer.
    const std::string& pending() const { return out_; }
    void flush();

protected:
    // The operators: "gs" / "gr"; paths of "mt" and "lt", "x y w h re",
    // "closepath"; "clip newpath" ("eoclip newpath"); "fl" ("eofill");
    // "st [] 0 sd", which strokes and
    // drops the dash ("st" alone after a point's cross, which has none).
    // An outline: the dash, the width "lw", "1 lj" round joins around a
    // polygon, "0 lj" mitred ones around a rectangle, then the colour.
    // Gradient: "2 lw 0 lj", then per step the colour and a stroked line
    // or circle ("arc st"). Hatch: the colour, "tr", "rt"; lines each with
    // their width, dots "0 360 arc fl".
    //
    // An ellipse is traced in a frame moved to the centre, turned and
    // scaled to it, and the frame is undone before the painting operator,
    // so a stroke keeps its width all round; one without two positive
    // radii is traced along its outline polygon.
    kel_pattern_device pattern_device() const override { return kel_pattern_device::postscript; }
    void save_state() override { out_ += "gs\n"; }
    void restore_state() override { out_ += "gr\n"; }
    void trace(std::span<const kel_vector> points) override;
    void trace_rect(const kel_bounds& box) override;
    void trace_arc(const kel_arc_figure& arc) override;
    void close_trace() override { out_ += "closepath\n"; }
    void clip_to_trace() override { out_ += "clip newpath\n"; }
    void clip_to_trace_even_odd() override { out_ += "eoclip newpath\n"; }
    void set_fill_color(const kel_color& color) override { this->color(color); }
    void fill_trace() override { out_ += "fl\n"; }
    void fill_trace_even_odd() override { out_ += "eofill\n"; }
    void begin_outline(const kel_stroke_style& stroke, outline_kind kind) override;
    void stroke_trace(outline_kind kind) override;
    void begin_gradient() override { out_ += "2 lw\n0 lj\n"; }
    void gradient_step(const kel_gradient_step& step) override;
    void set_hatch_color(const kel_color& color, bool dots) override {
        (void)dots;
        this->color(color);
    }
    void move_frame(const kel_vector& origin) override;
    void turn_frame(double degrees) override;
    void hatch_line(const kel_hatch_stroke& line) override;
    void hatch_dot(const kel_vector& centre, double radius) override;

private:
    void number(double v) { kel_ps_append_number(out_, v); }
    void color(const kel_color& c);

    kel_ascii_rw& writer_;
    std::string out_;
};
