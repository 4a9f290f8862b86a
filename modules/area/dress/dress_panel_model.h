// The outline panel without windows: what its controls show, how they are
// loaded from and applied to the working parameter tree of an outlines
// module (dress/mod_dress.h), the check of the stroke thickness, the
// eleven rules and the four check-box events. The window
// (dress/param_dress.h) only mirrors this model.
//
// Model. The fill swatch as a one-entry strip (tq_strip_model), the
// colour page's check boxes and thickness text, the legend pages' state
// (prj/legend_pages.h, outline member: position choice 0 "under", 1 "on
// the right"; symbol choice 0 square, 1 rectangle; one free caption
// text), the three geometry flags of the module's last run, the enabled
// state of the controls.
//
// The symbol shape of the legend may be chosen only when the map holds
// surfaces, or neither lines nor points; a map of open lines only cannot
// be filled: load unticks "With fill" and disables it with its swatch.
//
// Mends. Apply keeps the loaded "stroke" and changes only its colour, so a
// dashed outline stays dashed. "With fill", disabled for a map of lines,
// is enabled again when a later load finds other objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_tree;

// Window ids of the outline panel's colour page.
enum tq_dress_id : std::int32_t {
    tq_dress_colour_page = 10101,
    tq_dress_has_fill = 10110,
    tq_dress_fill = 10111,
    tq_dress_separator = 10112,
    tq_dress_has_stroke = 10113,
    tq_dress_stroke_colour = 10114,
    tq_dress_thickness_label = 10115,
    tq_dress_thickness = 10116,
};

class tq_dress_panel_model {
public:
    tq_dress_panel_model();
    tq_dress_panel_model(const tq_dress_panel_model&) = delete;
    tq_dress_panel_model& operator=(const tq_dress_panel_model&) = delete;

    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks; none when valid.
    std::vector<const char*> validate() const;

    void on_fill_toggled();
    void on_stroke_toggled();
    void on_caption_toggled();
    void on_auto_size_toggled();
    void show_caption_rules();

    bool has_fill = false;
    tq_strip_model swatch;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_defined = true;  // the chooser shows its colour (else its no-colour look)
    std::string thickness;
    tq_legend_state legend;
    bool dress_surf = false;
    bool dress_line = false;
    bool dress_pt = false;

    tq_rule_book rules;
    tq_control_states controls;
    bool swatch_changed = false;

    kel_data_tree* tree() const { return tree_; }

private:
    bool symbol_allowed() const { return dress_surf || (!dress_line && !dress_pt); }

    kel_data_tree* tree_ = nullptr;
};
