/*
 * Builds and runs a colour dialog around one wxColourData, data_, which holds both the current
 * colour and the custom slots. Cell clicks and slider moves end in set_current, which writes the
 * colour to data_, the sliders and the preview together. The two cell grids keep no colours of
 * their own: they ask for them through callbacks at each paint, so a Refresh is enough to show a
 * change. The static choose joins the steps: it loads the stored colours, runs the dialog, stores
 * the slots and turns the result into a shared colour.
 */
#include "widgets/colour/color_dialog.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cstdio>
#include <functional>

#include "base/graphics/color.h"
#include "base/storage/prefs.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/window_background.h"

namespace {

kel_prefman* preferences_store = nullptr;

constexpr int columns = 8;
constexpr int cell_width = 18, cell_height = 14, cell_gap = 6, grid_margin = 3;

// The last cell of a row or column has no gap after it, so one gap is taken off. 48 cells make 6
// rows: 6 + 8 * 24 - 6 = 192 wide and 6 + 6 * 20 - 6 = 120 high.
wxSize grid_size(int rows) {
    return wxSize(2 * grid_margin + columns * (cell_width + cell_gap) - cell_gap,
                  2 * grid_margin + rows * (cell_height + cell_gap) - cell_gap);
}

// A grid of colour cells: its colours come from `colour_of`, its selected
// cell from `selected`; a click on a cell goes to `clicked`.
class cell_grid : public wxWindow {
public:
    // The row count is rounded up, so a partly filled last row still gets its full height: 17
    // cells would take 3 rows.
    cell_grid(wxWindow* parent, int id, int count, std::function<wxColour(int)> colour_of,
              std::function<int()> selected, std::function<void(int)> clicked)
        : wxWindow(parent, id, wxDefaultPosition, grid_size((count + columns - 1) / columns), wxBORDER_NONE),
          count_(count),
          colour_of_(std::move(colour_of)),
          selected_(std::move(selected)),
          clicked_(std::move(clicked)) {
        SetMinSize(GetSize());
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &cell_grid::on_paint, this);
        Bind(wxEVT_LEFT_DOWN, &cell_grid::on_left_down, this);
    }

private:
    void on_paint(wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(kel_wx_visible_background(this)));
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        for (int i = 0; i < count_; ++i) {
            dc.SetBrush(wxBrush(colour_of_(i)));
            dc.DrawRectangle(kel_color_dialog::cell_rect(i));
        }
        // Drawn after all the cells, so that no neighbour paints over the frame. An index of -1
        // draws none.
        const int selected = selected_();
        if (selected >= 0 && selected < count_) {
            dc.SetPen(wxPen(*wxBLACK, 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Two pixels outwards keeps the frame within the 3-pixel margin and clear of the
            // neighbour across the 6-pixel gap.
            dc.DrawRectangle(kel_color_dialog::cell_rect(selected).Inflate(2));
        }
    }
    void on_left_down(wxMouseEvent& event) {
        // Hit testing uses the same cell_rect as painting, so the two cannot drift apart. A click
        // in a gap or margin selects nothing.
        for (int i = 0; i < count_; ++i)
            if (kel_color_dialog::cell_rect(i).Contains(event.GetPosition())) {
                clicked_(i);
                return;
            }
    }

    int count_;
    std::function<wxColour(int)> colour_of_;
    std::function<int()> selected_;
    std::function<void(int)> clicked_;
};

// An unset slot reads as white. Painting, selecting and storing all go through here, so what is
// stored is what was shown.
wxColour shown_custom(const wxColourData& data, int i) {
    const wxColour c = data.GetCustomColour(i);
    return c.IsOk() ? c : *wxWHITE;
}

}  // namespace

kel_color_dialog::kel_color_dialog(wxWindow* parent, const wxColourData* data)
    : wxDialog(parent, wxID_ANY, "uid_coldlg_title") {
    if (data) data_ = *data;
    data_.SetChooseFull(true);
    if (!data_.GetColour().IsOk()) data_.SetColour(*wxBLACK);
    // Must come before set_current, which writes to the sliders and the preview created here.
    build();
    set_current(data_.GetColour());
    (void)kel_wxwin_translate_labels(this);
    // Measured only after the label pass above, so that any text it changes is counted in the
    // dialog's size.
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnParent();
}

// Cell 9 is column 1 of row 1, so its corner is (3 + 24, 3 + 20) = (27, 23).
wxRect kel_color_dialog::cell_rect(int i) {
    return wxRect(grid_margin + (i % columns) * (cell_width + cell_gap),
                  grid_margin + (i / columns) * (cell_height + cell_gap), cell_width, cell_height);
}

wxColour kel_color_dialog::basic_colour(int i) {
    // Eight hues at full saturation, two rows lighter, two darker, then
    // greys from black to white.
    static const std::uint16_t hues[columns] = {0, 30, 60, 120, 180, 210, 270, 300};
    static const std::uint8_t lightness[5] = {128, 192, 224, 96, 56};
    if (i < 0 || i >= basic_count) return *wxBLACK;
    const int row = i / columns, column = i % columns;
    // Cells 40 to 47 have no entry in lightness, so they must return here. The greys step by 255 /
    // 7, rounded down: 0, 36, 72 and so on up to 255.
    if (row == 5) {
        const auto grey = static_cast<unsigned char>(column * 255 / (columns - 1));
        return wxColour(grey, grey, grey);
    }
    kel_color c;
    // Cell 10, for example, is row 1, column 2: hue 60 at lightness 192.
    c.set_hsl(hues[column], lightness[row], 255);
    return wxColour(c.red, c.green, c.blue);
}

void kel_color_dialog::build() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* cells = new wxBoxSizer(wxVERTICAL);
    cells->Add(new wxStaticText(this, wxID_ANY, "uid_coldlg_basic"), 0, wxALL, 4);
    // The selection callback answers -1 while the selection is in the other grid or nowhere, so at
    // most one cell of the dialog is framed.
    basic_cells_ = new cell_grid(
        this, id_basic_cells, basic_count, [](int i) { return basic_colour(i); },
        [this] { return selected_kind_ == selection_kind::basic ? selected_index_ : -1; },
        [this](int i) { select_basic(i); });
    cells->Add(basic_cells_, 0, wxALL, 4);
    cells->Add(new wxStaticText(this, wxID_ANY, "uid_coldlg_custom"), 0, wxALL, 4);
    custom_cells_ = new cell_grid(
        this, id_custom_cells, custom_count, [this](int i) { return shown_custom(data_, i); },
        [this] { return selected_kind_ == selection_kind::custom ? selected_index_ : -1; },
        [this](int i) { select_custom(i); });
    cells->Add(custom_cells_, 0, wxALL, 4);
    row->Add(cells, 0, wxALL, 4);

    auto* mixer = new wxBoxSizer(wxVERTICAL);
    preview_ = new wxWindow(this, id_preview, wxDefaultPosition, wxSize(80, 50), wxBORDER_SIMPLE);
    mixer->Add(preview_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4);
    auto* sliders = new wxFlexGridSizer(2, wxSize(6, 2));
    sliders->AddGrowableCol(1);
    // Adds one row to the two-column sizer, a label and its slider. The range 0 to 255 is that of
    // one colour component.
    auto slider = [&](const char* key, int id) {
        sliders->Add(new wxStaticText(this, wxID_ANY, kel_wx_catalogue_text(key)), 0, wxALIGN_CENTER_VERTICAL);
        auto* s =
            new wxSlider(this, id, 0, 0, 255, wxDefaultPosition, wxSize(180, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
        sliders->Add(s, 1, wxEXPAND);
        s->Bind(wxEVT_SLIDER, &kel_color_dialog::on_slider, this);
        return s;
    };
    red_ = slider("kel_red", id_red_slider);
    green_ = slider("kel_green", id_green_slider);
    blue_ = slider("kel_blue", id_blue_slider);
    mixer->Add(sliders, 0, wxEXPAND | wxALL, 4);
    mixer->Add(new wxButton(this, id_add_custom, "uid_coldlg_add"), 0, wxEXPAND | wxALL, 4);
    row->Add(mixer, 1, wxEXPAND | wxALL, 4);
    top->Add(row, 1, wxEXPAND);

    if (wxSizer* buttons = CreateSeparatedButtonSizer(wxOK | wxCANCEL)) top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);
    // Command events travel up from the button to the dialog; the id keeps this handler from
    // catching OK and Cancel.
    Bind(wxEVT_BUTTON, &kel_color_dialog::on_add, this, id_add_custom);
}

void kel_color_dialog::set_current(const wxColour& colour) {
    data_.SetColour(colour);
    red_->SetValue(colour.Red());
    green_->SetValue(colour.Green());
    blue_->SetValue(colour.Blue());
    preview_->SetBackgroundColour(colour);
    preview_->Refresh();
}

void kel_color_dialog::select_basic(int i) {
    if (i < 0 || i >= basic_count) return;
    selected_kind_ = selection_kind::basic;
    selected_index_ = i;
    set_current(basic_colour(i));
    // Both grids repaint, since the frame may have to disappear from the other one.
    basic_cells_->Refresh();
    custom_cells_->Refresh();
}

void kel_color_dialog::select_custom(int i) {
    if (i < 0 || i >= custom_count) return;
    selected_kind_ = selection_kind::custom;
    selected_index_ = i;
    set_current(shown_custom(data_, i));
    basic_cells_->Refresh();
    custom_cells_->Refresh();
}

void kel_color_dialog::add_custom() {
    // The selection survives slider moves, so clicking custom cell 3, mixing a colour and adding
    // it overwrites slot 3 and leaves next_custom_ alone. Otherwise the turn begins at slot 0 in
    // each new dialog, even if that slot came filled from the store.
    int slot = next_custom_;
    if (selected_kind_ == selection_kind::custom) {
        slot = selected_index_;
    } else {
        next_custom_ = (next_custom_ + 1) % custom_count;
    }
    data_.SetCustomColour(slot, data_.GetColour());
    custom_cells_->Refresh();
}

void kel_color_dialog::on_slider(wxCommandEvent&) {
    // The sliders stay within 0 to 255, so the casts lose nothing. The selected cell is left as it
    // is, which add_custom relies on.
    set_current(wxColour(static_cast<unsigned char>(red_->GetValue()), static_cast<unsigned char>(green_->GetValue()),
                         static_cast<unsigned char>(blue_->GetValue())));
}

void kel_color_dialog::on_add(wxCommandEvent&) { add_custom(); }

void kel_color_dialog::set_preferences(kel_prefman* store) { preferences_store = store; }

kel_prefman* kel_color_dialog::preferences() { return preferences_store; }

std::array<char, 16> kel_color_dialog::preference_tag(int i) {
    std::array<char, 16> tag{};
    // The longest tag in use, "kel_pref_col15", takes 14 characters and the terminating null, 15
    // of the 16 bytes.
    std::snprintf(tag.data(), tag.size(), "kel_pref_col%d", i);
    return tag;
}

void kel_color_dialog::load_preferred_colours(wxColourData& data) {
    kel_prefman* store = preferences_store;
    if (!store) return;
    for (int i = 0; i < custom_count; ++i) {
        // The tag is a temporary that lives until the end of this statement, which covers the
        // lookup.
        const kel_color* c = store->get_color(preference_tag(i).data());
        if (store->found && c) data.SetCustomColour(i, wxColour(c->red, c->green, c->blue));
    }
}

bool kel_color_dialog::store_preferred_colours(const wxColourData& data) {
    kel_prefman* store = preferences_store;
    if (!store) return false;
    bool all = true;
    for (int i = 0; i < custom_count; ++i) {
        const wxColour c = shown_custom(data, i);
        const kel_color* shared = kel_color_pool_get_rgb(c.Red(), c.Green(), c.Blue());
        // A failure is remembered but does not end the loop, so the remaining slots are still
        // tried.
        if (!shared || !store->set_color(preference_tag(i).data(), shared)) all = false;
    }
    return all;
}

const kel_color* kel_color_dialog::choose(wxWindow* parent, const kel_color* initial) {
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(initial ? wxColour(initial->red, initial->green, initial->blue) : *wxBLACK);
    // Must run before the dialog is made, because the constructor copies the data. From then on
    // the local copy is stale and results are read from the dialog.
    load_preferred_colours(data);
    auto* dialog = new kel_color_dialog(parent, &data);
    const bool ok = dialog->ShowModal() == wxID_OK;
    // A copy, since it is still needed after Destroy.
    const wxColour chosen = dialog->colour_data().GetColour();
    // A failed write loses only the preferred colours, which the dialog
    // cannot report anywhere better than the next dialog shows.
    (void)store_preferred_colours(dialog->colour_data());
    dialog->Destroy();
    return ok ? kel_color_pool_get_rgb(chosen.Red(), chosen.Green(), chosen.Blue()) : nullptr;
}
