/*
 * Lets the user edit a private copy of a picture and, on OK, hands the result to a canvas as one
 * undo record. The dialog copies the given object into its initial picture and copies that again
 * into the view; import, brightness and transparency then act on the view's copy, and Reset copies
 * the initial picture over it. The view turns pointer positions into picture pixels with the same
 * factor it uses for drawing, so the two must stay in step. The panel creates the colour field but
 * does not connect it: its owner has to pass it to the view, as the dialog does, before any colour
 * is shown.
 */
#include "widgets/image/image_chooser.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "geometry/objects/vimage.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_display_image.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "widgets/window_background.h"

namespace {

void show_message(wxWindow* parent, const char* key) {
    wxMessageDialog box(kel_wxwin_message_parent(parent), kel_wx_catalogue_text(key), "Message", wxOK);
    box.ShowModal();
}

// The file tool of the import and the export: PNG, JPEG and GIF in this
// order.
kel_owned<kel_file_tool> picture_tool() {
    auto tool = kel_make<kel_file_tool>();
    if (!tool) return {};
    // Positions count from the first filter added here, and export_image picks the format by
    // position, so the list is emptied first and the order of the three must stay.
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_png") || !tool->add_filter("filtool_ext_jpeg") ||
        !tool->add_filter("filtool_ext_gif"))
        return {};
    return tool;
}

}  // namespace

// ==================================================================== view

kel_imview::kel_imview(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC in on_paint requires this background style, set before the first
    // paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    picture_ = kel_make<kel_vimage>();
    Bind(wxEVT_PAINT, &kel_imview::on_paint, this);
    Bind(wxEVT_SIZE, &kel_imview::on_size, this);
    Bind(wxEVT_LEFT_DOWN, &kel_imview::on_left_down, this);
    Bind(wxEVT_MOTION, &kel_imview::on_motion, this);
    Bind(wxEVT_LEFT_UP, &kel_imview::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_imview::on_capture_lost, this);
}

kel_imview::~kel_imview() {
    // wxWidgets expects a window to give up the mouse capture before it is destroyed.
    if (HasCapture()) ReleaseMouse();
}

// The new object is made before the old one is replaced, so running out of memory here keeps the
// current picture and the source may even be the view's own picture. Pointers taken earlier from
// picture() must be fetched again afterwards.
bool kel_imview::show_copy_of(const kel_vimage* source) {
    auto copy = kel_make<kel_vimage>();
    if (!copy) return false;
    if (source && source->picture_width() > 0) (void)copy->assign(source);
    picture_ = std::move(copy);
    Refresh();
    return true;
}

// The smaller ratio makes the whole picture fit: 200 x 100 pixels in a 300 x 300 client give
// min(1.5, 3) = 1.5, drawn as 300 x 150. The result is also 0 when the client area has no width or
// height, so callers test it before dividing.
double kel_imview::fit_factor() const {
    const double w = picture_ ? picture_->picture_width() : 0, h = picture_ ? picture_->picture_height() : 0;
    if (w <= 0 || h <= 0) return 0.0;
    const wxSize client = GetClientSize();
    return std::min(client.x / w, client.y / h);
}

bool kel_imview::pixel_at(const wxPoint& client, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const {
    const double f = fit_factor();
    // A captured mouse also reports points left of or above the window, and converting a negative
    // double to an unsigned type is undefined, so these are refused before the casts. A factor of
    // 0 also covers a null picture, which is dereferenced below.
    if (f <= 0 || client.x < 0 || client.y < 0) return false;
    // With a factor of 1.5 and a picture 200 wide, client x 299 gives column 199, while 300 gives
    // 200 and is refused as outside.
    const auto column = static_cast<std::uint32_t>(client.x / f), row = static_cast<std::uint32_t>(client.y / f);
    if (column >= picture_->picture_width() || row >= picture_->picture_height()) return false;
    picture_->get_picture()->get_pixel(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), &red,
                                       &green, &blue);
    return true;
}

wxString kel_imview::colour_text(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return wxString::Format("R=%d    G=%d    B=%d", red, green, blue);
}

void kel_imview::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kel_wx_visible_background(this)));
    dc.Clear();
    const double f = fit_factor();
    const auto& display = picture_ ? picture_->get_display_image() : nullptr;
    if (f <= 0 || !display || display->width == 0 || display->height == 0) return;
    const int w = static_cast<int>(picture_->picture_width() * f), h = static_cast<int>(picture_->picture_height() * f);
    // Truncation can bring one side to 0: a 1000 x 2 picture in a view 200 wide has a factor of at
    // most 0.2 and a height of 0.4. Rescale needs positive sizes.
    if (w <= 0 || h <= 0) return;
    wxImage image = kel_wx_image_of(*display);
    if (!image.IsOk()) return;
    image.Rescale(w, h, wxIMAGE_QUALITY_NORMAL);
    dc.DrawBitmap(wxBitmap(image), 0, 0, true);
}

void kel_imview::on_size(wxSizeEvent& event) {
    Refresh();
    event.Skip();
}

void kel_imview::on_left_down(wxMouseEvent& event) {
    // With the capture, the release reaches the view even when it happens outside the window;
    // on_left_up also takes the capture as proof that the press began here.
    if (!HasCapture()) CaptureMouse();
    event.Skip();
}

void kel_imview::on_motion(wxMouseEvent& event) {
    std::uint8_t r = 0, g = 0, b = 0;
    // ChangeValue sets the text without sending a text event. Outside the picture the field keeps
    // the last colour shown.
    if (colour_field_ && pixel_at(event.GetPosition(), r, g, b)) colour_field_->ChangeValue(colour_text(r, g, b));
    event.Skip();
}

void kel_imview::on_left_up(wxMouseEvent& event) {
    if (!HasCapture()) return;
    // The mouse is released before the question opens, because a modal box could not be used while
    // the view holds the pointer. The colour is the one under the release point, not the press
    // point.
    ReleaseMouse();
    std::uint8_t r = 0, g = 0, b = 0;
    if (!pixel_at(event.GetPosition(), r, g, b)) return;
    wxMessageDialog question(kel_wxwin_message_parent(this), kel_wx_catalogue_text("uid_im_transp"), "Message",
                             wxYES_NO);
    if (question.ShowModal() != wxID_YES) return;
    picture_->make_color_transparent(kel_color_pool_get_rgb(r, g, b));
    Refresh();
}

// wxWidgets requires a window that captures the mouse to handle this event. The capture is already
// gone, so ReleaseMouse must not be called, and a later release is ignored by on_left_up.
void kel_imview::on_capture_lost(wxMouseCaptureLostEvent&) {
    // The gesture ends without effect: no transparency is offered.
}

// ==================================================================== panel

kel_imagesel_panel::kel_imagesel_panel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                       long style)
    : wxPanel(parent, id, position, size, style) {
    build();
}

void kel_imagesel_panel::build() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 1, wxEXPAND);

    auto* left = new wxBoxSizer(wxVERTICAL);
    view_ = new kel_imview(this, id_view);
    left->Add(view_, 1, wxEXPAND | wxALL, 5);
    left->Add(new wxStaticText(this, id_colour_label, "uid_im_color"), 0, wxLEFT | wxRIGHT, 5);
    colour_field_ = new wxTextCtrl(this, id_colour_field, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                   wxBORDER_NONE | wxTE_READONLY);
    colour_field_->SetBackgroundColour(GetBackgroundColour());
    left->Add(colour_field_, 0, wxALL, 5);
    row->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // The array order is the order of the buttons from top to bottom.
    const std::pair<int, const char*> buttons[] = {{id_import, "uid_im_import"},
                                                   {id_export, "uid_im_export"},
                                                   {id_lighter, "uid_im_lighter"},
                                                   {id_darker, "uid_im_darker"},
                                                   {id_no_transparency, "uid_im_deltransp"}};
    for (const auto& [id, key] : buttons) right->Add(new wxButton(this, id, key), 0, wxEXPAND | wxALL, 5);
    row->Add(right, 1, wxEXPAND);

    sizer->Add(new wxStaticLine(this, id_line), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    original_shape_ = new wxCheckBox(this, id_original_shape, "uid_im_orig_ratio");
    original_shape_->SetValue(false);
    sizer->Add(original_shape_, 0, wxALL, 5);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { import_image(); }, id_import);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { (void)export_image(); }, id_export);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { lighten(); }, id_lighter);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { darken(); }, id_darker);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { remove_transparency(); }, id_no_transparency);
}

// Only the view's picture is replaced; the dialog's initial picture stays, so Reset also undoes an
// import.
void kel_imagesel_panel::import_image() {
    kel_owned<kel_file_tool> tool = picture_tool();
    if (!tool) return;
    kel_path* chosen = tool->ask_open_path(nullptr, this);
    if (!chosen) return;
    // Read by the name's ending; any other file leaves the picture alone.
    kel_owned<kel_vimage> loaded = kel_map_view::load_picture_file(*chosen);
    if (loaded) (void)view_->show_copy_of(loaded.get());
}

bool kel_imagesel_panel::export_image() {
    kel_vimage* picture = view_->picture();
    if (!picture || picture->picture_width() == 0) return false;
    kel_owned<kel_file_tool> tool = picture_tool();
    if (!tool) return false;
    kel_path* chosen = tool->ask_save_path(nullptr, this);
    if (!chosen) return false;
    kel_path target;
    if (!target.assign(chosen)) return false;
    // The format of the type chosen in the selector; saving puts its
    // extension on the name.
    const kel_string* pattern = tool->chosen_pattern();
    // Compares the chosen pattern by its text with the filter at a 1-based position: 2 is JPEG and
    // 3 is GIF, as added in picture_tool.
    auto is = [&](std::uint32_t position) {
        const kel_string* p = tool->filter_pattern(position);
        return pattern && p && pattern->equals(p);
    };
    bool written = false;
    // PNG is the fallback, so it is also used when the tool reports no chosen pattern.
    if (is(2))
        written = picture->save_jpeg(&target, 80);
    else if (is(3))
        written = picture->save_gif(&target);
    else
        written = picture->save_png(&target);
    if (!written) show_message(this, "err_export");
    return written;
}

// Changes the view's picture in place, so repeated clicks add up.
void kel_imagesel_panel::lighten() {
    if (view_->picture()) view_->picture()->adjust_brightness(brightness_step);
    view_->Refresh();
}

void kel_imagesel_panel::darken() {
    // Negating an int8_t yields an int, hence the cast back.
    if (view_->picture()) view_->picture()->adjust_brightness(static_cast<std::int8_t>(-brightness_step));
    view_->Refresh();
}

void kel_imagesel_panel::remove_transparency() {
    if (view_->picture()) view_->picture()->make_opaque();
    view_->Refresh();
}

// ==================================================================== dialog

kel_imagesel_dial::kel_imagesel_dial(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style) {
    build();
    // Fit measures the sizer's contents, so it has to follow build.
    if (size == wxDefaultSize) Fit();
}

// Defined here because the header only forward-declares kel_vimage, and releasing the initial
// picture needs the complete type.
kel_imagesel_dial::~kel_imagesel_dial() = default;

void kel_imagesel_dial::build() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    panel_ = new kel_imagesel_panel(this, id_panel);
    sizer->Add(panel_, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // No handler is bound for this button: wxDialog itself ends the modal run with wxID_OK.
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, id_close, "uid_close"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, id_reset, "uid_reset"), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    // Called once the panel and the buttons exist, because they are created with catalogue keys
    // such as "uid_close" as their labels.
    kel_wxwin_translate_labels(this);
    SetTitle(kel_wx_catalogue_text("uid_image_dial"));
    panel_->view()->set_colour_field(panel_->colour_field());
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { reset(); }, id_reset);
    kel_wxwin_bind_close_button(this, id_close);
}

// The view receives its own copy of the initial picture, so edits never reach the one Reset needs.
// A null image or one without pixels gives an empty picture in both places.
void kel_imagesel_dial::set_image(const kel_vimage* image) {
    auto copy = kel_make<kel_vimage>();
    if (copy && image && image->picture_width() > 0) (void)copy->assign(image);
    initial_ = std::move(copy);
    (void)panel_->view()->show_copy_of(initial_.get());
}

void kel_imagesel_dial::reset() {
    (void)panel_->view()->show_copy_of(initial_.get());
    panel_->original_shape_box()->SetValue(false);
    panel_->Refresh();
}

// ==================================================================== the canvas's use

bool kel_imagesel_edit_canvas_image(kel_wxdom* canvas, kel_vimage* object) {
    // The object's display is needed later, since its order number is the key that names the
    // object in the undo record.
    if (!canvas || !object || !object->get_display()) return false;
    kel_imagesel_dial dialog(canvas, kel_imagesel_dial::id_canvas_dialog, "uid_image_dial", wxDefaultPosition,
                             wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.set_image(object);
    // Up to here only the dialog's copies were edited, so leaving now changes neither the object
    // nor the undo list.
    if (dialog.ShowModal() != wxID_OK) return false;
    auto record = kel_make<kel_wxdom_undo>(canvas, undo_kind_attributes);
    if (!record || !record->objects) return false;
    record->set_apply_flags(2, 2, 2, false, 2, false, false, dialog.panel()->original_shape_box()->GetValue(), true);
    record->set_image(dialog.panel()->view()->picture());
    record->keys.push_back(object->get_display()->order);
    // The plain pointer is taken before the move, which empties the owner; applying through it
    // relies on the canvas keeping the record it was just given.
    kel_wxdom_undo* applied = record.get();
    canvas->push_undo(std::move(record));
    applied->apply(true);
    return true;
}
