// The cell texts of a data sheet or an input matrix grid, kept apart from
// the holders they came from: the grid paints from here, and the holders
// are read only when a notification is replayed (after the worker's wait)
// or when the user edits. Each column keeps its label, its look (editable
// with black text, or read-only with grey text) and the editors set on
// some of its cells; deleting or exchanging columns carries all of that.
//
// Texts are UTF-8. A column stores its cells packed one after the other
// (one buffer and the end of each cell); a cell written alone goes to a
// side table until the column is filled again. The table tells its grid of
// every change of rows or columns through the toolkit's table messages.
//
// Interface thread only.
#pragma once

#include <wx/grid.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The look of a column.
enum class kel_sheet_column_look : std::uint8_t {
    plain,     // the grid's defaults (an editable key column, a new column)
    editable,  // black text, edited in place
    read_only  // grey text (or the default colour, see set_column_look)
};

class kel_sheet_table : public wxGridTableBase {
public:
    kel_sheet_table() = default;
    ~kel_sheet_table() override;
    kel_sheet_table(const kel_sheet_table&) = delete;
    kel_sheet_table& operator=(const kel_sheet_table&) = delete;

    // ---- wxGridTableBase
    int GetNumberRows() override { return static_cast<int>(rows_); }
    int GetNumberCols() override { return static_cast<int>(columns_.size()); }
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    bool InsertRows(size_t pos, size_t count) override;
    bool AppendRows(size_t count) override;
    bool DeleteRows(size_t pos, size_t count) override;
    bool InsertCols(size_t pos, size_t count) override;
    bool AppendCols(size_t count) override;
    bool DeleteCols(size_t pos, size_t count) override;
    wxString GetColLabelValue(int col) override;
    void SetColLabelValue(int col, const wxString& label) override;
    wxString GetRowLabelValue(int row) override;
    bool CanHaveAttributes() override { return true; }
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;
    void SetAttr(wxGridCellAttr* attr, int row, int col) override;
    void SetColAttr(wxGridCellAttr* attr, int col) override;
    void SetRowAttr(wxGridCellAttr* attr, int row) override;

    // ---- cells, 0-based
    std::uint32_t row_count() const { return rows_; }
    std::uint32_t column_count() const { return static_cast<std::uint32_t>(columns_.size()); }
    // The text of a cell; empty outside the table.
    std::string_view text(std::uint32_t row, std::uint32_t col) const;
    void set_text(std::uint32_t row, std::uint32_t col, std::string_view text);
    // Refills a whole column: begin, then add each row's text in order
    // (rows not added stay empty), then end.
    void begin_column(std::uint32_t col);
    void add_text(std::string_view text);
    std::string& add_buffer();  // appended to by the caller, then commit_add
    void commit_add();
    void end_column();
    // Every cell of the column becomes empty.
    void clear_column(std::uint32_t col);
    // Exchanges two columns: cells, labels, looks and editors.
    void swap_columns(std::uint32_t a, std::uint32_t b);

    // ---- labels and looks
    const wxString& label(std::uint32_t col) const;
    void set_label(std::uint32_t col, const wxString& text);
    // The look of a column; grey text only when grey is set (the sheet's
    // key column keeps the default colour while read-only).
    void set_column_look(std::uint32_t col, kel_sheet_column_look look, bool grey);
    bool is_read_only(std::uint32_t col) const;
    // Gives one cell its own editor (taking the caller's reference).
    void set_cell_editor(std::uint32_t row, std::uint32_t col, wxGridCellEditor* editor);
    bool has_cell_editor(std::uint32_t row, std::uint32_t col) const;

private:
    struct column {
        std::string bytes;                                       // the texts, one after the other
        std::vector<std::uint32_t> ends;                         // end of each row's text in bytes
        std::unordered_map<std::uint32_t, std::string> written;  // cells set alone
        wxString label;
        kel_sheet_column_look look = kel_sheet_column_look::plain;
        bool grey = false;
        wxGridCellAttr* attr = nullptr;                                 // the column's, owned reference
        std::unordered_map<std::uint32_t, wxGridCellEditor*> editors;   // owned references
        std::unordered_map<std::uint32_t, wxGridCellAttr*> cell_attrs;  // merged, owned references
    };

    void resize_rows(column& c, std::uint32_t rows);
    void rebuild_attr(column& c);
    void drop_cell_attrs(column& c);
    void release(column& c);
    void notify(int message, int a, int b);

    std::vector<column> columns_;
    std::uint32_t rows_ = 0;
    // The column being refilled.
    column* filling_ = nullptr;
    std::uint32_t filled_ = 0;
    std::string add_buffer_;
};
