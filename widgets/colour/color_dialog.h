// kel_color_dialog: the colour dialog of every chooser of the application
// (colour choosers, palette strips, colour cells of grids), with the user's
// 16 preferred colours ("custom colours") kept in the preferences store
// under the tags "kel_pref_col0" to "kel_pref_col15", so that every dialog,
// in this run and the next, offers the same ones.
//
// The dialog: 48 basic colours, the 16 custom colours, red, green and blue
// sliders with a preview of the current colour, "Add to custom colours",
// OK and Cancel. A click on a cell makes its colour current; "Add to custom
// colours" puts the current colour into the selected custom cell, or,
// when none is selected, into the next one in turn (0, 1, ... 15, 0 ...).
// Custom colours live in the dialog's colour data whatever the end of the
// dialog, so the caller stores them after OK and Cancel alike. (The GTK
// dialog of the toolkit hands its palette back only after OK, and packs
// the slots it was given, so it cannot keep them.)
//
// Store: one process-wide pointer, set at start-up (set_preferences)
// before any chooser is used; without it the dialog opens with white
// custom colours and nothing is stored. GUI thread only.
#pragma once

#include <wx/colourdata.h>
#include <wx/dialog.h>

#include <array>

class kel_color;
class kel_prefman;
class wxSlider;
class wxWindow;

class kel_color_dialog : public wxDialog {
public:
    static constexpr int custom_count = 16;
    static constexpr int basic_count = 48;
    static constexpr int id_basic_cells = 7101;
    static constexpr int id_custom_cells = 7102;
    static constexpr int id_red_slider = 7103;
    static constexpr int id_green_slider = 7104;
    static constexpr int id_blue_slider = 7105;
    static constexpr int id_preview = 7106;
    static constexpr int id_add_custom = 7107;

    // The colour data's current colour (black when not valid) and custom
    // colours (white where not valid) are shown.
    kel_color_dialog(wxWindow* parent, const wxColourData* data);

    // The current colour and the custom colours as they stand now.
    wxColourData& colour_data() { return data_; }

    // Which cell is selected: none, a basic cell or a custom cell (index
    // 0-based within its grid).
    enum class selection_kind { none, basic, custom };
    selection_kind selected_kind() const { return selected_kind_; }
    int selected_index() const { return selected_index_; }

    // Cells, for the grids' painting and clicks and for callers that point
    // at them: the rectangle of cell i in its grid window's client area.
    static wxRect cell_rect(int i);
    static wxColour basic_colour(int i);

    void select_basic(int i);
    void select_custom(int i);
    // The current colour into a custom cell (see above).
    void add_custom();

    // The process-wide preferences store (not owned); null: none.
    static void set_preferences(kel_prefman* store);
    static kel_prefman* preferences();
    // The tag of custom colour i: "kel_pref_col" and i in decimal.
    static std::array<char, 16> preference_tag(int i);
    // Each stored colour becomes custom colour i; absent tags leave the
    // slot as it is. Nothing without a store.
    static void load_preferred_colours(wxColourData& data);
    // Each of the 16 custom colours stored as a shared colour (white for a
    // slot the dialog shows white because it was never set). False when
    // there is no store or a write failed.
    [[nodiscard]] static bool store_preferred_colours(const wxColourData& data);

    // The whole use by a chooser: a dialog over the parent in full mode
    // with the initial colour (black when null) and the preferred colours,
    // run modally; the 16 custom colours stored whatever the end; the
    // shared colour of the chosen red, green and blue after OK, else null.
    [[nodiscard]] static const kel_color* choose(wxWindow* parent, const kel_color* initial);

private:
    void build();
    void set_current(const wxColour& colour);
    void on_slider(wxCommandEvent& event);
    void on_add(wxCommandEvent& event);

    wxColourData data_;
    wxSlider* red_ = nullptr;
    wxSlider* green_ = nullptr;
    wxSlider* blue_ = nullptr;
    wxWindow* preview_ = nullptr;
    wxWindow* basic_cells_ = nullptr;
    wxWindow* custom_cells_ = nullptr;
    selection_kind selected_kind_ = selection_kind::none;
    int selected_index_ = -1;
    int next_custom_ = 0;
};
