// What the chart windows (pies and Portions, histograms, flows) share
// without windows: a member names the ids and message keys of its
// parameter, colour and size pages and its legend member (the legend
// family of prj/legend_pages.h with the proportional and element parts);
// the legend rules every chart window registers; the clamp of their spin
// controls.
//
// The pages are built from a member (charts/chart_pages.h); a window only
// names its member. Ids are unique within one window, not between windows.
//
// Threads: none of its own; the panels call it on the GUI thread.
#pragma once

#include <array>
#include <cstdint>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/panel_rules.h"

struct tq_chart_member {
    const tq_legend_member* legend = nullptr;
    // "Parameters": check lines, then rows (label, stretch, field 100
    // wide), then the offset row ("Symbol offset :", x, field, y, field,
    // fields 50 wide). An id 0 leaves its line out.
    std::int32_t param_page = 0;
    const char* param_title = nullptr;
    std::array<std::int32_t, 2> checks{};
    std::array<const char*, 2> check_keys{};
    std::array<std::int32_t, 3> row_labels{}, row_fields{};
    std::array<const char*, 3> row_keys{};
    std::int32_t delta_label = 0, x_label = 0, x = 0, y_label = 0, y = 0;
    const char *delta_key = nullptr, *x_key = nullptr, *y_key = nullptr;
    // Colours: the palette strip (300 x 50), "Change all colors", a line,
    // then the stroke check box with the stroke colour at the right edge.
    std::int32_t colour_page = 0;
    const char* colour_title = nullptr;
    std::int32_t strip = 0, change_all = 0, has_stroke = 0, stroke_colour = 0;
    const char *change_all_key = nullptr, *has_stroke_key = nullptr;
    // Sizes: automatic size; the size mode ("Maximum size", "Size for
    // particular value") beside the size and value columns; the third row.
    std::int32_t size_page = 0;
    const char* size_title = nullptr;
    std::int32_t auto_size = 0, size_mode = 0, size_label = 0, size = 0, value_label = 0, value = 0;
    std::int32_t third_label = 0, third = 0;
    const char *auto_size_key = nullptr, *max_size_key = nullptr, *val_size_key = nullptr;
    const char *size_key = nullptr, *value_key = nullptr, *third_key = nullptr;

    // ---- flow parts (id 0: the member lacks them)
    // "Parameters": first a group box without title holding the curve
    // choice (two items in one row) and its field (80 wide); after the
    // rows, one closing check line.
    std::int32_t curve_group = 0, curve_choice = 0, curve = 0, closing_check = 0;
    const char *curve_ray_key = nullptr, *curve_dist_key = nullptr, *closing_check_key = nullptr;
    // Colours: the fill check line, then, indented by a fixed gap, the
    // automatic palette check box, the strip (stretching) and two columns
    // of read-only palette choices (ramps over hatch lines, multicolours
    // over hatch points, each lower one after its label); the line and the
    // stroke row follow. No "Change all colors" button.
    std::int32_t has_fill = 0, auto_palette = 0, ramps = 0, hatch_line_label = 0, hatch_lines = 0;
    std::int32_t multicolours = 0, hatch_point_label = 0, hatch_points = 0;
    const char *has_fill_key = nullptr, *auto_palette_key = nullptr;
    const char *hatch_line_key = nullptr, *hatch_point_key = nullptr;
    // Sizes: a fourth row (label, stretch, field 80 wide).
    std::int32_t fourth_label = 0, fourth = 0;
    const char* fourth_key = nullptr;
};

// The legend rules of a chart window, in order: para_fixed_precision,
// para_choose_precision, para_caption_auto_height,
// para_caption_user_height, para_auto_values, para_show_val_to_1 ... 12,
// para_auto_strings, para_user_strings, para_show_caption (the frame check
// box and the legend pages after the caption page, by page id) and
// para_hide_caption.
void tq_chart_add_legend_rules(const tq_legend_member& legend, tq_rule_book& book);

// A spin control's value kept in its range as the chart windows do: read
// as an unsigned 16-bit number (so -1 is 65535), 0 or below the minimum
// gives the minimum, above the maximum the maximum.
std::int32_t tq_chart_spin_clamp(std::int32_t typed, std::int32_t low, std::int32_t high);

// The page that holds a control of the member, by id: the member's page
// whose id is the largest not above it (the proportional title row stands
// on the texts page); 0 for an id before the first page.
std::int32_t tq_chart_page_of(const tq_chart_member& member, std::int32_t id);
