// The sea urchins panel without windows: what its controls show, how they
// are loaded from and applied to the working parameter tree of a sea
// urchins module (surch/mod_surch.h), the thickness check, the four named
// rules and what a finished link-table wizard writes into the tree. The
// window (surch/param_surch.h) only mirrors this model.
//
// Model. The description text of the link table with its column summary;
// the line colour (with or without one) and thickness as typed; the legend
// (prj/legend_pages.h state: shown, frame, the caption text, position 0
// "under", 1 "on the right", font, text colour, size, spacing); the
// enabled state of the controls; the panel's own link-table description.
//
// Load. The working folder (the "tq_prefpath" preference) becomes
// "base_path"; an absolute "path" inside it becomes relative; the
// description's file path is the resolved one. The rebuilt "data_import"
// takes the place of the old one.
//
// Apply writes the controls; the link-table keys are written only by a
// finished wizard (take_wizard_result). A thickness or size that does not
// read as a number leaves its key; a colour is written only when it
// changed, a font only when another face was chosen.
//
// What an unedited OK changes: nothing. Load's own rewrites (the working
// folder, a relative path, the rebuilt description) are not an edit: when
// nothing was edited since load, apply puts back the tree as the module
// gave it, so that the module is neither marked changed nor run again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"
#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_import;
class kel_data_tree;
class kel_font_info;
class kel_path;

// Window ids of the panel's pages and controls.
enum tq_surch_id : std::int32_t {
    tq_surch_choose_data = 10001,
    tq_surch_description = 10002,
    tq_surch_colour_label = 10003,
    tq_surch_caption_page = 10004,
    tq_surch_colour = 10005,
    tq_surch_thickness_label = 10006,
    tq_surch_thickness = 10007,
    tq_surch_show_caption = 10008,
    tq_surch_param_page = 10009,
    tq_surch_back_square = 10010,
    tq_surch_caption_text_label = 10011,
    tq_surch_caption_text = 10012,
    tq_surch_caption_pos_label = 10013,
    tq_surch_caption_pos = 10014,
    tq_surch_caption_font = 10015,
    tq_surch_capsize_page = 10016,
    tq_surch_capfont_page = 10017,
    tq_surch_auto_height = 10018,
    tq_surch_height_label = 10019,
    tq_surch_space = 10020,
    tq_surch_height = 10022,
    tq_surch_data_page = 10023,
    tq_surch_captext_page = 10024,
};

class tq_surch_panel_model {
public:
    tq_surch_panel_model();
    ~tq_surch_panel_model();
    tq_surch_panel_model(const tq_surch_panel_model&) = delete;
    tq_surch_panel_model& operator=(const tq_surch_panel_model&) = delete;

    // The working tree (kept; it must outlive the model's use of it) and
    // the working folder (null: none).
    void load(kel_data_tree* tree, const kel_path* working_folder);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    void on_show_caption();
    void on_caption_auto_height();

    // A finished wizard: its description with the start and end columns
    // (1-based) selected and read as texts becomes the tree's
    // "data_import", "col_start" the start column, "path" and "absolute"
    // the description's file by the relative-path rule; `columns_text` the
    // summary shown after the description. False when memory runs out
    // (the tree then keeps what was not yet written).
    [[nodiscard]] bool take_wizard_result(kel_data_import& source, std::int32_t start, std::int32_t end,
                                          const std::string& columns_text);

    // ---- what the controls show
    std::string description;
    const kel_color* colour = nullptr;
    bool colour_defined = false;
    std::string thickness;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;

    kel_data_tree* tree() const { return tree_; }
    kel_data_import& link_source() const { return *import_; }
    // The tree's "base_path" (null when it has none).
    const kel_path* base_path() const;
    // The start column stored ("col_start"; 0 when absent).
    std::int32_t stored_start() const;

private:
    void caption_rules();
    // Puts the description's tree in the place of the tree's "data_import"
    // (appended when there is none); false when out of memory.
    bool put_description();

    kel_data_tree* tree_ = nullptr;
    kel_owned<kel_data_import> import_;
    // The tree as the module gave it, and as load left it.
    // What the controls showed after load.
    struct shown {
        const kel_color* colour;
        bool colour_defined;
        std::string thickness;
        bool show_caption, back_square, auto_height, text_colour_defined;
        std::string title, height;
        std::int32_t position, space;
        const kel_font_info* face;
        const kel_color* text_colour;
        bool operator==(const shown&) const = default;
    };
    shown current() const;

    kel_owned<kel_data_tree> given_;
    kel_owned<kel_data_tree> loaded_;
    const kel_color* loaded_colour_ = nullptr;
    shown loaded_state_{};
    // A finished wizard wrote the link table since load.
    bool wizard_taken_ = false;
};
