// The area-fill panel without windows: what its controls show, how they
// are loaded from and applied to the working parameter tree of a filling
// module (fill/mod_fill.h), how they are checked, and what each event does
// to the controls, the two palette strips and the working tree. The
// window (fill/param_fill.h) only mirrors this model.
//
// Model. Two palette strips as data (tq_strip_model): the colour strip
// (10005, one entry per fill of "fill_list") and the qualities strip
// (10020, one entry per class, beside the qualities grid); the texts and
// check boxes of the colour page; the qualities grid (class labels and
// qualities, one row per class) and its count; the legend pages
// (prj/legend_pages.h); the enabled state of every control (the panel's
// named rules); the input kind of the module's last run; the random seed
// of new class colours.
//
// Working tree. load keeps the tree it loaded (the handler's working
// tree); the count and import events and the load itself add or remove
// fill nodes of its "fill_list" at once, apply writes every control into
// it. The tree must outlive the model's use of it (the handler keeps
// both).
//
// What changed. Every event raises `strips_changed` and `grid_changed`
// when it changed them, so that the window copies only what changed; the
// window clears them.
//
// Mends. Apply keeps the loaded "stroke" and changes only its colour, so a
// dashed outline stays dashed. The palette choices show the palette in
// use: the colour ramp the loaded fills are (the module's default blues
// show "Blue palette"), else nothing, never the first entry by default. After an invert or a palette choice the
// qualities strip shows the fills apply writes. The qualities page's count,
// import, strip and grid are enabled again when the input is not
// quantified. The strips take the loaded fills as they stand, automatic
// palette or not (a regrade moves channels by a step), so an apply without
// a change writes back exactly what was loaded; an end's edit, a palette
// choice or switching the automatic palette on still regrades.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/quality_rows.h"

class kel_color;
class kel_data_tree;

// Window ids of the fill panel's own two pages.
enum tq_fill_id : std::int32_t {
    tq_fill_colour_page = 10002,
    tq_fill_auto_palette = 10003,
    tq_fill_invert = 10004,
    tq_fill_colour_strip = 10005,
    tq_fill_ramps = 10006,
    tq_fill_hatch_line_label = 10007,
    tq_fill_hatch_lines = 10008,
    tq_fill_multicolours = 10009,
    tq_fill_hatch_point_label = 10010,
    tq_fill_hatch_points = 10011,
    tq_fill_has_stroke = 10012,
    tq_fill_stroke_colour = 10013,
    tq_fill_thickness_label = 10014,
    tq_fill_thickness = 10015,
    tq_fill_qualities_page = 10016,
    tq_fill_count_label = 10017,
    tq_fill_count = 10018,
    tq_fill_import = 10019,
    tq_fill_quality_strip = 10020,
    tq_fill_quality_grid = 10021,
    tq_fill_separator = 5105,
};

class tq_fill_panel_model {
public:
    static constexpr std::int32_t max_count = 16384;

    explicit tq_fill_panel_model(std::uint32_t seed);

    // ---- the handler's operations
    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // ---- events
    // The user edited entry k of one strip (its new fill given): the other
    // strip takes it too.
    void on_entry_edited(bool colour_strip, std::uint16_t k, const kel_gfill* fill);
    void on_auto_palette();
    void on_invert_palette();
    void on_palette_chosen(tq_palette_family family, std::int32_t index);
    void on_stroke();
    // The count as typed (nothing while loading); idempotent.
    void on_quality_count(std::int32_t typed);
    // The module's quality names (qualitative input only).
    void on_import_qualities(const std::vector<std::string>& names);
    tq_legend_logic& legend_logic() { return legend_logic_; }

    // ---- controls
    bool auto_palette = false;
    tq_strip_model colours;
    tq_strip_model quality_strip;
    // Recognised on load, the choice itself after a choice, recognised
    // again after an entry's edit; an invert keeps it.
    tq_shown_palette shown_palette;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_active = true;
    std::string thickness;
    std::int32_t quality_count = 0;
    std::vector<std::string> class_labels;
    std::vector<std::string> qualities;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;
    bool quantified = false;
    bool qualitative = false;
    bool loading = false;
    std::uint32_t seed;
    // Raised by the events, cleared by the window.
    bool strips_changed = false;
    bool grid_changed = false;

    kel_data_tree* tree() const { return tree_; }

private:
    void register_rules();
    // The fill_list node of the working tree; null when it has none.
    kel_data_tree* fill_list() const;
    std::uint32_t fill_count() const;
    // A random colour to entry j of both strips and a new fill node with
    // it appended to the fill list.
    void add_random_class(std::uint16_t j);
    // The grid to c rows (labels of new rows, empty qualities).
    void resize_grid(std::uint32_t c);
    // The qualities strip shows the colour strip's fills.
    void copy_colours_to_quality_strip();

    kel_data_tree* tree_ = nullptr;
    tq_legend_logic legend_logic_;
    tq_quality_rows rows_{class_labels, qualities, quality_count, colours, quality_strip, seed};
};
