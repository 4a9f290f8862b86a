// The Bertin chart without a window: the matrix the panel lends (values and
// missing flags per data line and column, titles, the line order, the
// column ids and the thresholds, all borrowed and changed in place), the
// geometry of every part in virtual pixels, the selection of cells, the
// three gestures (extend, shrink, move) and the dragging of group
// boundaries, sorts and the number of thresholds. kel_bertin draws it.
//
// Geometry: cells are display line o, display column i at (i * cw +
// line-title band, (o + 1) * ch + column-title band), y being the bottom
// edge; heights of bars, mean and zero line follow the options (same scale,
// start from zero). Positions and indexes are 32-bit.
//
// Column titles stand upright over their columns, each as wide as its
// font's line height: they never meet. Where the titles' font (a tenth of
// the scale band) is higher than a cell is wide, they take a smaller font,
// down to the smallest that still reads (6 points, or the titles' own when
// that is smaller); where even that is too high, only every k-th title is
// shown, k the fewest columns its height needs (the tooltip over a cell
// still names its column).
//
// A failed operation changes nothing: a sort over a missing value answers
// `unavailable` and leaves every order as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A cell of the matrix; the position is its bottom-left corner.
struct kel_bhisto {
    double x = 0, y = 0;
    double zero_height = 0, mean_height = 0, cell_height = 0, cell_width = 0, bar_height = 0;
    std::uint32_t display_line = 0, display_column = 0, data_line = 0, data_column = 0;
    bool selected = false;
    bool unavailable = false;
};

// A line or column title; a column title that would meet its neighbours
// is not shown.
struct kel_blabel {
    double x = 0, y = 0;
    int font_size = 5;
    const std::string* text = nullptr;
    bool shown = true;
};

// The scale at the right end of a line; the position is its bottom-left.
struct kel_bscale {
    double x = 0, y = 0;
    double lower = 0, upper = 0;
    int font_size = 5;
    double band_width = 0, cell_height = 0;
};

// A group boundary at a column position 0..ncols.
struct kel_bthreshold {
    double x = 0, y = 0;
    int handle_size = 0;
    std::int32_t value = 0;
};

// The selection frame; line -1 means above the first line.
struct kel_bselection {
    double x = 0, y = 0, width = 0, height = 0;
    std::int32_t line = 0, column = 0;
};

enum class kel_bertin_kind { column_run = 0, line_run = 1, single = 2 };
enum class kel_bertin_mode { extend = 0, shrink = 1, move = 2 };
enum class kel_bertin_sort { done, nothing, unavailable };

// What the panel lends; every pointer stays valid until the next set_data.
struct kel_bertin_input {
    std::uint32_t lines = 0;
    std::uint32_t columns = 0;
    const double* values = nullptr;             // lines x columns, by data line
    const std::uint8_t* unavailable = nullptr;  // same layout, 1 = no value
    const std::vector<std::string>* line_titles = nullptr;
    const std::vector<std::string>* column_titles = nullptr;
    std::vector<std::int32_t>* line_order = nullptr;  // data line per display line
    std::vector<std::string>* column_ids = nullptr;   // rewritten in display order
    std::vector<std::int32_t>* thresholds = nullptr;
    bool same_scale = false;
    bool start_from_zero = false;
    bool truncate_titles = false;
};

class kel_bertin_model {
public:
    // The width of a title in pixels in the window's font.
    using measure_fn = std::function<double(const std::string&)>;
    // The line height in pixels of the window's font at that point size.
    using line_height_fn = std::function<double(int points)>;
    // The smallest font of the column titles that still reads.
    static constexpr int smallest_title_points = 6;

    kel_bertin_model() = default;

    // False (and no data) when a count is 0 or an array is missing or too
    // short.
    [[nodiscard]] bool set_data(const kel_bertin_input& input, const measure_fn& measure = {});
    void clear_data();
    bool has_data() const { return lines_ > 0 && columns_ > 0; }
    bool drawable() const { return drawable_; }

    // The virtual size for the client size less the scroll bars.
    std::pair<int, int> set_zoom(double zoom, int client_width, int client_height, int bar_width, int bar_height);
    void set_virtual_size(int width, int height) {
        virtual_width_ = width;
        virtual_height_ = height;
    }
    void set_same_scale(bool on) { same_scale_ = on; }
    void set_start_from_zero(bool on) { start_from_zero_ = on; }
    void set_truncate_titles(bool on, const measure_fn& measure = {});
    // The window's line heights; without, 4/3 pixel per point and a fifth
    // more between lines (96 dots per inch).
    void set_line_height(line_height_fn height) { line_height_ = std::move(height); }
    double line_height(int points) const;

    void layout();

    // ---- parts and geometry
    kel_bhisto* cell_at_point(double x, double y);
    kel_bhisto* cell_at(std::uint32_t display_line, std::uint32_t display_column);
    kel_bthreshold* threshold_at_point(double x, double y);
    // 1-based; 0 when the part is not in the table.
    std::uint32_t threshold_index(const kel_bthreshold* part) const;
    void reorder_column_ids();
    kel_bertin_sort sort_selection(bool ascending);
    void clear_selection();
    // Ignored without data or outside 1..999.
    void set_threshold_count(std::uint32_t count);

    // ---- gestures; the window holds the capture from press to release
    void press(double x, double y, bool shift);
    void motion(double x, double y);
    void release();
    // The tooltip over a cell: title, " for ", column title, " (value)".
    std::string tooltip_at(double x, double y, const std::string& for_text);

    // ---- what the drawing reads
    std::uint32_t lines() const { return lines_; }
    std::uint32_t columns() const { return columns_; }
    int cell_width() const { return cell_width_; }
    int cell_height() const { return cell_height_; }
    int virtual_width() const { return virtual_width_; }
    int virtual_height() const { return virtual_height_; }
    double zoom() const { return zoom_; }
    double line_band() const { return line_band_; }
    double column_band() const { return column_band_; }
    double base_line_band() const { return base_line_band_; }
    double base_column_band() const { return base_column_band_; }
    double scale_band() const { return scale_band_; }
    double title_gap() const { return title_gap_; }
    bool same_scale() const { return same_scale_; }
    bool start_from_zero() const { return start_from_zero_; }
    double value(const kel_bhisto& c) const { return values_[std::size_t(c.data_line) * columns_ + c.data_column]; }
    double line_mean(std::uint32_t data_line) const { return mean_[data_line]; }
    const std::vector<kel_bhisto>& cells() const { return cells_; }
    const std::vector<kel_blabel>& line_titles() const { return line_labels_; }
    const std::vector<kel_blabel>& column_titles() const { return column_labels_; }
    const std::vector<kel_bscale>& scales() const { return scales_; }
    const std::vector<kel_bthreshold>& threshold_parts() const { return threshold_parts_; }
    const std::vector<std::int32_t>& column_order() const { return column_order_; }
    const std::optional<kel_bselection>& frame() const { return frame_; }
    kel_bertin_kind kind() const { return kind_; }
    kel_bertin_mode mode() const { return mode_; }
    const kel_bhisto* first() const { return first_; }
    const kel_bhisto* last() const { return last_; }
    const kel_bthreshold* grabbed() const { return grabbed_; }
    // The selected cells in display order of the run.
    std::vector<const kel_bhisto*> selected_run() const;

private:
    void recompute_sizes();
    void measure_titles(const measure_fn& measure);
    void select_run(bool on);
    void drop_selection();
    void end_selection();
    void move_run();
    void layout_selection();
    std::int32_t line_of(const kel_bhisto* c) const { return static_cast<std::int32_t>(c->display_line); }
    std::int32_t column_of(const kel_bhisto* c) const { return static_cast<std::int32_t>(c->display_column); }

    std::uint32_t lines_ = 0;
    std::uint32_t columns_ = 0;
    double zoom_ = 1.0;
    double base_column_band_ = 100, base_line_band_ = 100;
    double column_band_ = 100, line_band_ = 100, scale_band_ = 100, title_gap_ = 20;
    int virtual_width_ = 0, virtual_height_ = 0;
    int cell_width_ = 1, cell_height_ = 1;
    bool same_scale_ = false, start_from_zero_ = false;
    bool drawable_ = false;
    line_height_fn line_height_;

    const double* values_ = nullptr;
    const std::uint8_t* unavailable_ = nullptr;
    const std::vector<std::string>* line_title_texts_ = nullptr;
    const std::vector<std::string>* column_title_texts_ = nullptr;
    std::vector<std::int32_t>* line_order_ = nullptr;
    std::vector<std::string>* column_ids_ = nullptr;
    std::vector<std::int32_t>* thresholds_ = nullptr;

    std::vector<std::int32_t> column_order_;
    std::vector<std::string> original_ids_;
    std::vector<double> mean_, maximum_, minimum_;
    double global_max_ = -1e30, global_min_ = 1e30;
    std::vector<kel_bhisto> cells_;
    std::vector<kel_blabel> column_labels_, line_labels_;
    std::vector<kel_bscale> scales_;
    std::vector<kel_bthreshold> threshold_parts_;

    kel_bertin_kind kind_ = kel_bertin_kind::single;
    kel_bertin_mode mode_ = kel_bertin_mode::extend;
    kel_bhisto* first_ = nullptr;
    kel_bhisto* last_ = nullptr;
    kel_bthreshold* grabbed_ = nullptr;
    std::optional<kel_bselection> frame_;
    bool refind_ = false;
    bool reanchor_ = false;
    bool captured_ = false;
};
