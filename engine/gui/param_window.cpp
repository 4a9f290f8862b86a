// The parameter frame: its layout, its built-in button pictures and its
// events. The panel base, its handler and the rules are in
// param_panel.cpp.
#include <wx/bmpbuttn.h>
#include <wx/dcgraph.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/param_window.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/gtk_windows.h"
#include "geometry/screen/painted_picture.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"

namespace {

// ---- the built-in pictures, drawn once on a transparent ground

const wxColour ok_green(40, 150, 60);
const wxColour cancel_red(200, 40, 40);
const wxColour help_blue(40, 90, 190);
const wxColour reset_blue(30, 110, 200);
const wxColour shade(90, 90, 90);

using painter = void (*)(wxGraphicsContext& gc, int width);

// Draws a tick designed for a 24 x 24 square whose corner is at x, y. At scale 0.85 from (-1, -1)
// its lowest point, (9, 18), lands at (6.65, 14.3).
void draw_check(wxGraphicsContext& gc, double x, double y, double scale) {
    // The width is rounded to whole pixels: 3 at full size, and 2.55 at scale 0.85 becomes 3
    // again, so the small tick is drawn as thick as the large one.
    gc.SetPen(wxPen(ok_green, static_cast<int>(std::lround(3 * scale))));
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(x + 4 * scale, y + 12 * scale);
    path.AddLineToPoint(x + 9 * scale, y + 18 * scale);
    path.AddLineToPoint(x + 20 * scale, y + 5 * scale);
    gc.StrokePath(path);
}

// Centres the 24-wide tick in the button: a width of 48 leaves 12 on either side.
void paint_ok(wxGraphicsContext& gc, int width) { draw_check(gc, (width - 24) / 2.0, 0, 1.0); }

void paint_ok_no_compute(wxGraphicsContext& gc, int) {
    // Shrunk and moved up and to the left, which leaves the lower right corner to the gear.
    draw_check(gc, -1, -1, 0.85);
    // A small crossed-out gear: nothing is computed.
    gc.SetPen(wxPen(shade, 2));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawEllipse(13, 13, 9, 9);
    gc.SetPen(wxPen(cancel_red, 2));
    gc.StrokeLine(12, 23, 23, 12);
}

// An arrow to the right, symmetrical about y = 12: the shaft runs from 9 to 15, the head from 4 to
// 20, with the tip at (21, 12).
void paint_apply(wxGraphicsContext& gc, int) {
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(ok_green));
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(3, 9);
    path.AddLineToPoint(12, 9);
    path.AddLineToPoint(12, 4);
    path.AddLineToPoint(21, 12);
    path.AddLineToPoint(12, 20);
    path.AddLineToPoint(12, 15);
    path.AddLineToPoint(3, 15);
    path.CloseSubpath();
    gc.FillPath(path);
}

void paint_reset(wxGraphicsContext& gc, int) {
    gc.SetPen(wxPen(reset_blue, 3));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxGraphicsPath arc = gc.CreatePath();
    // Starts at the top, (12, 5), and goes clockwise three quarters of the way round to the left,
    // (5, 12). The head drawn below sits on the starting end.
    arc.AddArc(12, 12, 7, -M_PI / 2, M_PI, true);
    gc.StrokePath(arc);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(reset_blue));
    wxGraphicsPath head = gc.CreatePath();
    head.MoveToPoint(11, 1);
    head.AddLineToPoint(17, 5);
    head.AddLineToPoint(11, 9);
    head.CloseSubpath();
    gc.FillPath(head);
}

void paint_cancel(wxGraphicsContext& gc, int) {
    gc.SetPen(wxPen(cancel_red, 3));
    gc.StrokeLine(6, 6, 18, 18);
    gc.StrokeLine(18, 6, 6, 18);
}

void paint_help(wxGraphicsContext& gc, int) {
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(help_blue));
    gc.DrawEllipse(2, 2, 20, 20);
    // The font has to be set before the text is measured, since the extent depends on it.
    gc.SetFont(wxFont(wxFontInfo(12).Bold().Family(wxFONTFAMILY_SWISS)), *wxWHITE);
    double w = 0, h = 0;
    gc.GetTextExtent("?", &w, &h);
    // DrawText takes the upper left corner, so half the extent is taken off the centre: a mark 8
    // wide and 16 high starts at (8, 4).
    gc.DrawText("?", 12 - w / 2, 12 - h / 2);
}

// One built-in picture: the part of its resource name after picture_folder, its width, and the
// function that draws it. The height is 24 for all of them.
struct picture_entry {
    const char* file;
    int width;
    painter paint;
};

// The widths agree with those create_controls gives the buttons: 48 for OK, 24 for the others.
constexpr picture_entry pictures[] = {
    {"oktq5.png", 48, paint_ok},       {"oknocomptq5.png", 24, paint_ok_no_compute}, {"applytq5.png", 24, paint_apply},
    {"resettq5.png", 24, paint_reset}, {"canceltq5.png", 24, paint_cancel},          {"helptq5.png", 24, paint_help},
};

// The error band: its ground, its least and greatest height, and the
// width its report is measured at before the frame has one.
const wxColour error_ground(0xFF, 0xEC, 0xEC);
constexpr int error_band_lowest = 36;
constexpr int error_band_highest = 120;
constexpr int error_band_width = 300;
// Lies on both sides of the page, so show_module_errors takes it off the width twice and adds it
// to the height twice.
constexpr int error_band_border = 4;

// The module's 24 x 24 picture; a blank one when it has none.
wxBitmap module_picture(dg_mod_gen* module) {
    if (module && module->icon_picture()) {
        wxBitmap picture(module->icon_picture());
        // A picture that cannot be turned into a bitmap falls through to the blank one, so the
        // header keeps its layout.
        if (picture.IsOk()) return picture;
    }
    return kel_painted_picture(24, 24, {});
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(dg_param, wxFrame)
    EVT_MOVE(dg_param::on_move)
    EVT_CLOSE(dg_param::on_close)
    EVT_BUTTON(wxID_ANY, dg_param::on_button)
wxEND_EVENT_TABLE()
    // clang-format on

    dg_param::dg_param(dg_diagicon* owner_icon, wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT, "frame"),
      icon(owner_icon) {
    SetTitle(kel_wx_catalogue_text("param_title"));
    SetMinSize(wxSize(200, 200));
    kel_wxwin_center_window(this, centring_reference());
    // Escape that no control uses is the Cancel button.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Before create_controls there is no Cancel button, and Escape is passed on like any other
        // key.
        if (!kel_wxwin_is_free_escape(event) || !FindWindow(dg_param_id_cancel)) {
            event.Skip();
            return;
        }
        // Sent through the frame's own event table, so Escape takes the same path as a click on
        // Cancel and ends in on_button.
        wxCommandEvent cancel(wxEVT_BUTTON, dg_param_id_cancel);
        cancel.SetEventObject(FindWindow(dg_param_id_cancel));
        ProcessWindowEvent(cancel);
    });
}

wxWindow* dg_param::centring_reference() const {
    return icon && icon->window ? kel_wxwin_find_root_frame(icon->window) : GetParent();
}

// The panel, a child window, goes after this part of the frame: its
// handler forgets the frame first.
dg_param::~dg_param() {
    // Comes first because it finds the handler through panel, which is cleared below. With its
    // frame pointer null, the handler's destructor later leaves this frame alone.
    detach_from_icon();
    if (dg_panel_handler* h = panel_handler()) h->frame = nullptr;
    panel = nullptr;
}

// Runs twice for a closed window, from on_close and from the destructor; the second call finds
// icon null and stops there. The handler loses its icon as well, so from then on its computes()
// answers false.
void dg_param::detach_from_icon() {
    if (dg_panel_handler* h = panel_handler()) h->icon = nullptr;
    if (!icon) return;
    icon->remove_window(this);
    if (icon->parameters == this) icon->parameters = nullptr;
    icon = nullptr;
}

dg_panel_handler* dg_param::panel_handler() const { return panel ? panel->handler.get() : nullptr; }

// The name must start with picture_folder, and the rest must match a table entry exactly: the
// folder followed by "oktq5.png" gives the 48 x 24 tick.
wxBitmap dg_param::picture_for(const char* resource_name) {
    if (!resource_name) return wxBitmap();
    const std::size_t folder = std::strlen(picture_folder);
    if (std::strncmp(resource_name, picture_folder, folder) != 0) return wxBitmap();
    // The entry is taken by reference into the constant table, so the reference the painting
    // lambda captures does not dangle.
    for (const picture_entry& entry : pictures)
        if (std::strcmp(resource_name + folder, entry.file) == 0)
            return kel_painted_picture(entry.width, 24,
                                       [&entry](wxGraphicsContext& gc) { entry.paint(gc, entry.width); });
    return wxBitmap();
}

// The tooltip argument is a key of the message catalogue, not the text itself. The button belongs
// to its parent window, which deletes it.
wxBitmapButton* dg_param::add_button(wxWindow* parent, int id, const char* picture, const char* tooltip, int width) {
    const std::string resource = std::string(picture_folder) + picture;
    auto* button = new wxBitmapButton(parent, id, picture_for(resource.c_str()), wxDefaultPosition, wxSize(width, 24),
                                      wxBU_AUTODRAW);
    kel_gtk_make_compact(button);
    button->SetToolTip(kel_wx_catalogue_text(tooltip));
    return button;
}

// The panel must already have its handler, so a derived panel makes it in its constructor, before
// dg_make_panel calls this. Meant for one call per frame: each call would build another header,
// error band and button row.
void dg_param::create_controls() {
    dg_panel_handler* h = panel_handler();
    if (!panel || !h) return;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* header =
        new wxPanel(this, dg_param_id_header, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* header_row = new wxBoxSizer(wxHORIZONTAL);
    auto* picture =
        new wxStaticBitmap(header, dg_param_id_picture, module_picture(h->module), wxDefaultPosition, wxSize(24, 24));
    header_row->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // When the factory knows no code for the module's family and type, this prefix stands alone.
    wxString type_text = kel_wx_catalogue_text("dgparam_modtype");
    if (h->module)
        if (const tq_module_code* code = tq_mod_builder::find_code(h->module->family(), h->module->type()))
            type_text += kel_wx_catalogue_text(code->name_key);
    // The module's name as it stands: "Box & Whiskers" keeps its "&",
    // which a label would take for a mnemonic.
    auto* type = new wxStaticText(header, dg_param_id_type, wxString());
    type->SetLabelText(type_text);
    header_row->Add(type, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    header_row->Add(add_button(header, dg_param_id_help, "helptq5.png", "uid_tq_paramhelp", 24), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 2);
    header->SetSizer(header_row);
    column->Add(header, 0, wxEXPAND, 0);

    errors = new wxHtmlWindow(this, dg_param_id_errors, wxDefaultPosition, wxSize(-1, error_band_lowest),
                              wxHW_SCROLLBAR_AUTO | wxBORDER_THEME, "errors");
    errors->SetHTMLBackgroundColour(error_ground);
    errors->SetBorders(error_band_border);
    // A hidden window takes no room in the sizer, so header and panel touch until
    // show_module_errors brings the band up.
    errors->Hide();
    column->Add(errors, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);

    // The only row with a proportion, so the panel takes all the height the user adds to the
    // frame.
    column->Add(panel, 1, wxEXPAND, 0);

    auto* buttons =
        new wxPanel(this, dg_param_id_buttons, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    // Takes up the spare width and so pushes the buttons to the right.
    button_row->AddStretchSpacer(1);
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    button_row->Add(add_button(buttons, dg_param_id_ok, "oktq5.png", "uid_tq_paramok", 48), 0, flags, 2);
    button_row->Add(add_button(buttons, dg_param_id_ok_no_compute, "oknocomptq5.png", "uid_tq_paramoknocomp", 24), 0,
                    flags, 2);
    button_row->Add(add_button(buttons, dg_param_id_apply, "applytq5.png", "uid_tq_paramapply", 24), 0, flags, 2);
    // With its border of 5 on each side the spacer takes 15 pixels, which sets Reset and Cancel
    // apart from the buttons that apply.
    button_row->Add(5, 5, 0, wxALL, 5);
    button_row->Add(add_button(buttons, dg_param_id_reset, "resettq5.png", "uid_tq_paramreset", 24), 0, flags, 2);
    button_row->Add(add_button(buttons, dg_param_id_cancel, "canceltq5.png", "uid_tq_paramcancel", 24), 0, flags, 2);
    buttons->SetSizer(button_row);
    column->Add(buttons, 0, wxEXPAND, 0);

    SetSizer(column);
    (void)kel_wxwin_translate_labels(this);
    // Title and error band are settled before Fit, so that a band already needed counts in the
    // frame's first size.
    show_title();
    show_module_errors();
    column->Fit(this);
    // Makes the fitted size the smallest the user can shrink the frame to.
    column->SetSizeHints(this);
    // Centred again at its final size.
    kel_wxwin_center_window(this, centring_reference());
    if (!h->icon) {
        for (const int id : {dg_param_id_ok_no_compute, dg_param_id_apply, dg_param_id_help})
            if (wxWindow* button = FindWindow(id)) button->Disable();
    }
}

// The text is put together from the start each time, so a call after a rename replaces the old
// name. Without a module the prefix stands alone.
void dg_param::show_title() {
    const dg_panel_handler* h = panel_handler();
    wxString title = kel_wx_catalogue_text("param_title");
    if (h && h->module) title += kel_wx_text(h->module->get_name());
    SetTitle(title);
}

void dg_param::show_module_errors() {
    if (!errors) return;
    const dg_panel_handler* h = panel_handler();
    const dg_mod_gen* module = h ? h->module : nullptr;
    kel_owned<kel_string> report;
    // The band depends on the report itself: a failed module that yields none leaves the band
    // hidden.
    if (module && module->has_failed()) report.reset(module->make_html_report(nullptr));
    const bool show = report != nullptr;
    if (show) {
        // On the band's ground, its text in dark red (the details keep
        // their grey).
        wxString page = kel_wx_text(report.get());
        // Only the first plain body tag is replaced. The colour written here is that of
        // error_ground, so the two have to change together.
        page.Replace("<body>", "<body bgcolor='#FFECEC' text='#960000'>", false);
        // Drops the line break that ends the page, which would otherwise add an empty line to the
        // measured height.
        page.Replace("<br></body>", "</body>", false);
        // The page is set before measuring, because the cell measured below is built from it.
        errors->SetPage(page);
        // As high as the report at the band's width, within its bounds.
        const int width = std::max(GetClientSize().x, error_band_width) - 2 * error_band_border - 8;
        // Stays the height of the band when the page gives no cell to measure.
        int height = error_band_lowest;
        if (wxHtmlContainerCell* cell = errors->GetInternalRepresentation()) {
            // The height depends on where the lines break, so the cell is laid out at the band's
            // width first: a client area 500 wide gives 484, one narrower than 300 gives 284.
            cell->Layout(width);
            // A cell 60 high gives 60 + 8 + 6 = 74; one of 10 is raised to 36, and one of 200 is
            // cut to 120 and scrolls.
            height = std::clamp(cell->GetHeight() + 2 * error_band_border + 6, error_band_lowest, error_band_highest);
        }
        errors->SetMinSize(wxSize(-1, height));
    }
    // Read before Show changes it: a band hidden before and after moves nothing and needs no
    // layout, while one that stays shown may have a new height.
    const bool was_shown = errors->IsShown();
    errors->Show(show);
    if (!show && !was_shown) return;
    // Laid out again; a frame already on the screen grows to hold the band.
    if (IsShown())
        kel_wxwin_fit_to_content(this);
    else
        Layout();
}

void dg_param::on_move(wxMoveEvent& event) {
    // The icon is null once the window is detached, so later moves are not passed on.
    if (icon) icon->remember_parameters_position();
    event.Skip();
}

void dg_param::on_close(wxCloseEvent& event) {
    // The icon lets go first, so it keeps no pointer to a window that is waiting to be deleted.
    detach_from_icon();
    Hide();
    // wxWidgets only queues a top-level window for deletion here, so the button code that called
    // Close can still return through the handler and the frame.
    Destroy();
    event.Skip();
}

void dg_param::on_button(wxCommandEvent& event) {
    dg_panel_handler* h = panel_handler();
    if (!h) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
        case dg_param_id_reset:
            // The call is virtual: the derived handler refills its controls, and edits not yet
            // applied are lost.
            h->load_parameters();
            break;
        case dg_param_id_ok:
            // recompute refreshes the icons from inside this call, so the flag has to be up before
            // it starts.
            applying = true;
            h->on_ok();
            // Still a valid write after on_ok has closed the window, because its deletion is only
            // queued.
            applying = false;
            break;
        case dg_param_id_ok_no_compute:
            h->on_ok_no_compute();
            break;
        case dg_param_id_cancel:
            // Goes through on_close, which does not veto and applies nothing.
            Close(false);
            break;
        case dg_param_id_apply:
            applying = true;
            h->on_apply();
            applying = false;
            break;
        case dg_param_id_help:
            h->on_help();
            break;
        default:
            // The panel's own buttons.
            event.Skip();
            break;
    }
}
