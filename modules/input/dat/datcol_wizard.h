// The column wizard of the data-module panel: a preview of the first 30
// rows of a data file or workbook sheet in a grid, where the user points
// at the identifier column (first page, Excel sheets only) and at the
// data column (second page), and says whether the first row holds the
// column names. The numbering and the rules are datcol_model.h's: 1-based
// columns on a sheet, 0-based on a text or dBase file whose identifiers
// are its first column (shaded, never selected).
//
// Exactly one whole column is selected in a grid at any time: a click
// selects its column, a drag the column it ends on.
//
// A dBase file shows its field names as its first row, where a text file
// shows its title line. When the column is read as numbers (`numbers`),
// the data page opens on the chosen column only when it holds numbers,
// else on the first column that does.
//
// Calling order: construct (id 10100), set the file, the sheet, the two
// columns, the header flag, whether numbers are read and whether the
// identifier page is shown; call
// read_preview (it reports a refusal in a "Message" box and answers
// false; the wizard must then not run); run; after Finish read
// id_page->column, data_page->column and header; destroy. Nothing here
// touches a module.
//
// GUI thread only.
#pragma once

#include <wx/wizard.h>

#include <cstdint>
#include <string>

#include "modules/input/dat/datcol_model.h"

class kel_path;
class tq_datcol_wiz;
class wxCheckBox;
class wxGrid;
class wxGridRangeSelectEvent;

// A range selection of the grid made the selection of one whole column
// (datcol_model.h's tq_datcol_range_column), the grid cursor moved into
// it; `guard` (one per page class) lets the range events raised meanwhile
// pass. The event is always passed on.
void tq_datcol_keep_one_column(wxGrid* grid, wxGridRangeSelectEvent& event, bool& guard, bool file_data_page);

// The identifier page.
class tq_datcolid : public wxWizardPage {
public:
    static constexpr int id_prompt = 10102;
    static constexpr int id_grid = 10103;

    explicit tq_datcolid(tq_datcol_wiz* owner);

    wxWizardPage* GetPrev() const override { return nullptr; }
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void fill_grid();
    void read_choice();
    void on_range_select(wxGridRangeSelectEvent& event);

    std::uint32_t column = 1;  // 1-based
    tq_datcol_wiz* wizard = nullptr;
    wxGrid* grid = nullptr;
};

// The data page.
class tq_datcoldata : public wxWizardPage {
public:
    static constexpr int id_prompt = 10105;
    static constexpr int id_grid = 10106;
    static constexpr int id_header = 10107;

    explicit tq_datcoldata(tq_datcol_wiz* owner);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    void fill_grid();
    void read_choice();
    void on_range_select(wxGridRangeSelectEvent& event);

    std::uint32_t column = 1;  // see the numbering above
    tq_datcol_wiz* wizard = nullptr;
    wxGrid* grid = nullptr;
    wxCheckBox* header_box = nullptr;
    // After the first showing the column is the user's: a return to the
    // page keeps it.
    bool shown_once = false;
};

class tq_datcol_wiz : public wxWizard {
public:
    static constexpr int default_id = 10100;

    explicit tq_datcol_wiz(wxWindow* parent, wxWindowID id = default_id, const wxPoint& position = wxDefaultPosition);
    ~tq_datcol_wiz() override;

    // Opens the source and reads its preview; false after the message.
    [[nodiscard]] bool read_preview();
    // Shows the wizard modally from its first page: true on Finish.
    [[nodiscard]] bool run();
    // The source's kind, known after read_preview.
    tq_datcol_source source_type() const { return preview.source(); }

    kel_path* file = nullptr;  // borrowed
    std::string sheet;         // UTF-8, for a workbook
    bool header = false;
    // The column is read as numbers: the data page first shows a column
    // that holds numbers, when the one chosen does not and another does.
    bool numbers = false;
    bool with_id_page = true;
    tq_datcolid* id_page = nullptr;
    tq_datcoldata* data_page = nullptr;
    tq_datcol_preview preview;

private:
    void add_pages();
};
