/*
 * Holds a grid of histogram cells with its selection, move frame and threshold marks, and turns
 * pointer events into changes of the line and column order. Cells stay stored by data line and
 * data column; only the two order vectors change, and layout() gives each cell its display place
 * from them. set_data() must succeed first, then set_zoom() gives the virtual size, and layout()
 * must run before points are looked up, since hit tests use the sizes and positions it leaves. A
 * gesture runs press(), motion(), release(). The line order, column ids and thresholds are reached
 * through the pointers given in the input, so moves, sorts and drags write into those vectors.
 */
#include "modules/statistics/bertin/bertin_chart_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/text/string.h"

namespace {

// Gives an empty string when the number has no text form, so the tooltip then shows empty
// brackets.
std::string bertin_model_number(double v) {
    kel_string text;
    if (!text.set_double(v)) return {};
    return text.to_utf8();
}

}  // namespace

// ==================================================================== data

void kel_bertin_model::clear_data() {
    // The zoom and the base band sizes are not reset here, so they carry over to the next
    // set_data().
    lines_ = columns_ = 0;
    values_ = nullptr;
    unavailable_ = nullptr;
    line_title_texts_ = column_title_texts_ = nullptr;
    line_order_ = nullptr;
    column_ids_ = nullptr;
    thresholds_ = nullptr;
    column_order_.clear();
    original_ids_.clear();
    mean_.clear();
    maximum_.clear();
    minimum_.clear();
    cells_.clear();
    column_labels_.clear();
    line_labels_.clear();
    scales_.clear();
    threshold_parts_.clear();
    kind_ = kel_bertin_kind::single;
    mode_ = kel_bertin_mode::extend;
    // These point into cells_ and threshold_parts_, which were just emptied, so they must go with
    // them.
    first_ = last_ = nullptr;
    grabbed_ = nullptr;
    frame_.reset();
    refind_ = reanchor_ = captured_ = false;
    drawable_ = false;
}

// The bands only grow: each starts from its present base size and is raised to the widest title.
// Titles are measured unzoomed, and recompute_sizes() applies the zoom afterwards.
void kel_bertin_model::measure_titles(const measure_fn& measure) {
    if (!measure) return;
    for (const kel_blabel& l : line_labels_) base_line_band_ = std::max(base_line_band_, measure(*l.text));
    for (const kel_blabel& l : column_labels_) base_column_band_ = std::max(base_column_band_, measure(*l.text));
    recompute_sizes();
}

// Clears first, so refused data leaves the model empty instead of keeping the old chart. Values
// and missing flags are read line by line, entry j * columns + k, and both must hold lines *
// columns entries.
bool kel_bertin_model::set_data(const kel_bertin_input& in, const measure_fn& measure) {
    clear_data();
    const std::size_t n = std::size_t(in.lines) * in.columns;
    if (in.lines == 0 || in.columns == 0 || !in.values || !in.unavailable || !in.line_titles || !in.column_titles ||
        !in.line_order || !in.column_ids || !in.thresholds || in.line_titles->size() < in.lines ||
        in.column_titles->size() < in.columns || in.line_order->size() < in.lines || in.column_ids->size() < in.columns)
        return false;
    // Each entry is used as an index into the cells, titles and line statistics, so one out of
    // range refuses the whole input.
    for (std::uint32_t o = 0; o < in.lines; ++o)
        if ((*in.line_order)[o] < 0 || static_cast<std::uint32_t>((*in.line_order)[o]) >= in.lines) return false;
    lines_ = in.lines;
    columns_ = in.columns;
    values_ = in.values;
    unavailable_ = in.unavailable;
    line_title_texts_ = in.line_titles;
    column_title_texts_ = in.column_titles;
    line_order_ = in.line_order;
    column_ids_ = in.column_ids;
    thresholds_ = in.thresholds;
    same_scale_ = in.same_scale;
    start_from_zero_ = in.start_from_zero;
    // This copy stays in data column order, while the input's own id vector is rewritten in
    // display order by reorder_column_ids().
    original_ids_.assign(in.column_ids->begin(), in.column_ids->begin() + in.columns);
    column_order_.resize(columns_);
    std::iota(column_order_.begin(), column_order_.end(), 0);

    // Labels keep the address of the title string, not a copy, so the title vectors must not be
    // resized while the data is loaded.
    for (std::uint32_t j = 0; j < lines_; ++j) line_labels_.push_back({0, 0, 5, &(*line_title_texts_)[j]});
    for (std::uint32_t k = 0; k < columns_; ++k) column_labels_.push_back({0, 0, 5, &(*column_title_texts_)[k]});
    if (!in.truncate_titles) measure_titles(measure);

    mean_.assign(lines_, 0);
    // Start values beyond the expected data. A line with no available value keeps maximum -1e30
    // below minimum 1e30, which layout() sees as an empty range and draws with zero heights on its
    // own scale.
    maximum_.assign(lines_, -1e30);
    minimum_.assign(lines_, 1e30);
    global_max_ = -1e30;
    global_min_ = 1e30;
    cells_.resize(n);
    for (std::uint32_t j = 0; j < lines_; ++j) {
        double sum = 0;
        std::uint32_t count = 0;
        for (std::uint32_t k = 0; k < columns_; ++k) {
            kel_bhisto& c = cells_[std::size_t(j) * columns_ + k];
            c.data_line = j;
            c.data_column = k;
            const std::size_t at = std::size_t(j) * columns_ + k;
            // A missing value takes no part in the extremes or in the mean, which is divided by
            // the count of available values only.
            if (unavailable_[at]) {
                c.unavailable = true;
                continue;
            }
            const double v = values_[at];
            global_max_ = std::max(global_max_, v);
            global_min_ = std::min(global_min_, v);
            maximum_[j] = std::max(maximum_[j], v);
            minimum_[j] = std::min(minimum_[j], v);
            sum += v;
            ++count;
        }
        mean_[j] = count ? sum / count : 0;
    }
    // Needs two different values somewhere in the chart; with one value throughout, or none at
    // all, there is no range to scale bars to.
    drawable_ = global_min_ < global_max_;
    scales_.resize(lines_);

    std::vector<std::int32_t>& t = *thresholds_;
    const auto ncols = static_cast<std::int32_t>(columns_);
    // Makes the thresholds ascending and keeps them in 0..columns, changing the input's vector.
    // With 5 columns, {3, 1, 9} becomes {3, 3, 5}: 1 is raised to its predecessor and 9 is cut to
    // the column count.
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (k > 0 && t[k] < t[k - 1]) t[k] = t[k - 1];
        t[k] = std::clamp(t[k], 0, ncols);
    }
    // One part per threshold at the same index; release() and set_threshold_count() rely on the
    // two vectors staying in step.
    for (const std::int32_t v : t) threshold_parts_.push_back({0, 0, 0, v});
    return true;
}

// Works from the unzoomed base sizes each time, so repeated zooming does not accumulate.
void kel_bertin_model::recompute_sizes() {
    column_band_ = base_column_band_ * zoom_;
    line_band_ = base_line_band_ * zoom_;
    scale_band_ = 100 * zoom_;
    title_gap_ = 20 * zoom_;
}

// Sets sizes only; cells keep their old places until layout() runs. A client width of 800 with a
// 16 pixel bar at zoom 1.5 gives (800 - 16) * 1.5 = 1176.
std::pair<int, int> kel_bertin_model::set_zoom(double zoom, int client_width, int client_height, int bar_width,
                                               int bar_height) {
    zoom_ = zoom;
    recompute_sizes();
    virtual_width_ = static_cast<int>((client_width - bar_width) * zoom);
    virtual_height_ = static_cast<int>((client_height - bar_height) * zoom);
    return {virtual_width_, virtual_height_};
}

// Turning truncation on fixes both bands at 100 before zoom. Turning it off measures again from
// the present bands, so they never end up narrower than they were. Positions follow at the next
// layout().
void kel_bertin_model::set_truncate_titles(bool on, const measure_fn& measure) {
    if (on) {
        base_line_band_ = base_column_band_ = 100;
        recompute_sizes();
    } else {
        measure_titles(measure);
    }
}

// ==================================================================== layout

double kel_bertin_model::line_height(int points) const {
    // Without a callback the height is estimated: 9 points give 9 * 4/3 * 1.2 = 14.4, rounded up
    // to 15.
    if (line_height_) return line_height_(points);
    return std::ceil(points * 4.0 / 3.0 * 1.2);
}

// Recomputes every position from the orders, the sizes and the scale flags. Cells are written in
// place, so pointers such as first_ stay on the same data cell while its display line and column
// change.
void kel_bertin_model::layout() {
    if (!has_data()) return;
    // Whole pixels, at least 1. With 800 pixels left for 7 columns a cell is 114 wide and the grid
    // ends 2 pixels short; with 900 columns the minimum of 1 makes the grid wider than the space.
    cell_width_ = static_cast<int>(std::max(1.0, (virtual_width_ - scale_band_ - line_band_) / columns_));
    cell_height_ = static_cast<int>(std::max(1.0, (virtual_height_ - column_band_) / lines_));
    const double H = cell_height_;
    const int font = static_cast<int>(scale_band_ / 10);
    for (std::uint32_t o = 0; o < lines_; ++o) {
        const auto j = static_cast<std::uint32_t>((*line_order_)[o]);
        const double m = mean_[j], M = maximum_[j], mn = minimum_[j];
        // The y of a cell is its bottom edge, and bars rise from it. Hit tests and the frame use
        // the same convention.
        const double y = (o + 1.0) * cell_height_ + column_band_;
        for (std::uint32_t i = 0; i < columns_; ++i) {
            kel_bhisto& c = cells_[std::size_t(j) * columns_ + std::uint32_t(column_order_[i])];
            c.x = i * double(cell_width_) + line_band_;
            c.y = y;
            c.cell_width = cell_width_;
            c.cell_height = H;
            c.display_line = o;
            c.display_column = i;
            const double x = c.unavailable ? 0 : value(c);
            c.zero_height = c.bar_height = c.mean_height = 0;
            // The bar spans the range from lowest to highest value. With lo 10, hi 30 and H 40, a
            // value of 25 gives 15 * 40 / 20 = 30. When hi equals lo the heights stay 0, which
            // avoids a division by zero.
            if (!start_from_zero_) {
                const double lo = same_scale_ ? global_min_ : mn;
                const double hi = same_scale_ ? global_max_ : M;
                if (hi > lo) {
                    c.bar_height = (x - lo) * H / (hi - lo);
                    c.mean_height = (m - lo) * H / (hi - lo);
                }
            } else {
                // The range is widened down to include 0, and bar and mean heights are signed
                // distances from the zero line. With minimum -10, maximum 30 and H 40, D is 40:
                // the zero line lies at 10, 30 gives a bar of 30 and -10 a bar of -10.
                const double L = same_scale_ ? std::min(global_min_, 0.0) : std::min(mn, 0.0);
                const double D = (same_scale_ ? global_max_ : M) - L;
                // On its own scale a line without a positive value gets no bars.
                const bool shown = (same_scale_ || M > 0) && D > 0;
                if (shown) {
                    c.zero_height = -L * H / D;
                    c.bar_height = x * H / D;
                    c.mean_height = m * H / D;
                }
            }
        }
        kel_blabel& title = line_labels_[j];
        title.x = 0;
        title.y = y;
        title.font_size = font;
        kel_bscale& s = scales_[j];
        s.x = double(cell_width_) * columns_ + line_band_;
        s.y = y;
        s.band_width = scale_band_;
        s.font_size = font;
        s.cell_height = H;
        // The bounds must match those used for the bars above, or the scale would label heights
        // the bars do not have.
        if (!start_from_zero_) {
            s.lower = same_scale_ ? global_min_ : mn;
            s.upper = same_scale_ ? global_max_ : M;
        } else {
            s.lower = same_scale_ ? std::min(global_min_, 0.0) : std::min(mn, 0.0);
            s.upper = same_scale_ ? global_max_ : M;
        }
    }
    // Column titles one line high each, side by side: a smaller font, then
    // fewer titles, where a line is higher than a cell is wide.
    int title_font = font;
    // At a small zoom the font may already be below the smallest title size; the minimum keeps the
    // loop from running and the font as it is.
    const int smallest = std::min(font, smallest_title_points);
    while (title_font > smallest && line_height(title_font) > cell_width_) --title_font;
    // A line height of 15 over cells 4 wide gives ceil(3.75) = 4, so every fourth title is shown.
    // The count goes by display column, so a move or sort can change which titles appear.
    const auto every =
        static_cast<std::uint32_t>(std::max(1.0, std::ceil(line_height(title_font) / double(cell_width_))));
    for (std::uint32_t i = 0; i < columns_; ++i) {
        kel_blabel& title = column_labels_[std::uint32_t(column_order_[i])];
        title.x = i * double(cell_width_) + line_band_;
        title.y = column_band_ - title_gap_;
        title.font_size = title_font;
        title.shown = i % every == 0;
    }
    // A threshold stands on the left edge of the display column with its number; the value
    // columns_ is the right end of the grid. The handle is half the title gap, so it fits below
    // the column titles.
    for (kel_bthreshold& t : threshold_parts_) {
        t.x = t.value * double(cell_width_) + line_band_;
        t.y = column_band_;
        t.handle_size = static_cast<int>(title_gap_ * 0.5);
    }
    // Must come last: it reads the display numbers and positions set above.
    layout_selection();
}

void kel_bertin_model::layout_selection() {
    if (!frame_ || !first_) return;
    // After a sort first_ and last_ still point to their old data cells, which may now lie inside
    // the run. The selected cells fill the same display range as before, so the first unbroken
    // stretch found gives the new ends.
    if (refind_ && kind_ != kel_bertin_kind::single) {
        refind_ = false;
        kel_bhisto* f = nullptr;
        kel_bhisto* l = nullptr;
        const bool by_line = kind_ == kel_bertin_kind::line_run;
        const std::uint32_t outer = by_line ? lines_ : columns_;
        const std::uint32_t inner = by_line ? columns_ : lines_;
        for (std::uint32_t a = 0; a < outer && !l; ++a)
            for (std::uint32_t b = 0; b < inner; ++b) {
                kel_bhisto* c = by_line ? cell_at(a, b) : cell_at(b, a);
                if (c->selected) {
                    if (!f) f = c;
                    l = c;
                } else if (f) {
                    break;
                }
            }
        if (f) {
            first_ = f;
            last_ = l;
        }
    }
    kel_bselection& fr = *frame_;
    // After a move the frame still holds the drop target; it is put back on the run. A column run
    // is anchored at its last cell because y is a bottom edge and the height extends upwards.
    if (reanchor_) {
        reanchor_ = false;
        const kel_bhisto* a = kind_ == kel_bertin_kind::column_run ? last_ : first_;
        fr.line = line_of(a);
        fr.column = column_of(a);
    }
    // A move target can lie past the last column or above the first line (-1), where no cell
    // exists, so the place is worked out from the neighbouring cell.
    if (fr.column >= static_cast<std::int32_t>(columns_)) {
        const kel_bhisto* c = cell_at(std::uint32_t(std::max(fr.line, 0)), columns_ - 1);
        fr.x = c->x + cell_width_;
        fr.y = c->y;
    } else if (fr.line < 0) {
        const kel_bhisto* c = cell_at(0, std::uint32_t(fr.column));
        fr.x = c->x;
        fr.y = c->y - cell_height_;
    } else {
        const kel_bhisto* c = cell_at(std::uint32_t(fr.line), std::uint32_t(fr.column));
        fr.x = c->x;
        fr.y = c->y;
    }
    fr.width = cell_width_;
    fr.height = cell_height_;
    if (kind_ == kel_bertin_kind::line_run)
        fr.width = double(last_->display_column - first_->display_column + 1) * cell_width_;
    if (kind_ == kel_bertin_kind::column_run)
        fr.height = double(last_->display_line - first_->display_line + 1) * cell_height_;
}

// ==================================================================== geometry

kel_bhisto* kel_bertin_model::cell_at_point(double x, double y) {
    if (!has_data() || x < line_band_ || y <= column_band_) return nullptr;
    const auto i = static_cast<std::uint32_t>((x - line_band_) / cell_width_);
    const double row = (y - column_band_) / cell_height_;
    // y in (top, bottom]: a point on a bottom edge belongs to the line above.
    auto o = static_cast<std::uint32_t>(std::ceil(row)) - 1;
    if (i >= columns_ || o >= lines_) return nullptr;
    return cell_at(o, i);
}

// Takes a display place, not a data index: both numbers pass through the order vectors before they
// reach the stored cell.
kel_bhisto* kel_bertin_model::cell_at(std::uint32_t display_line, std::uint32_t display_column) {
    if (display_line >= lines_ || display_column >= columns_) return nullptr;
    const auto j = static_cast<std::uint32_t>((*line_order_)[display_line]);
    return &cells_[std::size_t(j) * columns_ + std::uint32_t(column_order_[display_column])];
}

// The handle reaches half its size to each side and its full size up from the top of the grid.
// Where handles overlap, the one with the lowest index is taken.
kel_bthreshold* kel_bertin_model::threshold_at_point(double x, double y) {
    for (kel_bthreshold& t : threshold_parts_) {
        const int s = t.handle_size;
        if (x >= t.x - s / 2 && x <= t.x + s / 2 && y >= t.y - s && y <= t.y) return &t;
    }
    return nullptr;
}

// Counts from 1, so 0 can mean that the part is not in the list.
std::uint32_t kel_bertin_model::threshold_index(const kel_bthreshold* part) const {
    for (std::size_t k = 0; k < threshold_parts_.size(); ++k)
        if (&threshold_parts_[k] == part) return static_cast<std::uint32_t>(k + 1);
    return 0;
}

// Ids follow the columns on display: ids {7, 8, 9} with column order {2, 0, 1} become {9, 7, 8}.
// Starting from the original ids keeps repeated moves from compounding.
void kel_bertin_model::reorder_column_ids() {
    if (!column_ids_) return;
    for (std::uint32_t i = 0; i < columns_; ++i) (*column_ids_)[i] = original_ids_[std::size_t(column_order_[i])];
}

std::string kel_bertin_model::tooltip_at(double x, double y, const std::string& for_text) {
    const kel_bhisto* c = cell_at_point(x, y);
    if (!c) return {};
    return (*line_title_texts_)[c->data_line] + for_text + (*column_title_texts_)[c->data_column] + " (" +
           bertin_model_number(value(*c)) + ")";
}

std::vector<const kel_bhisto*> kel_bertin_model::selected_run() const {
    std::vector<const kel_bhisto*> out;
    for (const kel_bhisto& c : cells_)
        if (c.selected) out.push_back(&c);
    // The cells are stored in data order, so the run has to be sorted by its place on screen.
    std::sort(out.begin(), out.end(), [](const kel_bhisto* a, const kel_bhisto* b) {
        return std::pair(a->display_line, a->display_column) < std::pair(b->display_line, b->display_column);
    });
    return out;
}

// ==================================================================== selection

// Sets the flag of every cell from first to last along the run.
void kel_bertin_model::select_run(bool on) {
    // Expects first_ not to lie after last_ on display; press() and motion() keep them in that
    // order.
    if (!first_ || !last_) return;
    if (kind_ == kel_bertin_kind::column_run) {
        for (std::uint32_t o = first_->display_line; o <= last_->display_line; ++o)
            cell_at(o, first_->display_column)->selected = on;
    } else {
        for (std::uint32_t i = first_->display_column; i <= last_->display_column; ++i)
            cell_at(first_->display_line, i)->selected = on;
    }
}

void kel_bertin_model::drop_selection() {
    // The flags must be cleared while first_ and last_ still mark the run. With both null, the
    // rest of the same drag changes nothing.
    select_run(false);
    if (first_) first_->selected = false;
    first_ = last_ = nullptr;
    frame_.reset();
    mode_ = kel_bertin_mode::shrink;
}

void kel_bertin_model::clear_selection() {
    if (!first_) return;
    drop_selection();
}

void kel_bertin_model::press(double x, double y, bool shift) {
    captured_ = true;
    kel_bhisto* p = cell_at_point(x, y);
    if (!p) {
        // Handles lie above the grid, where no cell is found, so a press cannot mean both. A press
        // on neither leaves grabbed_ null.
        grabbed_ = threshold_at_point(x, y);
        return;
    }
    // Shift starts a move only when there is a selection; the pressed cell itself does not matter.
    if (shift) {
        if (first_ && last_) mode_ = kel_bertin_mode::move;
        return;
    }
    if (!first_) {
        p->selected = true;
        first_ = last_ = p;
        kind_ = kel_bertin_kind::single;
        mode_ = kel_bertin_mode::extend;
        return;
    }
    // The second press decides the direction: the same line or column spans a run between the two
    // cells, while the same cell or one off both drops the selection.
    if (kind_ == kel_bertin_kind::single) {
        if (p == first_) {
            drop_selection();
        } else if (p->display_line == first_->display_line || p->display_column == first_->display_column) {
            const bool line = p->display_line == first_->display_line;
            kind_ = line ? kel_bertin_kind::line_run : kel_bertin_kind::column_run;
            const bool before =
                line ? p->display_column < first_->display_column : p->display_line < first_->display_line;
            // The ends are put in display order: with the first cell at column 5, a press at
            // column 2 gives the run 2..5.
            kel_bhisto* a = before ? p : first_;
            kel_bhisto* b = before ? first_ : p;
            first_ = a;
            last_ = b;
            select_run(true);
            mode_ = kel_bertin_mode::extend;
        } else {
            drop_selection();
        }
        return;
    }
    const bool line = kind_ == kel_bertin_kind::line_run;
    const bool in_run = line ? p->display_line == first_->display_line : p->display_column == first_->display_column;
    if (!in_run) {
        drop_selection();
        return;
    }
    const std::uint32_t at = line ? p->display_column : p->display_line;
    const std::uint32_t from = line ? first_->display_column : first_->display_line;
    const std::uint32_t to = line ? last_->display_column : last_->display_line;
    const auto along = [&](std::uint32_t k) {
        return line ? cell_at(first_->display_line, k) : cell_at(k, first_->display_column);
    };
    // The cells between are selected as well: run 3..5 pressed at 1 takes in 1 and 2, and first_
    // becomes 1.
    if (at < from) {
        for (std::uint32_t k = at; k < from; ++k) along(k)->selected = true;
        first_ = p;
        mode_ = kel_bertin_mode::extend;
    } else if (at > to) {
        for (std::uint32_t k = to + 1; k <= at; ++k) along(k)->selected = true;
        last_ = p;
        mode_ = kel_bertin_mode::extend;
    } else if (first_ == last_) {
        drop_selection();
    } else {
        // A press on an end shortens the run by one cell. One further inside only leaves a gap,
        // which end_selection() fills again unless the drag goes on to reach an end.
        p->selected = false;
        if (p == first_) first_ = along(from + 1);
        if (p == last_) last_ = along(to - 1);
        mode_ = kel_bertin_mode::shrink;
    }
}

void kel_bertin_model::motion(double x, double y) {
    if (!captured_ || !has_data()) return;
    if (grabbed_) {
        const double right = line_band_ + double(cell_width_) * columns_;
        if (x >= right) {
            // The largest threshold is columns_, one past the last column, so a mark can stand at
            // the right end of the grid.
            grabbed_->value = static_cast<std::int32_t>(columns_);
        } else if (x < line_band_) {
            // Only the part follows the pointer; the threshold vector is written at release.
            grabbed_->value = 0;
        } else if (const kel_bhisto* c = cell_at_point(x, column_band_ + 1)) {
            // The look-up uses a point just inside the first line, so the pointer's height does
            // not matter during the drag.
            grabbed_->value = static_cast<std::int32_t>(c->display_column);
        }
        grabbed_->x = grabbed_->value * double(cell_width_) + line_band_;
        return;
    }
    // Only the frame moves here; the order changes at release, in move_run().
    if (mode_ == kel_bertin_mode::move && frame_ && first_) {
        kel_bselection& fr = *frame_;
        if (kind_ == kel_bertin_kind::column_run) {
            const double top = column_band_;
            const double bottom = column_band_ + double(cell_height_) * lines_;
            if (y >= bottom)
                fr.line = static_cast<std::int32_t>(lines_) - 1;
            else if (y < top)
                fr.line = -1;
            else if (const kel_bhisto* c = cell_at_point(first_->x + 1, y))
                fr.line = static_cast<std::int32_t>(c->display_line);
            // The frame's bottom edge sits on that of the target line; -1 puts it on the top of
            // the grid, meaning before all lines.
            fr.y = fr.line < 0 ? column_band_ : column_band_ + (fr.line + 1.0) * cell_height_;
        } else {
            const double right = line_band_ + double(cell_width_) * columns_;
            if (x >= right)
                fr.column = static_cast<std::int32_t>(columns_);
            else if (x < line_band_)
                fr.column = 0;
            else if (const kel_bhisto* c = cell_at_point(x, first_->y))
                fr.column = static_cast<std::int32_t>(c->display_column);
            fr.x = line_band_ + double(fr.column) * cell_width_;
        }
        return;
    }
    kel_bhisto* v = cell_at_point(x, y);
    if (!v || !first_) return;
    if (mode_ == kel_bertin_mode::extend && !v->selected) {
        // The first step off a single cell only fixes the direction. Cells join the run from the
        // next motion event on.
        if (kind_ == kel_bertin_kind::single) {
            if (v->display_line == first_->display_line)
                kind_ = kel_bertin_kind::line_run;
            else if (v->display_column == first_->display_column)
                kind_ = kel_bertin_kind::column_run;
            return;
        }
        const bool line = kind_ == kel_bertin_kind::line_run;
        if (line ? v->display_line != first_->display_line : v->display_column != first_->display_column) return;
        // A fast drag may skip cells: from 2 straight to 6, only the end moves and 3 to 5 are
        // filled in by end_selection().
        v->selected = true;
        const std::uint32_t at = line ? v->display_column : v->display_line;
        if (at > (line ? last_->display_column : last_->display_line)) last_ = v;
        if (at < (line ? first_->display_column : first_->display_line)) first_ = v;
    } else if (mode_ == kel_bertin_mode::shrink && v->selected && kind_ != kel_bertin_kind::single) {
        const bool line = kind_ == kel_bertin_kind::line_run;
        if (line ? v->display_line != first_->display_line : v->display_column != first_->display_column) return;
        v->selected = false;
        // The only cell left was just deselected, so the selection is empty.
        if (first_ == last_) {
            first_ = last_ = nullptr;
            frame_.reset();
            return;
        }
        const auto along = [&](std::uint32_t k) {
            return line ? cell_at(first_->display_line, k) : cell_at(k, first_->display_column);
        };
        const std::uint32_t from = line ? first_->display_column : first_->display_line;
        const std::uint32_t to = line ? last_->display_column : last_->display_line;
        // The end moves to the nearest cell still selected, passing over gaps. In run 2..6, a
        // press on 5 and a drag to 6 leave 4 as the last cell.
        if (v == first_) {
            kel_bhisto* found = nullptr;
            for (std::uint32_t k = from; k <= to && !found; ++k)
                if (along(k)->selected) found = along(k);
            first_ = found;
        } else if (v == last_) {
            kel_bhisto* found = nullptr;
            // Counts down from to to from; testing before the decrement takes effect lets the
            // unsigned loop stop correctly at 0.
            for (std::uint32_t k = to + 1; k-- > from && !found;)
                if (along(k)->selected) found = along(k);
            last_ = found;
        }
        if (!first_ || !last_) {
            first_ = last_ = nullptr;
            frame_.reset();
        }
    }
}

// A column run moves whole lines, any other selection whole columns. F..T is the run in display
// numbers and P the frame's target: lines land after line P, columns before column P.
void kel_bertin_model::move_run() {
    const bool lines = kind_ == kel_bertin_kind::column_run;
    const std::int32_t F = lines ? line_of(first_) : column_of(first_);
    const std::int32_t T = lines ? line_of(last_) : column_of(last_);
    const std::int32_t P = lines ? frame_->line : frame_->column;
    std::vector<std::int32_t>& order = lines ? *line_order_ : column_order_;
    std::vector<std::int32_t> run(order.begin() + F, order.begin() + T + 1);
    std::vector<std::int32_t> out;
    out.reserve(order.size());
    if (lines && P < F - 1) {
        // The run right after line P (P = -1: at the top).
        out.assign(order.begin(), order.begin() + (P + 1));
        out.insert(out.end(), run.begin(), run.end());
        out.insert(out.end(), order.begin() + (P + 1), order.begin() + F);
        out.insert(out.end(), order.begin() + T + 1, order.end());
    } else if (lines && P > T) {
        out.assign(order.begin(), order.begin() + F);
        out.insert(out.end(), order.begin() + T + 1, order.begin() + P + 1);
        out.insert(out.end(), run.begin(), run.end());
        out.insert(out.end(), order.begin() + P + 1, order.end());
    } else if (!lines && P > T + 1) {
        // Columns 0..5 with run 1..2 dropped on 4 become 0 3 1 2 4 5, because the run goes before
        // column 4.
        out.assign(order.begin(), order.begin() + F);
        out.insert(out.end(), order.begin() + T + 1, order.begin() + P);
        out.insert(out.end(), run.begin(), run.end());
        out.insert(out.end(), order.begin() + P, order.end());
    } else if (!lines && P < F) {
        out.assign(order.begin(), order.begin() + P);
        out.insert(out.end(), run.begin(), run.end());
        out.insert(out.end(), order.begin() + P, order.begin() + F);
        out.insert(out.end(), order.begin() + T + 1, order.end());
    } else {
        // A target inside the run or next to it would give the same order: F - 1 to T for lines, F
        // to T + 1 for columns.
        return;
    }
    order = std::move(out);
    // A line move is already complete in line_order_; a column move has to be carried over to the
    // ids as well.
    if (!lines) reorder_column_ids();
}

void kel_bertin_model::release() {
    if (!captured_) return;
    captured_ = false;
    if (mode_ == kel_bertin_mode::move) {
        if (first_ && last_ && frame_) move_run();
        // Set before layout(), which then takes the frame from the drop target to the run's new
        // place.
        reanchor_ = true;
        mode_ = kel_bertin_mode::extend;
        layout();
    } else if (grabbed_) {
        std::vector<std::int32_t>& t = *thresholds_;
        const std::uint32_t k = threshold_index(grabbed_);
        // threshold_index() counts from 1, hence k - 1.
        if (k > 0 && k <= t.size()) t[k - 1] = grabbed_->value;
        // A mark may be dragged past others: {2, 5, 7} with the first dropped at 6 gives {6, 5,
        // 7}, sorted to {5, 6, 7}. The values are copied back so that part i again stands for
        // threshold i.
        std::sort(t.begin(), t.end());
        for (std::size_t i = 0; i < threshold_parts_.size() && i < t.size(); ++i) threshold_parts_[i].value = t[i];
    } else {
        end_selection();
    }
    grabbed_ = nullptr;
}

void kel_bertin_model::end_selection() {
    frame_.reset();
    // Equal ends mean one cell or, when both are null, no selection; either way no run direction
    // remains.
    if (first_ == last_) {
        kind_ = kel_bertin_kind::single;
        if (!first_) {
            mode_ = kel_bertin_mode::extend;
            return;
        }
    }
    // Fills the gaps left by skipped cells or inner presses, so a finished run is unbroken.
    select_run(true);
    kel_bselection fr;
    const kel_bhisto* anchor = kind_ == kel_bertin_kind::column_run ? last_ : first_;
    fr.x = anchor->x;
    fr.y = anchor->y;
    fr.line = line_of(anchor);
    fr.column = column_of(anchor);
    fr.width = kind_ == kel_bertin_kind::line_run ? last_->x - first_->x + cell_width_ : cell_width_;
    fr.height = kind_ == kel_bertin_kind::column_run ? last_->y - first_->y + cell_height_ : cell_height_;
    frame_ = fr;
}

// ==================================================================== sorts and thresholds

kel_bertin_sort kel_bertin_model::sort_selection(bool ascending) {
    // Needs a run of at least two cells; anything less is reported as nothing and changes nothing.
    if (!has_data() || !first_ || first_ == last_ || kind_ == kel_bertin_kind::single) return kel_bertin_sort::nothing;
    const bool line = kind_ == kel_bertin_kind::line_run;
    const std::uint32_t from = line ? first_->display_column : first_->display_line;
    const std::uint32_t to = line ? last_->display_column : last_->display_line;
    std::vector<std::int32_t>& order = line ? column_order_ : *line_order_;
    const std::uint32_t fixed = line ? first_->data_line : first_->data_column;
    // A line run sorts columns by their values on that line, a column run sorts lines by their
    // values in that column. The other index stays fixed.
    const auto at = [&](std::int32_t k) {
        return line ? std::size_t(fixed) * columns_ + std::size_t(k) : std::size_t(k) * columns_ + fixed;
    };
    // The whole run is checked before sorting, so a missing value leaves the order untouched.
    for (std::uint32_t p = from; p <= to; ++p)
        if (unavailable_[at(order[p])]) return kel_bertin_sort::unavailable;
    // Only places from..to are rearranged, and equal values keep their present order.
    std::stable_sort(order.begin() + from, order.begin() + to + 1, [&](std::int32_t a, std::int32_t b) {
        return ascending ? values_[at(a)] < values_[at(b)] : values_[at(a)] > values_[at(b)];
    });
    if (line) reorder_column_ids();
    // The ends may have changed places: values 5, 2, 9 sorted ascending put the old first cell
    // second. layout() then looks for the ends again.
    refind_ = true;
    layout();
    return kel_bertin_sort::done;
}

void kel_bertin_model::set_threshold_count(std::uint32_t count) {
    if (!has_data() || count < 1 || count > 999) return;
    std::vector<std::int32_t>& t = *thresholds_;
    // Growing or shrinking threshold_parts_ can move or remove the part this points to.
    grabbed_ = nullptr;
    if (count < t.size()) {
        t.resize(count);
        threshold_parts_.resize(count);
    }
    const auto ncols = static_cast<std::int32_t>(columns_);
    while (t.size() < count) {
        // Each new threshold goes one column after the last, up to the column count: with 4
        // columns, {3} grown to three becomes {3, 4, 4}, still ascending.
        const std::int32_t v = t.empty() ? 0 : (t.back() >= ncols ? ncols : t.back() + 1);
        t.push_back(v);
        threshold_parts_.push_back({0, 0, 0, v});
    }
    // New parts start with zero position and size and get both here.
    layout();
}
