// The hatch editor's operations and the routing of its controls' events.
#include "widgets/hatch/hatch_panel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <vector>

#include "base/graphics/vector.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "widgets/hatch/hatch_preview.h"
#include "widgets/hatch/hatch_strip.h"
#include "widgets/hatch/hatchangle.h"
#include "widgets/hatch/hatchbar.h"
#include "widgets/hatch/hatchpredef.h"

namespace {

// Two angles closer than this count as one direction.
constexpr double same_angle = 360.0 * kel_relative_tolerance;

// A toolkit text as the system's string (strings are not copied around).
struct text_of {
    kel_string value;
    explicit text_of(const wxString& text) { (void)value.set_utf8(text.utf8_str().data()); }
};

// Adds to what the two descriptions already hold; build_hatch clears both before the call and
// renumbers both after it.
void append_lengths(kel_ghatch& into, const std::vector<float>& first, const std::vector<float>& second) {
    for (float v : first) into.add_line1(v);
    for (float v : second) into.add_line2(v);
}

// The short decimal form of a length.
wxString length_text(float value) {
    kel_string text;
    (void)text.set_double(value);
    return kel_wx_text(&text);
}

}  // namespace

kel_hatch_panel::kel_hatch_panel(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    build();
}

kel_hatch_panel::~kel_hatch_panel() = default;

// ==================================================================== caller's set-up

void kel_hatch_panel::set_preview_colour(const kel_gfill_color* colour) {
    if (!colour || !colour->color) return;
    preview_colour_.set_color(colour->color);
    for (int n = 0; n < 2; ++n) {
        line_page_->dial[n]->set_colour(colour->color);
        if (bars_) line_page_->bar[n]->set_colour(colour->color);
    }
    point_page_->dial->set_colour(colour->color);
    preview_->set_fill(colour->color);
}

void kel_hatch_panel::show_apply(bool show) {
    if (show) return;
    apply_button_->Disable();
    // A hidden window takes no room in its sizer, so Layout closes the gap in the button row. A
    // later call with true does not bring the button back.
    apply_button_->Hide();
    Layout();
}

// Decides where the patterns live: pattern() reads the bars or kept_ according to bars_, and
// nothing is carried over from one to the other here. Hence this comes before set_hatch, which
// fills the place in use.
void kel_hatch_panel::set_scale(double pixels_per_unit, bool bars) {
    bars_ = bars;
    if (bars) {
        for (kel_hatchbar* bar : line_page_->bar) bar->activate(pixels_per_unit);
        preview_->show_at_scale(pixels_per_unit);
        return;
    }
    for (int n = 0; n < 2; ++n) {
        line_page_->bar[n]->Disable();
        line_page_->bar[n]->Hide();
        line_page_->predefined[n]->Disable();
        line_page_->predefined[n]->Hide();
    }
    line_page_->Layout();
}

void kel_hatch_panel::set_hatch(const kel_ghatch* hatch) {
    if (!notebook_ || !hatch || !hatch->desc_list1 || !hatch->desc_list2) return;
    const std::uint32_t count1 = hatch->desc_list1->count(), count2 = hatch->desc_list2->count();
    // Descriptions are pairs of gap and thickness: [5, 5] loads, [5, 5, 2] does not. An empty
    // second one passes, as 0 % 2 is 0; an empty first one would leave first[0] below without an
    // element. Returning here keeps the controls and result_ as they were.
    if (count1 == 0 || count1 % 2 != 0 || count2 % 2 != 0) return;
    // A copy first: the caller may hand the result hatch itself (reset).
    kel_ghatch loaded;
    if (!loaded.assign(hatch) || !result_.assign(&loaded)) return;

    // ChangeSelection sends no page event, unlike SetSelection, so on_page_changed does not build
    // a preview from half-loaded controls.
    notebook_->ChangeSelection(loaded.is_weft ? points_page : lines_page);
    const kel_list* lists[2] = {loaded.desc_list1, loaded.desc_list2};
    for (int n = 0; n < 2; ++n) {
        kel_hatchbar* bar = line_page_->bar[n];
        // An active bar takes the list as its own pattern. Otherwise the lengths go to kept_, and
        // the bar just writes them into the grid.
        if (bar->is_active()) {
            bar->set_list(lists[n]);
        } else {
            (void)kel_hatch_set_lengths(kept_[n], kel_hatch_lengths(lists[n]));
            updating = 1;
            bar->fill_grid(&kept_[n]);
            updating = 0;
        }
    }
    line_page_->dial[0]->set_angle(loaded.angle1);
    line_page_->dial[1]->set_angle(loaded.angle2);
    // Both pages are loaded, whichever is shown. The Points page takes the first angle and the
    // first two lengths: [10, 3, 6, 1] gives spacing 10 and diameter 3.
    point_page_->dial->set_angle(loaded.angle1);
    const std::vector<float> first = kel_hatch_lengths(loaded.desc_list1);
    // SetValue on a text field sends a text event. Without the flag the first write would run
    // update_preview with the new spacing and the old diameter.
    updating = 1;
    point_page_->spacing->SetValue(length_text(first[0]));
    point_page_->diameter->SetValue(first.size() > 1 ? length_text(first[1]) : wxString());
    updating = 0;

    // Angles 0 and 90 tick the box, 30 and 30 leave it unticked.
    const bool apart = std::fabs(loaded.angle1 - loaded.angle2) > same_angle;
    // Setting a check box from code sends no event, so on_independent does not run and the second
    // column is enabled by hand.
    line_page_->independent->SetValue(apart);
    enable_second_column(apart, true);
    line_page_->bar[1]->Enable(apart);
    preview_->set_hatch(result_);
}

// Changes what can be edited, not the hatch: build_hatch does not look at this box, so the caller
// has to combine result() with use_hatch(). The tick for independent hatches is kept, and
// switching on again brings the second column back if it was set.
void kel_hatch_panel::set_use_hatch(bool on) {
    use_hatch_box_->SetValue(on);
    kel_hatch_panelline& lines = *line_page_;
    kel_hatch_panelpoint& points = *point_page_;
    lines.independent->Enable(on);
    lines.angle_field[0]->Enable(on);
    lines.dial[0]->Enable(on);
    lines.bar[0]->Enable(on && lines.bar[0]->is_active());
    lines.predefined[0]->Enable(on);
    lines.grid[0]->Enable(on);
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{points.angle_field, points.spacing, points.diameter, points.dial})
        w->Enable(on);
    preview_->Enable(on);
    enable_second_column(on && independent(), false);
    Refresh();
}

// ==================================================================== the hatch

bool kel_hatch_panel::use_hatch() const { return use_hatch_box_->GetValue(); }

bool kel_hatch_panel::independent() const { return line_page_->independent->GetValue(); }

// The reference is to the live list, not to a copy, so later edits show through it.
const kel_list& kel_hatch_panel::pattern(int n) const { return bars_ ? line_page_->bar[n]->description() : kept_[n]; }

void kel_hatch_panel::enable_second_column(bool on, bool with_label) {
    kel_hatch_panelline& lines = *line_page_;
    if (with_label) lines.angle_label[1]->Enable(on);
    lines.angle_field[1]->Enable(on);
    lines.dial[1]->Enable(on);
    if (lines.bar[1]->is_active()) lines.bar[1]->Enable(on);
    lines.predefined[1]->Enable(on);
    lines.grid[1]->Enable(on);
}

// The page shown decides the kind of hatch, and the other page's values are ignored. With
// independent hatches unticked, a first pattern [5, 5] at angle 30 gives [5, 5] and 30 for both
// directions, whatever the second column holds.
void kel_hatch_panel::build_hatch(kel_ghatch& into) const {
    into.desc_list1->clear();
    into.desc_list2->clear();
    const bool points = notebook_->GetSelection() == points_page;
    into.set_is_weft(points ? 1 : 0);
    if (points) {
        std::vector<float> values;
        // Spacing first, diameter second, the order in which set_hatch reads them back: fields of
        // 10 and 3 give [10, 3] in both descriptions.
        for (const wxTextCtrl* field : {point_page_->spacing, point_page_->diameter}) {
            double value = 0.0;
            if (text_of(field->GetValue()).value.parse_double(value)) values.push_back(static_cast<float>(value));
        }
        append_lengths(into, values, values);
        const double angle = point_page_->dial->angle();
        into.set_angles(angle, angle);
    } else if (independent()) {
        append_lengths(into, kel_hatch_lengths(&pattern(0)), kel_hatch_lengths(&pattern(1)));
        into.set_angles(line_page_->dial[0]->angle(), line_page_->dial[1]->angle());
    } else {
        const std::vector<float> first = kel_hatch_lengths(&pattern(0));
        append_lengths(into, first, first);
        const double angle = line_page_->dial[0]->angle();
        into.set_angles(angle, angle);
    }
    into.desc_list1->renumber();
    into.desc_list2->renumber();
}

void kel_hatch_panel::update_preview() {
    // Works on a temporary hatch, so edits show at once while result_ keeps the state that Reset
    // goes back to.
    if (!notebook_ || !bars_) return;
    kel_ghatch shown;
    build_hatch(shown);
    preview_->set_hatch(shown);
}

void kel_hatch_panel::apply() {
    if (!notebook_) return;
    // Replaces the state Reset goes back to. Unlike update_preview, this also draws with the bars
    // off.
    build_hatch(result_);
    preview_->set_hatch(result_);
}

void kel_hatch_panel::reset() {
    if (!notebook_) return;
    updating = 0;
    kel_ghatch copy;
    // The copy takes its type from the page shown, so a line hatch reset on the Points page is
    // loaded as a point hatch and the page stays. set_hatch then stores that type in result_ as
    // well.
    if (!copy.assign(&result_)) return;
    copy.set_is_weft(notebook_->GetSelection() == points_page ? 1 : 0);
    set_hatch(&copy);
    for (kel_hatchbar* bar : line_page_->bar) bar->Refresh(false);
}

// ==================================================================== events

void kel_hatch_panel::on_use_hatch(wxCommandEvent& event) { set_use_hatch(event.IsChecked()); }

void kel_hatch_panel::on_independent(wxCommandEvent& event) {
    if (updating) return;
    // The first grid stays as it is: loading a hatch and "Use hatches"
    // leave it enabled, and pattern 1 is used either way.
    enable_second_column(event.IsChecked(), true);
    update_preview();
    Refresh();
}

void kel_hatch_panel::on_page_changed(wxBookCtrlEvent& event) {
    event.Skip();
    if (!updating) update_preview();
}

void kel_hatch_panel::on_angle_text(wxCommandEvent& event) {
    // Ends the loop between field and dial: the dial's own write into this field, made with the
    // flag raised, returns here instead of turning the dial again.
    if (!notebook_ || updating) return;
    kel_hatchangle* dial = nullptr;
    wxTextCtrl* field = nullptr;
    switch (event.GetId()) {
        case id_angle1_field:
            dial = line_page_->dial[0];
            field = line_page_->angle_field[0];
            break;
        case id_angle2_field:
            dial = line_page_->dial[1];
            field = line_page_->angle_field[1];
            break;
        default:
            dial = point_page_->dial;
            field = point_page_->angle_field;
            break;
    }
    const wxString text = field->GetValue();
    // A minus sign being typed.
    if (text == "-") return;
    std::int32_t value = 0;
    if (text_of(text).value.parse_long(value)) {
        dial->set_angle(value);
        return;
    }
    // Rewritten, which comes back here and turns the dial to 0.
    field->SetValue("0");
    field->SetInsertionPointEnd();
}

void kel_hatch_panel::on_point_text(wxCommandEvent&) {
    if (!updating) update_preview();
}

void kel_hatch_panel::on_cell_changing(wxGridEvent& event) {
    float value = 0.0f;
    // A negative length would make a period of 0 or less: refused, the cell
    // keeps its former text.
    if (kel_hatch_read_cell(text_of(event.GetString()).value, value) == kel_hatch_cell_text::negative) event.Veto();
}

void kel_hatch_panel::on_cell_changed(wxGridEvent& event) {
    auto* grid = dynamic_cast<wxGrid*>(event.GetEventObject());
    if (updating || !grid || grid->GetNumberRows() == 0) return;
    const int n = event.GetId() == id_grid1 ? 0 : 1;
    kel_hatchbar* bar = line_page_->bar[n];
    std::vector<float> lengths;
    // Reads the whole grid, not just the edited cell, row by row with the gap before the
    // thickness: rows (5, 5) and (10, 2) give 5, 5, 10, 2. Two cells a row keep the count even, as
    // set_hatch requires.
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
        for (int column = 0; column < 2; ++column) {
            float value = 0.0f;
            // A cell that is not a number counts as 0 (a negative one was
            // refused while typed).
            if (kel_hatch_read_cell(text_of(grid->GetCellValue(row, column)).value, value) !=
                kel_hatch_cell_text::number)
                value = 0.0f;
            lengths.push_back(value);
        }
    }
    if (bar->is_active()) {
        (void)kel_hatch_set_lengths(bar->description(), lengths);
        // The description was changed from outside the bar, so its cells are rebuilt before it is
        // redrawn.
        bar->rebuild_cells();
        bar->Refresh(false);
    } else {
        (void)kel_hatch_set_lengths(kept_[n], lengths);
    }
    update_preview();
}

void kel_hatch_panel::on_predefined(wxCommandEvent& event) {
    const int n = event.GetId() == id_predefined1 ? 0 : 1;
    wxButton* button = line_page_->predefined[n];
    kel_hatchbar* bar = line_page_->bar[n];
    kel_hatchbmp chooser(this, button->GetScreenPosition(), bar->scale());
    chooser.ShowModal();
    // The chooser's return code is not used: a null choice means that nothing was picked, and the
    // bar keeps its pattern.
    if (const kel_hatchpredef* chosen = chooser.chosen()) {
        bar->set_list(&chosen->lines);
        bar->Refresh(false);
    }
}

void kel_hatch_panel::on_apply(wxCommandEvent&) { apply(); }

void kel_hatch_panel::on_reset(wxCommandEvent&) { reset(); }

void kel_hatch_panel::on_ok(wxCommandEvent& event) {
    // Runs before the dialog closes, so that the caller finds the final hatch in result().
    apply();
    // The dialog's own handling closes it with OK.
    event.Skip();
}
