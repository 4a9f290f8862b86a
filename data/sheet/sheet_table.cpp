/*
 * Keeps the grid's cell texts in columns and answers the toolkit's calls from them. text() looks
 * among the cells written alone before the packed buffer, so code that repacks a column reads
 * through it and picks up both. Outside a refill, the ends of a column have exactly rows_ entries,
 * and whatever changes the rows or adds columns restores that before telling the grid. A refill
 * runs begin_column, then add_text or add_buffer with commit_add for each row, then end_column.
 * Attributes for cells with editors are merged in GetAttr and dropped when look, editor or row
 * numbering changes.
 */
#include "data/sheet/sheet_table.h"

#include <algorithm>
#include <utility>

namespace {

const wxColour black_text(0, 0, 0);
const wxColour grey_text(120, 120, 120);

// A column may hold this many cells written one by one before it is
// packed again.
std::size_t written_limit(std::uint32_t rows) { return 64 + rows / 4; }

}  // namespace

kel_sheet_table::~kel_sheet_table() {
    for (column& c : columns_) release(c);
}

// Gives back the toolkit references a column owns; its texts stay. The struct has no destructor,
// so this must run before a column is erased or the table goes away.
void kel_sheet_table::release(column& c) {
    drop_cell_attrs(c);
    for (auto& [row, editor] : c.editors) editor->DecRef();
    c.editors.clear();
    if (c.attr) c.attr->DecRef();
    c.attr = nullptr;
}

void kel_sheet_table::drop_cell_attrs(column& c) {
    for (auto& [row, attr] : c.cell_attrs) attr->DecRef();
    c.cell_attrs.clear();
}

void kel_sheet_table::notify(int message, int a, int b) {
    if (wxGrid* grid = GetView()) {
        wxGridTableMessage msg(this, message, a, b);
        grid->ProcessTableMessage(msg);
    }
}

// ---- packed columns

void kel_sheet_table::resize_rows(column& c, std::uint32_t rows) {
    // Cuts the column when rows is smaller, otherwise pads it. With ends 3, 3, 8 and two rows
    // left, the last end is 3 and bytes is cut to 3.
    if (rows < c.ends.size()) {
        c.ends.resize(rows);
        c.bytes.resize(rows ? c.ends.back() : 0);
        // Cells written alone and editors are keyed by row, so entries past the cut would show up
        // again if rows were appended later.
        std::erase_if(c.written, [rows](const auto& cell) { return cell.first >= rows; });
        for (auto it = c.editors.begin(); it != c.editors.end();) {
            if (it->first >= rows) {
                it->second->DecRef();
                it = c.editors.erase(it);
            } else {
                ++it;
            }
        }
        drop_cell_attrs(c);
    } else {
        // A new end equal to the size of bytes makes an empty cell. end_column relies on this for
        // the rows it was not given.
        c.ends.resize(rows, static_cast<std::uint32_t>(c.bytes.size()));
    }
}

// The view points into the column's own storage and holds until that column is changed, so callers
// that modify it copy first.
std::string_view kel_sheet_table::text(std::uint32_t row, std::uint32_t col) const {
    if (col >= columns_.size() || row >= rows_) return {};
    const column& c = columns_[col];
    if (!c.written.empty()) {
        const auto found = c.written.find(row);
        if (found != c.written.end()) return found->second;
    }
    if (row >= c.ends.size()) return {};
    // A cell starts where the one before it ends: with ends 2, 2, 5 over "abcde", row 0 is "ab",
    // row 1 is empty and row 2 is "cde".
    const std::uint32_t start = row ? c.ends[row - 1] : 0;
    return std::string_view(c.bytes).substr(start, c.ends[row] - start);
}

void kel_sheet_table::set_text(std::uint32_t row, std::uint32_t col, std::string_view text) {
    if (col >= columns_.size() || row >= rows_) return;
    column& c = columns_[col];
    // The packed bytes keep the old text underneath, since replacing it there would shift the end
    // of each later row.
    c.written[row] = std::string(text);
    // With 1000 rows the limit is 64 + 250 = 314, so the 315th separate cell packs the column.
    // Writing one cell again does not add to the count.
    if (c.written.size() <= written_limit(rows_)) return;
    // Pack the column again with the cells written alone.
    column packed;
    packed.bytes.reserve(c.bytes.size());
    packed.ends.reserve(rows_);
    for (std::uint32_t r = 0; r < rows_; ++r) {
        packed.bytes += this->text(r, col);
        packed.ends.push_back(static_cast<std::uint32_t>(packed.bytes.size()));
    }
    c.bytes = std::move(packed.bytes);
    c.ends = std::move(packed.ends);
    c.written.clear();
}

// Label, look and editors stay. filling_ points into columns_, so columns must not be added,
// removed or exchanged before end_column. A column out of range makes it null, and add_text then
// ignores its input.
void kel_sheet_table::begin_column(std::uint32_t col) {
    filling_ = col < columns_.size() ? &columns_[col] : nullptr;
    filled_ = 0;
    if (!filling_) return;
    filling_->bytes.clear();
    filling_->ends.clear();
    filling_->ends.reserve(rows_);
    filling_->written.clear();
}

void kel_sheet_table::add_text(std::string_view text) {
    if (!filling_ || filled_ >= rows_) return;
    filling_->bytes += text;
    commit_add();
}

// Lets the caller build a text in place. Append to it but do not clear it: during a refill it
// already holds the rows before. With no column to fill, a spare buffer takes the text and
// commit_add empties it.
std::string& kel_sheet_table::add_buffer() { return filling_ ? filling_->bytes : add_buffer_; }

void kel_sheet_table::commit_add() {
    if (!filling_ || filled_ >= rows_) {
        add_buffer_.clear();
        return;
    }
    filling_->ends.push_back(static_cast<std::uint32_t>(filling_->bytes.size()));
    ++filled_;
}

void kel_sheet_table::end_column() {
    if (filling_) resize_rows(*filling_, rows_);
    filling_ = nullptr;
}

void kel_sheet_table::clear_column(std::uint32_t col) {
    if (col >= columns_.size()) return;
    column& c = columns_[col];
    c.bytes.clear();
    c.written.clear();
    c.ends.assign(rows_, 0);
}

void kel_sheet_table::swap_columns(std::uint32_t a, std::uint32_t b) {
    if (a >= columns_.size() || b >= columns_.size() || a == b) return;
    // Swapping the structs moves the owned pointers with their column, so no reference count
    // changes. The number of columns is the same, and the grid gets no table message.
    std::swap(columns_[a], columns_[b]);
}

// ---- labels and looks

const wxString& kel_sheet_table::label(std::uint32_t col) const {
    static const wxString none;
    return col < columns_.size() ? columns_[col].label : none;
}

void kel_sheet_table::set_label(std::uint32_t col, const wxString& text) {
    if (col < columns_.size()) columns_[col].label = text;
}

void kel_sheet_table::rebuild_attr(column& c) {
    if (c.attr) c.attr->DecRef();
    c.attr = nullptr;
    // Merged cell attributes were cloned from the old column attribute and would keep its look.
    drop_cell_attrs(c);
    if (c.look == kel_sheet_column_look::plain) return;
    c.attr = new wxGridCellAttr;
    c.attr->SetReadOnly(c.look == kel_sheet_column_look::read_only);
    if (c.look == kel_sheet_column_look::editable)
        c.attr->SetTextColour(black_text);
    else if (c.grey)
        c.attr->SetTextColour(grey_text);
}

void kel_sheet_table::set_column_look(std::uint32_t col, kel_sheet_column_look look, bool grey) {
    if (col >= columns_.size()) return;
    column& c = columns_[col];
    c.look = look;
    c.grey = grey;
    rebuild_attr(c);
}

bool kel_sheet_table::is_read_only(std::uint32_t col) const {
    return col < columns_.size() && columns_[col].look == kel_sheet_column_look::read_only;
}

void kel_sheet_table::set_cell_editor(std::uint32_t row, std::uint32_t col, wxGridCellEditor* editor) {
    // The caller's reference is taken even when the cell is outside the table, so it has to be
    // given back here.
    if (col >= columns_.size() || row >= rows_) {
        if (editor) editor->DecRef();
        return;
    }
    column& c = columns_[col];
    if (auto found = c.editors.find(row); found != c.editors.end()) {
        found->second->DecRef();
        c.editors.erase(found);
    }
    // The merged attribute still refers to the old editor; GetAttr makes a new one on demand.
    if (auto found = c.cell_attrs.find(row); found != c.cell_attrs.end()) {
        found->second->DecRef();
        c.cell_attrs.erase(found);
    }
    if (editor) c.editors[row] = editor;
}

bool kel_sheet_table::has_cell_editor(std::uint32_t row, std::uint32_t col) const {
    return col < columns_.size() && columns_[col].editors.count(row) != 0;
}

// ---- wxGridTableBase

bool kel_sheet_table::IsEmptyCell(int row, int col) {
    return row < 0 || col < 0 || text(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)).empty();
}

wxString kel_sheet_table::GetValue(int row, int col) {
    if (row < 0 || col < 0) return wxString();
    const std::string_view t = text(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
    return wxString::FromUTF8(t.data(), t.size());
}

void kel_sheet_table::SetValue(int row, int col, const wxString& value) {
    if (row < 0 || col < 0) return;
    const wxScopedCharBuffer utf8 = value.utf8_str();
    set_text(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col),
             std::string_view(utf8.data(), utf8.length()));
}

bool kel_sheet_table::AppendRows(size_t count) {
    rows_ += static_cast<std::uint32_t>(count);
    for (column& c : columns_) resize_rows(c, rows_);
    notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(count), 0);
    return true;
}

bool kel_sheet_table::InsertRows(size_t pos, size_t count) {
    if (pos >= rows_) return AppendRows(count);
    const auto at = static_cast<std::uint32_t>(pos);
    const auto n = static_cast<std::uint32_t>(count);
    for (std::uint32_t col = 0; col < columns_.size(); ++col) {
        column& c = columns_[col];
        std::vector<std::string> texts;
        texts.reserve(rows_ + n);
        // The texts are copied out because the buffers they point into are cleared below.
        for (std::uint32_t r = 0; r < rows_; ++r) texts.emplace_back(text(r, col));
        texts.insert(texts.begin() + at, n, std::string());
        c.bytes.clear();
        c.ends.clear();
        c.written.clear();
        for (const std::string& t : texts) {
            c.bytes += t;
            c.ends.push_back(static_cast<std::uint32_t>(c.bytes.size()));
        }
        drop_cell_attrs(c);
        std::unordered_map<std::uint32_t, wxGridCellEditor*> moved;
        // Editors move with their rows and keep their references: with 2 rows put in at 1, the
        // editor of row 1 goes to row 3 and that of row 0 stays.
        for (auto& [row, editor] : c.editors) moved[row >= at ? row + n : row] = editor;
        c.editors = std::move(moved);
    }
    // rows_ changes after the loop, because text() and the copying above still work with the old
    // count.
    rows_ += n;
    notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, static_cast<int>(pos), static_cast<int>(count));
    return true;
}

bool kel_sheet_table::DeleteRows(size_t pos, size_t count) {
    if (pos >= rows_) return false;
    const auto at = static_cast<std::uint32_t>(pos);
    // Cuts the count to what is there: 5 rows from position 8 of 10 deletes 2.
    const auto n = static_cast<std::uint32_t>(std::min<size_t>(count, rows_ - pos));
    if (at + n < rows_) {
        // Rows after the deleted ones move up: repack every column.
        for (std::uint32_t col = 0; col < columns_.size(); ++col) {
            column& c = columns_[col];
            std::string bytes;
            std::vector<std::uint32_t> ends;
            ends.reserve(rows_ - n);
            for (std::uint32_t r = 0; r < rows_; ++r) {
                if (r >= at && r < at + n) continue;
                bytes += text(r, col);
                ends.push_back(static_cast<std::uint32_t>(bytes.size()));
            }
            c.bytes = std::move(bytes);
            c.ends = std::move(ends);
            c.written.clear();
            drop_cell_attrs(c);
            std::unordered_map<std::uint32_t, wxGridCellEditor*> kept;
            // Editors of deleted rows are released and later ones shift up: deleting rows 2 and 3
            // moves the editor of row 5 to row 3.
            for (auto& [row, editor] : c.editors) {
                if (row >= at && row < at + n)
                    editor->DecRef();
                else
                    kept[row >= at + n ? row - n : row] = editor;
            }
            c.editors = std::move(kept);
        }
        rows_ -= n;
    } else {
        rows_ -= n;
        for (column& c : columns_) resize_rows(c, rows_);
    }
    notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(pos), static_cast<int>(n));
    return true;
}

bool kel_sheet_table::AppendCols(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        columns_.emplace_back();
        columns_.back().ends.assign(rows_, 0);
    }
    notify(wxGRIDTABLE_NOTIFY_COLS_APPENDED, static_cast<int>(count), 0);
    return true;
}

bool kel_sheet_table::InsertCols(size_t pos, size_t count) {
    if (pos >= columns_.size()) return AppendCols(count);
    // The copies of an empty column hold null pointers, so none of them shares a reference.
    columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(pos), count, column());
    for (size_t i = pos; i < pos + count; ++i) columns_[i].ends.assign(rows_, 0);
    notify(wxGRIDTABLE_NOTIFY_COLS_INSERTED, static_cast<int>(pos), static_cast<int>(count));
    return true;
}

bool kel_sheet_table::DeleteCols(size_t pos, size_t count) {
    if (pos >= columns_.size()) return false;
    const size_t n = std::min(count, columns_.size() - pos);
    for (size_t i = pos; i < pos + n; ++i) release(columns_[i]);
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(pos),
                   columns_.begin() + static_cast<std::ptrdiff_t>(pos + n));
    notify(wxGRIDTABLE_NOTIFY_COLS_DELETED, static_cast<int>(pos), static_cast<int>(n));
    return true;
}

wxString kel_sheet_table::GetColLabelValue(int col) {
    return col >= 0 ? label(static_cast<std::uint32_t>(col)) : wxString();
}

void kel_sheet_table::SetColLabelValue(int col, const wxString& text) {
    if (col >= 0) set_label(static_cast<std::uint32_t>(col), text);
}

wxString kel_sheet_table::GetRowLabelValue(int row) { return wxString::Format("%d", row + 1); }

// The grid expects a reference of its own and releases it after use, hence the IncRef before each
// return of an attribute.
wxGridCellAttr* kel_sheet_table::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) {
    if (col < 0 || static_cast<std::size_t>(col) >= columns_.size() || row < 0) return nullptr;
    column& c = columns_[static_cast<std::size_t>(col)];
    const auto r = static_cast<std::uint32_t>(row);
    const bool any = kind == wxGridCellAttr::Any || kind == wxGridCellAttr::Merged;
    if (any || kind == wxGridCellAttr::Cell) {
        const auto editor = c.editors.find(r);
        if (editor != c.editors.end()) {
            auto made = c.cell_attrs.find(r);
            if (made == c.cell_attrs.end()) {
                // The clone carries the column's look over, since this attribute is returned in
                // place of the column's. SetEditor takes over a reference while c.editors keeps
                // its own, so one more is counted first.
                auto* attr = c.attr ? c.attr->Clone() : new wxGridCellAttr;
                editor->second->IncRef();
                attr->SetEditor(editor->second);
                made = c.cell_attrs.emplace(r, attr).first;
            }
            made->second->IncRef();
            return made->second;
        }
        if (kind == wxGridCellAttr::Cell) return nullptr;
    }
    if ((any || kind == wxGridCellAttr::Col) && c.attr) {
        c.attr->IncRef();
        return c.attr;
    }
    return nullptr;
}

// Attributes come from the column looks and the cell editors of this
// table; what the grid would set directly is not kept.
void kel_sheet_table::SetAttr(wxGridCellAttr* attr, int, int) {
    // The grid hands its reference over with the call, so it is released though nothing is stored.
    if (attr) attr->DecRef();
}

void kel_sheet_table::SetColAttr(wxGridCellAttr* attr, int) {
    if (attr) attr->DecRef();
}

void kel_sheet_table::SetRowAttr(wxGridCellAttr* attr, int) {
    if (attr) attr->DecRef();
}
