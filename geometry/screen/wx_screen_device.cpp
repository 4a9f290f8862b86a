/*
 * Carries out the screen device's pens, brushes, fonts, clipping and shapes on a wxDC. Where that
 * context draws through cairo, clipping and exactly sized text go to cairo directly; otherwise the
 * toolkit's own calls are used. Setters change the state that later drawing calls use, and a new
 * clip first removes the one before it. The count of cairo saves ties each clip to its removal, so
 * other code must not leave saves of its own open on that context.
 */
#include "geometry/screen/wx_screen_device.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/region.h>

#include <algorithm>
#include <cmath>

// set_pen casts these enums straight to the toolkit's, so the values must agree. The last check
// allows the dash bytes to be read as wxDash.
static_assert(static_cast<int>(kel_pen_style::solid) == wxPENSTYLE_SOLID);
static_assert(static_cast<int>(kel_pen_style::dot) == wxPENSTYLE_DOT);
static_assert(static_cast<int>(kel_pen_style::user_dash) == wxPENSTYLE_USER_DASH);
static_assert(static_cast<int>(kel_pen_style::transparent) == wxPENSTYLE_TRANSPARENT);
static_assert(static_cast<int>(kel_pen_join::round) == wxJOIN_ROUND);
static_assert(static_cast<int>(kel_pen_cap::butt) == wxCAP_BUTT);
static_assert(sizeof(wxDash) == sizeof(std::int8_t));

namespace {

wxColour colour_of(const kel_screen_color& c) { return wxColour(c.red, c.green, c.blue, wxALPHA_OPAQUE); }

std::vector<wxPoint> wx_points(std::span<const kel_screen_point> points) {
    std::vector<wxPoint> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = wxPoint(points[i].x, points[i].y);
    return out;
}

// The cairo context behind the device context, when it draws through one.
cairo_t* cairo_of(wxDC& dc) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    // The native context is an untyped pointer whose meaning depends on the renderer, so the name
    // is checked before the cast.
    if (!gc || !gc->GetRenderer() || gc->GetRenderer()->GetName() != "cairo") return nullptr;
    return static_cast<cairo_t*>(gc->GetNativeContext());
}

}  // namespace

// The context is held by reference and used again in the destructor, so it must outlive this
// device.
kel_wx_screen_device::kel_wx_screen_device(wxDC& dc) : dc_(dc) {}

kel_wx_screen_device::~kel_wx_screen_device() { destroy_clipping_region(); }

void kel_wx_screen_device::set_pen(const kel_screen_pen& pen) {
    if (pen.style == kel_pen_style::transparent) {
        dc_.SetPen(*wxTRANSPARENT_PEN);
        return;
    }
    wxPen p(colour_of(pen.color), std::max(pen.width, 0), static_cast<wxPenStyle>(pen.style));
    p.SetJoin(static_cast<wxPenJoin>(pen.join));
    p.SetCap(static_cast<wxPenCap>(pen.cap));
    if (pen.style == kel_pen_style::user_dash && !pen.dashes.empty()) {
        // The toolkit's pen keeps a pointer to the dashes, not a copy, so they are held in a
        // member that outlives this call.
        dashes_ = pen.dashes;
        p.SetDashes(static_cast<int>(dashes_.size()), reinterpret_cast<const wxDash*>(dashes_.data()));
    }
    dc_.SetPen(p);
}

void kel_wx_screen_device::set_brush(const kel_screen_brush& brush) {
    if (brush.solid)
        dc_.SetBrush(wxBrush(colour_of(brush.color), wxBRUSHSTYLE_SOLID));
    else
        dc_.SetBrush(*wxTRANSPARENT_BRUSH);
}

void kel_wx_screen_device::set_logical_function(kel_logical_function function) {
    // Recorded even when cairo goes on painting without inversion.
    function_ = function;
    if (cairo_of(dc_)) return;  // cairo has no inversion: paint as it is
    dc_.SetLogicalFunction(function == kel_logical_function::invert ? wxINVERT : wxCOPY);
}

void kel_wx_screen_device::set_clipping_polygon(std::span<const kel_screen_point> points) {
    destroy_clipping_region();
    // No points means no clipping at all, not an empty clip.
    if (points.empty()) return;
    if (cairo_t* cr = cairo_of(dc_)) {
        // A cairo clip can only shrink; restoring a saved state is how destroy_clipping_region
        // widens it again.
        cairo_save(cr);
        ++cairo_saves_;
        // Drops whatever path is left on the context, which would otherwise become part of the
        // clip.
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        return;
    }
    // The toolkit's region is in device coordinates, so the points are converted here; cairo
    // applies its own transformation to the path above.
    std::vector<wxPoint> device(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        device[i] = wxPoint(dc_.LogicalToDeviceX(points[i].x), dc_.LogicalToDeviceY(points[i].y));
    dc_.SetDeviceClippingRegion(wxRegion(device.size(), device.data(), wxODDEVEN_RULE));
}

void kel_wx_screen_device::set_clipping_rings(std::span<const std::span<const kel_screen_point>> rings) {
    destroy_clipping_region();
    if (rings.empty()) return;
    if (cairo_t* cr = cairo_of(dc_)) {
        cairo_save(cr);
        ++cairo_saves_;
        cairo_new_path(cr);
        // All rings go into one path, so the even-odd rule sees them together: a point inside both
        // an outer ring and a hole is crossed twice and falls outside the clip.
        for (std::span<const kel_screen_point> ring : rings) {
            if (ring.empty()) continue;
            cairo_move_to(cr, ring[0].x, ring[0].y);
            for (std::size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x, ring[i].y);
            cairo_close_path(cr);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        return;
    }
    // Odd-even over all the rings: each ring's region exclusive-ored in.
    wxRegion area;
    for (std::span<const kel_screen_point> ring : rings) {
        // Fewer than three points enclose no area.
        if (ring.size() < 3) continue;
        std::vector<wxPoint> device(ring.size());
        for (std::size_t i = 0; i < ring.size(); ++i)
            device[i] = wxPoint(dc_.LogicalToDeviceX(ring[i].x), dc_.LogicalToDeviceY(ring[i].y));
        area.Xor(wxRegion(device.size(), device.data(), wxODDEVEN_RULE));
    }
    dc_.SetDeviceClippingRegion(area);
}

void kel_wx_screen_device::destroy_clipping_region() {
    // Open saves mean the clip was set through cairo, so the toolkit's own clipping is left
    // untouched.
    if (cairo_saves_ > 0) {
        if (cairo_t* cr = cairo_of(dc_)) {
            for (; cairo_saves_ > 0; --cairo_saves_) cairo_restore(cr);
        }
        // If the cairo context is no longer there, nothing can be restored and the count is
        // dropped.
        cairo_saves_ = 0;
        return;
    }
    dc_.DestroyClippingRegion();
}

void kel_wx_screen_device::draw_polygon(std::span<const kel_screen_point> points) {
    if (points.empty()) return;
    std::vector<wxPoint> p = wx_points(points);
    dc_.DrawPolygon(static_cast<int>(p.size()), p.data(), 0, 0, wxODDEVEN_RULE);
}

void kel_wx_screen_device::draw_rings(std::span<const std::span<const kel_screen_point>> rings) {
    std::vector<wxPoint> points;
    std::vector<int> counts;
    for (std::span<const kel_screen_point> ring : rings) {
        if (ring.empty()) continue;
        const std::vector<wxPoint> p = wx_points(ring);
        // The toolkit wants one flat array plus a length for each ring: rings of 4 and 3 points
        // give 7 points and the counts 4 and 3.
        points.insert(points.end(), p.begin(), p.end());
        counts.push_back(static_cast<int>(p.size()));
    }
    if (counts.empty()) return;
    // The fill of the whole area without outline, then each ring's outline
    // on its own (a poly-polygon's outline may join its rings).
    const wxPen pen = dc_.GetPen();
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.DrawPolyPolygon(static_cast<int>(counts.size()), counts.data(), points.data(), 0, 0, wxODDEVEN_RULE);
    // The caller's pen goes back before the early return, which is taken when there is no outline
    // to draw.
    dc_.SetPen(pen);
    if (!pen.IsOk() || pen.GetStyle() == wxPENSTYLE_TRANSPARENT) return;
    const wxBrush brush = dc_.GetBrush();
    // With a brush set, outlining a hole's ring would fill the hole.
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
    std::size_t at = 0;
    for (int count : counts) {
        dc_.DrawPolygon(count, points.data() + at, 0, 0, wxODDEVEN_RULE);
        // Moves to the next ring's first point: 0, then 4 in the example above.
        at += static_cast<std::size_t>(count);
    }
    dc_.SetBrush(brush);
}

void kel_wx_screen_device::draw_lines(std::span<const kel_screen_point> points) {
    if (points.size() < 2) return;
    std::vector<wxPoint> p = wx_points(points);
    dc_.DrawLines(static_cast<int>(p.size()), p.data());
}

void kel_wx_screen_device::draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    dc_.DrawLine(x1, y1, x2, y2);
}

void kel_wx_screen_device::draw_ellipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    dc_.DrawEllipse(x, y, width, height);
}

void kel_wx_screen_device::draw_rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    dc_.DrawRectangle(x, y, width, height);
}

void kel_wx_screen_device::set_font(const kel_screen_font& font) {
    wxFont f(wxFontInfo(std::max(font.point_size, 1)).Family(wxFONTFAMILY_DEFAULT));
    // A face that is unnamed or not accepted falls back to the default family.
    if (font.face_name.empty() || !f.SetFaceName(wxString::FromUTF8(font.face_name.c_str())))
        f.SetFamily(wxFONTFAMILY_DEFAULT);
    if (font.italic) f.SetStyle(wxFONTSTYLE_ITALIC);
    if (font.bold) f.SetWeight(wxFONTWEIGHT_BOLD);
    dc_.SetFont(f);
    // Zero stands for no usable em and sends draw_text down the toolkit's path; NaN, infinity,
    // negative sizes and 1e5 or more all end there.
    em_ = std::isfinite(font.em) && font.em > 0 && font.em < 1e5 ? font.em : 0.0;
}

void kel_wx_screen_device::set_text_foreground(const kel_screen_color& color) {
    dc_.SetTextForeground(colour_of(color));
}

void kel_wx_screen_device::draw_text(std::string_view text, std::int32_t x, std::int32_t y) {
    cairo_t* cr = em_ > 0 ? cairo_of(dc_) : nullptr;
    const wxNativeFontInfo* info = cr ? dc_.GetFont().GetNativeFontInfo() : nullptr;
    // Longer texts than 1,048,576 bytes also take the plain path, which keeps the int cast of the
    // length below in range.
    if (!cr || !info || !info->description || text.size() > std::size_t(1 << 20)) {
        dc_.DrawText(wxString::FromUTF8(text.data(), text.size()), x, y);
        return;
    }
    // The toolkit's own text path, with the font at the exact em and the
    // glyphs where the outlines' advances put them.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinted metrics would round each advance to whole pixels, and the error would add up along
    // the line.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    // A copy, because the original belongs to the context's font.
    PangoFontDescription* description = pango_font_description_copy(info->description);
    // Pango counts in units of 1/1024: an em of 12.5 becomes 12800.
    pango_font_description_set_absolute_size(description, em_ * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // The layout has to be told that its context's options changed after it was created.
    pango_layout_context_changed(layout);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    const wxColour colour = dc_.GetTextForeground();
    // Keeps the colour set here from leaking into later drawing.
    cairo_save(cr);
    cairo_set_source_rgb(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    // The layout hangs from its top-left corner, the same reference point DrawText uses.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    // Frees the context too, which was only borrowed from the layout.
    g_object_unref(layout);
}

// Uses the font as set_font selected it, at its whole point size; the exact em plays no part. The
// angle is in degrees, anticlockwise.
void kel_wx_screen_device::draw_rotated_text(std::string_view text, std::int32_t x, std::int32_t y, double angle) {
    dc_.DrawRotatedText(wxString::FromUTF8(text.data(), text.size()), x, y, angle);
}
