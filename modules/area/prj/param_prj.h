// The base of every representation module's parameter panel: a list of
// page titles (id 403) on the left, as tall as all its titles, and the page
// area (id 402) on the right, one page shown at a time, and the shared
// services of the representation handlers: the names of the built-in palettes for choice
// controls, the palette generators run on a strip (prj/palette_generators.h
// gives what they do), and the symbol kinds a symbol page offers.
//
// Pages are registered in display order with add_page (title, window,
// flag); a page whose flag is 0 keeps its title in the list, and selecting
// it shows an empty page area. The pages, their flags and the list's items
// always have the same count and order. The page area is as large as the
// largest page, so the window keeps its size (and its buttons their place)
// whichever page is shown; it grows only when a page's content grows.
//
// A derived panel (tq_param_fill ...) runs this panel's constructor, then
// makes its handler, a tq_paramprj_handler, which builds its pages as
// children of page_area() and adds them. GUI thread only.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/param_window.h"
#include "modules/area/prj/palette_generators.h"
#include "modules/area/prj/quality_rows.h"

class kel_color_palette;
class wxComboBox;
class wxControlWithItems;
class wxPaintEvent;
class wxListBox;
class wxWindow;

enum tq_param_prj_id : int {
    tq_param_prj_page_area = 402,
    tq_param_prj_page_list = 403,
};

class tq_param_prj : public dg_panel {
public:
    tq_param_prj() = default;
    tq_param_prj(wxWindow* parent, dg_mod_gen* module, std::int32_t flags);

    wxPanel* page_area() const { return page_area_; }
    wxListBox* page_list() const { return page_list_; }

private:
    void on_page_selected(wxCommandEvent& event);
    void on_page_area_painted(wxPaintEvent& event);

    wxListBox* page_list_ = nullptr;
    wxPanel* page_area_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The window strip seen as the generators' strip.
class tq_palette_strip : public tq_strip {
public:
    explicit tq_palette_strip(kel_color_palette& palette) : palette_(palette) {}
    std::uint16_t count() const override;
    [[nodiscard]] kel_owned<kel_gfill> fill(std::uint16_t i) const override;
    void set_fill(const kel_gfill* fill, std::uint16_t i) override;
    bool automatic() const override;
    void set_automatic(bool on) override;
    void set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c, const kel_gfill* d) override;
    double world_length(double pixels) const override;

private:
    kel_color_palette& palette_;
};

// The window strip shows the model strip: its count, fills, automatic mode
// and reference bounds; repainted.
void tq_show_strip(const tq_strip_model& model, kel_color_palette& palette);

// The palette in use in its family's choice, the other choices empty (a
// selection set here raises no event); a null choice is skipped.
void tq_show_palette_choices(const tq_shown_palette& shown, wxComboBox* ramps, wxComboBox* hatch_lines,
                             wxComboBox* hatch_points, wxComboBox* multicolours);

// Registers the rules of the book, in order, as the handler's rules. False
// when one could not be made: the rules before it stay registered, and a
// panel without all its rules would enable the wrong windows.
[[nodiscard]] bool tq_register_panel_rules(dg_panel_handler& handler, const class tq_rule_book& book);

class tq_paramprj_handler : public dg_panel_handler {
public:
    // Finds the page area and the page list of the panel, fills the symbol
    // list.
    tq_paramprj_handler(tq_param_prj* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);

    void add_page(const wxString& title, wxWindow* page, bool shown);
    void show_selected_page();

    // Slots 4 to 7: the choice control gets the palette names, entry 0
    // selected.
    virtual void fill_colour_palette_names(wxControlWithItems* choice);
    virtual void fill_hatch_line_palette_names(wxControlWithItems* choice);
    virtual void fill_hatch_point_palette_names(wxControlWithItems* choice);
    virtual void fill_multicolour_palette_names(wxControlWithItems* choice);
    // Slots 8 to 12.
    virtual void make_colour_palette(std::int32_t index, kel_color_palette& strip);
    virtual void make_hatch_line_palette(std::int32_t index, kel_color_palette& strip);
    virtual void make_hatch_point_palette(std::int32_t index, kel_color_palette& strip);
    virtual void make_multicolour_palette(std::int32_t index, kel_color_palette& strip);
    virtual void make_computed_palette(kel_color_palette& strip);
    // Slots 13 to 16.
    virtual void fill_symbol_list();
    [[nodiscard]] virtual bool remove_symbol_entry(std::uint32_t position);
    virtual std::int32_t get_selected_symbol_code(wxControlWithItems* choice);
    virtual void select_symbol_code(std::int32_t code, wxControlWithItems* choice);

    const tq_symbol_list& symbols() const { return symbols_; }
    std::size_t page_count() const { return pages_.size(); }
    wxWindow* page(std::size_t i) const { return i < pages_.size() ? pages_[i] : nullptr; }
    wxPanel* page_area() const { return page_area_; }
    wxListBox* page_list() const { return page_list_; }
    // The parameter window fitted to the panel's content.
    void fit_window();
    // Once, when the window first shows: the hidden pages measured as they
    // will show (kel_gtk_show_out_of_sight), then the window fitted to the
    // largest.
    void measure_hidden_pages();

protected:
    // Registers the rules of the book (in order) as the panel's rules.
    void register_rules(const class tq_rule_book& book);
    // Applies to the windows every rule the model applied since the last
    // call.
    void apply_rules(class tq_control_states& states);
    // The module's results may be read: the worker is idle (asserted).
    void check_idle() const;

private:
    tq_symbol_list symbols_;
    std::vector<wxWindow*> pages_;  // the window tree's
    std::vector<char> page_flags_;
    wxPanel* page_area_ = nullptr;
    wxListBox* page_list_ = nullptr;
    bool hidden_pages_measured_ = false;
    std::size_t pages_being_measured_ = 0;
};
