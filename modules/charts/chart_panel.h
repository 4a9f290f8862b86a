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
// tq_chart_panel_model is what the chart panels' models share: the offset,
// the size settings, the palette strip, the stroke and the legend pages,
// loaded from and applied to a chart module's working tree, and the events
// of those controls. A field that does not read as a number, or that still
// shows what was loaded, leaves its key (short texts round); the fill count
// never changes; apply changes only the colour of the loaded "stroke" (a
// dashed stroke stays dashed).
//
// Threads: none of its own; the panels call it on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_tree;
class kel_gfill;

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
    // "Parameters": first a group box titled by its key, holding the curve
    // choice (two items in one row) and its field (80 wide); after the
    // rows, one closing check line.
    std::int32_t curve_group = 0, curve_choice = 0, curve = 0, closing_check = 0;
    const char *curve_group_key = nullptr, *curve_ray_key = nullptr, *curve_dist_key = nullptr,
               *closing_check_key = nullptr;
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

// ---- the keys every chart window shows alike

// A number field: the key's number in short form when it reads as one;
// either way `loaded` becomes the text shown, so that apply, which writes
// only a text that changed and parses, leaves the stored number to the
// last bit (the short text rounds).
void tq_chart_load_number(kel_data_tree* tree, const char* key, std::string& text, std::string& loaded);
void tq_chart_apply_number(kel_data_tree* tree, const char* key, const std::string& text, const std::string& loaded);

// "prj_delta": x and y shown, z kept. At apply the node's current vector
// with x and y replaced where their text parses, once either changed.
void tq_chart_load_offset(kel_data_tree* tree, std::string& x, std::string& y);
void tq_chart_apply_offset(kel_data_tree* tree, const std::string& x, const std::string& y, const std::string& loaded_x,
                           const std::string& loaded_y);

// The palette strip and "fill_list": loaded one entry per fill (scaled by
// "map_bounds" when the tree has it, else the scale stays); applied entry
// k into fill k, the count never changed.
void tq_chart_load_strip(kel_data_tree* tree, tq_strip_model& colours);

class tq_chart_panel_model {
public:
    explicit tq_chart_panel_model(const tq_chart_member& member);
    virtual ~tq_chart_panel_model() = default;
    tq_chart_panel_model(const tq_chart_panel_model&) = delete;
    tq_chart_panel_model& operator=(const tq_chart_panel_model&) = delete;

    // ---- the handler's operations
    // The controls from the tree, then the initial rule pass.
    virtual void load(kel_data_tree* tree) = 0;
    virtual void apply() = 0;
    // The message keys of the failed checks, in order; none when valid.
    virtual std::vector<const char*> validate() const = 0;

    // ---- events
    virtual void on_auto_size() = 0;
    void on_stroke();
    // "para_max_size" for "Maximum size", else "para_val_size".
    void on_size_mode();
    void on_show_caption();
    void on_precision_auto();
    void on_auto_height();
    void on_auto_strings();
    // The spin's value kept in range (tq_chart_spin_clamp).
    void on_column_count(std::int32_t typed);
    // The same, then apply_value_rules.
    void on_steps(std::int32_t typed);
    // "Change all colors": every entry the colour computed from its
    // position; the tree changes at apply only.
    void on_change_all_colours();
    // The user edited entry k of the strip.
    void on_entry_edited(std::uint16_t k, const kel_gfill* fill);
    // The legend's rules when it is shown (the value rule of the tree's
    // steps).
    virtual void apply_caption_rules() = 0;
    // para_auto_values, else the value rule of the steps spin.
    void apply_value_rules();

    // A control can be used: it and its page are enabled.
    bool usable(std::int32_t id) const;
    const tq_chart_member& member() const { return *member_; }
    kel_data_tree* tree() const { return tree_; }

    // ---- controls
    std::string x, y;
    bool auto_size = false;
    bool max_size_mode = true;  // "Maximum size", else "Size for particular value"
    std::string size, value;
    tq_strip_model colours;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_shown = false;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;
    bool strip_changed = false;

protected:
    // The shared keys from the tree (kept for apply), the legend's
    // included, its spins kept in range.
    void load_shared(kel_data_tree* tree);
    // The shared keys but the legend's into the tree of the last load.
    void apply_shared() const;
    void apply_legend() const { legend_logic_.apply(tree_); }
    // The offset, size and value checks, in order.
    void validate_shared(std::vector<const char*>& failed) const;
    void validate_legend(std::vector<const char*>& failed) const;
    void stroke_rule();
    // The value rule of n steps, nothing outside 1 .. 12.
    void value_rule(std::int32_t n);
    // The rule of the tree's steps, or para_auto_values.
    void tree_value_rules();

    kel_data_tree* tree_ = nullptr;

private:
    const tq_chart_member* member_;
    tq_legend_logic legend_logic_;
    std::int32_t tree_steps_ = 0;
    std::string loaded_x_, loaded_y_, loaded_size_, loaded_value_;
};
