// The image chooser: a small editor for one picture object. The user sees
// the picture, imports a PNG, JPEG or GIF file into it, exports it, makes
// it lighter or darker, picks a colour in it to make that colour
// transparent, removes all transparency, and may ask the caller to give
// the picture object the proportions of its picture again.
//
// kel_imview shows the picture, fitted into its client area keeping its
// proportions and anchored at the top left, and reports the colour of the
// picture's own pixel under the pointer (position divided by the drawing
// factor; the screen is never read). A click (press and release while the
// view holds the pointer) offers to make that colour transparent.
// kel_imagesel_panel holds the view and the buttons; kel_imagesel_dial
// wraps it with OK, Close and Reset. The graphic properties dialog embeds
// the panel as its image page; kel_imagesel_edit_canvas_image runs the
// dialog for a picture object of a canvas and records the result as one
// undo step of that canvas.
//
// Failures: a file that cannot be read, or whose name does not end in one
// of the three extensions, leaves the picture as it was; a failed export
// says so ("err_export") and leaves any existing file intact. Without a
// picture the view paints its background only.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/window.h>

#include <cstdint>

#include "base/system/object.h"

class kel_vimage;
class kel_wxdom;
class wxCheckBox;
class wxTextCtrl;

class kel_imview : public wxWindow {
public:
    kel_imview(wxWindow* parent, wxWindowID id);
    ~kel_imview() override;

    // The picture shown (owned by the view; empty at first, never null
    // unless memory ran out).
    kel_vimage* picture() const { return picture_.get(); }
    // The picture becomes a copy of the source (null or a source without
    // pixels: an empty picture); the view is redrawn. False when the copy
    // could not be made.
    bool show_copy_of(const kel_vimage* source);
    // The text field that shows the pointed colour (not owned; null: none).
    void set_colour_field(wxTextCtrl* field) { colour_field_ = field; }
    wxTextCtrl* colour_field() const { return colour_field_; }

    // min(client width / picture width, client height / picture height);
    // 0 without pixels.
    double fit_factor() const;
    // The picture's pixel under a client point; false outside the drawn
    // picture.
    bool pixel_at(const wxPoint& client, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;
    // "R=%d    G=%d    B=%d".
    static wxString colour_text(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

private:
    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    kel_owned<kel_vimage> picture_;
    wxTextCtrl* colour_field_ = nullptr;
};

class kel_imagesel_panel : public wxPanel {
public:
    static constexpr int id_view = 4401;
    static constexpr int id_colour_label = 4402;
    static constexpr int id_colour_field = 4403;
    static constexpr int id_import = 4404;
    static constexpr int id_export = 4405;
    static constexpr int id_lighter = 4406;
    static constexpr int id_darker = 4407;
    static constexpr int id_no_transparency = 4408;
    static constexpr int id_original_shape = 4409;
    static constexpr int id_line = 5105;
    // The brightness step of Lighter (Darker takes its opposite).
    static constexpr std::int8_t brightness_step = 20;

    kel_imagesel_panel(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    kel_imview* view() const { return view_; }
    wxTextCtrl* colour_field() const { return colour_field_; }
    wxCheckBox* original_shape_box() const { return original_shape_; }

    // The buttons' work, callable directly.
    void import_image();
    // False when nothing was written (cancelled, or the write failed, which
    // was said to the user).
    bool export_image();
    void lighten();
    void darken();
    void remove_transparency();

private:
    void build();

    kel_imview* view_ = nullptr;
    wxTextCtrl* colour_field_ = nullptr;
    wxCheckBox* original_shape_ = nullptr;
};

class kel_imagesel_dial : public wxDialog {
public:
    static constexpr int id_panel = 4501;
    static constexpr int id_close = 4502;
    static constexpr int id_reset = 4504;
    // The canvas's dialog.
    static constexpr int id_canvas_dialog = 4500;

    // The title is the catalogue text of "uid_image_dial"; sized to its
    // contents unless a size is given.
    kel_imagesel_dial(wxWindow* parent, wxWindowID id, const wxString& title = wxEmptyString,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
    ~kel_imagesel_dial() override;

    // The initial picture and the view's picture both become copies of the
    // given picture object.
    void set_image(const kel_vimage* image);
    // Back to the initial picture, "Reset original shape" cleared, redrawn.
    void reset();

    kel_imagesel_panel* panel() const { return panel_; }
    const kel_vimage* initial_image() const { return initial_.get(); }

private:
    void build();

    kel_imagesel_panel* panel_ = nullptr;
    kel_owned<kel_vimage> initial_;
};

// The image chooser run for a picture object of the canvas: the dialog
// (id 4500, 400 x 300) opened over the canvas with a copy of the object; on
// OK one attribute record of the canvas carries the edited picture and the
// "Reset original shape" state, pushed on its undo list and applied. True
// when the record was applied; Close changes nothing.
bool kel_imagesel_edit_canvas_image(kel_wxdom* canvas, kel_vimage* object);
