// The page-composition panel without windows: what the controls of its
// four pages show (values, scale, appearance, layers), how they are loaded
// from and applied to the working parameter tree of a Displaying module
// (page/mod_export.h), the six checks, the nine enable rules with their
// inverses and the reactions to the check boxes, the scale form, the point
// count and the font choice. The window (page/param_draw.h) only mirrors
// this model.
//
// Model. Texts as UTF-8 (stored in code page 1252 when it holds them,
// else as Unicode, so nothing typed is lost); numbers as the texts of
// their fields; one font, colour and descriptor per element (title,
// scale, comment, orientation); one row per layer record of the module,
// listed from the last record to the first, each with its module (only
// compared, never followed, until the apply finds it among the module's
// inputs) and its shown flag.
//
// Numbers. A field holds a number only when its whole text is one
// (prj/panel_rules.h): "90abc" is no orientation, "2,5" reads 2.5. A
// precision or size field that does not read leaves its key as it was.
//
// Fonts. The font key of an element keeps the stored descriptor even when
// its family is not installed: the button shows a stand-in face (the
// catalogue's "Arial", which is Liberation Sans here, else its first face
// in list order) for display only, and the key changes only when the user
// picks a font, which writes it at once.
//
// Layers. Load always sizes the rows to the module's records (none when it
// has none), so no row keeps a module from an earlier load. Apply moves
// row i's module behind the input now at position n - i + 1, so the inputs
// end in the reverse order of the rows, and sets the shown flag of its
// records to the row's check; a row whose module is no input any more is
// passed over.
//
// Apply appends "force_recalc", so every apply reaches the module and
// counts as a change. Failure: a tree that cannot take a value leaves the
// keys written so far; nothing else is lost.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/panel_rules.h"

class kel_color;
class kel_data_tree;
class kel_font_info;
class kel_graph;
class tq_mod_export;

// Window ids of the page-composition panel (unique within the panel).
enum tq_draw_id : std::int32_t {
    tq_draw_notebook = 10500,
    tq_draw_values_page,
    tq_draw_scale_page,
    tq_draw_view_page,
    tq_draw_layers_page,
    // Values.
    tq_draw_display_title,
    tq_draw_map_title,
    tq_draw_display_scale,
    tq_draw_scale_value,
    tq_draw_display_comment1,
    tq_draw_comment1,
    tq_draw_display_comment2,
    tq_draw_comment2,
    tq_draw_display_orientation,
    tq_draw_orientation,
    // Scale.
    tq_draw_form1,
    tq_draw_form2,
    tq_draw_form3,
    tq_draw_point_count,
    tq_draw_text_position,
    tq_draw_scale_unit,
    tq_draw_precision_before,
    tq_draw_precision_after,
    tq_draw_invert,
    // Appearance: font button, size field and frame box per element.
    tq_draw_title_font,
    tq_draw_title_size,
    tq_draw_title_frame,
    tq_draw_scale_font,
    tq_draw_scale_size,
    tq_draw_scale_frame,
    tq_draw_comment_font,
    tq_draw_comment_size,
    tq_draw_comment_frame,
    tq_draw_orientation_font,
    tq_draw_orientation_size,
    tq_draw_orientation_frame,
    tq_draw_auto_size,
    tq_draw_map_frame,
    // Layers.
    tq_draw_layers,
    tq_draw_last_id = tq_draw_layers,
};

// The four elements that have a font, a colour, a size and a frame, in the
// order of the font buttons.
enum class tq_draw_element : std::uint8_t { title, scale, comment, orientation };
inline constexpr std::size_t tq_draw_element_count = 4;

struct tq_draw_element_state {
    std::string size;                   // the size field's text
    bool frame = false;                 // the frame box
    kel_font_info* face = nullptr;      // shown on the button; the catalogue's
    std::string descriptor;             // the font key's text (UTF-8)
    const kel_color* colour = nullptr;  // the text colour; null: none loaded
};

struct tq_draw_layer_row {
    std::string name;                   // the module's name, UTF-8
    const kel_graph* module = nullptr;  // compared with the inputs only
    bool shown = true;
};

class tq_draw_panel_model {
public:
    static constexpr std::int32_t point_count_min = 0;
    static constexpr std::int32_t point_count_max = 4;

    tq_draw_panel_model();
    tq_draw_panel_model(const tq_draw_panel_model&) = delete;
    tq_draw_panel_model& operator=(const tq_draw_panel_model&) = delete;

    // Fills the model from the working tree and the rows from the module's
    // layer records (none without a module), then applies the rule state.
    void load(kel_data_tree* tree, const tq_mod_export* module);
    // The message keys of the failed checks, in check order; none when
    // every check passed.
    std::vector<const char*> validate() const;
    // Writes the controls into the working tree (steps 1 to 12), without
    // the layers; false when the tree could not take a value.
    [[nodiscard]] bool apply_values();
    // Reorders the module's inputs and sets the shown flags (see the top).
    void apply_layers(tq_mod_export& module) const;
    // Appends "force_recalc" (true) to the working tree.
    [[nodiscard]] bool append_force_recalc();

    // ---- reactions
    void update_rules();
    void on_form_selected(std::int32_t form);
    // Keeps the value within 0 .. 4 (written back into point_count).
    void on_point_count_changed(std::int32_t value);
    // The user picked a face and a colour for the element: the font key is
    // written at once with the face's descriptor.
    [[nodiscard]] bool on_font_chosen(tq_draw_element element, kel_font_info* face, const kel_color* colour);

    tq_draw_element_state& element(tq_draw_element e) { return elements[static_cast<std::size_t>(e)]; }

    // ---- what the controls show
    std::string map_title, comment1, comment2;
    std::string scale_value, scale_unit, precision_before, precision_after, orientation;
    std::int32_t form = 1;
    std::int32_t point_count = 1;
    bool middle_text = false;
    bool invert = false;
    bool display_title = false, display_scale = false, display_comment1 = false, display_comment2 = false,
         display_orientation = false;
    bool map_frame = false;
    bool auto_size = false;
    std::array<tq_draw_element_state, tq_draw_element_count> elements;
    std::vector<tq_draw_layer_row> rows;

    tq_rule_book rules;
    tq_control_states controls;

    kel_data_tree* tree() const { return tree_; }

private:
    void build_rules();

    kel_data_tree* tree_ = nullptr;
};

// The font key and colour key of an element.
const char* tq_draw_font_key(tq_draw_element element);
const char* tq_draw_colour_key(tq_draw_element element);
// The face a descriptor is shown with: its own, else the catalogue's
// "Arial", else the first face in list order; null when the catalogue is
// empty.
kel_font_info* tq_draw_display_face(const std::string& descriptor);
