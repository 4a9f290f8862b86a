/*
 * Runs a dialog that shows a folder of pictures in a grid, lets the user pick one by mouse, cursor
 * or typed letters, and adds or deletes picture files. load_folder() rebuilds both the table of
 * paths and the grid, and each change to the folder is followed by such a reload. Picking ends in
 * choose(), which stores the entry, shows its name and decodes it into the one shared loader for
 * the preview. The chosen entry is a plain pointer into the table, so it is void after a reload.
 * Two flags, one for loading and one for range selection, keep the grid's own events from being
 * taken for the user's.
 */
#include "widgets/symbols/symbol_chooser.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "base/containers/table.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "geometry/objects/vimage.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_display_image.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/grid/cell_renderers.h"
#include "widgets/grid/cell_text.h"
#include "widgets/lists/type_ahead.h"
#include "widgets/symbols/symbol_rules.h"

wxIMPLEMENT_DYNAMIC_CLASS(kel_symb_panel, wxDialog);

namespace {

constexpr int column_width = 52, picture_row_height = 52, name_row_height = 20;

// One range selection at a time in the process: the handler's own
// selection raises the event again.
bool range_selection_running = false;

// The grid's size before the dialog's layout.
constexpr int first_grid_width = 250, first_grid_height = 150;

// Components are numbered from 1, so the count is also the number of the last one: a path of three
// components gives the third. Null comes back for a null or empty path.
const kel_string* file_name_of(const kel_path* path) {
    const std::uint32_t count = path ? path->get_component_count() : 0;
    return count ? path->get_component(count) : nullptr;
}

// A square bitmap whose pixels are all transparent (black, the mask).
wxBitmap transparent_bitmap(int side) {
    wxImage empty(side, side, true);
    empty.SetMaskColour(0, 0, 0);
    return wxBitmap(empty);
}

void show_message(wxWindow* parent, const char* key, long buttons) {
    wxMessageDialog box(kel_wxwin_message_parent(parent), kel_wx_catalogue_text(key), "Message", buttons);
    box.ShowModal();
}

}  // namespace

// Needed by the dynamic class macro, which creates the object without arguments. No controls are
// built this way, which is why several methods test grid_ first.
kel_symb_panel::kel_symb_panel() = default;

kel_symb_panel::kel_symb_panel(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                               const wxSize& size, long style) {
    // Keeps command events, such as button presses, from travelling on to the parent window's
    // handlers.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    Create(parent, id, title, position, size, style, "dialog");
    build();
}

kel_symb_panel::~kel_symb_panel() {
    // Dropping the table alone would not free the paths in it. The chosen entry is one of them, so
    // its pointer is cleared as well.
    clear_pictures();
    selected_ = nullptr;
}

void kel_symb_panel::build() {
    // These four are made before the folder is loaded at the end: load_folder() does nothing
    // without folder_, and the preview needs loader_.
    typing_ = std::make_unique<kel_type_ahead>();
    folder_ = kel_make<kel_path>();
    pictures_ = kel_make<kel_table>();
    loader_ = kel_make<kel_vimage>();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    grid_ = new wxGrid(this, id_grid, wxDefaultPosition, wxSize(first_grid_width, first_grid_height),
                       wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL, "grid");
    grid_->SetDefaultColSize(picture_side);
    grid_->SetDefaultRowSize(picture_side);
    grid_->SetRowLabelSize(0);
    grid_->SetColLabelSize(0);
    // One cell is enough to start with; load_folder() removes it and lays out the real rows and
    // columns.
    grid_->CreateGrid(1, 1, wxGrid::wxGridSelectCells);
    sizer->Add(grid_, 1, wxEXPAND | wxALL, 5);

    auto* hint_row = new wxBoxSizer(wxHORIZONTAL);
    hint_row->Add(new wxStaticText(this, id_hint, "uid_symbpan_typekey"), 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(hint_row, 0, wxEXPAND);

    auto* chosen_row = new wxBoxSizer(wxHORIZONTAL);
    name_text_ = new wxStaticText(this, id_name, wxString());
    name_text_->SetBackgroundColour(*wxWHITE);
    chosen_row->Add(name_text_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    preview_ = new wxStaticBitmap(this, id_preview, transparent_bitmap(1), wxDefaultPosition,
                                  wxSize(preview_side, preview_side), 0, "staticBitmap");
    preview_->SetBackgroundColour(wxColour(247, 164, 247));
    chosen_row->Add(preview_, 0, wxALIGN_CENTER_VERTICAL);
    chosen_row->Add(new wxButton(this, id_delete, "uid_symbpan_delete"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    chosen_row->Add(new wxButton(this, id_add, "uid_symbpan_add"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(chosen_row, 0, wxALIGN_RIGHT);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "uid_ok"), 0, wxEXPAND | wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, "uid_cancel"), 0, wxEXPAND | wxALL, 2);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);

    grid_->DisableDragGridSize();
    grid_->DisableDragRowSize();
    grid_->DisableDragColSize();
    grid_->EnableEditing(false);
    grid_->EnableGridLines(false);
    // The chosen picture shows the selection frame; the grid's cursor frame
    // would mark a cell before anything is chosen.
    grid_->SetCellHighlightROPenWidth(0);
    // A name wider than its column keeps its start and its ending.
    grid_->SetDefaultCellFitMode(wxGridFitMode::Ellipsize(wxELLIPSIZE_MIDDLE));

    name_text_->SetLabel(wxString());
    preview_->SetBitmap(transparent_bitmap(1));
    preview_->SetSize(preview_side, preview_side);
    preview_->SetMinSize(wxSize(preview_side, preview_side));

    // The controls were created with catalogue keys such as uid_ok as their labels. This call
    // comes after the last of them exists, so none is left out.
    kel_wxwin_translate_labels(this);

    // The handlers are connected before the first load, so the grid's events during loading do
    // arrive; loading_ makes on_select_cell() ignore them.
    Bind(wxEVT_SIZE, &kel_symb_panel::on_size, this);
    Bind(wxEVT_KEY_DOWN, &kel_symb_panel::on_key_down, this);
    grid_->Bind(wxEVT_GRID_SELECT_CELL, &kel_symb_panel::on_select_cell, this);
    grid_->Bind(wxEVT_GRID_RANGE_SELECTED, &kel_symb_panel::on_range_select, this);
    Bind(wxEVT_BUTTON, &kel_symb_panel::on_delete, this, id_delete);
    Bind(wxEVT_BUTTON, &kel_symb_panel::on_add, this, id_add);

    kel_owned<kel_path> library(kel_get_user_folder());
    // The folder need not exist yet, since on_add() creates it when the first picture is added. If
    // the user folder is not available, nothing is loaded and the grid keeps its single cell.
    if (library && library->append_component_text("symbols", kel_charset_win)) load_folder(library.get());
}

// ----------------------------------------------------------------- the list

void kel_symb_panel::clear_pictures() {
    // The table holds plain pointers and counts from 1, so each path is discarded before the table
    // goes. Afterwards selected_ points to a freed path; both callers set it to null at once.
    if (pictures_)
        for (std::uint32_t i = 1; i <= pictures_->count(); ++i)
            kel_object::discard(static_cast<kel_path*>(pictures_->get(i)));
    pictures_.reset();
}

std::uint32_t kel_symb_panel::picture_count() const { return pictures_ ? pictures_->count() : 0; }

// Accepts any number and answers null outside 1 to the count, so callers can pass a position of 0
// and test the result.
kel_path* kel_symb_panel::picture(std::uint32_t n) const {
    return (pictures_ && n >= 1 && n <= pictures_->count()) ? static_cast<kel_path*>(pictures_->get(n)) : nullptr;
}

void kel_symb_panel::load_folder(const kel_path* folder) {
    if (!folder_ || !grid_) return;
    // A null folder means reading the current one again, which is how adding and deleting refresh
    // the list. If the new folder cannot be stored, the present list stays untouched.
    if (folder && folder != folder_.get() && !folder_->assign(folder)) return;
    clear_pictures();
    selected_ = nullptr;
    kel_table* listed = folder_->list_directory(3);
    // A failed listing becomes an empty table, so the grid is cleared instead of still showing the
    // old folder.
    pictures_.reset(listed ? listed : kel_create<kel_table>());
    // Out of memory, the entries stay in the listing's order.
    if (pictures_) (void)kel_symbol_library_sort(pictures_.get());
    const std::uint32_t count = picture_count();
    const int rows = static_cast<int>(kel_symbol_grid_rows(count));
    const int columns = static_cast<int>(kel_symbol_columns);

    // Stays set until the batch has ended, so that cursor events raised by removing and adding
    // cells do not choose a picture.
    loading_ = true;
    grid_->BeginBatch();
    grid_->ClearSelection();
    if (grid_->GetNumberCols() > 0) grid_->DeleteCols(0, grid_->GetNumberCols());
    if (grid_->GetNumberRows() > 0) grid_->DeleteRows(0, grid_->GetNumberRows());
    grid_->AppendCols(columns);
    if (rows > 0) grid_->AppendRows(rows);
    for (int c = 0; c < columns; ++c) {
        grid_->SetColSize(c, column_width);
        for (int r = 0; r < rows; ++r) {
            // Pictures and names alternate: even rows hold the pictures, and the odd row below
            // each holds their file names.
            const bool picture_row = r % 2 == 0;
            // A height belongs to the whole row, so it is set only during the first column's pass.
            if (c == 0) grid_->SetRowSize(r, picture_row ? picture_row_height : name_row_height);
            grid_->SetReadOnly(r, c);
            // The grid takes ownership of the renderer, so each cell gets a new one and nothing is
            // deleted here.
            if (picture_row) grid_->SetCellRenderer(r, c, new kel_wxwin_symbolrenderer(picture_side, picture_side));
            const std::uint32_t n = kel_symbol_picture_at(r, c, count);
            // Cells after the last picture stay without a value but are already read-only.
            if (n == 0) continue;
            kel_path* entry = picture(n);
            if (picture_row) {
                grid_->SetCellValue(r, c, wxString::FromUTF8(kel_symbol_cell_text(entry)));
            } else {
                grid_->SetCellValue(r, c, kel_wx_text(file_name_of(entry)));
            }
        }
    }
    grid_->EndBatch();
    loading_ = false;
}

std::uint32_t kel_symb_panel::index_of_selected() const {
    // Answers 0 when nothing is chosen, which frame_chosen() takes as a reason to do nothing.
    return (selected_ && pictures_) ? pictures_->find(selected_) : 0;
}

// on_add() asks this before copying, because the copy keeps its file name and would otherwise land
// on an existing entry's path.
bool kel_symb_panel::has_name(const kel_string* name) const {
    if (!name) return false;
    for (std::uint32_t i = 1; i <= picture_count(); ++i) {
        const kel_string* own = file_name_of(picture(i));
        if (own && own->equals(name)) return true;
    }
    return false;
}

// ----------------------------------------------------------------- choosing

void kel_symb_panel::select_path(const kel_path* path) {
    if (!path || !grid_) return;
    std::uint32_t n = 0;
    // Entries are matched by path, not by address: after a reload they are new objects, and
    // on_add() passes a path that was never in the table. The first match ends the loop, and
    // without one the present choice stays.
    for (std::uint32_t i = 1; i <= picture_count() && n == 0; ++i)
        if (picture(i)->equals(path)) n = i;
    if (n == 0) return;
    const int row = kel_symbol_picture_row(n), column = kel_symbol_picture_column(n);
    // The cell becomes the one selected block; the selection handler has
    // nothing to narrow.
    range_selection_running = true;
    grid_->ClearSelection();
    grid_->SetGridCursor(row, column);
    grid_->SelectBlock(row, column, row, column);
    range_selection_running = false;
    grid_->MakeCellVisible(row, column);
    // Called directly, so that the name and the preview follow whether or not the grid reports the
    // cursor's move.
    choose(n);
}

void kel_symb_panel::choose(std::uint32_t n) {
    // Only the pointer is kept; the table still owns the path.
    selected_ = picture(n);
    if (!selected_) return;
    name_text_->SetLabel(kel_wx_text(file_name_of(selected_)));
    (void)load_preview(selected_);
    show_preview();
    Layout();
}

bool kel_symb_panel::load_preview(const kel_path* path) {
    // A fresh 10 by 10 picture replaces the previous one before decoding, so a failure cannot
    // leave the last picture in the loader. on_add() also uses this method, to test whether a file
    // can be read.
    if (!loader_ || !loader_->create_image(true, 10, 10)) return false;
    if (!path) return false;
    switch (kel_picture_kind_of(path)) {
        case kel_picture_kind::png:
            return loader_->load_png(path);
        case kel_picture_kind::gif:
            return loader_->load_gif(path);
        case kel_picture_kind::jpeg:
            return loader_->load_jpeg(path);
        case kel_picture_kind::none:
            break;
    }
    return false;
}

void kel_symb_panel::show_preview() {
    // The previous picture goes first: a bitmap all transparent.
    preview_->SetBitmap(transparent_bitmap(preview_side));
    // Refresh() only marks the area; Update() paints it at once, so the old picture is gone before
    // the new one is converted and scaled.
    preview_->Refresh();
    preview_->Update();
    // A failed decode leaves the blank picture, shown as well; a loader
    // whose blank picture could not be made shows nothing.
    if (!loader_ || !loader_->get_display_image()) return;
    const wxImage picture = kel_wx_image_of(*loader_->get_display_image());
    if (!picture.IsOk()) return;
    const kel_cell_size size = kel_preview_size({picture.GetWidth(), picture.GetHeight()}, preview_side);
    preview_->SetBitmap(wxBitmap(picture.Scale(size.width, size.height, wxIMAGE_QUALITY_NORMAL)));
    // The minimum size keeps the preview's place in the layout constant, whatever the size of the
    // bitmap just set.
    preview_->SetMinSize(wxSize(preview_side, preview_side));
}

// ------------------------------------------------------------------- events

bool kel_symb_panel::Show(bool show) {
    const bool changed = wxDialog::Show(show);
    if (show && grid_) {
        // A size event is sent by hand so that on_size() redraws the grid on showing. A choice
        // made earlier is then scrolled into view and framed again.
        wxSizeEvent sized(GetRect(), GetId());
        sized.SetEventObject(this);
        GetEventHandler()->ProcessEvent(sized);
        if (selected_) select_path(selected_);
    }
    return changed;
}

void kel_symb_panel::on_size(wxSizeEvent& event) {
    if (grid_) grid_->ForceRefresh();
    // Passing the event on lets the default handling lay out the sizer; without it the controls
    // would not follow the window's size.
    event.Skip();
}

void kel_symb_panel::on_select_cell(wxGridEvent& event) {
    // The grid puts its cursor on the first cell of a new list: nothing is
    // chosen by that.
    if (loading_) {
        event.Skip();
        return;
    }
    // An empty cell gives 0 and leaves the present choice as it is.
    if (const std::uint32_t n = kel_symbol_picture_at(event.GetRow(), event.GetCol(), picture_count()); n != 0) {
        choose(n);
        // A click or a cursor key moves the grid's cursor without selecting:
        // once the grid is done, the chosen picture's cell is selected so
        // that it shows its frame.
        CallAfter(&kel_symb_panel::frame_chosen);
    }
    event.Skip();
}

void kel_symb_panel::frame_chosen() {
    // This runs later, from the event queue, when the list may have been reloaded. The position is
    // therefore looked up again, and 0 ends the work.
    const std::uint32_t n = index_of_selected();
    if (n == 0 || !grid_) return;
    const int row = kel_symbol_picture_row(n), column = kel_symbol_picture_column(n);
    // A cell already selected is left alone, so the selection is not cleared and set again for
    // nothing.
    if (row >= grid_->GetNumberRows() || grid_->IsInSelection(row, column)) return;
    range_selection_running = true;
    grid_->ClearSelection();
    grid_->SelectBlock(row, column, row, column);
    range_selection_running = false;
}

void kel_symb_panel::on_range_select(wxGridRangeSelectEvent& event) {
    event.Skip();
    if (range_selection_running || !event.Selecting()) return;
    range_selection_running = true;
    // A dragged block shrinks to one cell, at the end away from the cursor. With the cursor at row
    // 0, column 0 and a drag to row 3, column 2, both top-left values equal the cursor's, so row 3
    // and column 2 are taken; row 3 is a name row, so the picture above it in row 2 is selected.
    int row = event.GetTopRow(), column = event.GetLeftCol();
    if (row == grid_->GetGridCursorRow()) row = event.GetBottomRow();
    if (column == grid_->GetGridCursorCol()) column = event.GetRightCol();
    if (row % 2 == 1) --row;
    grid_->ClearSelection();
    grid_->SetGridCursor(row, column);
    grid_->SelectBlock(row, column, row, column);
    range_selection_running = false;
}

void kel_symb_panel::on_key_down(wxKeyEvent& event) {
    // Keys held with Ctrl or Alt are the dialog's shortcuts, not typing.
    const bool shortcut = event.ControlDown() || event.AltDown() || event.MetaDown();
    const kel_string* prefix = nullptr;
    // A key that is not taken as typing is passed on, so that shortcuts and cursor keys keep
    // working.
    if (!kel_type_ahead_key(typing_.get(), event.GetKeyCode(), event.GetUnicodeKey(), shortcut, &prefix)) {
        event.Skip();
        return;
    }
    // If no name matches the typed letters, the choice does not change.
    if (const std::uint32_t n = kel_symbol_library_find(pictures_.get(), prefix); n != 0) select_path(picture(n));
}

void kel_symb_panel::on_delete(wxCommandEvent&) {
    if (!selected_) return;
    wxMessageDialog question(kel_wxwin_message_parent(this), kel_wx_catalogue_text("uid_symbpan_confirmdelete"),
                             "Message", wxYES_NO);
    if (question.ShowModal() != wxID_YES) return;
    // Worked out before the removal, while the index and the count still describe the list on
    // screen. The reload below frees the chosen entry.
    const std::uint32_t position = kel_symbol_position_after_delete(index_of_selected(), picture_count());
    // The listed entry itself: a link goes, not what it points to.
    (void)selected_->remove();
    // The list is read from the folder again instead of dropping one entry, so it shows what is
    // really there even if the removal failed.
    load_folder(nullptr);
    // When no picture is left at that position, nothing is chosen.
    if (kel_path* now = picture(position)) select_path(now);
}

void kel_symb_panel::on_add(wxCommandEvent&) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    kel_owned<kel_string> title = kel_make<kel_string>();
    if (!tool || !title) return;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_png") || !tool->add_filter("filtool_ext_gif") ||
        !tool->add_filter("filtool_ext_jpeg"))
        return;
    (void)title->set_utf8(kel_wx_catalogue_text("uid_symbpan_addlabel").utf8_str().data());
    kel_path* chosen = tool->ask_open_path(title.get(), nullptr);
    // A null path and a path without components both give a null name, so one test covers them.
    const kel_string* name = file_name_of(chosen);
    if (!name) return;
    if (has_name(name)) {
        show_message(this, "uid_symbpan_alreadythere", wxOK);
        return;
    }
    // The file is decoded before it is copied, so one that cannot be read does not enter the
    // folder.
    if (!load_preview(chosen)) {
        show_message(this, "uid_symbpan_cannotread", wxOK);
        return;
    }
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (!copy || !copy->assign(folder_.get()) || !copy->append_component(name)) return;
    // A library that does not exist yet is made by its first picture.
    (void)folder_->create_directories();
    (void)chosen->copy_file_to(copy.get());
    load_folder(nullptr);
    // The reload comes first, since the new entry must be in the table to be found. If the copy
    // failed, no path matches and nothing is chosen.
    select_path(copy.get());
}

// -------------------------------------------------------------- preferences

int kel_symb_panel_edit_library(wxWindow* parent) {
    auto* dialog = new kel_symb_panel(parent, kel_symb_panel::id_dialog, kel_symb_panel::title_key, wxDefaultPosition,
                                      kel_symb_panel::default_size(), kel_symb_panel::default_style);
    const int answer = dialog->ShowModal();
    // Destroy() is used instead of delete because it lets events still waiting for the dialog
    // finish first. The answer was saved beforehand.
    dialog->Destroy();
    return answer;
}
