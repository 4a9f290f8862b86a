/*
 * Turns drawing operations into PostScript text that uses the procedure names defined in the
 * prolog. The tracing, colour and frame methods append operands and operators to out_, operands
 * first because PostScript is a stack language. Nothing reaches the writer until flush(), which
 * runs at the end of an object and in the destructor. The order of calls is therefore the order of
 * the drawing: pen and colour first, then the path, then the operator that paints it.
 */
#include "geometry/devices/ps_painter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/ascii_rw.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/patterns.h"
#include "geometry/viewmodel/view_model.h"

// "col" takes red, green, blue from 0 to 255: each of its three rounds divides the top value and
// rolls it to the bottom, so the order is restored at the end. "sf" expects the size below the
// font name on the stack, and builds the re-encoded font only when kel_fonts does not know the
// name yet.
const char* const kel_eps_prolog =
    "/col {255 div 3 1 roll 255 div 3 1 roll 255 div 3 1 roll setrgbcolor} bind def\n"
    "/lt /lineto load def\n"
    "/mt /moveto load def\n"
    "/rmt /rmoveto load def\n"
    "/tr /translate load def\n"
    "/sc /scale load def\n"
    "/rt /rotate load def\n"
    "/st /stroke load def\n"
    "/fl /fill load def\n"
    "/gs /gsave load def\n"
    "/gr /grestore load def\n"
    "/lw /setlinewidth load def\n"
    "/lj /setlinejoin load def\n"
    "/sd /setdash load def\n"
    "/re {4 -2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def\n"
    // Text: strings are cp1252 bytes, so every font is re-encoded to
    // cp1252 once (kept in kel_fonts by name) before it is scaled.
    "/kel_cp1252 ISOLatin1Encoding length array ISOLatin1Encoding exch copy def\n"
    "[39 /quotesingle 45 /hyphen 96 /grave 128 /Euro 129 /.notdef 130 /quotesinglbase 131 /florin\n"
    " 132 /quotedblbase 133 /ellipsis 134 /dagger 135 /daggerdbl 136 /circumflex 137 /perthousand\n"
    " 138 /Scaron 139 /guilsinglleft 140 /OE 141 /.notdef 142 /Zcaron 143 /.notdef 144 /.notdef\n"
    " 145 /quoteleft 146 /quoteright 147 /quotedblleft 148 /quotedblright 149 /bullet 150 /endash\n"
    " 151 /emdash 152 /tilde 153 /trademark 154 /scaron 155 /guilsinglright 156 /oe 157 /.notdef\n"
    " 158 /zcaron 159 /Ydieresis] aload length 2 idiv {kel_cp1252 3 1 roll put} repeat\n"
    "/kel_fonts 16 dict def\n"
    "/sf {kel_fonts 1 index known not {dup dup findfont dup length dict begin\n"
    " {1 index /FID ne {def} {pop pop} ifelse} forall /Encoding kel_cp1252 def currentdict end\n"
    " /kel_font exch definefont kel_fonts 3 1 roll put} if\n"
    " kel_fonts exch get exch scalefont setfont} bind def\n";

// Fixed notation is written with six decimals and then shortened: 2.5 becomes "2.500000" and then
// "2.5", while 3 becomes "3.000000" and loses its point too. Values in exponent form, such as
// 0.00005 as "5e-05", skip the trimming, which could cut zeros off the exponent.
void kel_append_short_number(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;  // PostScript has no text for these
    char text[64];
    const double a = std::fabs(value);
    const bool exponent = a > 0 && (a < 0.0001 || a >= 1e10);
    const auto r = std::to_chars(text, text + sizeof text, value,
                                 exponent ? std::chars_format::general : std::chars_format::fixed, 6);
    std::size_t len = static_cast<std::size_t>(r.ptr - text);
    if (!exponent) {
        if (const void* dot = std::memchr(text, '.', len)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(dot) - text);
            while (len > at + 1 && text[len - 1] == '0') --len;
            if (len == at + 1) len = at;
        }
    }
    out.append(text, len);
}

kel_ps_painter::kel_ps_painter(kel_ascii_rw& writer, const kel_view_model& view)
    : kel_ps_like_painter(view), writer_(writer) {}

// The writer is held by reference and used here a last time, so it must outlive the painter.
kel_ps_painter::~kel_ps_painter() { flush(); }

void kel_ps_painter::flush() {
    if (out_.empty()) return;
    (void)writer_.write_text(out_.c_str());
    // Cleared whatever the write returned, so text is never handed over twice and a failed write
    // is not repeated.
    out_.clear();
}

void kel_ps_painter::end_object(const kel_vector&, const kel_string*, const kel_string*) { flush(); }

void kel_ps_painter::color(const kel_color& c) {
    number(c.red);
    number(c.green);
    number(c.blue);
    out_ += "col\n";
}

void kel_ps_painter::trace(std::span<const kel_vector> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        number(points[i].x);
        number(points[i].y);
        out_ += i == 0 ? "mt\n" : "lt\n";
    }
}

void kel_ps_painter::trace_rect(const kel_bounds& b) {
    number(b.min.x);
    number(b.min.y);
    number(b.width());
    number(b.height());
    // "re" closes its own path, so no "closepath" is needed after it. The blank in place of a line
    // feed lets the painting operator follow on the same line.
    out_ += "re ";
}

void kel_ps_painter::begin_outline(const kel_stroke_style& stroke, outline_kind kind) {
    // A cross gets no dash here, and stroke_trace matches this by resetting the dash for the other
    // kinds only. The two conditions must change together.
    if (stroke.dash && kind != outline_kind::cross) dash(*stroke.dash);
    number(stroke.width);
    out_ += "lw\n";
    if (kind == outline_kind::polygon) out_ += "1 lj\n";
    if (kind == outline_kind::rectangle) out_ += "0 lj\n";
    // The colour is dereferenced without a test, so a stroke passed here must have one.
    color(*stroke.color);
}

void kel_ps_painter::stroke_trace(outline_kind kind) { out_ += kind == outline_kind::cross ? "st\n" : "st [] 0 sd\n"; }

void kel_ps_painter::gradient_step(const kel_gradient_step& s) {
    number(s.red);
    number(s.green);
    number(s.blue);
    out_ += "col\n";
    number(s.x1);
    number(s.y1);
    if (s.circle) {
        number(s.r);
        // "arc" would join itself to a current point with a line; there is none here, because the
        // "st" that ends the previous step also clears the path.
        out_ += "0 360 arc st\n";
    } else {
        out_ += "mt\n";
        number(s.x2);
        number(s.y2);
        out_ += "lt st\n";
    }
}

void kel_ps_painter::move_frame(const kel_vector& origin) {
    number(origin.x);
    number(origin.y);
    out_ += "tr\n";
}

void kel_ps_painter::turn_frame(double degrees) {
    number(degrees);
    out_ += "rt\n";
}

void kel_ps_painter::hatch_line(const kel_hatch_stroke& l) {
    number(l.width);
    out_ += "lw\n";
    number(l.x1);
    number(l.y1);
    out_ += "mt\n";
    number(l.x2);
    number(l.y2);
    out_ += "lt\nst\n";
}

void kel_ps_painter::hatch_dot(const kel_vector& c, double radius) {
    number(c.x);
    number(c.y);
    number(radius);
    out_ += "0 360 arc fl\n";
}

void kel_ps_painter::dash(const kel_gdash& dash) {
    const std::vector<double> lengths = kel_dash_device_lengths(dash.desc_list, view_.pixels_per_world);
    if (lengths.size() < 2) return;
    out_ += "[ ";
    for (double d : kel_dash_rotated(lengths)) {
        kel_ps_append_number(out_, d);
        out_ += ' ';
    }
    out_ += " ] 0 sd\n";
}

namespace {

// A NaN radius already fails the comparison with 0; the finite test is there for infinity. Both
// radii are later used as divisors.
bool has_radii(const kel_arc_figure& arc) {
    return arc.x_radius > 0 && arc.y_radius > 0 && std::isfinite(arc.x_radius) && std::isfinite(arc.y_radius);
}

}  // namespace

void kel_ps_painter::trace_arc(const kel_arc_figure& arc) {
    if (!has_radii(arc)) {
        trace(arc.outline);
        return;
    }
    const double a = arc.x_radius, b = arc.y_radius;
    number(arc.centre.x);
    number(arc.centre.y);
    out_ += "tr\n";
    if (arc.rotation != 0) {
        number(arc.rotation);
        out_ += "rt\n";
    }
    // Only y is scaled, so the arc is drawn with the x radius. With radii 20 and 10 this writes "1
    // 0.5 sc", an arc of radius 20, and later "1 2 sc" to undo it.
    out_ += "1 ";
    number(b / a);
    out_ += "sc\n";
    // With a current point at the centre, "arc" first draws a line to its start; the "lt" after it
    // leads back to the centre.
    if (arc.pie) out_ += "0 0 mt\n";
    out_ += "0 0 ";
    number(a);
    number(arc.start);
    number(arc.end);
    out_ += "arc\n";
    if (arc.pie) out_ += "0 0 lt\n";
    // The frame is undone in reverse order: scale, turn, move. Points already in the path keep
    // their place, since PostScript fixes them when they are added.
    out_ += "1 ";
    number(a / b);
    out_ += "sc\n";
    if (arc.rotation != 0) {
        number(-arc.rotation);
        out_ += "rt\n";
    }
    number(-arc.centre.x);
    number(-arc.centre.y);
    out_ += "tr\n";
}
