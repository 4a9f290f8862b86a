/*
 * Replaces typing in a grid cell with a modal chooser. BeginEdit has the subclass's choose turn
 * the old text into a new one and remembers it with its row and column; EndEdit then hands that
 * text to the grid and ApplyEdit stores it in the table. The close of the edit is posted, so it
 * runs after BeginEdit has returned to the grid. The subclasses differ in how they turn the cell
 * text into a starting choice and the choice back into text.
 */
#include "widgets/grid/cell_editors.h"

#include <wx/control.h>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/path.h"
#include "geometry/screen/wx_text.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/grid/cell_text.h"
#include "widgets/symbols/symbol_chooser.h"

namespace {

// Indexed by the enumerator's value, so a new editor kind needs a longer array.
bool editing[3] = {false, false, false};

bool& editing_flag(kel_cell_editor_kind kind) { return editing[static_cast<int>(kind)]; }

}  // namespace

bool kel_cell_editor_busy(kel_cell_editor_kind kind) { return editing_flag(kind); }

// ------------------------------------------------------------------ common

void kel_wxwin_celleditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) {
    m_control = new wxControl(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "control");
    wxGridCellEditor::Create(parent, id, handler);
}

void kel_wxwin_celleditor::BeginEdit(int row, int col, wxGrid* grid) {
    bool& busy = editing_flag(kind_);
    // Tested before a member changes: a nested edit leaves the value and position as they were,
    // and EndEdit falls back to the old text for it.
    if (busy || !grid) return;
    busy = true;
    if (m_control) m_control->Hide();
    const wxString old_value = grid->GetCellValue(row, col);
    // The modal loop in choose can dispatch further grid events, so the position is recorded after
    // it returns, next to the value it belongs to.
    value_ = choose(m_control ? m_control : static_cast<wxWindow*>(grid), old_value);
    value_row_ = row;
    value_col_ = col;
    busy = false;
    // Nothing is typed into the cell: the edit ends once the chooser has
    // closed, and the grid then writes the value and announces the change.
    grid->CallAfter([grid] {
        // The edit may already be over when the posted call runs. Disabling the control is what
        // makes the grid call EndEdit and ApplyEdit.
        if (grid->IsCellEditControlEnabled()) grid->DisableCellEditControl();
    });
}

bool kel_wxwin_celleditor::EndEdit(int row, int col, const wxGrid*, const wxString& old_value, wxString* new_value) {
    // An edit begun while the chooser of another was open chose nothing.
    if (row != value_row_ || col != value_col_) value_ = old_value;
    // The text also stays in value_, because ApplyEdit is given none.
    if (new_value) *new_value = value_;
    return true;
}

void kel_wxwin_celleditor::ApplyEdit(int row, int col, wxGrid* grid) {
    if (grid) grid->GetTable()->SetValue(row, col, value_);
    // With the position forgotten, a later edit that ran no chooser, even on this same cell, keeps
    // its old text instead of taking a stale value_.
    value_row_ = value_col_ = -1;
}

// ------------------------------------------------------------------ colour

wxString kel_wxwin_coloreditor::choose(wxWindow* parent, const wxString& cell_text) {
    const kel_cell_rgb current = kel_cell_color_of_text(kel_utf8_of(cell_text));
    const kel_color* chosen =
        kel_color_dialog::choose(parent, kel_color_pool_get_rgb(current.red, current.green, current.blue));
    // Returns the text itself, not the parsed colour, so a malformed text is not rewritten as
    // black when no colour is chosen.
    if (!chosen) return cell_text;
    return wxString::FromUTF8(kel_cell_text_of_color({chosen->red, chosen->green, chosen->blue}));
}

// ------------------------------------------------------------------ symbol

kel_wxwin_symboleditor::kel_wxwin_symboleditor(const kel_path* folder)
    : kel_wxwin_celleditor(kel_cell_editor_kind::symbol), folder_(kel_make<kel_path>()) {
    // A null folder leaves folder_ as it was made, and choose still loads it.
    if (folder_ && folder) (void)folder_->assign(folder);
}

// Defined here, where kel_path is a complete type; the header only declares it.
kel_wxwin_symboleditor::~kel_wxwin_symboleditor() = default;

wxString kel_wxwin_symboleditor::choose(wxWindow* parent, const wxString& cell_text) {
    auto* chooser = new kel_symb_panel(parent, kel_symb_panel::id_dialog, kel_symb_panel::title_key, wxDefaultPosition,
                                       kel_symb_panel::default_size(), kel_symb_panel::default_style);
    kel_owned<kel_path> current = kel_symbol_cell_path(kel_utf8_of(cell_text));
    if (folder_) chooser->load_folder(folder_.get());
    if (current) chooser->select_path(current.get());
    // Starting from the old text covers both Cancel and OK with nothing selected.
    wxString chosen = cell_text;
    if (chooser->ShowModal() == wxID_OK && chooser->get_selected())
        chosen = wxString::FromUTF8(kel_symbol_cell_text(chooser->get_selected()));
    // The result is already copied into a string, so nothing of the chooser is needed from here
    // on.
    chooser->Destroy();
    return chosen;
}

// -------------------------------------------------------------------- font

wxString kel_wxwin_fonteditor::choose(wxWindow* parent, const wxString& cell_text) {
    auto* chooser = new kel_fontsel_dial(parent, parent->GetId(), kel_fontsel_flags{}, "uid_font_dial",
                                         wxDefaultPosition, wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    if (kel_font_info* face = kel_font_find(kel_utf8_of(cell_text).c_str())) chooser->panel()->select_font(face);
    // As for symbols, OK without a current face counts as no change.
    wxString chosen = cell_text;
    if (chooser->ShowModal() == wxID_OK && chooser->panel()->current_face())
        chosen = kel_wx_text(&chooser->panel()->current_face()->descriptor);
    chooser->Destroy();
    return chosen;
}
