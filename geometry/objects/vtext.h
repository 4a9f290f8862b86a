// Text objects: labels, titles, legend, scale-bar and comment texts of one
// or more lines on a map or a composed page.
//
// Model. A text has a position (its anchor point in world units), a size
// (the height of its font in world units, turned into a point size through
// the view's scale), an angle in degrees (counter-clockwise, world y up),
// an anchor mode saying which point of the text block the position stands
// for, and the font of its font attribute ("family:<family>-face:<face>";
// a trailing size part is ignored, the text's own size replaces it). The
// stroke colour is the text colour; a fill colour paints a background box
// behind the text.
//
// Layout. The boxes of a text are measured, not computed: every line is
// measured with the real font at the point size the text has in the view
// it is shown in (kel_view_model::measure_text, safe on any thread), and
// the extents are converted back into world units. Each line's box is half
// a descent wider than the measured text and has the baseline at local
// y 0; the text box holds all lines, widened by an eighth of the size on
// the left and on the right; both are turned by the angle about the
// position. The hit test, the bounds and every output device use these
// boxes. Every change of text, anchor, angle, size or position lays the
// text out again, and every drawing lays it out first, so the boxes follow
// the current scale of the view.
//
// Lines. The text is split at every line feed, keeping empty pieces (two
// line feeds in a row, or a trailing one, give an empty line, measured and
// counted like any other); a carriage return stays in its piece.
//
// Anchor modes (kel_text_anchor): the position stands for
//   0 the left end of the last line's baseline (lines left-aligned);
//   1 the centre of the block of line boxes, descents included (centred);
//   2 the right end of the last line's baseline (right-aligned);
//   3 the middle of the last line's baseline (centred);
//   4 the decimal point on the last line's baseline: the lines align at a
//     decimal prefix, the text before the first "." (or, failing that,
//     before the first " x 10^") of the first line that has one, kept for
//     that line and every later one; lines before it are right-aligned.
//
// Unmeasured texts. A text not shown in a view is never measured: its
// bounds collapse to its position point and its lines keep what they had.
// A size under 1 or above 3000 device units (or not a number) is not
// measured either: every line gets a box of one device unit and a decimal
// prefix counts as half a unit.
//
// Fonts. A family the font catalogue does not hold, a font attribute that
// was removed, or "Arial" where only its metric twin Liberation Sans is
// installed: the text is measured and drawn in the face the measuring
// service chooses (the default face for unknown families), on every
// device, so boxes and glyphs always come from the same face.
//
// Threads. The object has no lock; the view's layer lock guards texts that
// are shown. Measuring itself is safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "base/graphics/vector.h"
#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

// Anchor modes; any other value given to set_anchor becomes 0.
enum kel_text_anchor : std::uint16_t {
    kel_anchor_baseline_left = 0,
    kel_anchor_centre = 1,
    kel_anchor_baseline_right = 2,
    kel_anchor_baseline_centre = 3,
    kel_anchor_decimal = 4,
};

// The font description a text receives when it has none.
inline constexpr const char* kel_default_text_font = "family:Arial-face:medium-size:12";

// One laid-out line of a text, or the whole text box.
class kel_vtext_line {
public:
    // Creates the string when absent, then copies units and charset. False
    // when memory runs out.
    bool set_text(const kel_string* source);
    void translate(const kel_vector& delta);
    // Each corner turned counter-clockwise about the centre (radians).
    void rotate_about(const kel_vector& centre, double radians);

    // The four corners of the box, in world units. Before placement they
    // are relative to the start of the baseline; after layout absolute and
    // turned by the text's angle.
    kel_vector bottom_left, top_left, top_right, bottom_right;
    kel_owned<kel_string> text;  // null until set
    // The box's size before turning.
    double width = 0.0;
    double height = 0.0;
    // Measured descent / measured height (0 unmeasured): where the baseline
    // lies above the box's bottom edge, as a share of its height.
    double descent_ratio = 0.0;
    // The world width of the decimal prefix (anchor mode 4); 0 without.
    double decimal_offset = 0.0;
};

class kel_vtext : public kel_vect_object {
public:
    // An unattached text with an empty string, its bounds at the origin.
    kel_vtext();
    ~kel_vtext() override;

    // Gives the new text the default font description.
    kel_object* on_constructed() override;

    // ---- the text's own operations (each lays out)
    void set_text(const kel_string* text);
    // 0 to 4 kept, anything else stored as 0.
    void set_anchor(std::uint16_t mode);
    // Stores fmod(degrees + 180, 360) - 180 (fmod keeping the sign of its
    // first operand: -200 stays -200, 540 becomes -180).
    void set_angle(double degrees);
    // Recomputes lines, boxes and bounds (see the top of this file).
    void layout();
    // The world box (0, 0)-(width, height) of code units first..last
    // (1-based; last 0 = to the end) of the text in its font and size, as
    // measured (no half descent added); (0, 0)-(u/2, u/2) with u one device
    // unit when the size is not measured. (0, 0, 0, 0) when the text is not
    // shown or the range gives no substring.
    void measure_substring(std::uint16_t first, std::uint16_t last, kel_bounds& out);
    // Style and bounds of the other, then its text, size, position, angle,
    // anchor and font. No layout runs; display lines are not copied.
    bool copy_from(const kel_vtext* other);
    // Stores the mode as given (no range check: unknown modes lay out as
    // 0), then move_to. Groups move their texts with it.
    virtual void move_to_with_anchor(std::uint16_t mode, const kel_vector& point);

    // ---- state
    const kel_string* get_text() const { return full_line_.text.get(); }
    // The text box after the last layout.
    const kel_vtext_line& get_full_line() const { return full_line_; }
    // The displayed lines of the last layout of a shown text, in order.
    const std::vector<kel_vtext_line>& get_lines() const { return lines_; }
    double get_size() const { return size_; }
    const kel_vector& get_position() const { return position_; }
    double get_angle() const { return angle_; }
    std::uint16_t get_anchor() const { return anchor_; }

    // ---- operations of every object
    // A new text (caller owns) with this one's style and geometry, not
    // attached to a view; null when it cannot be made.
    kel_vtext* clone() const override;
    // The base test; a one-point box must moreover lie in the turned text
    // box or within the margin of it.
    bool intersects_box(const kel_bounds& box, double margin) const override;
    // Completes a text that lacks a stroke colour (black) or a font (the
    // default description), then lays it out in the view.
    void set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer) override;
    void update_scale_dependent_bounds() override { layout(); }
    void move_to(const kel_vector& point) override;
    void translate(const kel_vector& delta) override;
    // The position keeps its relative place in the box; the size follows
    // the vertical factor only (texts are never stretched). Nothing when
    // the bounds have no width or no height.
    void fit_into_box(const kel_bounds& box) override;
    // The size becomes the height (0 when negative); the width is unused.
    void set_size(double width, double height) override;
    // Anchor mode 1, then set_size.
    void set_size_centred(double width, double height) override;
    // Anchor mode 1, then move_to.
    void move_centre_to(const kel_vector& point) override;
    bool is_text() const override { return true; }

    // ---- drawing (vtext_draw.cpp). Each lays the text out, then draws
    // the background box (fill colour, black hairline outline) and the
    // lines in the stroke colour; nothing when the text is not shown. The
    // raster and metafile devices search the font size at which the first
    // line fills its box (never below 1); the documents name the font at
    // the size the boxes were measured with.
    void paint(kel_painter& painter) override;
    // The turned text box in the view's highlight style.
    void draw_screen_highlight(kel_screen_device* dc) override;

private:
    kel_vtext_line full_line_;
    double size_ = 0.0;
    kel_vector position_;
    double angle_ = 0.0;
    std::uint16_t anchor_ = kel_anchor_baseline_left;
    std::vector<kel_vtext_line> lines_;
};
