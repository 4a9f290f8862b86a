/*
 * Presents the layers of one map view as an editable grid and writes the user's edits back to
 * those layers. Row 0 is the header, and the last layer of the view's list stands in row 1, so
 * moving up in the grid means moving towards the end of the list. Cell edits end in change_row,
 * while the buttons act on the view's active layer, which on_range_select sets from the selected
 * row. Handlers that change the list rebuild the grid with fill_grid_locked while they still hold
 * the layer lock, and call view_changed once it is released. Two flags, filling_ and
 * range_select_flag, keep selection events raised by the code itself from being taken as the
 * user's.
 */
#include "widgets/layers/layers_manager.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <optional>
#include <string>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/count_key.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "widgets/colour/palette_grid.h"
#include "widgets/grid/cell_editors.h"
#include "widgets/grid/cell_renderers.h"
#include "widgets/layers/layer_pictures.h"
#include "widgets/layers/layer_rows.h"
#include "widgets/layers/layers_panel.h"

wxIMPLEMENT_DYNAMIC_CLASS(kel_layers_manager, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(kel_layers_manager, wxPanel)
    EVT_GRID_CELL_LEFT_CLICK(kel_layers_manager::on_cell_left_click)
    EVT_GRID_CELL_CHANGED(kel_layers_manager::on_cell_changed)
    EVT_GRID_RANGE_SELECTED(kel_layers_manager::on_range_select)
    EVT_BUTTON(kel_layers_manager::id_up, kel_layers_manager::on_move_up)
    EVT_BUTTON(kel_layers_manager::id_down, kel_layers_manager::on_move_down)
    EVT_BUTTON(kel_layers_manager::id_add, kel_layers_manager::on_add_layer)
    EVT_BUTTON(kel_layers_manager::id_delete, kel_layers_manager::on_delete_layer)
    EVT_BUTTON(kel_layers_manager::id_lock_all, kel_layers_manager::on_lock_all)
    EVT_BUTTON(kel_layers_manager::id_unlock_all, kel_layers_manager::on_unlock_all)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // Process-wide: selecting a row inside the handler raises a new event.
    bool range_select_flag = false;

    const char* const header_keys[kel_layers_manager::column_count] = {"vectlay_order_lab",   "vectlay_name_lab",
                                                                       "vectlay_locked_lab",  "vectlay_visible_lab",
                                                                       "vectlay_palette_lab", "vectlay_thick_lab"};

    // Rewrites the locked and visible flags and keeps the html flag and both numbers from the
    // present state, or uses zeros when the layer has none. The second argument is always the
    // opposite of locked, so a locked layer is never selectable. The old values are read while the
    // arguments are built, before set_state runs.
    void set_state_flags(kel_vlayer & layer, bool locked, bool visible) {
        const kel_gstate* s = layer.get_state();
        layer.set_state(locked, !locked, s ? s->html : 0, visible, s ? s->number1 : 0, s ? s->number2 : 0);
    }

}  // namespace

bool kel_layers_manager::range_select_running() { return range_select_flag; }

kel_layers_manager::kel_layers_manager(wxWindow* parent, wxWindowID window_id, const wxPoint& position,
                                       const wxSize& size)
    : wxPanel(parent, window_id, position, size, wxTAB_TRAVERSAL, "panel") {
    // The default constructor does not come through here and leaves grid null, which is why
    // fill_grid_locked, change_row and set_all_locked test it.
    create_controls();
}

kel_layers_manager::~kel_layers_manager() {
    // Detaches only if the view still points to this manager. Another manager may have taken the
    // view over since, and its registration must stay.
    if (view && view->layers_manager == this) view->layers_manager = nullptr;
}

void kel_layers_manager::create_controls() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "uid_layers_manager_title"), 0, wxEXPAND | wxALL, 2);
    grid = new kel_grid(this, id_grid, wxDefaultPosition, wxSize(340, 160));
    // wxGrid needs CreateGrid before rows or columns can be added. It starts empty because
    // fill_grid_locked builds both from nothing at each fill.
    grid->CreateGrid(0, 0);
    // The header is the grid's row 0: no labels of the grid's own.
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    // Whole-row selection turns a click on a cell into a row choice, which reaches on_range_select
    // as a range event.
    grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    column->Add(grid, 1, wxEXPAND | wxALL, 2);

    auto* moves = new wxBoxSizer(wxHORIZONTAL);
    auto* up = new wxBitmapButton(this, id_up, kel_layer_picture("../../../../develres/Lib_img/TOOLBAR/layerup.png"));
    up->SetToolTip(kel_wx_catalogue_text("uid_layerd_up"));
    auto* down =
        new wxBitmapButton(this, id_down, kel_layer_picture("../../../../develres/Lib_img/TOOLBAR/layerdown.png"));
    down->SetToolTip(kel_wx_catalogue_text("uid_layerd_down"));
    moves->Add(up, 0, wxALL, 2);
    moves->Add(down, 0, wxALL, 2);
    moves->Add(new wxButton(this, id_add, kel_wx_catalogue_text("vectlay_add")), 0, wxALL, 2);
    moves->Add(new wxButton(this, id_delete, kel_wx_catalogue_text("vectlay_del")), 0, wxALL, 2);
    column->Add(moves, 0);
    auto* locks = new wxBoxSizer(wxHORIZONTAL);
    locks->Add(new wxButton(this, id_lock_all, "uid_layers_manager_modifnone"), 1, wxALL, 2);
    locks->Add(new wxButton(this, id_unlock_all, "uid_layers_manager_modifall"), 1, wxALL, 2);
    column->Add(locks, 0, wxEXPAND);
    SetSizer(column);
    // The title and the lock buttons were created with catalogue keys as their labels, so this has
    // to follow their creation. It comes before Layout so that sizes are worked out from the final
    // texts.
    kel_wxwin_translate_labels(this);
    Layout();
}

void kel_layers_manager::set_view(kel_wxdom* new_view) {
    // The old view is released before the new one is stored, or it would keep a pointer to a
    // manager that no longer shows it. Passing the same view again works too, as the pointer is
    // cleared and then set.
    if (view && view->layers_manager == this) view->layers_manager = nullptr;
    view = new_view;
    if (view) view->layers_manager = this;
    fill_grid();
}

// Call this after the lock is released, since the listener runs from here. The listener is told
// even when the view is null, but only an existing view is repainted.
void kel_layers_manager::view_changed() {
    if (listener) listener->on_layers_changed(view);
    if (view) view->Refresh(true);
}

// ==================================================================== the grid

void kel_layers_manager::fill_grid() {
    // Without a view there is no lock to take, and the fill then only empties the grid.
    if (!view) {
        fill_grid_locked();
        return;
    }
    kel_layers_lock hold(*view);
    if (!hold.held()) return;
    fill_grid_locked();
}

// Rebuilds the whole grid from the view's list. It also writes to the model: it repairs the active
// layer, drops selections in locked or hidden layers, and gives a colour and a thickness to layers
// that lack them. That is why the caller must hold the lock whenever a view is set.
void kel_layers_manager::fill_grid_locked() {
    if (!grid) return;
    // Clearing the selection and deleting rows can raise selection events. While this is set,
    // on_range_select passes them on without touching the active layer.
    filling_ = true;
    grid->ClearSelection();
    if (grid->GetNumberCols() > 0) grid->DeleteCols(0, grid->GetNumberCols());
    if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
    row_layer_ids.clear();
    if (view) {
        const kel_list& layers = view->get_layers();
        const int n = static_cast<int>(layers.count());
        grid->AppendCols(column_count);
        grid->AppendRows(n + 1);
        for (int c = 0; c < column_count; ++c) {
            grid->SetCellValue(0, c, kel_wx_catalogue_text(header_keys[c]));
            grid->SetReadOnly(0, c);
            grid->SetCellBackgroundColour(0, c, *wxLIGHT_GREY);
        }
        // One entry per grid row, header included. A row keeps 0 if its list node yields no layer,
        // and on_range_select reads 0 as no layer.
        row_layer_ids.assign(static_cast<std::size_t>(n) + 1, 0);
        // The active layer may have left the list since the last fill, so its pointer is looked up
        // rather than followed. The fallback is the last layer, which is shown in row 1, or null
        // for an empty list.
        if (!view->active_layer || !layers.find_node(view->active_layer))
            view->active_layer = layers.last_node() ? kel_view_model::layer_of(layers.last_node()) : nullptr;
        const kel_color* black = kel_color_pool_get_rgb(0, 0, 0);
        int k = 0;
        for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node)) {
            // Counted before the null test, so that a node without a layer still uses up its
            // position and the rows below stay in step.
            ++k;
            kel_vlayer* layer = kel_view_model::layer_of(node);
            if (!layer) continue;
            // Reverses the list order. With n = 3, the first layer (k = 1) goes to row 3 and the
            // last (k = 3) to row 1. The order column shows k, so its numbers fall from top to
            // bottom.
            const int r = n - k + 1;
            row_layer_ids[static_cast<std::size_t>(r)] = layer->layer_id;
            const wxColour background = layer == view->active_layer ? active_colour() : *wxWHITE;
            for (int c = 0; c < column_count; ++c) grid->SetCellBackgroundColour(r, c, background);
            const kel_gstate* state = layer->get_state();
            const bool locked = state && state->locked, visible = state && state->visible;
            // Objects in a layer that is locked or hidden must not stay selected.
            if (locked || !visible) view->unselect_layer_objects(layer);
            // Writes back the flags just read, which brings the selectable flag into line with
            // locked.
            set_state_flags(*layer, locked, visible);
            grid->SetCellValue(r, col_order, wxString::Format("%d", k));
            grid->SetReadOnly(r, col_order);
            if (const kel_gname* name = layer->get_name(); name && name->text && name->text->length() > 0)
                grid->SetCellValue(r, col_name, kel_wx_text(name->text));
            for (int c : {int(col_locked), int(col_visible)}) {
                // The grid takes ownership of renderers and editors, so each cell gets its own new
                // object.
                grid->SetCellRenderer(r, c, new wxGridCellBoolRenderer);
                grid->SetCellEditor(r, c, new wxGridCellBoolEditor);
            }
            grid->SetCellValue(r, col_locked, locked ? "1" : "0");
            grid->SetCellValue(r, col_visible, visible ? "1" : "0");
            grid->SetCellRenderer(r, col_colour, new kel_wxwin_colorrenderer);
            grid->SetCellEditor(r, col_colour, new kel_wxwin_coloreditor);
            // A layer without a stroke colour is given black for good, not just on screen. The
            // next line follows the pointer and relies on it.
            if (!layer->get_stroke_color()) layer->set_stroke_color(black);
            grid->SetCellValue(r, col_colour, kel_colour_hex(layer->get_stroke_color()->color));
            if (!layer->get_thickness()) layer->set_thickness(0.0);
            grid->SetCellValue(r, col_thickness, wxString::FromUTF8(kel_layer_thickness_text(*layer)));
        }
    }
    grid->AutoSizeColumns(true);
    grid->DisableDragRowSize();
    grid->DisableDragColSize();
    // Comes after the automatic sizing, because the free width depends on the final widths of the
    // other five columns.
    fit_name_column();
    filling_ = false;
}

// Subtracts the other five columns and one and a half scrollbar widths from the grid's width. With
// a grid of 340 pixels, 200 taken by the others and a 16-pixel scrollbar, the name column gets 340
// - 200 - 24 = 116. If the result is not above the grid's minimal column width, the automatic
// width stays.
void kel_layers_manager::fit_name_column() {
    if (!grid || grid->GetNumberCols() != column_count) return;
    int width = grid->GetSize().x;
    for (int c : {int(col_order), int(col_locked), int(col_visible), int(col_colour), int(col_thickness)})
        width -= grid->GetColSize(c);
    width -= static_cast<int>(1.5 * wxSystemSettings::GetMetric(wxSYS_VSCROLL_X));
    if (width > grid->GetColMinimalAcceptableWidth()) grid->SetColSize(col_name, width);
}

// ==================================================================== grid events

void kel_layers_manager::on_range_select(wxGridRangeSelectEvent& event) {
    if (range_select_flag || filling_) {
        event.Skip();
        return;
    }
    range_select_flag = true;
    // Clears the flag on every way out, including the early returns below. If it stayed set, later
    // selections would be ignored in all managers.
    struct reset {
        ~reset() { range_select_flag = false; }
    } at_end;
    if (!view) {
        grid->ClearSelection();
        event.Skip();
        return;
    }
    if (!event.Selecting()) {
        event.Skip();
        return;
    }
    // Picks the end of the range away from the grid cursor. With the cursor in row 2 and rows 2 to
    // 4 selected, the top row equals the cursor row, so row 4 is taken; with the cursor in row 4
    // the same range gives row 2.
    int row = event.GetTopRow();
    if (row == grid->GetGridCursorRow()) row = event.GetBottomRow();
    grid->ClearSelection();
    const int rows = grid->GetNumberRows();
    // The header cannot be chosen, so the selection drops to the first layer row. With no layer
    // rows, row stays 0, the id below becomes 0 and the active layer is set to null.
    if (row == 0) {
        if (rows > 1) {
            grid->SetGridCursor(1, 0);
            grid->SelectRow(1);
            row = 1;
        }
    } else {
        // The cursor column is -1 while the grid has no cursor, hence the lower bound of 0.
        grid->SetGridCursor(row, std::max(0, grid->GetGridCursorCol()));
        grid->SelectRow(row);
    }
    // Removes the highlight painted by the last fill, which may belong to a layer that is no
    // longer active.
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < grid->GetNumberCols(); ++c) grid->SetCellBackgroundColour(r, c, *wxWHITE);
    {
        kel_layers_lock hold(*view);
        if (hold.held()) {
            const std::uint64_t id =
                row > 0 && static_cast<std::size_t>(row) < row_layer_ids.size() ? row_layer_ids[row] : 0;
            // An id whose layer has been deleted meanwhile should give no active layer; the next
            // fill then picks one.
            view->active_layer = id ? view->find_layer_by_id(id) : nullptr;
        }
    }
    grid->ForceRefresh();
    event.Skip();
}

void kel_layers_manager::on_cell_changed(wxGridEvent& event) { change_row(event.GetRow()); }

// Reads the cells first and takes the lock only for the update. If the lock is not obtained,
// neither the layer nor the view is touched and the listener is not told.
void kel_layers_manager::change_row(int row) {
    if (!view || !grid) return;
    if (row > 0 && row < grid->GetNumberRows() && static_cast<std::size_t>(row) < row_layer_ids.size()) {
        kel_string name;
        const bool named = name.set_utf8(grid->GetCellValue(row, col_name).utf8_str());
        // The grid's bool editor stores an empty string for false by default, so anything other
        // than "1" counts as off.
        const bool locked = grid->GetCellValue(row, col_locked) == "1";
        const bool visible = grid->GetCellValue(row, col_visible) == "1";
        const std::optional<double> thickness =
            kel_parse_thickness(grid->GetCellValue(row, col_thickness).utf8_string());
        const std::optional<kel_rgb_bytes> rgb =
            kel_parse_colour_hex(grid->GetCellValue(row, col_colour).utf8_string());
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        if (kel_vlayer* layer = view->find_layer_by_id(row_layer_ids[row])) {
            if (named) layer->set_name(&name);
            set_state_flags(*layer, locked, visible);
            // A thickness that is not a number keeps the one the layer had.
            if (thickness) layer->set_thickness(*thickness);
            if (rgb) layer->set_stroke_color(kel_color_pool_get_rgb(rgb->red, rgb->green, rgb->blue));
            // The colour is read back from the layer, so if the cell could not be parsed the view
            // receives the colour the layer already had. The thickness below works the same way.
            if (const kel_gstroke_color* stroke = layer->get_stroke_color())
                view->set_layer_stroke_color(layer->number, stroke->color);
            if (const kel_gthickness* width = layer->get_thickness())
                view->set_layer_thickness(layer->number, width->width);
        }
    }
    view_changed();
}

void kel_layers_manager::on_cell_left_click(wxGridEvent& event) {
    if (!view) {
        event.Skip();
        return;
    }
    view->cancel_polyline();
    const int row = event.GetRow(), col = event.GetCol();
    if (row <= 0) {
        event.Skip();
        return;
    }
    if (col == col_locked || col == col_visible) {
        // Setting a cell from code raises no change event, so change_row is called directly. The
        // event is not skipped, which keeps the grid from also handling the click as a cursor move
        // or selection.
        grid->SetCellValue(row, col, grid->GetCellValue(row, col) == "1" ? "0" : "1");
        change_row(row);
    } else if (col == col_colour) {
        // The colour editor opens the colour dialog at once; the grid then
        // writes the chosen colour and reports the change (on_cell_changed).
        grid->SetGridCursor(row, col);
        grid->EnableCellEditControl();
    } else {
        event.Skip();
    }
}

// ==================================================================== buttons

void kel_layers_manager::move_active(bool up) {
    if (!view) return;
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        const kel_list& layers = view->get_layers();
        kel_vlayer* active = view->active_layer;
        kel_list_node* node = active ? layers.find_node(active) : nullptr;
        if (!node) return;
        kel_list_node* other = up ? layers.next_node(node) : layers.previous_node(node);
        if (const kel_vlayer* target = other ? kel_view_model::layer_of(other) : nullptr)
            view->move_layer(active->number, target->number, up);
        fill_grid_locked();
    }
    view_changed();
}

void kel_layers_manager::on_move_up(wxCommandEvent&) { move_active(true); }

void kel_layers_manager::on_move_down(wxCommandEvent&) { move_active(false); }

void kel_layers_manager::on_add_layer(wxCommandEvent&) {
    // The callback runs while kel_add_named_empty_layer holds the lock, so it has to be the locked
    // form of the fill.
    if (view) kel_add_named_empty_layer(*view, listener, [this] { fill_grid_locked(); });
}

// Works in three steps: note the active layer's id and object count under the lock, ask the user
// without it, then lock again and find the layer by its id. No layer pointer is carried across the
// question.
void kel_layers_manager::on_delete_layer(wxCommandEvent&) {
    if (!view) return;
    std::uint64_t id = 0;
    std::uint32_t count = 0;
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        const kel_vlayer* active = view->active_layer;
        if (active && view->get_layers().find_node(active)) {
            id = active->layer_id;
            count = active->objects ? active->objects->count() : 0;
        }
    }
    // The questions are asked without the lock.
    if (!id) {
        wxMessageBox(kel_wx_catalogue_text("uid_layers_no_layer"), "Message", wxOK | wxCENTRE, this);
        return;
    }
    // An empty layer is deleted without asking. Closing the question in any way other than Yes
    // keeps the layer.
    if (count > 0) {
        const wxString question =
            kel_wx_catalogue_text("vectlay_delete_contains") + wxString::Format("%u", count) +
            kel_wx_catalogue_text(kel_count_key(count, "vectlay_delete_ask_sing", "vectlay_delete_ask"));
        if (wxMessageBox(question, kel_wx_catalogue_text("vectlay_title"), wxYES_NO | wxCENTRE, this) != wxYES) return;
    }
    {
        kel_layers_lock hold(*view);
        if (!hold.held()) return;
        kel_vlayer* layer = view->find_layer_by_id(id);
        // Deleted by a worker while the user answered.
        if (!layer) return;
        const kel_list& layers = view->get_layers();
        kel_list_node* node = layers.find_node(layer);
        // The neighbours must be read before the deletion removes the node. The layer after it,
        // one row higher in the grid, becomes active; if the deleted layer was last, the one
        // before it does.
        kel_list_node* after = node ? layers.next_node(node) : nullptr;
        kel_list_node* before = node ? layers.previous_node(node) : nullptr;
        kel_vlayer* next = after    ? kel_view_model::layer_of(after)
                           : before ? kel_view_model::layer_of(before)
                                    : nullptr;
        // Cleared first so that the view never holds a pointer to a deleted layer.
        view->active_layer = nullptr;
        (void)view->delete_layer(layer->number);
        // The reference shows the list as it is after the deletion. If that was the last layer, a
        // new empty one takes its place and becomes active.
        if (layers.count() == 0) {
            auto empty = kel_make<kel_vect_list>();
            next = empty ? view->add_layer(empty.get(), false, true, false, true) : nullptr;
        }
        view->active_layer = next;
        fill_grid_locked();
    }
    view_changed();
}

void kel_layers_manager::set_all_locked(bool locked) {
    // Fewer than two rows means that there is at most a header and nothing to lock.
    if (!view || !grid || grid->GetNumberRows() < 2) return;
    kel_layers_lock hold(*view);
    if (!hold.held()) return;
    for (int r = 1; r < grid->GetNumberRows() && static_cast<std::size_t>(r) < row_layer_ids.size(); ++r) {
        kel_vlayer* layer = view->find_layer_by_id(row_layer_ids[r]);
        if (!layer) continue;
        grid->SetCellValue(r, col_locked, locked ? "1" : "0");
        // The visible flag is taken from the row's cell, so only the lock changes for a row that
        // matches its layer.
        set_state_flags(*layer, grid->GetCellValue(r, col_locked) == "1", grid->GetCellValue(r, col_visible) == "1");
    }
    grid->ForceRefresh();
}

void kel_layers_manager::on_lock_all(wxCommandEvent&) { set_all_locked(true); }

void kel_layers_manager::on_unlock_all(wxCommandEvent&) { set_all_locked(false); }
