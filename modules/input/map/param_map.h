// The parameter panel of the base-map module: where the map comes from (a
// file, or the partner database with its four request texts), what its
// last read found, the automatic naming, and the identifier and name
// columns of MapInfo maps and shapefiles.
//
// The panel holds the controls (ids and enable rules in
// map_panel_model.h); its handler fills them from the working tree and
// writes them back through the model's load and apply, so what the panel
// does can be checked without a window. Every Apply makes the module read
// its map again ("force_recalc").
//
// The columns wizard opens the file the tree stores (base folder and
// relative path resolved), or the file just chosen; never the text shown.
//
// GUI thread only. The panel calls nothing of the module beyond the base
// handler's load and apply.
#pragma once

#include <cstdint>

#include "base/system/object.h"
#include "engine/gui/param_window.h"
#include "modules/input/map/map_panel_model.h"

class kel_path;
class wxCheckBox;
class wxCommandEvent;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

class tq_param_map : public dg_panel {
public:
    // An empty panel, as the toolkit's class information makes it.
    tq_param_map() = default;
    // Builds the controls and the handler, and loads the module's values.
    tq_param_map(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void build(dg_param* frame, dg_diagicon* icon);

private:
    void on_choose_file(wxCommandEvent& event);
    void on_source(wxCommandEvent& event);
    void on_columns(wxCommandEvent& event);

    wxDECLARE_DYNAMIC_CLASS(tq_param_map);
};

class tq_paramh_map : public dg_panel_handler {
public:
    tq_paramh_map(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    ~tq_paramh_map() override;

    void load_parameters() override;
    void apply_parameters() override;

    void on_source_changed();
    void choose_map_file();
    void choose_columns();
    // The information text (1005) from the displayed statistics.
    void show_map_info();

    // The controls as the model holds them.
    tq_map_panel_state read_controls() const;
    // The file the columns wizard opens (owned); null when none.
    const kel_path* chosen_map_path() const { return chosen_path_.get(); }

    tq_map_statistics statistics;

private:
    wxRadioBox* source_ = nullptr;
    wxTextCtrl* path_ = nullptr;
    wxTextCtrl* info_ = nullptr;
    wxCheckBox* auto_name_ = nullptr;
    wxTextCtrl *table_ = nullptr, *field_ = nullptr, *key_field_ = nullptr, *key_value_ = nullptr;
    wxStaticText *id_column_ = nullptr, *name_column_ = nullptr;
    kel_owned<kel_path> chosen_path_;
};
