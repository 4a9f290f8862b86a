// The 3D elevation panel without windows: what its controls show, how they
// are loaded from and applied to the working parameter tree of an elevation
// module (elevation/mod_3d.h), the checks of its typed fields, the named
// rules and what each control's event does. The window
// (elevation/param_3d.h) only mirrors this model.
//
// Pages. Five of its own (view angles; height and camera distance; peak
// value labels; palette, stroke and shadow; label colours) and the legend
// pages of the elevation member (tq_legend_member_3d, prj/legend_pages.h):
// caption, texts, font, sizes, class texts, presentation. The tree names
// the legend keys without the "prj_" prefix ("show_caption",
// "title_string", "precision_before", "is_auto_strings", "user_string").
//
// Working tree. load keeps the tree it loaded (the handler's working tree,
// which must outlive the model's use of it); apply writes every control
// into it. The label font chosen in its dialog is written at once.
//
// What a failure leaves. A field that does not read as a number (decimal
// point or comma; a whole integer for the precisions) leaves its key; a
// colour chooser shown without colour leaves its key; a font the catalogue
// does not know leaves the sample and the chooser as they were; a radio
// code outside its list leaves the radio box, whose selection apply then
// writes. Strokes change only in colour, so a dash stays (the legend's
// swatches use it); a stored caption font descriptor stays while the
// chooser shows the face it names.
//
// Rules. Registered in a fixed order, each with its inverse except
// para_disable_label and para_disable_caption; no rule enables the label
// or caption check boxes once those two disabled them.
//
// Threads: none of its own; the panel calls it on the GUI thread.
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
class kel_font_info;

// Window ids of the panel's pages and controls.
enum tq_3d_id : std::int32_t {
    tq3d_param_page = 10002,
    tq3d_teta_label = 10003,
    tq3d_teta = 10004,
    tq3d_phi_label = 10005,
    tq3d_phi = 10006,
    tq3d_size_page = 10007,
    tq3d_auto_height = 10008,
    tq3d_height_label = 10009,
    tq3d_height = 10010,
    tq3d_auto_ray = 10011,
    tq3d_ray_label = 10012,
    tq3d_ray = 10013,
    tq3d_values_page = 10017,
    tq3d_has_label = 10018,
    tq3d_label_font_button = 10019,
    tq3d_label_sample = 10020,
    tq3d_label_auto_height = 10021,
    tq3d_label_height_label = 10022,
    tq3d_label_height = 10023,
    tq3d_colour_page = 10024,
    tq3d_auto_palette = 10025,
    tq3d_strip = 10026,
    tq3d_ramps = 10027,
    tq3d_multicolours = 10028,
    tq3d_stroke_label = 10029,
    tq3d_stroke_colour = 10030,
    tq3d_has_shadow = 10031,
    tq3d_shadow_colour = 10032,
    tq3d_colour_values_page = 10033,
    tq3d_label_colour_label = 10034,
    tq3d_label_colour = 10035,
    tq3d_label_transparent = 10036,
    tq3d_label_back_label = 10037,
    tq3d_label_back_colour = 10038,
    // The legend member's ids (tq_legend_member_3d) follow, 10039 to 10068.
    tq3d_show_caption = 10040,
    tq3d_prec_auto = 10045,
    tq3d_prec_before = 10047,
    tq3d_prec_after = 10049,
    tq3d_col_nb = 10053,
    tq3d_right_pos = 10055,
    tq3d_caption_font = 10057,
    tq3d_caption_auto_height = 10059,
    tq3d_caption_height = 10061,
    tq3d_text_type = 10064,
    tq3d_auto_strings = 10065,
    tq3d_strings_grid = 10066,
};

// The class text choice that shows the bounds (inset mode).
inline constexpr std::int32_t tq3d_inset_choice = 3;

class tq_3d_panel_model {
public:
    static constexpr std::int32_t max_classes = 16384;

    explicit tq_3d_panel_model(std::uint32_t seed = 1);
    tq_3d_panel_model(const tq_3d_panel_model&) = delete;
    tq_3d_panel_model& operator=(const tq_3d_panel_model&) = delete;

    // ---- the handler's operations
    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;
    // The legend's rules for a shown caption.
    void apply_caption_rules();

    // ---- events (the control's new value already in the model)
    void on_auto_height();
    void on_auto_ray();
    void on_has_label();
    void on_label_auto_height();
    void on_auto_palette();
    // A ramp (8) or a multicolour palette (7) chosen in its combo box.
    void on_palette_chosen(tq_palette_family family, std::int32_t index);
    void on_shadow();
    void on_label_transparent();
    void on_show_caption();
    void on_prec_auto();
    // The column count as the spin shows it, read as an unsigned 16-bit
    // number: 0 and below 1 give 1, above 12 gives 12.
    void on_column_count(std::int32_t typed);
    void on_caption_auto_height();
    void on_text_type();
    void on_auto_strings();
    // The label font dialog ended with OK on a face: "label_font" of the
    // working tree takes its descriptor at once and the face is
    // remembered. Nothing for a null face.
    void on_label_font_chosen(kel_font_info* face);

    // ---- what the controls show
    std::string teta, phi, ray;
    bool auto_height = false;
    std::string height;
    bool auto_ray = false;
    bool has_label = false;
    kel_font_info* label_face = nullptr;  // the catalogue's; null when none
    bool label_auto_height = false;
    std::string label_height;
    bool auto_palette = false;
    tq_strip_model strip;
    const kel_color* stroke_colour = nullptr;
    bool has_shadow = false;
    const kel_color* shadow_colour = nullptr;
    bool shadow_shown = false;
    const kel_color* label_colour = nullptr;
    bool label_colour_shown = false;
    bool label_transparent = false;
    const kel_color* label_back_colour = nullptr;
    bool label_back_shown = false;
    // The legend pages (title, precision, alignment, columns, position,
    // font and text colour, size, spacing, class texts, symbol).
    tq_legend_state legend;
    // Raised when the strip changed (the window copies it then).
    bool strip_changed = false;

    // From the module's last run; constant while the panel is open.
    bool has_square = false;
    bool has_quant = false;
    std::int32_t class_nb = 0;

    tq_rule_book rules;
    tq_control_states controls;

    kel_data_tree* tree() const { return tree_; }

private:
    void register_rules();
    void label_rules_on();
    void precision_rule();

    kel_data_tree* tree_ = nullptr;
    std::uint32_t seed_;
};
