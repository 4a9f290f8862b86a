// The PDF device: a libharu page and its document. The page size equals
// the device area, one PDF unit per device unit, y pointing up; points are
// written as floats.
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

#include "base/system/object.h"
#include "geometry/devices/painter.h"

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

class kel_pdf_painter : public kel_painter {
public:
    kel_pdf_painter(kel_pdf_dc& dc, const kel_view_model& view);

    // GSave, the path, Clip, EndPath; false without a page.
    bool begin_clip(std::span<const kel_vector> points) override;
    // GRestore.
    void end_clip() override;
    // Line width 2, butt caps, then per step the stroke colour and a
    // stroked line or circle.
    void fill_gradient(const kel_ggrad& gradient) override;
    // The colour (fill colour for dots, stroke colour for lines), the frame
    // moved to the box centre and turned by angle 1, the first family, then
    // turned on to angle 2 for the second.
    void fill_hatch(const kel_ghatch& hatch, const kel_color& color) override;
    // Fill: the fill colour, the path, Fill. Outline: the dash, the width,
    // the stroke colour, miter limit 2, butt caps, the path (closed when
    // closed), Stroke, and the dash dropped.
    void draw_shape(std::span<const kel_vector> points, bool closed, const kel_color* fill,
                    const kel_stroke_style* stroke) override;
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

    // ---- figures (geometry/devices/figures.h)
    // GSave, Rectangle, Clip, EndPath.
    bool begin_clip_rect(const kel_bounds& device_box) override;
    // Fill: the colour, Rectangle, Fill. Outline: the dash, the width, the
    // colour, butt caps, Rectangle, Stroke, the dash dropped.
    void draw_rect(const kel_bounds& device_box, const kel_color* fill, const kel_stroke_style* stroke) override;
    // GSave, the arc's path, Clip, EndPath.
    bool begin_clip_arc(const kel_arc_figure& arc) override;
    // Fill: the colour, the path, Fill. Outline: the dash, the width, the
    // colour, butt caps, the path, Stroke, the dash dropped. The path is
    // built in device space (Bezier quarters of the ellipse through its
    // half axes), so a stroke keeps its width on a flattened or turned
    // ellipse; a full ellipse is closed.
    void draw_arc(const kel_arc_figure& arc, const kel_color* fill, const kel_stroke_style* stroke) override;
    // The cross: the dash when there is one, width 0, the colour, miter
    // limit 2, butt caps, two lines across the box, Stroke, the dash
    // dropped; the diamond: the fill colour, its path, Fill.
    void draw_point_symbol(const kel_bounds& device_box, const kel_color* cross, const kel_color* diamond,
                           const kel_gdash* dash) override;

private:
    void path(std::span<const kel_vector> points);
    void arc_path(const kel_arc_figure& arc);
    void hatch_lines(std::span<const double> lengths, double angle);
    void hatch_dots(std::span<const double> lengths, double angle);
    kel_bounds visible() const;

    HPDF_Page page_;
    kel_pdf_dc* dc_ = nullptr;
};

// Draws straight RGBA pixels (rows top-down, 4 bytes each, alpha 255
// opaque) into the rectangle (x, y)-(x + width, y + height) of the page:
// colours as an RGB image, alpha as an 8-bit soft mask, so partly
// transparent pixels blend and any width works. False when the image
// cannot be made (nothing is drawn then).
bool kel_pdf_draw_rgba(kel_pdf_dc& dc, const std::uint8_t* rgba, std::uint32_t pixel_width, std::uint32_t pixel_height,
                       double x, double y, double width, double height);
