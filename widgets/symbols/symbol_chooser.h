// The symbol chooser: the modal dialog in which the user picks a symbol
// picture from the symbol library, a folder of PNG, GIF and JPEG files (by
// default "symbols" in the user data folder), adds a picture to it (a copy)
// or deletes one.
//
// The grid: ten columns of 52 pixels; for each group of ten entries a
// picture row (52 pixels high, each picture drawn at most 50 x 50 by a
// symbol renderer of its own) and a name row (20 pixels) below it, in name
// order (symbol_rules.h). Every entry of the folder is listed, sub-folders
// too (a name without a picture). Selecting a cell, its name cell included,
// chooses its entry: the name is shown beside a 20 x 20 preview. A range
// selection (dragging, shift-clicking) comes down to one picture cell.
// Typing letters or digits over the grid chooses the first entry whose
// name, upper-cased, is not less than the typed prefix (type_ahead.h);
// other keys go to the grid.
//
// Add: the file selector (kel_file_tool) with the PNG, GIF and JPEG types;
// a name already in the library ("uid_symbpan_alreadythere") or a file
// that cannot be decoded ("uid_symbpan_cannotread") is refused with a
// message; otherwise the file is copied into the folder under its own name
// and chosen. Delete: after the user's Yes to "uid_symbpan_confirmdelete",
// the chosen entry itself is removed (a symbolic link as a link, never what
// it points to; a sub-folder only when empty), then the entry now at its
// place, or the new last one, is chosen. Only the listed entry is ever
// touched. Failed copies and removals are not reported: the reloaded grid
// shows the folder as it is.
//
// Paths handed out (get_selected) belong to the dialog and live until the
// next reload (every add, delete and load_folder) or its end.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>

#include "base/system/object.h"

class kel_path;
class kel_string;
class kel_table;
class kel_type_ahead;
class kel_vimage;
class wxGrid;
class wxGridEvent;
class wxGridRangeSelectEvent;
class wxStaticBitmap;
class wxStaticText;

class kel_symb_panel : public wxDialog {
public:
    static constexpr int id_dialog = 3400;
    static constexpr int id_grid = 3401;
    static constexpr int id_hint = 3402;
    static constexpr int id_name = 3403;
    static constexpr int id_delete = 3404;
    static constexpr int id_add = 3405;
    static constexpr int id_preview = 3406;
    static constexpr int preview_side = 20;
    static constexpr int picture_side = 50;

    // What callers open it with: the title key, 560 x 500, resizable.
    static constexpr const char* title_key = "uid_symbpan_title";
    static wxSize default_size() { return wxSize(560, 500); }
    static constexpr long default_style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX;

    // An empty dialog without controls (the toolkit's dynamic creation).
    kel_symb_panel();
    // Built with the user folder's "symbols" loaded; the title is a
    // catalogue key, translated with the labels.
    kel_symb_panel(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
                   long style);
    ~kel_symb_panel() override;

    // Lists a folder: a copy of the path is kept (null reloads the folder
    // shown). A folder that cannot be listed gives no rows.
    void load_folder(const kel_path* folder);
    // Chooses the entry equal to the path and shows it; nothing when none
    // is.
    void select_path(const kel_path* path);
    // The chosen entry (the dialog's own), null when none.
    kel_path* get_selected() const { return selected_; }
    // 1-based position of the chosen entry, 0 when none.
    std::uint32_t index_of_selected() const;
    // True when an entry's file name is exactly the name (case counts).
    bool has_name(const kel_string* name) const;
    // Decodes a picture into the preview loader (a blank 10 x 10 picture
    // first) by its name's ending; true when decoded.
    bool load_preview(const kel_path* path);

    bool Show(bool show = true) override;

    // ---- what it shows
    wxGrid* grid() const { return grid_; }
    wxStaticBitmap* preview() const { return preview_; }
    wxStaticText* name_text() const { return name_text_; }
    kel_path* folder() const { return folder_.get(); }
    std::uint32_t picture_count() const;
    // Entry n (1-based, in name order); null beyond the count.
    kel_path* picture(std::uint32_t n) const;
    // The preview loader's picture (the blank one after a failed decode).
    const kel_vimage* preview_picture() const { return loader_.get(); }

private:
    wxDECLARE_DYNAMIC_CLASS(kel_symb_panel);

    void build();
    // Selects the chosen picture's cell alone, when it is not selected.
    void frame_chosen();
    void clear_pictures();
    void choose(std::uint32_t n);
    void show_preview();
    void on_size(wxSizeEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_select_cell(wxGridEvent& event);
    void on_range_select(wxGridRangeSelectEvent& event);
    void on_delete(wxCommandEvent& event);
    void on_add(wxCommandEvent& event);

    kel_path* selected_ = nullptr;
    kel_owned<kel_vimage> loader_;
    kel_owned<kel_path> folder_;
    kel_owned<kel_table> pictures_;  // owns its kel_path entries
    std::unique_ptr<kel_type_ahead> typing_;
    wxGrid* grid_ = nullptr;
    wxStaticBitmap* preview_ = nullptr;
    wxStaticText* name_text_ = nullptr;
    bool loading_ = false;
};

// The dialog of the preferences' "Modify the symbols library" button: the
// user folder's "symbols" in the symbol chooser over the parent, shown
// modally. The modal result.
int kel_symb_panel_edit_library(wxWindow* parent);
