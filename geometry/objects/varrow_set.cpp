/*
 * Draws, hit-tests and transforms large numbers of arrows that share pools of points, labels and
 * styles, without keeping an object for each arrow. A set is filled first: points, labels and
 * styles go in before the arrows that refer to them by index, and finish then closes the set and
 * computes its box. From there on the pools stay as they are; moving and sizing change a scale and
 * an offset applied when a point is read, so clones can share one block. Outlines are made on
 * demand: shape_arrow loads an arrow's parameters into a scratch arrow of its style, and
 * measuring, hit tests and painting read the result. Painting goes arrow by arrow, or in one
 * thread per band when there are many.
 */
#include "geometry/objects/varrow_set.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <exception>
#include <latch>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <thread>

#include "base/text/string.h"
#include "geometry/devices/painter.h"
#include "geometry/objects/varrow.h"
#include "geometry/viewmodel/view_model.h"

// The data that clones hold in common through a shared_ptr. Whatever belongs to one copy alone,
// such as scale, offset and the finished flag, stays outside it in the set.
struct kel_varrow_set::block {
    kel_arrow_shape shape;
    std::vector<double> points;  // x, y pairs
    std::vector<kel_owned<kel_string>> labels;
    std::vector<kel_owned<kel_vect_object>> styles;
    std::vector<arrow> arrows;
    kel_owned<kel_string> separator;
};

kel_varrow_set::kel_varrow_set() : block_(std::make_shared<block>()) {}

kel_varrow_set::~kel_varrow_set() = default;

// The gate for every filling method. It gives null once the set is finished or while another set
// holds the same block, so an addition here cannot alter what a clone draws.
kel_varrow_set::block* kel_varrow_set::own_block() {
    if (!block_ || finished_ || block_.use_count() != 1) return nullptr;
    return block_.get();
}

bool kel_varrow_set::set_shape(const kel_arrow_shape& shape) {
    block* b = own_block();
    if (!b) return false;
    b->shape = shape;
    return true;
}

// A null separator stores an empty string. The new text is completed before it replaces the old
// one, so a failed copy leaves the previous separator in place.
bool kel_varrow_set::set_name_separator(const kel_string* separator) {
    block* b = own_block();
    if (!b) return false;
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!text || (separator && !text->assign(separator))) return false;
    b->separator = std::move(text);
    return true;
}

bool kel_varrow_set::reserve(std::size_t points, std::size_t arrows) {
    block* b = own_block();
    if (!b) return false;
    try {
        // Twice the point count, because x and y are stored as separate numbers.
        b->points.reserve(2 * points);
        b->arrows.reserve(arrows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool kel_varrow_set::add_point(const kel_vector& point, std::uint32_t& index) {
    block* b = own_block();
    if (!b || b->points.size() / 2 >= std::numeric_limits<std::uint32_t>::max()) return false;
    try {
        b->points.push_back(point.x);
        b->points.push_back(point.y);
    } catch (const std::bad_alloc&) {
        // When x went in and y did not, the size is odd; clearing the lowest bit drops the lone x
        // (7 values become 6), so later indices still fall on pairs. Shrinking needs no memory.
        b->points.resize(b->points.size() & ~std::size_t{1});
        return false;
    }
    index = static_cast<std::uint32_t>(b->points.size() / 2 - 1);
    return true;
}

bool kel_varrow_set::add_label(const kel_string* label, std::uint32_t& index) {
    block* b = own_block();
    if (!b || b->labels.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    // A null label is stored as a null entry and still takes an index; arrow_name leaves out such
    // an entry.
    kel_owned<kel_string> copy;
    if (label) {
        copy = kel_make<kel_string>();
        if (!copy || !copy->assign(label)) return false;
    }
    try {
        b->labels.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return false;
    }
    index = static_cast<std::uint32_t>(b->labels.size() - 1);
    return true;
}

// Keeps the style in an arrow without points, so that the source object is not needed afterwards.
// The size check limits the indices handed out to 0 to 65534.
bool kel_varrow_set::add_style(const kel_vect_object& source, std::uint16_t& index) {
    block* b = own_block();
    if (!b || b->styles.size() >= std::numeric_limits<std::uint16_t>::max()) return false;
    kel_owned<kel_varrow> style = kel_make<kel_varrow>();
    if (!style) return false;
    style->copy_style_from(&source);
    try {
        b->styles.emplace_back(style.release());
    } catch (const std::bad_alloc&) {
        return false;
    }
    index = static_cast<std::uint16_t>(b->styles.size() - 1);
    return true;
}

// Every index is checked here once, which is what lets the later code use them without range
// checks.
bool kel_varrow_set::add_arrow(const arrow& a) {
    block* b = own_block();
    const std::size_t points = b ? b->points.size() / 2 : 0;
    if (!b || a.start >= points || a.end >= points || a.origin >= b->labels.size() ||
        a.destination >= b->labels.size() || a.style >= b->styles.size())
        return false;
    // A too short arrow is passed over yet reported as success, so arrow_count can be smaller than
    // the number of successful calls. False is kept for a bad index, a closed set or lack of
    // memory.
    if (too_short(a)) return true;
    try {
        b->arrows.push_back(a);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The order left here is the drawing order: with widest_first, narrow arrows are painted over wide
// ones. The widths are compared by absolute value, as a negative width is drawn as its positive.
bool kel_varrow_set::finish(bool widest_first) {
    block* b = own_block();
    if (!b) return false;
    // Equal widths keep no defined order: the same sort as for arrows
    // kept one object each, so that the drawing is the same.
    if (widest_first)
        std::sort(b->arrows.begin(), b->arrows.end(),
                  [](const arrow& x, const arrow& y) { return std::fabs(x.width) > std::fabs(y.width); });
    b->arrows.shrink_to_fit();
    b->points.shrink_to_fit();
    finished_ = true;
    bounds = arrows_box();
    drop_cached_measures();
    return true;
}

std::size_t kel_varrow_set::arrow_count() const { return block_ ? block_->arrows.size() : 0; }

// No range check: k must be below arrow_count().
const kel_varrow_set::arrow& kel_varrow_set::arrow_at_index(std::size_t k) const { return block_->arrows[k]; }

const kel_arrow_shape& kel_varrow_set::shape() const { return block_->shape; }

// Stored coordinates are never rewritten; the transform is applied at each read. With a scale of 2
// and an offset of 5 a stored 10 reads as 25. An untouched set returns the stored numbers
// directly.
kel_vector kel_varrow_set::point(std::uint32_t index) const {
    const double* p = block_->points.data() + 2 * std::size_t{index};
    if (scale_x_ == 1.0 && scale_y_ == 1.0 && offset_x_ == 0.0 && offset_y_ == 0.0) return {p[0], p[1], 0.0};
    return {p[0] * scale_x_ + offset_x_, p[1] * scale_y_ + offset_y_, 0.0};
}

// The name is origin, separator, destination. The separator goes in even when a label is null, and
// out is emptied first, so a bad k gives false and an empty name.
bool kel_varrow_set::arrow_name(std::size_t k, kel_string& out) const {
    out.clear();
    if (!block_ || k >= block_->arrows.size()) return false;
    const arrow& a = block_->arrows[k];
    const kel_string* from = block_->labels[a.origin].get();
    const kel_string* to = block_->labels[a.destination].get();
    const kel_string* between = block_->separator.get();
    return (!from || out.assign(from)) && (!between || out.append(between)) && (!to || out.append(to));
}

// Equal indices mean an intended loop and are not too short. Two different indices whose points
// coincide are, since the arrow would otherwise be built as a loop. The test uses transformed
// points, so its result can change after a move.
bool kel_varrow_set::too_short(const arrow& a) const {
    return a.start != a.end && kel_varrow::ends_meet(point(a.start), point(a.end));
}

// Leaves the scratch with the outline, box and parameters of this arrow, replacing those of the
// arrow before it. Callers must therefore use the result before shaping the next arrow of the same
// style.
void kel_varrow_set::shape_arrow(kel_varrow& scratch, const arrow& a) const {
    const kel_arrow_shape& s = block_->shape;
    // Mirroring one axis swaps left and right, so the bend must change sign to stay on the same
    // side of the picture. Scales of -1 and 1 turn a bend of 3 into -3; mirroring both axes is a
    // half turn and keeps it.
    const double mirror = scale_x_ * scale_y_ < 0 ? -1.0 : 1.0;
    scratch.set_shape(point(a.start), point(a.end), s.margin * length_scale_, s.bend_is_distance ? 1 : 0,
                      s.bend * length_scale_ * mirror, a.width * length_scale_, s.head_factor, s.head_ratio);
    // A move may bring two ends within the arrow's tolerance: the arrow
    // keeps its parameters but has no outline, rather than turn into a loop.
    if (too_short(a)) scratch.clear_points();
}

// One scratch per style, at the style's own index. Lack of memory gives an empty vector, which
// callers detect by comparing its size with the number of styles.
std::vector<kel_owned<kel_varrow>> kel_varrow_set::style_scratches() const {
    std::vector<kel_owned<kel_varrow>> out;
    try {
        out.reserve(block_->styles.size());
        for (const kel_owned<kel_vect_object>& style : block_->styles) {
            kel_owned<kel_varrow> scratch = kel_make<kel_varrow>();
            if (!scratch) return {};
            scratch->copy_style_from(style.get());
            out.push_back(std::move(scratch));
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    return out;
}

kel_bounds kel_varrow_set::arrows_box() const {
    kel_bounds box;
    bool any = false;
    std::vector<kel_owned<kel_varrow>> scratches = style_scratches();
    if (scratches.size() != block_->styles.size()) return box;
    for (const arrow& a : block_->arrows) {
        kel_varrow& scratch = *scratches[a.style];
        shape_arrow(scratch, a);
        // An arrow without outline must not contribute its box.
        if (scratch.count() == 0) continue;
        if (!any)
            box = scratch.bounds;
        else
            box.extend_to_bounds(scratch.bounds);
        any = true;
    }
    return box;
}

// The arrow returned is separate from the set and belongs to the caller; null means a bad k or a
// failed allocation or name.
kel_varrow* kel_varrow_set::make_arrow(std::size_t k) const {
    if (!block_ || k >= block_->arrows.size()) return nullptr;
    const arrow& a = block_->arrows[k];
    kel_owned<kel_varrow> made = kel_make<kel_varrow>();
    kel_string name;
    if (!made || !arrow_name(k, name)) return nullptr;
    made->copy_style_from(block_->styles[a.style].get());
    shape_arrow(*made, a);
    made->set_name(&name);
    return made.release();
}

std::int64_t kel_varrow_set::arrow_at(const kel_bounds& box, double margin) const {
    // The qualified call tests the box of the whole set, sparing the shaping of any arrow when it
    // is missed. The unqualified call would reach this class's override, which calls arrow_at
    // again without end.
    if (!block_ || !kel_vect_object::intersects_box(box, margin)) return -1;
    std::vector<kel_owned<kel_varrow>> scratches = style_scratches();
    if (scratches.size() != block_->styles.size()) return -1;
    // Backwards, because later arrows are painted over earlier ones: the first hit is the topmost
    // arrow.
    for (std::size_t k = block_->arrows.size(); k-- > 0;) {
        const arrow& a = block_->arrows[k];
        kel_varrow& scratch = *scratches[a.style];
        shape_arrow(scratch, a);
        if (scratch.count() > 0 && scratch.intersects_box(box, margin)) return static_cast<std::int64_t>(k);
    }
    return -1;
}

// The block is shared rather than copied, so the cost does not grow with the number of arrows.
// Each copy keeps its own transform and can be moved alone.
kel_varrow_set* kel_varrow_set::clone() const {
    kel_owned<kel_varrow_set> copy = kel_make<kel_varrow_set>();
    if (!copy || !copy->assign(this)) return nullptr;
    copy->block_ = block_;
    copy->scale_x_ = scale_x_;
    copy->scale_y_ = scale_y_;
    copy->offset_x_ = offset_x_;
    copy->offset_y_ = offset_y_;
    copy->length_scale_ = length_scale_;
    copy->finished_ = finished_;
    return copy.release();
}

kel_vect_object* kel_varrow_set::clone_into(kel_vect_object* spare) const {
    auto* same = dynamic_cast<kel_varrow_set*>(spare);
    // The spare is reused only when it is exactly this class and has no display; otherwise a new
    // object is returned and the spare is left as it was. The caller tells the two cases apart by
    // comparing pointers.
    if (!same || typeid(*spare) != typeid(kel_varrow_set) || same->get_display()) return clone();
    same->become_copy_of(this);
    same->block_ = block_;
    same->scale_x_ = scale_x_;
    same->scale_y_ = scale_y_;
    same->offset_x_ = offset_x_;
    same->offset_y_ = offset_y_;
    same->length_scale_ = length_scale_;
    same->finished_ = finished_;
    return same;
}

bool kel_varrow_set::intersects_box(const kel_bounds& box, double margin) const { return arrow_at(box, margin) >= 0; }

void kel_varrow_set::paint(kel_painter& painter) {
    if (!get_view() || !block_ || block_->arrows.empty()) return;
    std::vector<kel_owned<kel_varrow>> scratches = style_scratches();
    if (scratches.size() != block_->styles.size()) return;
    const kel_color* mark = painter.edit_mark(*this);
    // Many arrows on a device that draws in bands: a thread for each band,
    // every band drawing all arrows in order on its own pixels.
    if (block_->arrows.size() >= band_threshold && !mark && !painter.keeps_anchor()) {
        // The styles some arrow has.
        std::vector<char> used(scratches.size(), 0);
        // Styles without arrows are left out of the list given to band_painters, so they play no
        // part in its answer.
        for (const arrow& a : block_->arrows) used[a.style] = 1;
        std::vector<const kel_vect_object*> styles;
        for (std::size_t s = 0; s < scratches.size(); ++s)
            if (used[s]) styles.push_back(scratches[s].get());
        std::vector<std::unique_ptr<kel_painter>> bands = painter.band_painters(styles);
        if (bands.size() > 1 && paint_in_bands(bands, scratches)) return;
    }
    paint_arrows(painter, scratches, mark);
}

namespace {

// The device points of a shaped arrow appended to `device`, as a polygon
// converts its own (first point, then each stored offset from it).
void append_device_points(const kel_view_model& view, const kel_varrow& shaped, std::vector<kel_vector>& device) {
    const std::span<const kel_vector> stored = shaped.stored_points();
    if (stored.empty()) return;
    // The new points start here: with 100 already in device, an outline of 8 fills places 100 to
    // 107.
    const std::size_t at = device.size();
    device.resize(at + stored.size());
    const kel_vector& first = stored[0];
    view.world_to_device_point(first, device[at]);
    for (std::size_t i = 1; i < stored.size(); ++i)
        view.world_to_device_point({first.x + stored[i].x, first.y + stored[i].y, first.z + stored[i].z},
                                   device[at + i]);
}

// The outlines of a run of arrows in device points, made by one band's
// thread for every band to draw: per arrow where its points end, its box
// and whether it is closed.
struct shared_outlines {
    std::vector<kel_vector> points;
    // Running totals, not counts. Outlines of 8, 0 and 87 points give 8, 8 and 95; an end equal to
    // the one before marks an arrow with nothing to draw.
    std::vector<std::size_t> ends;
    std::vector<kel_bounds> boxes;
    std::vector<std::uint8_t> closed;
    void clear() {
        points.clear();
        ends.clear();
        boxes.clear();
        closed.clear();
    }
};

}  // namespace

void kel_varrow_set::paint_arrows(kel_painter& painter, std::vector<kel_owned<kel_varrow>>& scratches,
                                  const kel_color* mark) const {
    const kel_view_model& view = painter.view();
    const bool named = painter.keeps_anchor();
    // One buffer per thread, since bands may run this method at the same time; its memory is kept
    // from one call to the next.
    thread_local std::vector<kel_vector> device;
    kel_string name;
    for (std::size_t k = 0; k < block_->arrows.size(); ++k) {
        const arrow& a = block_->arrows[k];
        kel_varrow& scratch = *scratches[a.style];
        shape_arrow(scratch, a);
        if (scratch.count() == 0) continue;
        device.clear();
        append_device_points(view, scratch, device);
        if (named && arrow_name(k, name)) scratch.set_name(&name);
        kel_paint_shape(painter, scratch, device, scratch.is_closed(), mark);
    }
}

// Returns false only before anything has been drawn, so that paint can start over on the single
// painter.
bool kel_varrow_set::paint_in_bands(std::vector<std::unique_ptr<kel_painter>>& bands,
                                    std::vector<kel_owned<kel_varrow>>& first_scratches) const {
    // Each band its own scratch arrows, made and released on this thread.
    std::vector<std::vector<kel_owned<kel_varrow>>> scratches(bands.size());
    scratches[0] = std::move(first_scratches);
    for (std::size_t b = 1; b < bands.size(); ++b) {
        scratches[b] = style_scratches();
        if (scratches[b].size() != block_->styles.size()) {
            // Handed back because paint goes on to use them after a false return.
            first_scratches = std::move(scratches[0]);
            return false;
        }
    }
    // What a band's thread throws (memory running out) is thrown here once
    // every thread has ended.
    const std::size_t n = bands.size();
    // One slot per band, so threads write without a lock; they are read after the joins.
    std::vector<std::exception_ptr> failures(n);
    // With a thread for every band, the arrows go by runs: each band's
    // thread shapes its share of the run into outlines that every band then
    // draws on its rows, two sets of outlines taking turns, so that one
    // wait for all per run lets the next run be shaped while the last is
    // still drawn. A band that fails leaves the wait, the others stop at
    // the next one.
    std::vector<shared_outlines> outlines(2 * n);
    std::barrier shaped(static_cast<std::ptrdiff_t>(n));
    std::atomic<bool> failed{false};
    std::latch started_all(1);
    bool shared = false;  // written before started_all opens
    auto paint_shared = [&](std::size_t b) {
        const kel_view_model& view = bands[b]->view();
        const std::size_t count = block_->arrows.size();
        bool arrived = false;
        try {
            for (std::size_t run = 0, from = 0; from < count; ++run, from += shared_run) {
                const std::size_t to = std::min(count, from + shared_run);
                shared_outlines& mine = outlines[(run % 2) * n + b];
                mine.clear();
                // Dividing after multiplying spreads the remainder and leaves no gap: 10 arrows
                // over 4 bands give the ranges 0-2, 2-5, 5-7 and 7-10, ends excluded.
                for (std::size_t k = from + (to - from) * b / n, end = from + (to - from) * (b + 1) / n; k < end; ++k) {
                    kel_varrow& scratch = *scratches[b][block_->arrows[k].style];
                    shape_arrow(scratch, block_->arrows[k]);
                    append_device_points(view, scratch, mine.points);
                    // Recorded for arrows without outline too, so that position i in a share still
                    // matches its arrow when drawing.
                    mine.ends.push_back(mine.points.size());
                    mine.boxes.push_back(scratch.bounds);
                    mine.closed.push_back(scratch.is_closed() ? 1 : 0);
                }
                arrived = true;
                shaped.arrive_and_wait();
                arrived = false;
                if (failed) return;
                // The run in order: each share in turn, its arrows in turn;
                // the style's scratch carries the arrow's box.
                for (std::size_t share = 0, k = from; share < n; ++share) {
                    // The shares are adjoining ranges, so k simply runs on: after a first share of
                    // 2 arrows, the second starts at from + 2. This keeps the drawing order the
                    // same as in paint_arrows.
                    const shared_outlines& part = outlines[(run % 2) * n + share];
                    for (std::size_t i = 0; i < part.ends.size(); ++i, ++k) {
                        const std::size_t first = i == 0 ? 0 : part.ends[i - 1];
                        if (first == part.ends[i]) continue;
                        kel_varrow& style = *scratches[b][block_->arrows[k].style];
                        style.bounds = part.boxes[i];
                        kel_paint_shape(*bands[b], style,
                                        std::span<const kel_vector>(part.points).subspan(first, part.ends[i] - first),
                                        part.closed[i] != 0, nullptr);
                    }
                }
            }
        } catch (...) {
            failures[b] = std::current_exception();
            failed = true;
            if (!arrived) shaped.arrive_and_drop();
        }
    };
    // The exception is caught here because one leaving a thread's function would end the program.
    auto paint_band = [&](std::size_t b) {
        try {
            paint_arrows(*bands[b], scratches[b], nullptr);
        } catch (...) {
            failures[b] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(n);
    // Band 0 is drawn by the calling thread, so threads are started from band 1 on.
    std::size_t started = 1;
    try {
        for (; started < n; ++started)
            threads.emplace_back([&, started] {
                // Threads are held until it is known whether all of them exist: the barrier counts
                // n arrivals, and with fewer threads the shared way would wait forever.
                started_all.wait();
                if (shared)
                    paint_shared(started);
                else
                    paint_band(started);
            });
    } catch (const std::system_error&) {
        // No more threads: each band drawn whole, those left here.
    }
    // If the third of three threads cannot start, started is 3 with 4 bands: the threads draw
    // bands 1 and 2, this one draws 0 and 3.
    shared = started == n;
    started_all.count_down();
    if (shared) {
        paint_shared(0);
    } else {
        paint_band(0);
        for (std::size_t b = started; b < n; ++b) paint_band(b);
    }
    // Joined before anything is rethrown, as the threads use locals of this call by reference. Of
    // several failures the one of the lowest band is passed on.
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return true;
}

void kel_varrow_set::move_to(const kel_vector& point) { translate(point.minus(bounds.min)); }

// Moves the offset and the box together, so nothing is shaped again. The z part is ignored, and a
// delta that is not finite leaves the set unchanged.
void kel_varrow_set::translate(const kel_vector& delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    offset_x_ += delta.x;
    offset_y_ += delta.y;
    bounds.min.x += delta.x;
    bounds.max.x += delta.x;
    bounds.min.y += delta.y;
    bounds.max.y += delta.y;
    geometry_changed();
}

// A box side without extent keeps a factor of 1 and is only moved, which avoids dividing by zero.
void kel_varrow_set::fit_into_box(const kel_bounds& box) {
    const double w = bounds.max.x - bounds.min.x, h = bounds.max.y - bounds.min.y;
    const double sx = w > 0 ? (box.max.x - box.min.x) / w : 1.0;
    const double sy = h > 0 ? (box.max.y - box.min.y) / h : 1.0;
    // Chosen so that x * sx + tx carries the old box onto the new one: from 10..30 to 0..10, sx is
    // 0.5 and tx is -5, so 30 lands on 10.
    const double tx = box.min.x - bounds.min.x * sx, ty = box.min.y - bounds.min.y * sy;
    // Widths, margin and bend have a single factor, the geometric mean of the two: 4 and 1 give 2.
    // The absolute value allows for a mirrored axis.
    const double mean = std::sqrt(std::fabs(sx * sy));
    // Tested before any member changes, so a refused box leaves the set as it was. A box flattened
    // to no width or height gives a mean of 0 and is refused too.
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(tx) || !std::isfinite(ty) || !(mean > 0)) return;
    scale_x_ *= sx;
    scale_y_ *= sy;
    // The old offset passes through the new scaling as well: an offset of 4 with sx 0.5 and tx -5
    // becomes -3.
    offset_x_ = offset_x_ * sx + tx;
    offset_y_ = offset_y_ * sy + ty;
    length_scale_ *= mean;
    // Measured again rather than set to the requested box: widths grow by the mean and not by sx
    // or sy, so the outlines need not fill that box exactly.
    bounds = arrows_box();
    geometry_changed();
}
