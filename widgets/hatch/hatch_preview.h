// kel_hatch_preview: the live preview of the hatch editor, a map view
// (kel_wxdom) that shows one rectangle filled with the hatch being edited,
// in the preview colour, at the map's scale: one pixel stands for 1 / x
// map units when the editor is given x pixels per map unit.
//
// Display only: the view takes no focus (so no key reaches it: no search
// key, no keyboard command), its presses, drags, releases and wheel turns
// are swallowed (no selection, tool, zoom or pan), it shows no tooltip, and
// its one layer is locked and not selectable. Only its owner changes the
// rectangle, under the layer lock.
//
// GUI thread only.
#pragma once

#include <wx/event.h>

#include <cstdint>

#include "view/map_view/wxdom.h"

class kel_color;
class kel_ghatch;
class kel_vrect;

class kel_hatch_preview : public kel_wxdom {
public:
    // At least this size in the editor.
    static constexpr int min_width = 10;
    static constexpr int min_height = 150;

    // The view with its layer and rectangle (white fill, no hatch).
    kel_hatch_preview(wxWindow* parent, wxWindowID id);

    // The rectangle's fill colour (a shared colour).
    void set_fill(const kel_color* shared);
    // The rectangle takes the hatch's angles, lists and is_weft.
    void set_hatch(const kel_ghatch& hatch);
    // One pixel shows 1 / pixels_per_unit map units: the device area is the
    // client rectangle, the map extent (0, 0)-(width / x, height / x), the
    // rectangle fills it, and the view fits it to the window. Nothing for
    // a scale that is not above 0 or an empty window.
    void show_at_scale(double pixels_per_unit);
    // Paints what changed now rather than at the next idle time.
    void redraw();

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The rectangle (the view's object); the caller holds the layer lock
    // while it uses it.
    kel_vrect* rectangle() const { return rectangle_; }
    std::uint16_t layer_number() const { return layer_; }
    double pixels_per_unit() const { return pixels_per_unit_; }

private:
    void swallow_mouse(wxMouseEvent& event);
    void on_size(wxSizeEvent& event);

    kel_vrect* rectangle_ = nullptr;  // owned by the view's layer
    std::uint16_t layer_ = 0;
    double pixels_per_unit_ = 0.0;
};
