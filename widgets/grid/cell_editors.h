// Grid cell editors that open the matching chooser when the user edits a
// colour, symbol or font cell (texts: cell_text.h), then write the chosen
// value back as the cell's text. Owners attach them per cell or per column
// and read the texts when the grid reports a cell change.
//
//   colour  the colour dialog (kel_color_dialog) with the cell's colour
//           and the 16 preferred colours; OK writes "rrggbb". The
//           preferred colours are stored after OK and Cancel alike.
//   symbol  the symbol chooser (kel_symb_panel, id 3400, 560 x 500) over
//           the editor's folder with the cell's picture chosen; OK with a
//           chosen picture writes its path.
//   font    the font chooser dialog (kel_fontsel_dial, no optional part,
//           400 x 300) with the cell's face chosen when the catalogue knows
//           it; OK with a chosen face writes its descriptor.
//
// The edit: the editor's control is a placeholder (nothing is typed into
// the cell); starting the edit hides it and runs the chooser at once, and
// the edit ends as soon as the chooser closes. Every edit reports a change,
// so the grid announces a cell change also after Cancel, the text then
// being the old one. While a kind's chooser is open, a second edit of that
// kind (from nested event handling) returns at once: one process-wide flag
// per kind.
//
// GUI thread only.
#pragma once

#include <wx/grid.h>

#include <cstdint>

#include "base/system/object.h"

class kel_path;

// The kinds of editor, each with its own editing flag.
enum class kel_cell_editor_kind : std::uint8_t { colour, symbol, font };

// True while a chooser of that kind is open.
bool kel_cell_editor_busy(kel_cell_editor_kind kind);

// What the three editors share: the placeholder control, the flag, the
// edit's end, the value written back.
class kel_wxwin_celleditor : public wxGridCellEditor {
public:
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override;
    void BeginEdit(int row, int col, wxGrid* grid) override;
    // Always a change: the chosen text, or the old one after Cancel.
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& old_value, wxString* new_value) override;
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    void Reset() override {}

protected:
    explicit kel_wxwin_celleditor(kel_cell_editor_kind kind) : kind_(kind) {}
    // Runs the kind's chooser modally over `parent`; the text to write,
    // the cell's own after Cancel.
    virtual wxString choose(wxWindow* parent, const wxString& cell_text) = 0;

private:
    kel_cell_editor_kind kind_;
    // The text chosen for the cell of the last edit.
    wxString value_;
    int value_row_ = -1;
    int value_col_ = -1;
};

class kel_wxwin_coloreditor : public kel_wxwin_celleditor {
public:
    kel_wxwin_coloreditor() : kel_wxwin_celleditor(kel_cell_editor_kind::colour) {}
    wxGridCellEditor* Clone() const override { return new kel_wxwin_coloreditor; }
    wxString GetValue() const override { return "000000"; }

protected:
    wxString choose(wxWindow* parent, const wxString& cell_text) override;
};

class kel_wxwin_symboleditor : public kel_wxwin_celleditor {
public:
    // A copy of the folder whose pictures the chooser shows (callers pass
    // the user folder's "symbols").
    explicit kel_wxwin_symboleditor(const kel_path* folder);
    ~kel_wxwin_symboleditor() override;
    wxGridCellEditor* Clone() const override { return new kel_wxwin_symboleditor(folder_.get()); }
    wxString GetValue() const override { return wxString(); }

    const kel_path* folder() const { return folder_.get(); }

protected:
    wxString choose(wxWindow* parent, const wxString& cell_text) override;

private:
    kel_owned<kel_path> folder_;
};

class kel_wxwin_fonteditor : public kel_wxwin_celleditor {
public:
    kel_wxwin_fonteditor() : kel_wxwin_celleditor(kel_cell_editor_kind::font) {}
    wxGridCellEditor* Clone() const override { return new kel_wxwin_fonteditor; }
    wxString GetValue() const override { return wxString(); }

protected:
    wxString choose(wxWindow* parent, const wxString& cell_text) override;
};
