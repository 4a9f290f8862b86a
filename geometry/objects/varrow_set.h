// Many arrows of one drawing in one object: the flows of a flow map, the
// vectors of a vector map, where a drawing holds up to millions of arrows.
//
// Model. A set holds, in one block that its copies share, what each arrow
// needs and nothing more: a table of points (the arrows' ends, most of
// them shared: a centroid is the end of every arrow of its entity), a
// table of labels (the two halves of each arrow's name, "A" and "B" of
// "A => B"), a table of styles (an object carrying the fill colour, hatch,
// stroke colour, thickness and dash that arrows of that style take), the
// shape every arrow has (margin, bend and its meaning, head factor and
// head ratio), and per arrow its start and end point, its two labels, its
// width and its style: 32 bytes an arrow. An arrow's outline is never
// kept: it is built when the arrow is drawn or tested (kel_varrow's
// set_shape with the set's shape, the arrow's ends and width), drawn and
// thrown away, so each arrow looks on every device exactly as a kel_varrow
// of the same shape and style, named "A => B", drawn alone would.
//
// Building. A new set is filled (set_shape, add_point, add_label,
// add_style, add_arrow) and then finished (finish: the arrows put in
// drawing order, the box made); a set whose block is shared with a copy
// refuses to be filled. Copies (clone, clone_into) share the block: a
// drawing of a million arrows and the page's copy of it cost one block.
//
// Loops. An arrow from a point of the table to itself (the same index) is
// a loop, as a kel_varrow between two equal points is. An arrow between two
// points of the table that a kel_varrow would take for one (closer than
// its tolerance, kel_varrow::ends_meet: a tiny vector far from the origin,
// two entities on one centroid) has no direction to draw: add_arrow passes
// it over, and one that a move brings that close has no outline (nothing
// drawn, no box, no click), so that no such arrow ever becomes a loop.
//
// Box. The union of every arrow's box, stroke margin included.
//
// Clicks and names. intersects_box answers whether some arrow meets the box
// (as that arrow alone would); arrow_at answers which one (the last drawn,
// the one on top), arrow_name its name and make_arrow a kel_varrow equal to
// it, for a caller that needs the arrow as an object of its own.
//
// Moving and sizing. move_to, translate and fit_into_box map the points as
// a kel_varrow maps its ends (one mapping for the whole set, kept in the
// object, so copies keep sharing the block), widths, margins and bends
// scaled by the mapping's mean factor.
//
// Failures. A building step that runs out of memory answers false and
// leaves the set as it was; an arrow whose ends or numbers are not finite
// has no outline and draws nothing.
//
// Threads. The block is only read once finished: copies on several
// threads (the module's drawing on the worker, the view's copy drawn by
// the canvas' band threads) read it at once. Drawing keeps its outlines in
// objects of its own call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/object.h"
#include "geometry/objects/vect_object.h"

class kel_varrow;

// What every arrow of a set shares with the others (kel_varrow::set_shape's
// arguments other than the ends and the width).
struct kel_arrow_shape {
    double margin = 0.0;
    bool bend_is_distance = true;
    double bend = 0.0;
    double head_factor = 2.0;
    double head_ratio = 0.1;
};

class kel_varrow_set : public kel_vect_object {
public:
    // One arrow: indices into the set's points, labels and styles.
    struct arrow {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t origin = 0;       // label of the first half of the name
        std::uint32_t destination = 0;  // label of the second half
        double width = 0.0;
        std::uint16_t style = 0;
    };

    kel_varrow_set();
    ~kel_varrow_set() override;

    // ---- building (false: out of memory, or the block is already shared)
    [[nodiscard]] bool set_shape(const kel_arrow_shape& shape);
    // The text between the two halves of every name (" => ").
    [[nodiscard]] bool set_name_separator(const kel_string* separator);
    [[nodiscard]] bool reserve(std::size_t points, std::size_t arrows);
    // The point's index in `index`.
    [[nodiscard]] bool add_point(const kel_vector& point, std::uint32_t& index);
    // A label (null: an empty half); its index in `index`.
    [[nodiscard]] bool add_label(const kel_string* label, std::uint32_t& index);
    // The style of `source` (its stroke colour, fill colour, dash, hatch,
    // gradient and thickness); its index in `index`.
    [[nodiscard]] bool add_style(const kel_vect_object& source, std::uint16_t& index);
    // An arrow whose indices name points, labels and a style already added;
    // false for one that names none of them. An arrow too short to draw
    // (Loops, above) is passed over: true, and nothing added.
    [[nodiscard]] bool add_arrow(const arrow& a);
    // Puts the arrows in drawing order (the widest first when asked, in no
    // defined order among equal widths; else as added) and makes the box.
    // False when memory runs out (the set then stays unfinished).
    [[nodiscard]] bool finish(bool widest_first);

    // ---- reading
    std::size_t arrow_count() const;
    // The arrow at that drawing position (0-based), as stored.
    const arrow& arrow_at_index(std::size_t k) const;
    const kel_arrow_shape& shape() const;
    // A point of the table, mapped by the set's moves.
    kel_vector point(std::uint32_t index) const;
    // The name of arrow k ("A => B"); false when memory runs out.
    [[nodiscard]] bool arrow_name(std::size_t k, kel_string& out) const;
    // A new arrow equal to arrow k: its outline, style and name; null when
    // memory runs out or k is past the end. The caller owns it.
    [[nodiscard]] kel_varrow* make_arrow(std::size_t k) const;
    // The drawing position of the topmost arrow that meets the box grown by
    // the margin (as kel_varrow::intersects_box tests it), or -1.
    std::int64_t arrow_at(const kel_bounds& box, double margin) const;

    // ---- the object's own operations
    kel_varrow_set* clone() const override;
    kel_vect_object* clone_into(kel_vect_object* spare) const override;
    bool intersects_box(const kel_bounds& box, double margin) const override;
    // Each arrow, in drawing order, as kel_varrow::paint draws it.
    void paint(kel_painter& painter) override;
    void move_to(const kel_vector& point) override;
    void translate(const kel_vector& delta) override;
    void fit_into_box(const kel_bounds& box) override;

private:
    struct block;
    // The block, made for filling; null when it is shared or memory fails.
    block* own_block();
    // Two different points of the table that an arrow takes for one, the
    // set's mapping applied.
    bool too_short(const arrow& a) const;
    // Gives `scratch` arrow k's shape (the set's mapping applied), and no
    // outline when it is too short; its style is the caller's.
    void shape_arrow(kel_varrow& scratch, const arrow& a) const;
    // One scratch arrow per style, each with its style; empty when memory
    // runs out.
    std::vector<kel_owned<kel_varrow>> style_scratches() const;
    // Every arrow in order through the scratches (one per style) onto the
    // painter.
    void paint_arrows(kel_painter& painter, std::vector<kel_owned<kel_varrow>>& scratches, const kel_color* mark) const;
    // Every arrow onto each band painter, a thread for each band but the
    // first; with a thread for every band, each arrow's outline is made
    // once, by one band's thread, for all of them (shared_run at a time),
    // else each band makes its own and those without a thread are drawn
    // here. False, with nothing drawn and the scratches handed back, when
    // memory runs out before. What a band's drawing throws is thrown once
    // every thread has ended.
    bool paint_in_bands(std::vector<std::unique_ptr<kel_painter>>& bands,
                        std::vector<kel_owned<kel_varrow>>& first_scratches) const;
    // Fewer arrows than this are drawn on one thread.
    static constexpr std::size_t band_threshold = 4096;
    // The arrows the band threads shape between two waits for one another.
    static constexpr std::size_t shared_run = 4096;
    // The box of every arrow, stroke margins included.
    kel_bounds arrows_box() const;

    std::shared_ptr<block> block_;
    // The mapping of the set's moves: world = point x scale + offset, each
    // length x length_scale.
    double scale_x_ = 1.0;
    double scale_y_ = 1.0;
    double offset_x_ = 0.0;
    double offset_y_ = 0.0;
    double length_scale_ = 1.0;
    bool finished_ = false;
};
