// The PDF device: a libharu page and its document. The page size equals
// the device area, one PDF unit per device unit, y pointing up; the points
// of paths are written at a hundredth of a unit (two decimals at most), a
// point that rounds to the one before it left out, and a figure both
// filled and outlined is traced once and painted by one operator.
//
// kel_pdf_dc holds its two handles without owning them: the export that
// creates the document (with kel_pdf_error_hook as its error handler)
// saves and frees it. Every call the painter makes stays within what
// libharu accepts (dash arrays in particular, see kel_pdf_dash_pattern),
// so that a drawing never raises the document's error and fails a whole
// export.
#pragma once

#include <hpdf.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/system/object.h"
#include "geometry/devices/ps_like_painter.h"

class kel_pdf_dc : public virtual kel_object {
public:
    kel_pdf_dc() = default;
    kel_pdf_dc(HPDF_Page page_, HPDF_Doc document_) : page(page_), document(document_) {}

    HPDF_Page page = nullptr;
    HPDF_Doc document = nullptr;
    // The text fonts of the document by font file, each TrueType file
    // loaded (embedded, cp1252-encoded) once per document; null for a file
    // libharu could not load, whose texts use Helvetica.
    std::map<std::string, HPDF_Font> text_fonts;
};

class kel_pdf_painter : public kel_ps_like_painter {
public:
    kel_pdf_painter(kel_pdf_dc& dc, const kel_view_model& view);

    // The picture's colours with a soft mask hiding every pixel whose alpha
    // is not 0 (kel_pdf_draw_rgba). Nothing for a box without width or
    // height.
    void draw_picture(const kel_painter_picture& picture, const kel_bounds& device_box) override;
    // The document's font for the face (kel_pdf_dc::text_fonts) at the em,
    // then per line a saved state turned about the box's bottom-left
    // corner and a text object from the baseline, in cp1252.
    void draw_text(const kel_text_block& text) override;

    // Sets the page's dash from the dash's lengths; nothing for fewer than
    // two.
    void dash(const kel_gdash& dash);

protected:
    // The operators: GSave / GRestore; the paths' m, l, c, re and h
    // (written by the painter itself, see write_path), ClosePath; Clip
    // (Eoclip) and EndPath; Fill (Eofill); Stroke, or
    // FillStroke for a figure filled and outlined, then the dash dropped. An
    // outline: the dash, the width, the stroke colour, miter limit 2 (a
    // polygon, a point's cross), butt caps. Gradient: line width 2, butt
    // caps, then per step the stroke colour and a stroked line or circle.
    // Hatch: the fill colour for dots, the stroke colour for lines; the
    // frame moved and turned by Concat; dots as four Bezier quarters.
    //
    // An ellipse is traced in device space (Bezier quarters of the ellipse
    // through its half axes), so a stroke keeps its width on a flattened
    // or turned ellipse; a full ellipse is closed. One with a coordinate
    // that is not finite is not traced at all.
    kel_pattern_device pattern_device() const override { return kel_pattern_device::pdf; }
    bool ready() const override { return page_ != nullptr; }
    bool traceable(const kel_arc_figure& arc) const override;
    void save_state() override { HPDF_Page_GSave(page_); }
    void restore_state() override { HPDF_Page_GRestore(page_); }
    void trace(std::span<const kel_vector> points) override;
    void trace_rect(const kel_bounds& box) override;
    void trace_arc(const kel_arc_figure& arc) override;
    void close_trace() override { HPDF_Page_ClosePath(page_); }
    void clip_to_trace() override;
    void clip_to_trace_even_odd() override;
    void set_fill_color(const kel_color& color) override;
    void fill_trace() override { HPDF_Page_Fill(page_); }
    void fill_trace_even_odd() override { HPDF_Page_Eofill(page_); }
    void begin_outline(const kel_stroke_style& stroke, outline_kind kind) override;
    void stroke_trace(outline_kind kind) override;
    bool fills_and_strokes_at_once() const override { return true; }
    void fill_and_stroke_trace(outline_kind kind) override;
    void begin_gradient() override;
    void gradient_step(const kel_gradient_step& step) override;
    void set_hatch_color(const kel_color& color, bool dots) override;
    void move_frame(const kel_vector& origin) override;
    void turn_frame(double degrees) override;
    void hatch_line(const kel_hatch_stroke& line) override;
    void hatch_dot(const kel_vector& centre, double radius) override;

private:
    // The points of a path, in hundredths of a unit, gathered as text and
    // written into the page's content by write_path at the end of each
    // step (a ring, a box, a circle, a line); line_to leaves out a point
    // at the hundredth of the one before.
    void move_to(double x, double y);
    void line_to(double x, double y);
    void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
    // Four Bezier quarters from the leftmost point, counterclockwise.
    void trace_circle(double x, double y, double r);
    // Writes the gathered path and leaves the library's page in a path
    // object at its last point, as its own operators would; on a page in
    // a text or other object, writes nothing and lets the library report
    // the page's state.
    void write_path();

    // The fill colour operator's text for the colour, made once (a map
    // fills hundreds of thousands of shapes in a few colours): the bytes
    // the library's own operator writes.
    const std::string& fill_text(const kel_color& color);

    HPDF_Page page_;
    kel_pdf_dc* dc_ = nullptr;
    static constexpr std::size_t most_fill_texts = 64;
    std::vector<std::pair<std::uint32_t, std::string>> fill_texts_;
    std::size_t next_fill_slot_ = 0;
    std::string path_;
    long long start_x_ = 0, start_y_ = 0;  // the path's first point
    long long last_x_ = 0, last_y_ = 0;    // its last point
};

// Draws straight RGBA pixels (rows top-down, 4 bytes each, alpha 255
// opaque) into the rectangle (x, y)-(x + width, y + height) of the page:
// colours as an RGB image, alpha as an 8-bit soft mask, so partly
// transparent pixels blend and any width works. False when the image
// cannot be made (nothing is drawn then).
bool kel_pdf_draw_rgba(kel_pdf_dc& dc, const std::uint8_t* rgba, std::uint32_t pixel_width, std::uint32_t pixel_height,
                       double x, double y, double width, double height);
