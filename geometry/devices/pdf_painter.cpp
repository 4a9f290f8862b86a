/*
 * Draws paths, colours, gradients, hatches and images on a libharu page. The tracing methods
 * gather path operators as text in path_, with coordinates in whole hundredths of a unit, and
 * write_path sends that text to the page's stream in one write, then updates the library's record
 * of the page by hand. The stroke, fill or clip call that follows relies on that record to find an
 * open path. Widths, colours and dashes therefore have to be set before a trace begins, since
 * libharu refuses them inside a path.
 */
#include "geometry/devices/pdf_painter.h"

#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <hpdf_utils.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/devices/figures.h"
#include "geometry/devices/patterns.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// NaN and the infinities become 0 instead of reaching the library.
HPDF_REAL f(double v) { return std::isfinite(v) ? static_cast<HPDF_REAL>(v) : 0.0f; }
HPDF_REAL unit(std::uint8_t byte) { return static_cast<HPDF_REAL>(byte / 255.0); }

// A coordinate of a path at the page's resolution: in hundredths of a unit
// (of a point on an exported page, finer than any printer's dot), within
// the library's range (beyond 32767 a coordinate is 32767); a value that
// is not finite is 0.
long long hundredths(double v) { return std::isfinite(v) ? std::llround(std::clamp(v, -32767.0, 32767.0) * 100) : 0; }

// The shortest text of a number of hundredths ("12", "12.5", "-0.07") and
// a blank.
void put_hundredths(std::string& out, long long h) {
    // The sign is written apart because h / 100 loses it between -1 and 0: -7 has the quotient 0,
    // and "-0.07" comes from the sign, "0", "." and "07".
    if (h < 0) {
        out += '-';
        h = -h;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, h / 100);
    out.append(digits, written.ptr);
    // Whole numbers get no point, and a trailing zero is dropped: 1250 leaves 50 and ends as
    // "12.5", while 1207 leaves 7 and keeps its inner zero as "12.07".
    if (const int cents = static_cast<int>(h % 100)) {
        out += '.';
        out += static_cast<char>('0' + cents / 10);
        if (cents % 10) out += static_cast<char>('0' + cents % 10);
    }
    out += ' ';
}

// libharu keeps a page's attributes behind an untyped pointer, so the cast holds only for a handle
// that really is a page.
HPDF_PageAttr attributes_of(HPDF_Page page) { return static_cast<HPDF_PageAttr>(page->attr); }

}  // namespace

// The painter keeps the address of dc, so dc must outlive it.
kel_pdf_painter::kel_pdf_painter(kel_pdf_dc& dc, const kel_view_model& view)
    : kel_ps_like_painter(view), page_(dc.page), dc_(&dc) {}

// ------------------------------------------------------------ paths

void kel_pdf_painter::move_to(double x, double y) {
    // The rounded point is kept twice: as the start of the path, which write_path reports to the
    // library, and as the last point, against which line_to compares.
    start_x_ = last_x_ = hundredths(x);
    start_y_ = last_y_ = hundredths(y);
    put_hundredths(path_, last_x_);
    put_hundredths(path_, last_y_);
    path_ += "m\n";
}

void kel_pdf_painter::line_to(double x, double y) {
    const long long hx = hundredths(x), hy = hundredths(y);
    // A segment that ends on the same hundredth as the point before is left out: 10.001 and 10.004
    // are both 1000. Comparing the rounded values keeps dense polylines short without moving any
    // point that is written.
    if (hx == last_x_ && hy == last_y_) return;
    last_x_ = hx;
    last_y_ = hy;
    put_hundredths(path_, hx);
    put_hundredths(path_, hy);
    path_ += "l\n";
}

void kel_pdf_painter::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    // The control points are written but not remembered, since only the end becomes the current
    // point. Unlike a line, a curve that ends where it began is kept, because it may leave the
    // point and return.
    for (double v : {x1, y1, x2, y2}) put_hundredths(path_, hundredths(v));
    last_x_ = hundredths(x3);
    last_y_ = hundredths(y3);
    put_hundredths(path_, last_x_);
    put_hundredths(path_, last_y_);
    path_ += "c\n";
}

void kel_pdf_painter::write_path() {
    if (path_.empty()) return;
    HPDF_PageAttr attr = attributes_of(page_);
    // A path begins or goes on only outside text and other objects; there
    // the library's own operator reports the page's state as it would.
    if (!(attr->gmode & (HPDF_GMODE_PAGE_DESCRIPTION | HPDF_GMODE_PATH_OBJECT))) {
        // The gathered text is dropped here too, or it would be put in front of the next path.
        path_.clear();
        HPDF_Page_MoveTo(page_, 0, 0);
        return;
    }
    const HPDF_STATUS written = HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(path_.data()),
                                                  static_cast<HPDF_UINT>(path_.size()));
    // Cleared before the result is looked at, so a failed write leaves nothing behind for the next
    // path.
    path_.clear();
    if (written != HPDF_OK) {
        (void)HPDF_CheckError(page_->error);
        return;
    }
    // The text went past the library's own path operators, so their bookkeeping is done here.
    // Without this mode the stroke, fill and clip calls would be refused.
    attr->gmode = HPDF_GMODE_PATH_OBJECT;
    attr->str_pos = {static_cast<HPDF_REAL>(start_x_ / 100.0), static_cast<HPDF_REAL>(start_y_ / 100.0)};
    attr->cur_pos = {static_cast<HPDF_REAL>(last_x_ / 100.0), static_cast<HPDF_REAL>(last_y_ / 100.0)};
}

void kel_pdf_painter::trace(std::span<const kel_vector> points) {
    if (points.empty()) return;
    move_to(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) line_to(points[i].x, points[i].y);
    write_path();
}

void kel_pdf_painter::trace_rect(const kel_bounds& b) {
    // The corners at the page's resolution, so that boxes side by side
    // share their edges.
    start_x_ = last_x_ = hundredths(b.min.x);
    start_y_ = last_y_ = hundredths(b.min.y);
    put_hundredths(path_, start_x_);
    put_hundredths(path_, start_y_);
    // The width is the difference of two rounded edges, not a rounded width. A box from 0.004 that
    // is 1.004 wide has its edges at 0 and 101 hundredths, so 101 is written; rounding the width
    // alone would give 100 and leave a gap before a neighbour starting at 1.008.
    put_hundredths(path_, hundredths(b.min.x + b.width()) - start_x_);
    put_hundredths(path_, hundredths(b.min.y + b.height()) - start_y_);
    path_ += "re\n";
    write_path();
}

void kel_pdf_painter::trace_circle(double x, double y, double r) {
    // Handle length for a quarter circle drawn as one cubic, close to 4/3 tan(22.5°): a radius of
    // 10 gives handles of 5.52. The four quarters start at the left, pass through y + r first and
    // end exactly on the starting point.
    const double k = 0.552 * r;
    move_to(x - r, y);
    curve_to(x - r, y + k, x - k, y + r, x, y + r);
    curve_to(x + k, y + r, x + r, y + k, x + r, y);
    curve_to(x + r, y - k, x + k, y - r, x, y - r);
    curve_to(x - k, y - r, x - r, y - k, x - r, y);
    write_path();
}

// Needs a path traced just before. The clip operator only marks the path; ending it without
// painting puts the clip into effect and lets other page operators follow.
void kel_pdf_painter::clip_to_trace() {
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
}

// As clip_to_trace, but a point is inside when the outlines enclose it an odd number of times, so
// an inner ring cuts a hole whichever way it runs.
void kel_pdf_painter::clip_to_trace_even_odd() {
    HPDF_Page_Eoclip(page_);
    HPDF_Page_EndPath(page_);
}

void kel_pdf_painter::set_fill_color(const kel_color& c) {
    const HPDF_REAL r = unit(c.red), g = unit(c.green), b = unit(c.blue);
    // Outside the states where the operator is allowed, the library's own
    // call reports the page's state as it would.
    if (HPDF_Page_CheckState(page_, HPDF_GMODE_PAGE_DESCRIPTION | HPDF_GMODE_TEXT_OBJECT) != HPDF_OK) {
        HPDF_Page_SetRGBFill(page_, r, g, b);
        return;
    }
    const std::string& text = fill_text(c);
    HPDF_PageAttr attr = attributes_of(page_);
    if (HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(text.data()),
                          static_cast<HPDF_UINT>(text.size())) != HPDF_OK) {
        (void)HPDF_CheckError(page_->error);
        return;
    }
    // Keeps the library's record of the fill colour in step with what was written to the stream
    // directly.
    attr->gstate->rgb_fill.r = r;
    attr->gstate->rgb_fill.g = g;
    attr->gstate->rgb_fill.b = b;
    attr->gstate->cs_fill = HPDF_CS_DEVICE_RGB;
}

// Returns the fill operator for a colour, formatted once and then found by its packed 24-bit key:
// 255, 128, 0 has the key 0xFF8000. The reference is good only until the next call, which may move
// the entries or reuse the slot.
const std::string& kel_pdf_painter::fill_text(const kel_color& c) {
    const std::uint32_t key = std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    for (const auto& [known, text] : fill_texts_)
        if (known == key) return text;
    // The operator as the library writes it: each component by its own
    // number formatting, blanks between, then "rg".
    char buffer[HPDF_TMP_BUF_SIZ] = {};
    char* end = buffer + sizeof buffer - 1;
    // Each call returns the position just past its digits, where the blank goes and the next
    // number continues.
    char* at = HPDF_FToA(buffer, unit(c.red), end);
    *at++ = ' ';
    at = HPDF_FToA(at, unit(c.green), end);
    *at++ = ' ';
    at = HPDF_FToA(at, unit(c.blue), end);
    std::string text(buffer, at);
    text += " rg\012";
    if (fill_texts_.size() < most_fill_texts) return fill_texts_.emplace_back(key, std::move(text)).second;
    // A page of many colours: the oldest text gives way.
    auto& slot = fill_texts_[next_fill_slot_];
    next_fill_slot_ = (next_fill_slot_ + 1) % most_fill_texts;
    slot = {key, std::move(text)};
    return slot.second;
}

// Runs before the outline is traced. The stroke must have a colour; a null dash leaves the line
// solid.
void kel_pdf_painter::begin_outline(const kel_stroke_style& stroke, outline_kind kind) {
    if (stroke.dash) dash(*stroke.dash);
    // A negative width counts as 0, which PDF draws as the thinnest line the device can make.
    HPDF_Page_SetLineWidth(page_, f(std::max(stroke.width, 0.0)));
    const kel_color& c = *stroke.color;
    HPDF_Page_SetRGBStroke(page_, unit(c.red), unit(c.green), unit(c.blue));
    // A miter limit of 2 cuts off corners sharper than 60 degrees, since the miter is 1 /
    // sin(angle / 2) line widths long; a right angle, at about 1.41, stays pointed.
    if (kind == outline_kind::polygon || kind == outline_kind::cross) HPDF_Page_SetMiterLimit(page_, 2.0f);
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
}

void kel_pdf_painter::stroke_trace(outline_kind) {
    HPDF_Page_Stroke(page_);
    // begin_outline sets a dash only when there is one, so without this reset the pattern would
    // carry over to later solid lines.
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
}

void kel_pdf_painter::fill_and_stroke_trace(outline_kind) {
    HPDF_Page_FillStroke(page_);
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
}

void kel_pdf_painter::begin_gradient() {
    HPDF_Page_SetLineWidth(page_, 2);
    HPDF_Page_SetLineCap(page_, HPDF_BUTT_END);
}

void kel_pdf_painter::gradient_step(const kel_gradient_step& s) {
    HPDF_Page_SetRGBStroke(page_, unit(s.red), unit(s.green), unit(s.blue));
    if (s.circle) {
        trace_circle(s.x1, s.y1, s.r);
    } else {
        move_to(s.x1, s.y1);
        line_to(s.x2, s.y2);
        write_path();
    }
    // Stroking also ends the path, which allows the next step to set its colour.
    HPDF_Page_Stroke(page_);
}

void kel_pdf_painter::set_hatch_color(const kel_color& c, bool dots) {
    // Dots are filled circles and lines are strokes, so the colour goes to the one that hatch_dot
    // or hatch_line will use.
    if (dots)
        HPDF_Page_SetRGBFill(page_, unit(c.red), unit(c.green), unit(c.blue));
    else
        HPDF_Page_SetRGBStroke(page_, unit(c.red), unit(c.green), unit(c.blue));
}

void kel_pdf_painter::move_frame(const kel_vector& origin) {
    // Each concatenation acts within the frame already in force: a turn made after this move goes
    // around the new origin, while one made before it would swing the move itself.
    HPDF_Page_Concat(page_, 1, 0, 0, 1, f(origin.x), f(origin.y));
}

void kel_pdf_painter::turn_frame(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    // Counter-clockwise with y up: 90 degrees takes (1, 0) to (0, 1).
    HPDF_Page_Concat(page_, f(std::cos(a)), f(std::sin(a)), f(-std::sin(a)), f(std::cos(a)), 0, 0);
}

void kel_pdf_painter::hatch_line(const kel_hatch_stroke& l) {
    HPDF_Page_SetLineWidth(page_, f(l.width));
    move_to(l.x1, l.y1);
    line_to(l.x2, l.y2);
    write_path();
    HPDF_Page_Stroke(page_);
}

void kel_pdf_painter::hatch_dot(const kel_vector& c, double r) {
    trace_circle(c.x, c.y, r);
    HPDF_Page_Fill(page_);
}

void kel_pdf_painter::dash(const kel_gdash& dash) {
    if (!page_) return;
    // The pattern starts with a dash, as PDF expects: a gap of 3 and a dash of 5 in device units
    // become 5, 3. An empty pattern leaves the page's dash as it is.
    const std::vector<std::uint16_t> pattern =
        kel_pdf_dash_pattern(kel_dash_device_lengths(dash.desc_list, view_.pixels_per_world));
    if (pattern.empty()) return;
    HPDF_Page_SetDash(page_, pattern.data(), static_cast<HPDF_UINT>(pattern.size()), 0);
}

// Draws 8-bit RGBA pixels, four bytes each with no padding between rows, into the given box. PDF
// keeps opacity in a separate grey image, so colour and alpha are split first. False means that a
// needed input was missing or a library call failed.
bool kel_pdf_draw_rgba(kel_pdf_dc& dc, const std::uint8_t* rgba, std::uint32_t pixel_width, std::uint32_t pixel_height,
                       double x, double y, double width, double height) {
    if (!dc.page || !dc.document || !rgba || pixel_width == 0 || pixel_height == 0) return false;
    // Widened before multiplying, so the product is not cut to 32 bits: 65536 by 65536 would
    // otherwise give 0.
    const std::size_t n = std::size_t(pixel_width) * pixel_height;
    std::vector<HPDF_BYTE> color(n * 3), alpha(n);
    bool translucent = false;
    for (std::size_t i = 0; i < n; ++i) {
        color[3 * i] = rgba[4 * i];
        color[3 * i + 1] = rgba[4 * i + 1];
        color[3 * i + 2] = rgba[4 * i + 2];
        alpha[i] = rgba[4 * i + 3];
        translucent = translucent || alpha[i] != 255;
    }
    HPDF_Image image =
        HPDF_LoadRawImageFromMem(dc.document, color.data(), pixel_width, pixel_height, HPDF_CS_DEVICE_RGB, 8);
    if (!image) return false;
    // Opaque pictures go without a mask. When a needed mask fails, the function returns before
    // drawing, so the picture does not appear with its transparency lost.
    if (translucent) {
        HPDF_Image mask =
            HPDF_LoadRawImageFromMem(dc.document, alpha.data(), pixel_width, pixel_height, HPDF_CS_DEVICE_GRAY, 8);
        if (!mask || HPDF_Image_AddSMask(image, mask) != HPDF_OK) return false;
    }
    return HPDF_Page_DrawImage(dc.page, image, f(x), f(y), f(width), f(height)) == HPDF_OK;
}

// ------------------------------------------------------------ figures

void kel_pdf_painter::trace_arc(const kel_arc_figure& arc) {
    const kel_vector& m = arc.centre;
    // The arc is centre + u cos t + v sin t, so u and v may differ in length or be skewed. The
    // tangent below is its derivative and gives the direction of the curve handles.
    auto at = [&](double t) {
        return kel_vector{m.x + arc.u.x * std::cos(t) + arc.v.x * std::sin(t),
                          m.y + arc.u.y * std::cos(t) + arc.v.y * std::sin(t), 0.0};
    };
    auto tangent = [&](double t) {
        return kel_vector{-arc.u.x * std::sin(t) + arc.v.x * std::cos(t),
                          -arc.u.y * std::sin(t) + arc.v.y * std::cos(t), 0.0};
    };
    const bool full = !arc.pie && !arc.open;
    const double t0 = arc.start * std::numbers::pi / 180.0;
    const double sweep = (full ? 360.0 : arc.end - arc.start) * std::numbers::pi / 180.0;
    // Quarters at most: the cubic through the image of a circular arc of
    // h radians with handles 4/3 tan(h/4) long is the image of the cubic
    // of the circle, the closest there is.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double h = sweep / pieces;
    // A quarter gives about 0.552. For a sweep that runs backwards both h and k are negative, so
    // the handles still point along the drawing direction.
    const double k = 4.0 / 3.0 * std::tan(h / 4);
    const kel_vector start = at(t0);
    if (arc.pie) {
        move_to(m.x, m.y);
        line_to(start.x, start.y);
    } else {
        move_to(start.x, start.y);
    }
    for (int i = 0; i < pieces; ++i) {
        const double a = t0 + i * h, b = t0 + (i + 1) * h;
        const kel_vector p0 = at(a), p3 = at(b), d0 = tangent(a), d3 = tangent(b);
        // The second handle is subtracted because the tangent at p3 points onwards, away from this
        // piece.
        curve_to(p0.x + k * d0.x, p0.y + k * d0.y, p3.x - k * d3.x, p3.y - k * d3.y, p3.x, p3.y);
    }
    if (arc.pie) line_to(m.x, m.y);
    // Closing joins the ends of a full ellipse as a corner instead of leaving two butt ends.
    if (full) path_ += "h\n";
    write_path();
}

namespace {

// A path can be made: libharu refuses a painting operator without one.
bool drawable(const kel_arc_figure& arc) {
    // Covers every number trace_arc reads from the figure. The angles matter most there: the sweep
    // becomes a whole count of pieces, and a NaN or an infinity has no such count.
    return std::isfinite(arc.start) && std::isfinite(arc.end) && std::isfinite(arc.u.x) && std::isfinite(arc.u.y) &&
           std::isfinite(arc.v.x) && std::isfinite(arc.v.y) && std::isfinite(arc.centre.x) &&
           std::isfinite(arc.centre.y);
}

}  // namespace

bool kel_pdf_painter::traceable(const kel_arc_figure& arc) const { return drawable(arc); }
