#include "modules/area/prj/param_prj.h"

#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cassert>
#include <utility>

#include "base/graphics/graphic_attributes.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/prj/panel_rules.h"
#include "widgets/colour/color_palette.h"

namespace {

// Every window of the tree measured afresh at its next layout.
void forget_best_sizes(wxWindow* window) {
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel()) forget_best_sizes(child);
    window->InvalidateBestSize();
}

// The single-line text fields of the tree held to the height GTK gives
// them, whatever size they were given: the toolkit measures a field by the
// size it has (a field 39 pixels tall measures 45), so a page's height
// would follow its own layout, and a hidden page never measures as it
// shows.
void hold_text_heights(wxWindow* window) {
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel()) hold_text_heights(child);
    auto* text = dynamic_cast<wxTextCtrl*>(window);
    if (!text || text->IsMultiLine()) return;
    const int height = kel_gtk_natural_size(text).y;
    if (height > 0 && height != text->GetMinSize().y) text->SetMinSize(wxSize(text->GetMinSize().x, height));
}

// The pages of the page area, one over the other: the area is as large as
// its largest page (hidden pages counted, their present content measured),
// so the window keeps one size whichever page is shown, and each shown page
// lies at the top left inside its border, as large as its own minimum (the
// whole area when it expands).
class page_stack_sizer : public wxSizer {
public:
    wxSize CalcMin() override {
        wxSize largest(0, 0);
        for (wxSizerItem* item : m_children) {
            if (wxWindow* page = item->GetWindow()) {
                hold_text_heights(page);
                page->InvalidateBestSize();
            }
            largest.IncTo(item->CalcMin());
        }
        return largest;
    }

    // Hidden pages are placed too, out of the area's sight (GTK may be
    // shown one for a frame while it measures it).
    void RepositionChildren(const wxSize&) override {
        for (wxSizerItem* item : m_children) {
            wxSize size = (item->GetFlag() & wxEXPAND) ? m_size : item->GetMinSizeWithBorder();
            size.DecTo(m_size);
            if (item->IsShown()) {
                item->SetDimension(m_position, size);
            } else if (item->GetWindow()) {
                item->SetDimension(wxPoint(-size.x - 10000, -size.y - 10000), size);
            }
        }
    }
};

}  // namespace

// ==================================================================== panel

wxBEGIN_EVENT_TABLE(tq_param_prj, dg_panel) EVT_LISTBOX(tq_param_prj_page_list, tq_param_prj::on_page_selected)
    wxEND_EVENT_TABLE()

        tq_param_prj::tq_param_prj(wxWindow* parent, dg_mod_gen* module, std::int32_t flags)
    : dg_panel(parent, module, flags) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(row);
    // As wide as its longest page name, which the pages add later.
    page_list_ = new wxListBox(this, tq_param_prj_page_list, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "listBox");
    row->Add(page_list_, 0, wxEXPAND, 0);
    page_area_ = new wxPanel(this, tq_param_prj_page_area, wxDefaultPosition, wxDefaultSize,
                             wxBORDER_SIMPLE | wxTAB_TRAVERSAL, "panel");
    row->Add(page_area_, 1, wxEXPAND, 0);
    page_area_->SetSizer(new page_stack_sizer);
    page_area_->Bind(wxEVT_PAINT, &tq_param_prj::on_page_area_painted, this);
}

void tq_param_prj::on_page_area_painted(wxPaintEvent& event) {
    event.Skip();
    if (auto* h = dynamic_cast<tq_paramprj_handler*>(handler.get())) h->measure_hidden_pages();
}

void tq_param_prj::on_page_selected(wxCommandEvent&) {
    if (auto* h = dynamic_cast<tq_paramprj_handler*>(handler.get())) h->show_selected_page();
}

// ==================================================================== strip

std::uint16_t tq_palette_strip::count() const { return palette_.get_count(); }

kel_owned<kel_gfill> tq_palette_strip::fill(std::uint16_t i) const { return palette_.get_fill(i); }

void tq_palette_strip::set_fill(const kel_gfill* f, std::uint16_t i) { palette_.set_fill(f, i); }

bool tq_palette_strip::automatic() const { return palette_.is_automatic(); }

void tq_palette_strip::set_automatic(bool on) { palette_.set_automatic(on); }

void tq_palette_strip::set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c,
                                           const kel_gfill* d) {
    palette_.set_double_gradient(a, b, c, d);
}

double tq_palette_strip::world_length(double pixels) const { return palette_.device_to_world_length(pixels); }

void tq_show_strip(const tq_strip_model& model, kel_color_palette& palette) {
    const auto& bounds = model.reference_bounds();
    if (bounds.has_value() != palette.reference_bounds().has_value() ||
        (bounds && !(bounds->min == palette.reference_bounds()->min && bounds->max == palette.reference_bounds()->max)))
        palette.set_reference_bounds(bounds ? &*bounds : nullptr);
    if (palette.get_count() != model.count()) palette.set_count(model.count());
    // The model's entries as they stand, in automatic mode too (a regrade
    // would move channels by a step): the ends first, whose writes regrade,
    // then the middles over what they regraded.
    palette.set_automatic(model.automatic());
    const std::uint16_t n = model.count();
    if (n >= 1) palette.set_fill(model.entry(1), 1);
    if (n >= 2) palette.set_fill(model.entry(n), n);
    for (std::uint16_t i = 2; i < n; ++i) palette.set_fill(model.entry(i), i);
    palette.Refresh(false);
}

// ==================================================================== handler

tq_paramprj_handler::tq_paramprj_handler(tq_param_prj* owner, dg_param* frame, dg_mod_gen* edited,
                                         dg_diagicon* owner_icon)
    : dg_panel_handler(owner, frame, edited, owner_icon) {
    if (owner) {
        page_area_ = owner->page_area();
        page_list_ = owner->page_list();
    }
    fill_symbol_list();
}

void tq_paramprj_handler::fit_window() {
    // Every title shows: the list is as tall as its rows.
    if (page_list_) {
        const wxSize whole = kel_gtk_whole_list_size(page_list_);
        page_list_->SetMinSize(wxSize(-1, whole.y));
        page_list_->InvalidateBestSize();
    }
    if (page_area_) page_area_->Layout();
    if (panel) {
        panel->Layout();
        if (wxWindow* parent = panel->GetParent()) parent->Fit();
        kel_wxwin_fit_to_content(panel);
    }
}

void tq_paramprj_handler::measure_hidden_pages() {
    if (hidden_pages_measured_) return;
    hidden_pages_measured_ = true;
    // The window may be gone by the frame that styles the pages.
    const wxWeakRef<dg_panel> owner(panel);
    const auto one_done = [owner] {
        auto* h = owner ? dynamic_cast<tq_paramprj_handler*>(owner->handler.get()) : nullptr;
        if (!h || --h->pages_being_measured_ > 0) return;
        // The sizes the controls of the hidden pages kept from before their
        // style go: they are measured again, styled.
        for (wxWindow* page : h->pages_)
            if (!page->IsShown()) forget_best_sizes(page);
        h->fit_window();
    };
    pages_being_measured_ = pages_.size() + 1;
    for (wxWindow* page : pages_) kel_gtk_show_out_of_sight(page, 1, nullptr, one_done);
    one_done();
}

void tq_paramprj_handler::add_page(const wxString& title, wxWindow* page_window, bool shown) {
    if (!page_window || !page_list_ || !page_area_) return;
    pages_.push_back(page_window);
    page_flags_.push_back(shown ? 1 : 0);
    page_list_->Append(title);
    if (pages_.size() == 1) page_list_->SetSelection(0);
    page_window->Show(pages_.size() == 1);
    page_area_->GetSizer()->Add(page_window, 0, wxALL, 10);
    fit_window();
}

void tq_paramprj_handler::show_selected_page() {
    if (!page_list_) return;
    const int selected = page_list_->GetSelection();
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->Show(static_cast<int>(i) == selected && page_flags_[i] == 1);
    fit_window();
}

namespace {

template <std::size_t N>
void fill_names(wxControlWithItems* choice, const std::array<const char*, N>& keys) {
    if (!choice) return;
    choice->Clear();
    for (const char* key : keys) choice->Append(kel_wx_catalogue_text(key));
    choice->SetSelection(0);
}

}  // namespace

void tq_paramprj_handler::fill_colour_palette_names(wxControlWithItems* c) { fill_names(c, tq_colour_palette_keys); }
void tq_paramprj_handler::fill_hatch_line_palette_names(wxControlWithItems* c) {
    fill_names(c, tq_hatch_line_palette_keys);
}
void tq_paramprj_handler::fill_hatch_point_palette_names(wxControlWithItems* c) {
    fill_names(c, tq_hatch_point_palette_keys);
}
void tq_paramprj_handler::fill_multicolour_palette_names(wxControlWithItems* c) {
    fill_names(c, tq_multicolour_palette_keys);
}

void tq_paramprj_handler::make_colour_palette(std::int32_t index, kel_color_palette& strip) {
    tq_palette_strip s(strip);
    tq_make_colour_palette(index, s);
}
void tq_paramprj_handler::make_hatch_line_palette(std::int32_t index, kel_color_palette& strip) {
    tq_palette_strip s(strip);
    tq_make_hatch_line_palette(index, s);
}
void tq_paramprj_handler::make_hatch_point_palette(std::int32_t index, kel_color_palette& strip) {
    tq_palette_strip s(strip);
    tq_make_hatch_point_palette(index, s);
}
void tq_paramprj_handler::make_multicolour_palette(std::int32_t index, kel_color_palette& strip) {
    tq_palette_strip s(strip);
    tq_make_multicolour_palette(index, s, tq_time_seed());
}
void tq_paramprj_handler::make_computed_palette(kel_color_palette& strip) {
    tq_palette_strip s(strip);
    tq_make_computed_palette(s);
}

void tq_paramprj_handler::fill_symbol_list() { symbols_.fill(); }

bool tq_paramprj_handler::remove_symbol_entry(std::uint32_t position) { return symbols_.remove_entry(position); }

std::int32_t tq_paramprj_handler::get_selected_symbol_code(wxControlWithItems* choice) {
    return symbols_.code_at_selection(choice ? choice->GetSelection() : -1);
}

void tq_paramprj_handler::select_symbol_code(std::int32_t code, wxControlWithItems* choice) {
    if (!choice) return;
    const std::int32_t selection = symbols_.selection_of(code);
    if (selection >= 0 && static_cast<unsigned>(selection) < choice->GetCount()) choice->SetSelection(selection);
}

bool tq_register_panel_rules(dg_panel_handler& handler, const tq_rule_book& book) {
    for (const tq_rule& rule : book.rules()) {
        kel_owned<dg_param_status> status = kel_make<dg_param_status>(rule.name.c_str());
        if (!status) return false;
        for (const auto& [id, sign] : rule.ids) {
            if (sign > 0)
                status->add_enabled_id(id);
            else
                status->add_disabled_id(id);
        }
        handler.add_status(status.release());
    }
    return true;
}

void tq_paramprj_handler::register_rules(const tq_rule_book& book) {
    if (!tq_register_panel_rules(*this, book)) valid = false;
}

void tq_paramprj_handler::apply_rules(tq_control_states& states) {
    for (const std::string& name : states.take_applied()) apply_status(name.c_str());
}

void tq_paramprj_handler::check_idle() const {
    if (!icon) return;
    if (const dg_diagram_handler* h = icon->module_handler()) h->check_worker_idle();
}

void tq_show_palette_choices(const tq_shown_palette& shown, wxComboBox* ramps, wxComboBox* hatch_lines,
                             wxComboBox* hatch_points, wxComboBox* multicolours) {
    const std::pair<wxComboBox*, tq_palette_family> choices[] = {{ramps, tq_palette_family::ramp},
                                                                 {hatch_lines, tq_palette_family::hatch_line},
                                                                 {hatch_points, tq_palette_family::hatch_point},
                                                                 {multicolours, tq_palette_family::multicolour}};
    for (const auto& [combo, family] : choices) {
        if (!combo) continue;
        int wanted = family == shown.family ? shown.index : wxNOT_FOUND;
        if (wanted < 0 || wanted >= static_cast<int>(combo->GetCount())) wanted = wxNOT_FOUND;
        if (combo->GetSelection() != wanted) combo->SetSelection(wanted);
        // An entry unselected keeps its text in the toolkit's field.
        if (wanted == wxNOT_FOUND && !combo->GetValue().empty()) combo->ChangeValue(wxString());
    }
}
