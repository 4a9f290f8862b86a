// The parameter panel of the proportional-symbol module (104/601), twelve
// pages chosen in the page list: "Parameters" (the symbol: library picture,
// text and its font, kind, image on disk, offset), "    Sizes", "Colors"
// (fill, automatic palette, invert, the colour strip, the four palette
// choices, stroke), "Qualities" (count, import, the qualities strip beside
// the class grid) and the legend pages of the symbols member of the legend
// family, with its proportional pages ("    Proportional", "        Elements").
//
// The window is thin: tq_paramh_symb keeps a tq_symb_panel_model
// (symbols/symb_panel_model.h), reads the controls into it before each
// operation, lets it decide and shows it again (the strips and the grid
// only when they changed), applying to the windows the rules the model
// applied. The choosers (library picture, text font, image file) run
// modally with the other windows disabled; a cancelled chooser changes
// nothing. The module's quality names are read for the import only while
// the worker is idle (asserted).
//
// GTK raises no event when the program sets a spin control, so the count
// handler is called by the program itself after it sets the count; the
// handler does nothing while loading and nothing new when called twice.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/symbols/symb_panel_model.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class kel_grid;
class kel_path;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxRadioBox;
class wxSpinCtrl;
class wxTextCtrl;

#define TQ_SYMB_PAGE(name)                                                                      \
    class name : public tq_legend_page {                                                        \
    public:                                                                                     \
        name() = default;                                                                       \
        name(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,      \
             const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE); \
    }
TQ_SYMB_PAGE(tqsymb_param_pan);
TQ_SYMB_PAGE(tqsymb_paramsize_pan);
TQ_SYMB_PAGE(tqsymb_color_pan);
TQ_SYMB_PAGE(tqsymb_qualities_pan);
#undef TQ_SYMB_PAGE

TQ_LEGEND_MEMBER_PAGE(tqsymb_caption_pan, tq_caption_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_captext_pan, tq_captext_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_capfont_pan, tq_capfont_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_capsize_pan, tq_capsize_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_capprop_pan, tq_capprop_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_capprop_elem_pan, tq_capprop_values_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_capclass_text_pan, tq_capclass_text_page, tq_legend_member_symb);
TQ_LEGEND_MEMBER_PAGE(tqsymb_cap_symbol_pan, tq_cap_symbol_page, tq_legend_member_symb);

class tq_param_symb : public tq_param_prj {
public:
    tq_param_symb() = default;
    // Builds the base, then the handler, then loads it.
    tq_param_symb(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

private:
    void on_control(wxCommandEvent& event);
    class tq_paramh_symb* symb_handler() const;

    wxDECLARE_EVENT_TABLE();
};

class tq_paramh_symb : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_symb(tq_param_symb* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon,
                   std::uint32_t seed = tq_time_seed());
    ~tq_paramh_symb() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of a strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    // A control's event by its id and kind (the panel's table passes every
    // control event here).
    void on_control(std::int32_t id, wxEventType type);
    void on_symbol_kind_selected();
    void choose_library_symbol();
    void choose_text_font();
    void choose_image_file();
    void on_quality_count();
    void import_qualities();
    // Sets the count as the program does, then runs the count handler.
    void set_quality_count(std::int32_t count);

    tq_symb_panel_model& model() { return model_; }
    // The chosen library picture's full path (null before any).
    const kel_path* library_path() const { return library_path_.get(); }
    // True when the library picture button shows a picture of a file.
    bool library_picture_shown() const { return library_shown_; }

    // The controls.
    wxBitmapButton* library_button = nullptr;
    wxButton* font_button = nullptr;
    wxTextCtrl* symbol_text = nullptr;
    wxComboBox* kinds = nullptr;
    wxTextCtrl* image_path = nullptr;
    wxTextCtrl* x_offset = nullptr;
    wxTextCtrl* y_offset = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxRadioBox* size_mode = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* value = nullptr;
    wxTextCtrl* threshold = nullptr;
    wxTextCtrl* thickness = nullptr;
    wxCheckBox* sort = nullptr;
    wxCheckBox* has_fill = nullptr;
    wxCheckBox* auto_palette = nullptr;
    kel_color_palette* colour_strip = nullptr;
    wxComboBox* ramps = nullptr;
    wxComboBox* hatch_lines = nullptr;
    wxComboBox* multicolours = nullptr;
    wxComboBox* hatch_points = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxSpinCtrl* count = nullptr;
    kel_color_palette* quality_strip = nullptr;
    kel_grid* quality_grid = nullptr;
    tq_legend_view legend;

private:
    void read_controls();
    void show_model();
    void show_quality_grid();
    void show_palette_choices();
    // The library picture of the path on the button, unless it is missing
    // or a JPEG; true when shown.
    bool show_library_picture(const kel_path* path);
    // The library path: the library folder plus the name.
    void set_library_path(const std::string& name);
    void show_symbol_font();

    tq_symb_panel_model model_;
    kel_owned<kel_path> library_path_;
    bool library_shown_ = false;
};
