// The diagram handler's mouse protocol: picking and selecting (click, Ctrl
// click, band), moving the selection, dragging an icon out, drawing a link
// with the right button, double clicks, hover tooltips, and opening the
// in-place label editor.
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "catalogue/local.h"
#include "engine/gui/diagram.h"
#include "engine/gui/diagram_edit.h"
#include "engine/gui/diagram_icon.h"
#include "engine/gui/drag_source.h"
#include "geometry/screen/wx_text.h"

namespace {

// Turns mouse events into diagram edits. A press records where it fell and what lies under it, and
// takes the mouse capture; motion reads that state to move the selection, drag an icon out, or
// stretch a link line or a band; the release settles the result and clears the state. Points are
// kept in diagram coordinates, window pixels plus the scroll offset, and shifted back for drawing
// and refreshing. The capture marks a gesture under way, so motion without it only drives
// tooltips.
constexpr kel_screen_color link_green{0, 255, 0};
constexpr kel_screen_color band_red{255, 0, 0};
constexpr std::int32_t feedback_width = 2;

// With scroll_x at 100, a press at window x 30 gives diagram x 130.
kel_vector diagram_point(const wxMouseEvent& event, std::int32_t scroll_x, std::int32_t scroll_y) {
    const wxPoint p = event.GetPosition();
    return {double(p.x + scroll_x), double(p.y + scroll_y)};
}

}  // namespace

// ==================================================================== feedback

void kel_wxdiagram_handler::toggle_feedback(const kel_overlay_figure& figure) {
    if (figure.points.size() < 2) return;
    // The first motion after a press erases a line from the press point to itself, which was never
    // drawn. This test drops such empty figures both when drawing and when erasing, so the toggles
    // stay paired.
    if (figure.kind == kel_overlay_figure::shape::lines ? figure.points[0] == figure.points[1]
                                                        : figure.points[1] == kel_screen_point{})
        return;
    overlay_.toggle(figure);
    const kel_bounds box = figure.device_box();
    // The extra 2 covers what rounding loses: a box from 10.6 with width 5.5 ends at 16.1, and
    // floor 10 plus ceil 6 would stop short of pixel 16.
    window->RefreshRect(
        wxRect(static_cast<int>(std::floor(box.min.x)), static_cast<int>(std::floor(box.min.y)),
               static_cast<int>(std::ceil(box.width())) + 2, static_cast<int>(std::ceil(box.height())) + 2),
        false);
}

void kel_wxdiagram_handler::wipe_feedback() { overlay_.wipe(); }

namespace {

// The result depends on the arguments alone, so calling it again with the previous point rebuilds
// the very line that has to be erased.
kel_overlay_figure link_line(const kel_vector& from, const kel_vector& to, std::int32_t ox, std::int32_t oy) {
    return kel_overlay_figure::line(static_cast<std::int32_t>(from.x) - ox, static_cast<std::int32_t>(from.y) - oy,
                                    static_cast<std::int32_t>(to.x) - ox, static_cast<std::int32_t>(to.y) - oy,
                                    kel_pen_style::short_dash)
        .with_pen(link_green, feedback_width);
}

// The band from the press point to the corner, its sides sorted.
kel_overlay_figure band(const kel_vector& from, const kel_vector& corner, std::int32_t ox, std::int32_t oy) {
    const auto x0 = static_cast<std::int32_t>(from.x) - ox, y0 = static_cast<std::int32_t>(from.y) - oy;
    const auto x1 = static_cast<std::int32_t>(corner.x) - ox, y1 = static_cast<std::int32_t>(corner.y) - oy;
    // Without scrolling, a press at (50, 40) and a corner at (20, 70) give the origin (20, 40) and
    // a size of 30 by 30.
    return kel_overlay_figure::rectangle(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0),
                                         kel_pen_style::short_dash)
        .with_pen(band_red, feedback_width);
}

}  // namespace

// ==================================================================== presses

void kel_wxdiagram_handler::on_left_down(wxMouseEvent& event) {
    if (editor) editor->Hide();
    // Stays false until move_drag_set shifts something; the release tells a click from a drag by
    // it.
    moved = false;
    const kel_vector p = diagram_point(event, scroll_x, scroll_y);
    press_point = current_point = previous_point = p;
    kel_wxdiagicon* icon = icon_at(p.x, p.y, true);
    drag_set.remove_all();
    if (icon) {
        // Keeps the icon from jumping to the pointer: an icon at (100, 100) pressed at (110, 105)
        // stores (10, 5), and a pointer at (130, 105) then puts it at (120, 100).
        grab_offset = p - icon->position;
        pressed_icon = icon;
        // Must be read before the icon is selected below, because a Ctrl click toggles from the
        // state before the press.
        pressed_was_selected = icon->selected;
        // Pressing an icon that is already selected keeps the others selected, so the whole group
        // can be dragged. If nothing moves, the release narrows the selection to this icon.
        if (!icon->selected && !event.ControlDown()) {
            deselect_all();
            window->Refresh(false);
        }
        icon->set_selected(true);
        // Gathered after the pressed icon is selected, so that it belongs to the set it leads.
        for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n))
            if (kel_icon_of(n)->selected) (void)drag_set.append(kel_icon_of(n));
    } else {
        // With no pressed icon, motion and release treat the gesture as a band.
        pressed_icon = nullptr;
    }
    if (!window->HasCapture()) window->CaptureMouse();
}

// Starts a link from the icon under the pointer and leaves the selection alone. With links
// disabled no capture is taken here.
void kel_wxdiagram_handler::on_right_down(wxMouseEvent& event) {
    if (editor) editor->Hide();
    const kel_vector p = diagram_point(event, scroll_x, scroll_y);
    press_point = current_point = previous_point = p;
    link_source = icon_at(p.x, p.y, false);
    if (link_source) grab_offset = p - link_source->position;
    if (links_enabled && !window->HasCapture()) window->CaptureMouse();
}

// ==================================================================== motion

void kel_wxdiagram_handler::on_mouse_move(wxMouseEvent& event) {
    // Updated without the capture too, since refresh_tooltip checks which icon lies under this
    // point.
    current_point = diagram_point(event, scroll_x, scroll_y);
    if (window->HasCapture()) {
        show_tooltip(nullptr);
        // Alt, or a diagram whose icons are not movable, turns the same press into a drag out of
        // the window.
        if (pressed_icon && icons_movable && !event.AltDown()) {
            move_drag_set(current_point);
        } else if (pressed_icon) {
            drag_out();
        } else if (link_source && links_enabled) {
            // The first toggle erases the line drawn by the last motion, the second draws the new
            // one. This relies on previous_point being advanced only at the end of the method.
            toggle_feedback(link_line(press_point, previous_point, scroll_x, scroll_y));
            toggle_feedback(link_line(press_point, current_point, scroll_x, scroll_y));
        } else if (icons_movable) {
            toggle_feedback(band(press_point, previous_point, scroll_x, scroll_y));
            toggle_feedback(band(press_point, current_point, scroll_x, scroll_y));
        }
    } else {
        kel_wxdiagicon* icon = tooltips_enabled ? icon_at(current_point.x, current_point.y, false) : nullptr;
        show_tooltip(icon ? icon->get_tooltip_text() : nullptr);
    }
    previous_point = current_point;
}

// Replaces only a tooltip that is already showing, and only while the pointer rests on this icon
// and no gesture runs.
void kel_wxdiagram_handler::refresh_tooltip(kel_wxdiagicon* icon) {
    if (!icon || !tooltips_enabled || !tooltip_text || tooltip_text->length() == 0 || !window) return;
    if (window->HasCapture() || icon_at(current_point.x, current_point.y, false) != icon) return;
    show_tooltip(icon->get_tooltip_text());
}

// tooltip_text remembers what the window was last given, so the toolkit is called only on a change
// and not on every motion. Null and empty text both remove the tooltip.
void kel_wxdiagram_handler::show_tooltip(const kel_string* text) {
    if (!text || text->length() == 0) {
        if (tooltip_text->length() == 0) return;
        tooltip_text->clear();
        window->SetToolTip(wxString());
        return;
    }
    if (tooltip_text->equals(text)) return;
    if (!tooltip_text->assign(text)) return;
    window->SetToolTip(wxString::FromUTF8(text->to_utf8()));
}

// Applies one common shift to the whole drag set, which keeps the spacing between its icons.
void kel_wxdiagram_handler::move_drag_set(const kel_vector& at) {
    const kel_vector old = pressed_icon->position;
    kel_vector d = (at - grab_offset) - old;
    // A pointer that has not really moved leaves the moved flag unset, so the release still counts
    // as a click.
    if (d.length() <= 0.01) return;
    // Each icon's offset from the pressed one, and the union of their boxes.
    std::vector<std::pair<kel_wxdiagicon*, kel_vector>> group;
    kel_bounds united;
    for (kel_list_node* n = drag_set.first_node(); n; n = drag_set.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        if (group.empty())
            united = icon->whole_box;
        else
            united.extend_to_bounds(icon->whole_box);
        group.emplace_back(icon, icon->position - old);
    }
    if (group.empty()) return;
    // The shift is limited by the joint box, not icon by icon: with the box's left edge at 30, a
    // shift of -50 becomes -30. The left and top limits come last and win if the group is larger
    // than the diagram.
    if (d.x + united.max.x > kel_diagram_extent) d.x = kel_diagram_extent - united.max.x;
    if (d.y + united.max.y > kel_diagram_extent) d.y = kel_diagram_extent - united.max.y;
    if (d.x + united.min.x < 0) d.x = -united.min.x;
    if (d.y + united.min.y < 0) d.y = -united.min.y;
    for (const auto& [icon, offset] : group) {
        const kel_vector to = offset + old + d;
        icon->set_position(static_cast<std::int32_t>(to.x), static_cast<std::int32_t>(to.y));
        // The box began as the old places; adding the new ones with their arrows makes a single
        // refresh cover both.
        united.extend_to_bounds(icon->get_bounds_with_arrows());
    }
    window->RefreshRect(wxRect(static_cast<int>(united.min.x) - scroll_x, static_cast<int>(united.min.y) - scroll_y,
                               static_cast<int>(united.width()), static_cast<int>(united.height())),
                        false);
    moved = true;
    set_modified(true);
}

void kel_wxdiagram_handler::drag_out() {
    kel_wxdiagicon* icon = pressed_icon;
    std::unique_ptr<wxDataObject> data = make_drag_data(icon);
    // Without data the press stays as it was, and the next motion tries again.
    if (!data) return;
    // The drag and drop loop needs the mouse for itself, so the capture has to go first.
    if (window->HasCapture()) window->ReleaseMouse();
    (void)run_drag(icon, *data);
    data.reset();
    // The drag took the button's release: nothing stays pressed.
    pressed_icon = nullptr;
    drag_set.remove_all();
    moved = false;
}

// Returns only when the drag has ended. The data is borrowed, so the caller must keep it alive
// until then.
wxDragResult kel_wxdiagram_handler::run_drag(kel_wxdiagicon* icon, wxDataObject& data) {
    kel_picture_drop_source source(data, window, icon && icon->picture ? *icon->picture : wxBitmap());
    return source.DoDragDrop(wxDrag_AllowMove);
}

// Another window took the mouse: the press is given up.
void kel_wxdiagram_handler::on_capture_lost() {
    // The capture is already gone and must not be released here. No click, band selection or link
    // follows, but icons already moved stay where they are.
    pressed_icon = nullptr;
    link_source = nullptr;
    drag_set.remove_all();
    moved = false;
    wipe_feedback();
    window->Refresh(false);
}

// ==================================================================== releases

void kel_wxdiagram_handler::on_left_up(wxMouseEvent& event) {
    window->SetFocus();
    // Without the capture there is no gesture to finish, as after a drag out or a lost capture.
    if (!window->HasCapture()) {
        moved = false;
        return;
    }
    // Freed before the gesture is settled, since that may open a modal message box.
    window->ReleaseMouse();
    current_point = diagram_point(event, scroll_x, scroll_y);
    // Icons being moved land where the button is released, even when the
    // last motions before it were not delivered (a busy interface).
    if (pressed_icon && moved && icons_movable) move_drag_set(current_point);
    end_left_release(event.ControlDown());
}

void kel_wxdiagram_handler::end_left_release(bool ctrl) {
    if (pressed_icon) {
        kel_wxdiagicon* icon = pressed_icon;
        if (!moved && ctrl) {
            // The press has already selected the icon, so its present state says nothing: one
            // selected before the press ends unselected, and one unselected before stays selected.
            icon->set_selected(!pressed_was_selected);
            const kel_bounds& box = icon->whole_box;
            window->RefreshRect(wxRect(static_cast<int>(box.min.x) - scroll_x, static_cast<int>(box.min.y) - scroll_y,
                                       static_cast<int>(box.width()) + 1, static_cast<int>(box.height()) + 1),
                                false);
            icon->on_click();
        } else if (!moved) {
            // A plain click on one icon of a group reduces the selection to that icon.
            deselect_all();
            icon->set_selected(true);
            window->Refresh(false);
            icon->on_click();
        } else if (ctrl) {
            icon->set_selected(true);
        }
    } else {
        // A click on empty ground takes this path too, with a box of no size: it clears the
        // selection unless Ctrl is held, and can still hit an arrow's marker or a label.
        kel_bounds box;
        box.set_corners(press_point.x, press_point.y, current_point.x, current_point.y);
        const double x0 = std::trunc(box.min.x), y0 = std::trunc(box.min.y);
        const double x1 = std::trunc(box.max.x), y1 = std::trunc(box.max.y);
        bool touched = false;
        for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
            kel_wxdiagicon* icon = kel_icon_of(n);
            const bool hit = icon->touches_box(x0, y0, x1, y1);
            touched = touched || hit;
            // Ctrl adds to the selection; without it, whatever the box misses is deselected.
            icon->set_selected(hit || (ctrl && icon->selected));
            for (kel_list_node* a = icon->arrows->first_node(); a; a = icon->arrows->next_node(a)) {
                kel_wxdiagarrow* arrow = kel_arrow_of(a);
                const bool marked = arrow->marker_hit(x0, y0, x1, y1);
                touched = touched || marked;
                arrow->set_selected(marked || (ctrl && arrow->selected));
            }
        }
        // Labels are tried only when no icon or arrow marker was touched, and the first label hit
        // ends the search.
        if (!touched && show_names && rename_enabled) {
            for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
                kel_wxdiagicon* icon = kel_icon_of(n);
                if (!icon->label_hit(x0, y0, x1, y1)) continue;
                if (icon->can_rename())
                    open_editor(icon);
                else
                    wxMessageBox(kel_wx_catalogue_text("wxdiag_cannotrename"), "Message", wxOK | wxCENTRE, nullptr);
                break;
            }
        }
        wipe_feedback();
        window->Refresh(false);
    }
    pressed_icon = nullptr;
    drag_set.remove_all();
    moved = false;
}

void kel_wxdiagram_handler::on_right_up(wxMouseEvent& event) {
    if (editor) editor->Hide();
    if (window->HasCapture()) {
        window->ReleaseMouse();
        const kel_vector p = diagram_point(event, scroll_x, scroll_y);
        kel_wxdiagicon* target = icon_at(p.x, p.y, false);
        kel_wxdiagicon* source = link_source;
        link_icons(source, target);
        wipe_feedback();
        window->Refresh(false);
        link_source = nullptr;
    }
    window->SetFocus();
}

// A missing end, a link to itself or disabled links end quietly. on_link_refused is called both
// when can_link_to says no and when connect_to fails.
void kel_wxdiagram_handler::link_icons(kel_wxdiagicon* source, kel_wxdiagicon* target) {
    if (!target || !source || target == source || !links_enabled) return;
    if (source->can_link_to(target)) {
        if (!source->connect_to(target)) on_link_refused(source, target);
        set_modified(true);
    } else {
        on_link_refused(source, target);
    }
}

// Takes diagram coordinates; a point with no icon gives a null end, which link_icons ignores.
void kel_wxdiagram_handler::link_icons_at(const kel_vector& from, const kel_vector& to) {
    link_icons(icon_at(from.x, from.y, false), icon_at(to.x, to.y, false));
}

// Sets the same state as a right press, without an event, so that later motion and release carry
// on from there. A gesture already holding the capture is left alone.
void kel_wxdiagram_handler::resume_right_drag(const kel_vector& from) {
    if (!links_enabled || window->HasCapture()) return;
    press_point = current_point = previous_point = from;
    link_source = icon_at(from.x, from.y, false);
    if (link_source) grab_offset = from - link_source->position;
    window->CaptureMouse();
}

// The toolkit sends this in place of the second press, so no capture is taken and the release that
// follows finds nothing to settle.
void kel_wxdiagram_handler::on_left_double_click(wxMouseEvent& event) {
    if (!open_on_double_click) return;
    const kel_vector p = diagram_point(event, scroll_x, scroll_y);
    if (kel_wxdiagicon* icon = icon_at(p.x, p.y, true)) icon->on_double_click();
}

// ==================================================================== rename

void kel_wxdiagram_handler::open_editor(kel_wxdiagicon* icon) {
    kel_bounds box = icon->label_box;
    box.inflate_2d(5);
    // A box 30 wide after growing is stretched to 50 on its right side, leaving room to type in a
    // short label.
    if (box.width() < 50) box.max.x = box.min.x + 50;
    // Shifting keeps the editor's size. Left and top are corrected last, so they win when both
    // sides stick out.
    if (box.max.x > kel_diagram_extent) box.translate({kel_diagram_extent - box.max.x, 0});
    if (box.max.y > kel_diagram_extent) box.translate({0, kel_diagram_extent - box.max.y});
    if (box.min.x < 0) box.translate({-box.min.x, 0});
    if (box.min.y < 0) box.translate({0, -box.min.y});
    editor->SetSize(static_cast<int>(box.min.x) - scroll_x, static_cast<int>(icon->label_box.min.y) - scroll_y,
                    static_cast<int>(box.width()), static_cast<int>(box.height()));
    editor->edited_icon = icon;
    // ChangeValue, unlike SetValue, sends no text event, so filling the editor does not look like
    // typing.
    editor->ChangeValue(wxString::FromUTF8(icon->label->to_utf8()));
    editor->SelectAll();
    editor->Show();
    editor->SetFocus();
}
