/*
 * Builds the font chooser's controls, keeps the sample in step with them, and wraps the panel in a
 * modal dialog. The catalogue's faces are copied as pointers into a table whose order is also the
 * row order of the grid, so a row number and a face convert by adding or taking away one. Clicks,
 * arrow keys, typed prefixes and select_font all end by setting face_ and redrawing the sample
 * from the current colours and text. Size and angle are normalised when committed, not at each
 * keystroke, so an owner commits the fields before reading results.
 */
#include "widgets/fonts/font_chooser.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "widgets/fonts/font_rules.h"
#include "widgets/grid/cell_renderers.h"
#include "widgets/grid/cell_text.h"
#include "widgets/lists/type_ahead.h"
#include "widgets/window_background.h"

namespace {

constexpr int list_width = 430, list_height = 150, list_column_width = 400, list_row_height = 20;
constexpr int sample_height = 60, angle_width = 50;

// A null colour takes the fallback, so callers can hand over a chooser's colour without testing it
// first.
wxColour wx_of(const kel_color* colour, const wxColour& otherwise) {
    return colour ? wxColour(colour->red, colour->green, colour->blue) : otherwise;
}

// The control first holds the raw catalogue key; kel_wxwin_translate_labels in build() replaces
// it, so labels must be created before that call. The parent window owns the result.
wxStaticText* label(wxWindow* parent, int id, const char* key, long style = 0) {
    return new wxStaticText(parent, id, wxString::FromUTF8(key), wxDefaultPosition, wxDefaultSize, style);
}

}  // namespace

// ------------------------------------------------------------ applying a font

wxString kel_fontsel_face_label(const kel_font_info* face) {
    if (!face) return {};
    kel_string label;
    if (!label.assign(&face->family) || !label.append_text(" ", kel_charset_win)) return {};
    (void)label.append(&face->face);  // an empty face name leaves the family and its blank
    // Done after joining, so family and face are both capitalised: "liberation sans" and "bold"
    // give "Liberation Sans Bold".
    label.capitalize_words();
    return kel_wx_text(&label);
}

void kel_fontsel_apply_to_window(const wxColour& text_colour, const wxColour& background, const kel_font_info* face,
                                 int points, bool show_label, wxWindow* window, kel_fontsel_target target) {
    if (!face || !window) return;
    if (show_label) {
        const wxString name = kel_fontsel_face_label(face);
        if (target == kel_fontsel_target::text_field) {
            // SetValue sends a text event, so a handler bound to the field runs. A window that is
            // not a wxTextCtrl keeps its text here but still receives the font and colours below.
            if (auto* field = dynamic_cast<wxTextCtrl*>(window)) field->SetValue(name);
        } else {
            window->SetLabel(name);
        }
    }
    // Zero and negative sizes are raised to 1 point. The description is kept apart from the font
    // so that the fallback below can build a second font with the same size, italic and bold.
    const wxFontInfo info = wxFontInfo(points > 0 ? points : 1)
                                .Family(wxFONTFAMILY_DEFAULT)
                                .Italic((face->style_flags & kel_font_italic) != 0)
                                .Bold((face->style_flags & kel_font_bold) != 0);
    wxFont font(info);
    // A face name the system refuses leaves the font unusable: the default
    // family then.
    if (!font.SetFaceName(kel_wx_text(&face->family))) font = wxFont(info);
    window->SetFont(font);
    window->SetForegroundColour(text_colour);
    window->SetBackgroundColour(background);
}

void kel_fontsel_apply_to_window(const kel_color* text_colour, const kel_color* background, const kel_font_info* face,
                                 int points, bool show_label, wxWindow* window, kel_fontsel_target target) {
    // Fills in black and white for null colours, then leaves the work to the overload above.
    kel_fontsel_apply_to_window(wx_of(text_colour, *wxBLACK), wx_of(background, *wxWHITE), face, points, show_label,
                                window, target);
}

// ------------------------------------------------------------------- panel

kel_fontsel_panel::kel_fontsel_panel(wxWindow* parent, wxWindowID id, const kel_fontsel_flags& flags,
                                     const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style), flags_(flags) {
    build();
}

// Defined here because the header only declares kel_type_ahead, and the unique_ptr member needs
// the complete type to delete it.
kel_fontsel_panel::~kel_fontsel_panel() = default;

void kel_fontsel_panel::build() {
    // Created ahead of the other controls, which also puts the colour choosers first in the
    // default tab order, since wxWidgets follows creation order. They are placed in the sizer
    // further down.
    if (flags_.text_colour) text_colour_ = new kel_color_select(this, id_text_colour, false, false);
    if (flags_.background) background_colour_ = new kel_color_select(this, id_background_colour, false, false);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    if (flags_.editable_text) {
        sizer->Add(label(this, id_change_label, "uid_font_changelab", wxALIGN_CENTRE_HORIZONTAL), 0,
                   wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        text_field_ = new wxTextCtrl(this, id_text, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
        sizer->Add(text_field_, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    }

    list_ = new wxGrid(this, id_list, wxDefaultPosition, wxSize(list_width, list_height),
                       wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL);
    // Starts with no rows; fill_font_list appends one for each face. Row selection makes a click
    // mark the whole line.
    list_->CreateGrid(0, 1, wxGrid::wxGridSelectRows);
    list_->SetColSize(0, list_column_width);
    list_->SetDefaultRowSize(list_row_height);
    list_->SetRowLabelSize(0);
    list_->SetColLabelSize(0);
    list_->SetMinSize(wxSize(list_width, list_height));
    sizer->Add(list_, 1, wxEXPAND | wxALL, 5);

    if (flags_.text_colour || flags_.background || flags_.size || flags_.angle) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        bool first = true;
        // Puts a vertical line before each group except the first, so a panel with only size and
        // angle gets a single line, between the two. It captures by reference because first must
        // change from one call to the next.
        auto add_group = [&](wxSizer* group) {
            if (!first)
                row->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                         wxEXPAND | wxLEFT | wxRIGHT, 5);
            first = false;
            row->Add(group, 0, wxALL, 2);
        };
        if (flags_.text_colour) {
            auto* group = new wxBoxSizer(wxVERTICAL);
            group->Add(label(this, id_text_colour_label, "uid_fontcolor_txt"), 0, wxBOTTOM, 2);
            group->Add(text_colour_, 0);
            add_group(group);
        }
        if (flags_.background) {
            auto* group = new wxBoxSizer(wxVERTICAL);
            // The third state lets the box stand for objects that differ in their background. For
            // the sample it counts as clear, as only the checked state shows the chosen colour.
            background_box_ = new wxCheckBox(this, id_background_box, "uid_has_fontbckgrdcolor", wxDefaultPosition,
                                             wxDefaultSize, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
            background_box_->Set3StateValue(wxCHK_UNCHECKED);
            group->Add(background_box_, 0, wxBOTTOM, 2);
            group->Add(label(this, id_background_label, "uid_fontbckgrdcolor_txt"), 0, wxBOTTOM, 2);
            group->Add(background_colour_, 0);
            add_group(group);
        }
        if (flags_.size) {
            auto* group = new wxBoxSizer(wxVERTICAL);
            group->Add(label(this, id_size_label, "uid_fontsize_txt"), 0, wxBOTTOM, 2);
            // Without wxTE_PROCESS_ENTER the control sends no wxEVT_TEXT_ENTER, and pressing Enter
            // would not commit the size. The angle field needs the style for the same reason.
            size_field_ =
                new wxTextCtrl(this, id_size, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
            group->Add(size_field_, 0);
            add_group(group);
        }
        if (flags_.angle) {
            auto* group = new wxBoxSizer(wxVERTICAL);
            group->Add(label(this, id_angle_label, "uid_fontangle_txt"), 0, wxBOTTOM, 2);
            angle_field_ = new wxTextCtrl(this, id_angle, wxString(), wxDefaultPosition, wxSize(angle_width, -1),
                                          wxTE_PROCESS_ENTER);
            group->Add(angle_field_, 0);
            add_group(group);
        }
        sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    }

    sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    sizer->Add(label(this, id_preview_label, "uid_fontpreview_txt"), 0, wxLEFT | wxRIGHT, 5);
    // wxST_NO_AUTORESIZE stops each SetLabel from shrinking or growing the control to its text, so
    // the centred sample keeps its full width and height.
    sample_ = new wxStaticText(this, id_sample, wxString(), wxDefaultPosition, wxSize(-1, sample_height),
                               wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    sample_->SetMinSize(wxSize(-1, sample_height));
    sizer->Add(sample_, 0, wxEXPAND | wxALL, 5);

    // Has to follow the creation of every label above, since those still show their raw keys until
    // this runs.
    kel_wxwin_translate_labels(this);

    // fill_font_list returns without adding rows when the table is missing, so the table comes
    // first.
    faces_ = kel_make<kel_table>();
    typing_ = std::make_unique<kel_type_ahead>();
    fill_font_list();
    sample_->SetLabel(wxString());
    list_->EnableEditing(false);
    list_->EnableGridLines(false);
    // The chosen row is shown selected; no cursor frame besides.
    list_->SetCellHighlightROPenWidth(0);

    // From here the choosers report to colour_changed, which writes to sample_, so the sample must
    // already exist.
    if (text_colour_) text_colour_->add_observer(this);
    if (background_colour_) background_colour_->add_observer(this);

    list_->Bind(wxEVT_GRID_SELECT_CELL, &kel_fontsel_panel::on_select_cell, this);
    // wxGrid offers its key presses to its parent before acting on them, so a handler on the panel
    // sees what is typed over the list. A skipped key goes back to the grid for normal movement.
    Bind(wxEVT_KEY_DOWN, &kel_fontsel_panel::on_key_down, this);
    if (text_field_) text_field_->Bind(wxEVT_TEXT, &kel_fontsel_panel::on_text, this);
    if (background_box_) background_box_->Bind(wxEVT_CHECKBOX, &kel_fontsel_panel::on_background_box, this);
    if (size_field_) {
        size_field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { commit_size(); });
        size_field_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            commit_size();
            // The native text control must see the loss of focus too, or its caret and focus state
            // can go wrong.
            event.Skip();
        });
    }
    if (angle_field_) {
        angle_field_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { commit_angle(); });
        angle_field_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            commit_angle();
            event.Skip();
        });
    }
}

void kel_fontsel_panel::fill_font_list() {
    // Old rows go first, so a second call rebuilds the list, and a failed or empty fill leaves it
    // blank.
    if (list_->GetNumberRows() > 0) list_->DeleteRows(0, list_->GetNumberRows());
    if (!faces_ || !kel_font_list_fill(faces_.get())) return;
    const std::uint32_t count = faces_->count();
    if (count == 0) return;
    // Holds back repainting until EndBatch. The loop has no early exit, so the two calls stay
    // paired.
    list_->BeginBatch();
    list_->AppendRows(static_cast<int>(count));
    // Table positions start at 1 and grid rows at 0: face 1 is shown in row 0.
    for (std::uint32_t i = 1; i <= count; ++i) {
        auto* face = static_cast<kel_font_info*>(faces_->get(i));
        const int row = static_cast<int>(i - 1);
        // The text is built from a copy: the catalogue's faces are only read.
        kel_path preview;
        if (preview.assign(&face->preview_file))
            list_->SetCellValue(row, 0, wxString::FromUTF8(kel_symbol_cell_text(&preview)));
        // The grid takes over the reference to the renderer and releases it, so nothing here
        // deletes it. Sharing one renderer between rows would need an extra reference for each.
        list_->SetCellRenderer(row, 0, new kel_wxwin_symbolrenderer());
        list_->SetReadOnly(row, 0);
    }
    list_->EndBatch();
}

void kel_fontsel_panel::select_font(kel_font_info* face) {
    // Position 0 means not found, which also covers a null face or a missing table; the current
    // selection then stays.
    const std::uint32_t position = (face && faces_) ? faces_->find(face) : 0;
    if (position == 0) return;
    const int row = static_cast<int>(position - 1);
    // Moving the cursor can run on_select_cell, which sets face_ and the sample itself. Both are
    // set again below, so the result does not depend on that event being sent.
    list_->SetGridCursor(row, 0);
    // The false argument replaces the previous selection instead of adding to it.
    list_->SelectRow(row, false);
    list_->MakeCellVisible(row, 0);
    face_ = face;
    show_face_on_sample();
}

void kel_fontsel_panel::show_face_on_sample() {
    const wxColour text_colour = text_colour_ ? wx_of(text_colour_->colour(), *wxBLACK) : wxColour(*wxBLACK);
    // An undetermined box is treated like a clear one, and the sample then takes the visible
    // background behind the panel.
    const bool with_background =
        background_colour_ && background_box_ && background_box_->Get3StateValue() == wxCHK_CHECKED;
    const wxColour background =
        with_background ? wx_of(background_colour_->colour(), *wxWHITE) : kel_wx_visible_background(this);
    // The point size is the fixed sample_points, whatever size_ holds. The face's name is written
    // only without an editable text, so that it never replaces what the user typed. Before a face
    // is chosen, neither font nor colours are applied.
    if (face_)
        kel_fontsel_apply_to_window(text_colour, background, face_, sample_points, !flags_.editable_text, sample_,
                                    kel_fontsel_target::label);
    // The text the field holds, loaded or typed, shows at once; an empty
    // field leaves the label to the typing (on_text).
    if (text_field_ && !text_field_->GetValue().empty()) sample_->SetLabel(text_field_->GetValue());
}

void kel_fontsel_panel::refresh_sample() {
    show_face_on_sample();
    Refresh();
}

void kel_fontsel_panel::set_text_colour(const kel_color* colour) {
    if (!text_colour_) return;
    if (!colour) {
        text_colour_->set_defined(false);
        return;
    }
    text_colour_->set_colour(colour);
    text_colour_->set_defined(true);
    text_colour_->refresh_fields();
    refresh_sample();
}

void kel_fontsel_panel::set_background_colour(const kel_color* colour) {
    if (!background_colour_) return;
    if (!colour) {
        background_colour_->set_defined(false);
        return;
    }
    background_colour_->set_colour(colour);
    background_colour_->set_defined(true);
    background_colour_->refresh_fields();
    // Must precede refresh_sample, which reads the box to decide whether the colour shows. The box
    // exists whenever the chooser does, as one flag creates both. Setting it from code sends no
    // event, so on_background_box does not run.
    background_box_->Set3StateValue(wxCHK_CHECKED);
    refresh_sample();
}

void kel_fontsel_panel::set_size(double size) {
    if (!size_field_) {
        // No field to write: the value the field's rules would give.
        size_ = std::isfinite(size) ? std::clamp(size, 0.0, 1000.0) : 0.0;
        return;
    }
    kel_string text;
    if (!text.set_double(size)) return;
    ++writing_;
    // ChangeValue, unlike SetValue, sends no text event.
    size_field_->ChangeValue(kel_wx_text(&text));
    --writing_;
    // Works only because writing_ has been lowered again; while it is raised commit_size returns
    // at once. The commit reads the text back, so a size of 1500 ends as 1000 in both the field
    // and size_.
    commit_size();
}

void kel_fontsel_panel::set_angle(double angle) {
    if (!angle_field_) return;
    kel_string text;
    // Already in range and whole, so no commit is needed: 190.7 is written as 10. The angle has no
    // member of its own; the field's text is its only store.
    if (!text.set_long(kel_font_fold_angle(angle))) return;
    ++writing_;
    angle_field_->ChangeValue(kel_wx_text(&text));
    --writing_;
    Refresh();
}

void kel_fontsel_panel::set_text(const kel_string* text) {
    // SetValue is used for its text event, which runs on_text and brings the sample up to date.
    if (text_field_) text_field_->SetValue(kel_wx_text(text));
}

void kel_fontsel_panel::link_to_properties(wxCheckBox* with_fill, kel_color_select* fill, kel_color_select* stroke,
                                           wxTextCtrl* thickness) {
    // These are plain pointers to windows owned elsewhere, so they must outlive the panel's event
    // handling. The fill box, fill chooser and thickness field may each be null, as each is tested
    // before use.
    linked_fill_box_ = with_fill;
    linked_fill_ = fill;
    linked_stroke_ = stroke;
    linked_thickness_ = thickness;
    linked_ = true;
}

void kel_fontsel_panel::commit_fields() {
    // Each call does nothing when its field was not asked for.
    commit_size();
    commit_angle();
}

void kel_fontsel_panel::commit_size() {
    // The counter blocks re-entry: writing the linked thickness sends a text event, and a handler
    // that led back here would otherwise start a second commit inside the first.
    if (!size_field_ || writing_ != 0) return;
    ++writing_;
    kel_owned<kel_string> typed = kel_string_of_field(size_field_);
    const double before = size_;
    // Text that is not a number gives 0, and the field is then rewritten to show it.
    size_ = kel_font_size_of_text(typed.get());
    kel_string shown;
    if (shown.set_double(size_)) {
        const wxString text = kel_wx_text(&shown);
        // Compares text, not values, so a number spelled differently from set_double's output
        // counts as rewritten even when the size is the same, and the thickness is then written as
        // well.
        const bool rewritten = size_field_->GetValue() != text;
        if (rewritten) size_field_->ChangeValue(text);
        // The thickness follows a size that changed or was typed; leaving
        // the field as it was leaves the thickness alone (the properties
        // dialog may show there that the objects' thicknesses differ).
        if (linked_ && linked_thickness_ && (rewritten || size_ != before)) linked_thickness_->SetValue(text);
    }
    --writing_;
}

void kel_fontsel_panel::commit_angle() {
    if (!angle_field_ || writing_ != 0) return;
    ++writing_;
    kel_owned<kel_string> typed = kel_string_of_field(angle_field_);
    kel_string shown;
    // Anything but a whole number becomes 0, so "45.5" and an empty field both end as "0".
    if (shown.set_long(kel_font_angle_of_text(typed.get()))) {
        const wxString text = kel_wx_text(&shown);
        if (angle_field_->GetValue() != text) angle_field_->ChangeValue(text);
    }
    --writing_;
}

void kel_fontsel_panel::on_select_cell(wxGridEvent& event) {
    const int row = event.GetRow();
    // Guards the table lookup below, as the event's row may be negative or lie past the last face.
    if (faces_ && row >= 0 && static_cast<std::uint32_t>(row) < faces_->count()) {
        face_ = static_cast<kel_font_info*>(faces_->get(static_cast<std::uint32_t>(row) + 1));
        // The chosen row stays marked whatever moved the cursor (the arrow
        // keys move it without selecting).
        if (!list_->IsInSelection(row, 0)) list_->SelectRow(row, false);
        refresh_sample();
    }
    // Lets other handlers of the same event run too.
    event.Skip();
}

void kel_fontsel_panel::on_key_down(wxKeyEvent& event) {
    // Keys held with Ctrl or Alt are the window's shortcuts, not typing.
    const bool shortcut = event.ControlDown() || event.AltDown() || event.MetaDown();
    const kel_string* prefix = nullptr;
    // A key the type-ahead does not take is skipped so that the grid can use it. Otherwise prefix
    // is set to the text to search for.
    if (!kel_type_ahead_key(typing_.get(), event.GetKeyCode(), event.GetUnicodeKey(), shortcut, &prefix)) {
        event.Skip();
        return;
    }
    // With families "arial" and "noto", typing "m" selects "noto", the first one not less than the
    // prefix. When every family is less, the selection stays, but the key is still used up.
    if (const std::uint32_t position = kel_font_list_find_family(faces_.get(), prefix); position != 0)
        select_font(static_cast<kel_font_info*>(faces_->get(position)));
}

void kel_fontsel_panel::on_text(wxCommandEvent& event) {
    event.Skip();
    // Only the label changes here; font and colours stay as show_face_on_sample last set them.
    const wxString text = text_field_->GetValue();
    if (!text.empty())
        sample_->SetLabel(text);
    else if (face_)
        sample_->SetLabel(kel_fontsel_face_label(face_));
}

void kel_fontsel_panel::on_background_box(wxCommandEvent&) {
    const wxCheckBoxState state = background_box_->Get3StateValue();
    // Clear and undetermined both drop the chooser's defined mark. This happens before the linked
    // part below, which copies the mark from the chooser.
    if (state != wxCHK_CHECKED) {
        sample_->SetBackgroundColour(kel_wx_visible_background(this));
        background_colour_->set_defined(false);
        background_colour_->Refresh();
        sample_->Refresh();
    } else if (!background_colour_->is_defined()) {
        background_colour_->set_defined(true);
        sample_->SetBackgroundColour(wx_of(background_colour_->colour(), *wxWHITE));
        background_colour_->Refresh();
        sample_->Refresh();
    }
    if (!linked_) return;
    if (linked_fill_box_) {
        // A box without a third state shows that state as clear.
        if (state == wxCHK_UNDETERMINED && !linked_fill_box_->Is3State())
            linked_fill_box_->SetValue(false);
        else
            linked_fill_box_->Set3StateValue(state);
    }
    if (linked_fill_) {
        linked_fill_->set_defined(background_colour_->is_defined());
        linked_fill_->set_colour(background_colour_->colour());
    }
}

void kel_fontsel_panel::colour_changed(kel_color_select* chooser) {
    if (!chooser) return;
    // The sender is told apart by its address; a chooser that is not one of the panel's own
    // changes nothing.
    if (chooser == text_colour_) {
        sample_->SetForegroundColour(wx_of(chooser->colour(), *wxBLACK));
    } else if (chooser == background_colour_) {
        sample_->SetBackgroundColour(wx_of(chooser->colour(), *wxWHITE));
        // Picking a background colour implies wanting one, so the box follows. No checkbox event
        // results from this.
        background_box_->Set3StateValue(wxCHK_CHECKED);
    } else {
        return;
    }
    Refresh();
}

// ------------------------------------------------------------------ dialog

kel_fontsel_dial::kel_fontsel_dial(wxWindow* parent, wxWindowID id, const kel_fontsel_flags& flags,
                                   const wxString& title, const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    build(flags);
}

void kel_fontsel_dial::build(const kel_fontsel_flags& flags) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    panel_ = new kel_fontsel_panel(this, id_panel, flags);
    sizer->Add(panel_, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "uid_cancel"), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    // The panel translated its own labels while it was being constructed; the buttons were added
    // after that and need this call.
    kel_wxwin_translate_labels(this);
    // Cancel is left to wxDialog, which ends the dialog with wxID_CANCEL.
    Bind(wxEVT_BUTTON, &kel_fontsel_dial::on_ok, this, wxID_OK);
    // Comes after translation, as the translated labels decide the width, and before centring,
    // which needs the final size.
    Fit();
    CentreOnScreen();
}

void kel_fontsel_dial::on_ok(wxCommandEvent&) {
    // What the fields hold counts, Enter pressed or not.
    panel_->commit_fields();
    // The event is not skipped, so wxDialog's own OK handling does not run and this call closes
    // the dialog. EndModal requires that it was shown with ShowModal.
    EndModal(wxID_OK);
}
