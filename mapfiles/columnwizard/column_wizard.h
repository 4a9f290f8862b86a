// The map column wizard: the user picks, on a preview of a map's attribute
// table, the column of the entities' identifiers (page 1) and the column of
// their names (page 2); the readers of MapInfo maps (".mif", ".tab") and
// shapefiles (".shp") need these two 1-based column numbers.
//
// Model. Page 1 reads the table through the reader of the path's kind
// (read_column_table) each time it is shown, into `rows`: row 0 the column
// names, then the values of the first entities (at most `row_limit` - 1
// MapInfo features, at most `row_limit` shapefile records; `row_limit`
// starts at 30 and only ever drops to the number of rows read). Both pages
// show the table in a read-only grid (ids 10003 and 10006) in which whole
// columns are selected, exactly one at a time: a click selects the clicked
// column, a drag the column it ends on. Next (page 1) and Finish (page 2)
// take the selected column, or 1 and 2 when none is. A preset column that
// the table lacks becomes 1.
//
// Calling order: construct (id 10001), set_map_path, optionally
// set_columns, run; when it gives true read get_id_column and
// get_name_column; destroy.
//
// Failures: a path of another kind, or a file that does not open, shows an
// empty grid (the columns without rows when an earlier reading knew them);
// the choices are then 1 and 2. Nothing is reported; the readers' own
// messages are not shown.
//
// GUI thread only; the readers run on it (a preview is a few rows).
#pragma once

#include <wx/wizard.h>

#include <cstdint>
#include <string>
#include <vector>

class kel_mifcol_wiz;
class kel_path;
class wxGrid;
class wxGridRangeSelectEvent;

// The table as the grids show it: row 0 the names, one UTF-8 text a cell.
using kel_column_rows = std::vector<std::vector<std::string>>;

// Page 1: the identifier column.
class kel_mifcolid : public wxWizardPage {
public:
    static constexpr int id_prompt = 10004;
    static constexpr int id_grid = 10003;
    static constexpr std::uint16_t first_row_limit = 30;

    explicit kel_mifcolid(kel_mifcol_wiz* owner);

    wxWizardPage* GetPrev() const override { return nullptr; }
    wxWizardPage* GetNext() const override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override { return read_choice(); }

    // Reads the table and shows it; false (the grid as it was) for a path
    // of another kind or a reader that cannot be made.
    bool fill_grid();
    // Takes the selected column as id_column (1 when none is); true.
    bool read_choice();

    kel_mifcol_wiz* wizard = nullptr;
    kel_column_rows rows;
    std::uint16_t row_limit = first_row_limit;
    std::uint16_t column_count = 0;
    std::uint32_t id_column = 1;
    wxGrid* grid = nullptr;

private:
    void build_controls();
    void on_range_select(wxGridRangeSelectEvent& event);
};

// Page 2: the name column, on page 1's table.
class kel_mifcolname : public wxWizardPage {
public:
    static constexpr int id_prompt = 10005;
    static constexpr int id_grid = 10006;

    explicit kel_mifcolname(kel_mifcol_wiz* owner);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override { return nullptr; }
    bool TransferDataToWindow() override { return fill_grid(); }
    bool TransferDataFromWindow() override { return read_choice(); }

    bool fill_grid();
    // Takes the selected column as name_column (2 when none is); true.
    bool read_choice();

    kel_mifcol_wiz* wizard = nullptr;
    std::uint32_t name_column = 2;
    wxGrid* grid = nullptr;

private:
    void build_controls();
    void on_range_select(wxGridRangeSelectEvent& event);
};

class kel_mifcol_wiz : public wxWizard {
public:
    static constexpr int default_id = 10001;

    explicit kel_mifcol_wiz(wxWindow* parent, wxWindowID id = default_id, const wxPoint& position = wxDefaultPosition);

    // The map file (not copied: the caller keeps it alive meanwhile).
    void set_map_path(kel_path* path) { map_path = path; }
    // Presets the two choices (1-based).
    void set_columns(std::uint32_t id_column, std::uint32_t name_column);
    // Shows the wizard modally from page 1: true when the user finished it.
    [[nodiscard]] bool run();
    // The choices (1-based), read after run.
    std::uint32_t get_id_column() const;
    std::uint32_t get_name_column() const;

    kel_path* map_path = nullptr;  // borrowed
    kel_mifcolid* id_page = nullptr;
    kel_mifcolname* name_page = nullptr;

private:
    void build_pages();
};
