// The qualitative-symbol panel without windows: what its controls show,
// how they are loaded from and applied to the working parameter tree of a
// qualitative-symbol module (symbols/mod_symbqual.h), how they are
// checked, and what each event does to the controls, the class table, the
// class strip and the working tree. The window (symbols/param_symbqual.h)
// only mirrors this model.
//
// Model. The class table: one row per class (label, quality, symbol kind
// by name, library picture as a Windows-form path, font text, text) with
// the editability of the picture, font and text cells; beside it the class
// strip as data (tq_strip_model, one fill per class). The symbol choices:
// the symbol kinds without "Image on disk", so that position i of the
// choices and of the symbol list name the same kind. The fields and check
// boxes of the parameter, size and colour pages; the legend pages
// (prj/legend_pages.h, member tq_legend_member_symbqual); the enabled state
// of every control (the panel's named rules); the input kind of the
// module's last run; the seed of new class colours; the library folder
// ("symbols" in the user folder, given at construction).
//
// Working tree. load keeps the tree it loaded (the handler's working
// tree); the count and import events add or remove entries of its
// "fill_list" and "lib_symbols" at once; apply writes every control into
// it. The tree must outlive the model's use of it.
//
// What changed. Events raise `rows_changed` and `strip_changed` when they
// changed the table or the strip, so that the window copies only what
// changed; the window clears them.
//
// Rows. The label and quality columns, the count, the strip and the fill
// list follow the count and the import as the other class panels' do
// (prj/quality_rows.h); this model adds the other columns and the tree's
// "lib_symbols".
//
// Mends. Apply keeps the loaded "stroke" (its dash) and changes only its
// colour. A font cell whose family the font catalogue does not hold is
// written as the descriptor the cell holds, size cut, so that a document's
// uninstalled fonts are kept. A qualitative input, or none, enables the
// class count again (rule para_qual_data, the inverse of para_no_qual_data).
// Lowering the count trims "fill_list" and "lib_symbols" each only while it
// is longer than the count. A library name from a document is reduced to
// its last component.
//
// Threads: none; the window calls it on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"
#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/area/prj/quality_rows.h"

class kel_color;
class kel_data_tree;
class kel_path;

// Window ids of the panel's own three pages.
enum tq_symbqual_id : std::int32_t {
    tq_symbqual_param_page = 10600,
    tq_symbqual_size_page = 10601,
    tq_symbqual_colour_page = 10602,
    tq_symbqual_count_label = 10603,
    tq_symbqual_count = 10604,
    tq_symbqual_import = 10605,
    tq_symbqual_strip = 10606,
    tq_symbqual_table = 10607,
    tq_symbqual_delta_label = 10608,
    tq_symbqual_offset_x = 10609,
    tq_symbqual_offset_y = 10610,
    tq_symbqual_x_label = 10611,
    tq_symbqual_y_label = 10612,
    tq_symbqual_auto_size = 10613,
    tq_symbqual_size_label = 10614,
    tq_symbqual_size = 10615,
    tq_symbqual_thickness_label = 10616,
    tq_symbqual_thickness = 10617,
    tq_symbqual_has_fill = 10618,
    tq_symbqual_has_stroke = 10619,
    tq_symbqual_stroke_colour = 10620,
};

// The columns of the class table.
enum class tq_symbqual_column : std::int32_t { label = 0, quality, symbol, picture, font, text };
inline constexpr std::int32_t tq_symbqual_column_count = 6;

// The text a new font cell shows.
inline constexpr const char* tq_symbqual_default_font = "family:Arial-face:medium-size:12";

// Columns 2 to 5 of a row (columns 0 and 1, the label and the quality,
// are the shared class rows'), with what their cells hold.
struct tq_symbqual_cells {
    std::string symbol;   // the name of a symbol choice
    std::string picture;  // the picture's full path, Windows form; empty for none
    std::string font;     // a font descriptor as the cell shows it
    std::string text;     // symb_texts
    // The cells hold their choosers (a choice editor in column 2, the
    // picture renderer and library editor in column 3).
    bool symbol_choice = false;
    bool picture_cell = false;
    bool picture_editable = true;
    bool font_editable = true;
    bool text_editable = true;
};

// Caps of the column widths after an automatic sizing (0: not capped).
inline constexpr std::array<int, tq_symbqual_column_count> tq_symbqual_width_caps = {70, 100, 0, 20, 100, 50};
// Each width at most its cap, but never below its least width (what the
// column's label needs, and, for the class column, its texts, which the
// user cannot widen: the caps suit a smaller font than the screen's); a
// narrower column keeps its width.
void tq_symbqual_limit_widths(std::array<int, tq_symbqual_column_count>& widths,
                              const std::array<int, tq_symbqual_column_count>& least);

class tq_symbqual_panel_model {
public:
    static constexpr std::int32_t max_count = 16384;

    // The library folder is copied (null: no pictures are offered).
    tq_symbqual_panel_model(std::uint32_t seed, const kel_path* library_folder);
    ~tq_symbqual_panel_model();
    tq_symbqual_panel_model(const tq_symbqual_panel_model&) = delete;
    tq_symbqual_panel_model& operator=(const tq_symbqual_panel_model&) = delete;

    // ---- the handler's operations
    void load(kel_data_tree* tree);
    void apply();
    // The message keys of the failed checks, in order; none when valid.
    std::vector<const char*> validate() const;

    // ---- events
    // The class count as typed (nothing while loading); idempotent, so a
    // nested run changes nothing more.
    void on_quality_count(std::int32_t typed);
    // The module's quality names, in its order (qualitative input only).
    void on_import_qualities(const std::vector<std::string>& names);
    // A cell of the class table changed.
    void on_cell_changed(std::int32_t row, std::int32_t column);
    void on_auto_size();
    void on_fill();
    void on_stroke();
    // The user edited strip entry k (1-based).
    void on_entry_edited(std::uint16_t k, const kel_gfill* fill);
    tq_legend_logic& legend_logic() { return legend_logic_; }

    // ---- what the table needs
    // The symbol kind named in a row (a code of the symbol list; 0 for a
    // name that is none of the choices).
    std::int32_t code_of_name(const std::string& name) const;
    // The sorted library listing: the Windows-form paths of its entries.
    const std::vector<std::string>& library_listing() const { return listing_; }
    const kel_path* library_folder() const { return folder_.get(); }
    // The choices of column 2, in order.
    const std::vector<std::string>& symbol_choices() const { return choices_; }
    const tq_symbol_list& symbol_list() const { return symbol_list_; }

    // ---- controls
    // The class table: row r is class_labels[r], qualities[r], cells[r].
    std::vector<std::string> class_labels;
    std::vector<std::string> qualities;
    std::vector<tq_symbqual_cells> cells;
    std::size_t row_count() const { return cells.size(); }
    tq_strip_model strip;
    std::int32_t class_count = 0;
    std::string offset_x, offset_y;
    bool auto_size = false;
    std::string size;
    std::string thickness;
    bool has_fill = false;
    bool has_stroke = false;
    const kel_color* stroke_colour = nullptr;
    bool stroke_active = true;
    tq_legend_state legend;

    tq_rule_book rules;
    tq_control_states controls;
    bool quantified = false;
    bool qualitative = false;
    bool map = false;
    bool loading = false;
    std::uint32_t seed;
    // Raised by the events, cleared by the window.
    bool rows_changed = false;
    bool strip_changed = false;

    kel_data_tree* tree() const { return tree_; }

private:
    void register_rules();
    // Lists the library folder again.
    void list_library();
    // The editability of the picture, font and text cells of a row by the
    // symbol kind it names.
    void set_editability(tq_symbqual_cells& row) const;
    // The cells of a row the count or the import makes.
    void make_cells(tq_symbqual_cells& row, const std::string& font) const;
    std::string circle_name() const;
    // The tree's "lib_symbols" trimmed while longer than the rows, and one
    // entry 1 for each fill the fill list gained beyond `fills_before`.
    void follow_fill_list(std::uint32_t fills_before);

    kel_data_tree* tree_ = nullptr;
    // The shared class rows over the label and quality columns; the table
    // has one strip, given as both of its strips.
    tq_quality_rows rows_{class_labels, qualities, class_count, strip, strip, seed};
    kel_owned<kel_path> folder_;
    std::vector<std::string> listing_;
    std::vector<std::string> choices_;
    tq_symbol_list symbol_list_;
    tq_legend_logic legend_logic_;
};
