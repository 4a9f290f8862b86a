// What the chart windows' handlers share: the eleven pages made from the
// window's page classes and added in order, the controls of the chart
// member found by id, the controls read into the window's model
// (tq_chart_panel_model, charts/chart_panel.h) before each operation and
// shown from it after, the rules the model applied repeated on the
// windows, validation in "Message" boxes (one per failed check, in order;
// a failed check leaves the tree as it was), and the events of the shared
// controls. A window adds its own controls through read_own, show_own and
// on_own_control.
//
// Spin controls react to their text and spin events; the clamp's own
// SetValue raises them again, and the handler ignores the events its own
// setting raises. A value the program sets (load) goes the same way.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/screen/wx_text.h"
#include "modules/area/prj/legend_page_windows.h"
#include "modules/area/prj/param_prj.h"
#include "modules/charts/chart_panel.h"
#include "widgets/colour/color_palette.h"

class kel_color_select;
class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

class tq_paramh_chart : public tq_paramprj_handler, public kel_color_observer {
public:
    tq_paramh_chart(tq_param_prj* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon,
                    const tq_chart_member& member);
    ~tq_paramh_chart() override;

    void load_parameters() override;
    void apply_parameters() override;
    bool validate() override;

    // kel_color_observer: the user edited an entry of the strip.
    void entry_changed(kel_color_palette* palette, std::uint16_t index) override;

    // The event of a control of the window, by id and event type.
    void on_control(std::int32_t id, wxEventType type);

    // The message keys validate showed last (also when no box could).
    const std::vector<const char*>& last_failures() const { return last_failures_; }

    // The shared controls.
    wxTextCtrl* x = nullptr;
    wxTextCtrl* y = nullptr;
    kel_color_palette* strip = nullptr;
    wxCheckBox* has_stroke = nullptr;
    kel_color_select* stroke_colour = nullptr;
    wxCheckBox* auto_size = nullptr;
    wxRadioBox* size_mode = nullptr;
    wxTextCtrl* size = nullptr;
    wxTextCtrl* value = nullptr;
    tq_capfont_page* capfont_page = nullptr;
    tq_legend_view legend;

protected:
    // The window's model (a member of the derived handler).
    virtual tq_chart_panel_model& chart_model() = 0;
    // The window's own controls into and from the model.
    virtual void read_own() {}
    virtual void show_own() {}
    // The model's reaction to an own control's click; false for an id
    // that is not the window's own.
    virtual bool on_own_control(std::int32_t) { return false; }

    // The eleven pages, in order, under their titles; then the shared
    // controls found and set up, and the model's rules registered. Clears
    // `valid` when the page area or a control is missing.
    template <class Param, class Colour, class Size, class Caption, class Captext, class Capfont, class Capsize,
              class Prop, class PropValues, class Elem, class ElemTexts>
    void add_pages() {
        wxPanel* area = page_area();
        if (!area) {
            valid = false;
            return;
        }
        const tq_chart_member& c = member_;
        const tq_legend_member& m = *c.legend;
        const auto page = [&](const char* title, wxWindow* window) {
            add_page(kel_wx_catalogue_text(title), window, true);
        };
        page(c.param_title, new Param(area, c.param_page));
        page(c.colour_title, new Colour(area, c.colour_page));
        page(c.size_title, new Size(area, c.size_page));
        page(m.caption_title, new Caption(area, m.caption_page));
        page(m.texts_title, new Captext(area, m.texts_page));
        capfont_page = new Capfont(area, m.font_page);
        page(m.font_title, capfont_page);
        page(m.sizes_title, new Capsize(area, m.sizes_page));
        page(m.prop_page_title, new Prop(area, m.prop_page));
        page(m.prop_values_page_title, new PropValues(area, m.prop_values_page));
        page(m.elem_page_title, new Elem(area, m.elem_page));
        page(m.elem_texts_page_title, new ElemTexts(area, m.elem_texts_page));
        find_controls();
    }

    // Controls into the model (the strip's edits reach it as they happen).
    void read_controls();
    // The model into the controls; the rules it applied to the windows.
    void show_model();

private:
    void find_controls();
    // A spin's value kept in range.
    void on_spin(std::int32_t id);

    const tq_chart_member& member_;
    std::vector<const char*> last_failures_;
    bool setting_spin_ = false;
};
