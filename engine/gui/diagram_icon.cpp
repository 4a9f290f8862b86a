/*
 * Lays out, tests, draws and links the icons and arrows of the diagram, and keeps track of the
 * windows opened for an icon. set_position computes the boxes that the tests, repaint rectangles,
 * arrows and drawing later read, so an icon has to be laid out again when its label or the
 * handler's show_names changes. A link exists twice, as a graph link and as an arrow in the
 * parent's list, and link and unlink keep the two together. Boxes are in diagram coordinates;
 * drawing and repaint rectangles subtract the handler's scroll offsets while `relative` is set.
 * Changes to links and labels are reported to the handler through set_modified.
 */
#include "engine/gui/diagram_icon.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <cmath>
#include <new>
#include <vector>

#include "engine/gui/diagram.h"

namespace {

// The side of an icon's picture.
constexpr int picture_side = 24;

// Measuring and drawing both convert the label here, so the measured width belongs to the text
// that is drawn. Null gives an empty string.
wxString wx_text(const kel_string* text) { return text ? wxString::FromUTF8(text->to_utf8()) : wxString(); }

// The box of the two corners, sorted.
kel_bounds box_of(double x0, double y0, double x1, double y1) {
    // Sorting lets callers pass a band dragged in any direction, for example from (50, 40) back to
    // (10, 5).
    kel_bounds box;
    box.set_corners(x0, y0, x1, y1);
    return box;
}

kel_vector centre_of(const kel_bounds& box) {
    return {(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, 0.0};
}

// The 24 x 24 checkerboard laid over a dimmed picture: white where the
// column plus the row is odd, black (the mask colour) elsewhere.
wxBitmap dim_checkerboard() {
    wxImage image(picture_side, picture_side);
    for (int row = 0; row < picture_side; ++row)
        for (int column = 0; column < picture_side; ++column) {
            // Pixel (0, 0) has the sum 0 and becomes black, its neighbour (1, 0) has the sum 1 and
            // becomes white.
            const unsigned char v = (column + row) % 2 == 1 ? 255 : 0;
            image.SetRGB(column, row, v, v, v);
        }
    // The masked black pixels are not drawn, so the picture shows through at every other pixel.
    image.SetMaskColour(0, 0, 0);
    return wxBitmap(image);
}

const wxColour arrow_grey(100, 100, 100);

}  // namespace

// ==================================================================== icon

kel_wxdiagicon::kel_wxdiagicon(kel_wxdiagram* diagram_window) : window(diagram_window) {
    if (!valid) return;
    // A failed allocation leaves a null member and an invalid icon. Its destructor still runs,
    // hence the null tests there and in the window methods.
    label = kel_make<kel_string>();
    arrows = kel_make<kel_list>(false);
    windows = kel_make<kel_table>(false);
    if (!label || !arrows || !windows) valid = false;
}

// Windows go first, while the table still exists, because their destructors call remove_window on
// this icon. The derived part is already destroyed here, so destroy_window is this class's own
// version, a plain delete. The arrow list does not delete its items, so they are discarded one by
// one.
kel_wxdiagicon::~kel_wxdiagicon() {
    picture.reset();
    dim_overlay.reset();
    if (windows) close_all_windows();
    if (arrows) {
        while (kel_list_node* node = arrows->first_node()) {
            kel_object::discard(kel_arrow_of(node));
            arrows->remove_node(node);
        }
    }
}

kel_wxdiagram_handler* kel_wxdiagicon::handler() const { return window ? window->handler() : nullptr; }

kel_string* kel_wxdiagicon::get_tooltip_text() { return label.get(); }

void kel_wxdiagicon::on_selection_changed(bool) {}

// At once, not at the next idle time: the window's destructor tells this
// icon, which may be on its way out.
void kel_wxdiagicon::destroy_window(wxWindow* shown) { delete shown; }

void kel_wxdiagicon::on_connected(kel_wxdiagicon*) {}
void kel_wxdiagicon::on_link_restored(kel_wxdiagicon*) {}
void kel_wxdiagicon::on_disconnected(kel_wxdiagicon*) {}
// link does not ask this, so a derived icon's refusal takes effect only where the caller asks
// before linking.
bool kel_wxdiagicon::can_link_to(kel_wxdiagicon*) { return true; }

// ==================================================================== layout

void kel_wxdiagicon::set_position(std::int32_t x, std::int32_t y) {
    // Computes the stored geometry from the corner. The boxes depend on the label, its font and
    // show_names, so callers repeat this with the unchanged position when one of them changes.
    position.set_xy(x, y);
    // At (100, 50) this is (103, 53)-(126, 76). The difference is 23 because both border pixels
    // count, which makes 24.
    picture_box.set_2d(x + 3, y + 3, x + 26, y + 26);

    // The zeros stand when there is no window or label to measure with; the label box then still
    // gets its margins.
    int width = 0, height = 0, descent = 0;
    if (window && label) {
        // draw sets this same font; a different one would make the text miss its measured box.
        const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        window->GetTextExtent(wx_text(label.get()), &width, &height, &descent, nullptr, &font);
    }
    // Centred under the picture: for the corner (100, 50) the picture's centre is 114.5, so a
    // label 40 wide starts at x 94.5, and y is 76 + 2 = 78.
    label_position.set_xy(centre_of(picture_box).x - width / 2.0, picture_box.max.y + 2);
    // The height comes from label_line_height and the descent, not from the measured height. With
    // the label at (94.5, 78), width 40, line height 8 and descent 3, the box is (91.5,
    // 78)-(140.5, 93).
    label_box.set_2d(label_position.x - 3, label_position.y, label_position.x + width + 6,
                     label_position.y + label_line_height + descent + 4);

    const kel_wxdiagram_handler* editor = handler();
    whole_box = picture_box;
    // An icon without a handler counts as showing names, the same rule draw uses, so a label that
    // is drawn also lies in the box that is repainted.
    if (!editor || editor->show_names) {
        whole_box.extend_to_bounds(label_box);
        whole_box.inflate_2d(4);
    } else {
        whole_box.inflate_2d(1);
    }
}

void kel_wxdiagicon::set_label(const kel_string* text, bool check_permission) {
    // An equal text ends here, so renaming an icon to its own name neither repaints nor marks the
    // diagram modified.
    if (!text || !label || label->equals(text)) return;
    if (check_permission && !can_rename()) return;
    // Taken before the new layout overwrites whole_box; without it a longer old label would leave
    // remains on the screen.
    const wxRect before = whole_rect();
    if (!label->assign(text)) return;
    set_position(static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y));
    // The old label and the new one are painted at once, whatever renamed
    // the icon.
    if (window) window->RefreshRect(before.Union(whole_rect()), false);
    // The hook runs after the new text and boxes are stored, so a derived icon sees the finished
    // state.
    on_label_changed();
    if (kel_wxdiagram_handler* editor = handler()) {
        editor->set_modified(true);
        editor->refresh_tooltip(this);
    }
}

void kel_wxdiagicon::set_picture(const char* const* xpm) {
    // The old picture goes even if the new data cannot be read, so a failure leaves no picture
    // rather than a stale one. The overlay is made in either case, and the layout does not depend
    // on the bitmap's size.
    picture.reset();
    dim_overlay.reset();
    if (xpm) {
        auto made = std::make_unique<wxBitmap>(xpm);
        if (made->IsOk()) picture = std::move(made);
    }
    dim_overlay = std::make_unique<wxBitmap>(dim_checkerboard());
    set_position(static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y));
}

void kel_wxdiagicon::set_selected(bool on) {
    // The flag is stored first so that the hook can read it. The hook also runs when the value did
    // not change.
    selected = on;
    on_selection_changed(on);
}

// ==================================================================== tests

bool kel_wxdiagicon::hit_test(double x, double y) const {
    // Tests the picture with its borders, not the label, which has label_hit.
    return x >= picture_box.min.x && x <= picture_box.max.x && y >= picture_box.min.y && y <= picture_box.max.y;
}

bool kel_wxdiagicon::intersects(double x0, double y0, double x1, double y1) const {
    return whole_box.intersects(box_of(x0, y0, x1, y1));
}

bool kel_wxdiagicon::touches_box(double x0, double y0, double x1, double y1) const {
    return picture_box.intersects(box_of(x0, y0, x1, y1));
}

bool kel_wxdiagicon::label_hit(double x0, double y0, double x1, double y1) const {
    return label_box.intersects(box_of(x0, y0, x1, y1));
}

kel_bounds kel_wxdiagicon::get_bounds_with_arrows() const {
    kel_bounds box = whole_box;
    if (arrows)
        for (kel_list_node* n = arrows->first_node(); n; n = arrows->next_node(n))
            box.extend_to_bounds(kel_arrow_of(n)->get_bounds());
    // A parent keeps its arrows to other children in the same list, so the result also takes in
    // those siblings and can be larger than this icon's own links need.
    for (const kel_wxdiagicon* parent : kel_list_view<kel_wxdiagicon, kel_graph>(parents())) {
        if (!parent->arrows) continue;
        for (kel_list_node* a = parent->arrows->first_node(); a; a = parent->arrows->next_node(a))
            box.extend_to_bounds(kel_arrow_of(a)->get_bounds());
    }
    return box;
}

// With the icon at (100, 50) and scroll offsets of 40 and 0 the square starts at (61, 51). When
// `relative` is false the offsets count as 0.
wxRect kel_wxdiagicon::refresh_rect() const {
    const kel_wxdiagram_handler* editor = handler();
    const int ox = relative && editor ? editor->scroll_x : 0;
    const int oy = relative && editor ? editor->scroll_y : 0;
    return wxRect(static_cast<int>(position.x) + 1 - ox, static_cast<int>(position.y) + 1 - oy, 29, 29);
}

wxRect kel_wxdiagicon::whole_rect() const {
    const kel_wxdiagram_handler* editor = handler();
    const int ox = relative && editor ? editor->scroll_x : 0;
    const int oy = relative && editor ? editor->scroll_y : 0;
    // Rounded outwards, because centring the label gives fractional edges: 87.5 to 144.5 becomes
    // 87 to 145. Plain truncation could cut a pixel column off the repaint.
    const wxPoint from(static_cast<int>(std::floor(whole_box.min.x)) - ox,
                       static_cast<int>(std::floor(whole_box.min.y)) - oy);
    const wxPoint to(static_cast<int>(std::ceil(whole_box.max.x)) - ox,
                     static_cast<int>(std::ceil(whole_box.max.y)) - oy);
    // This wxRect constructor includes both corner points, so 87 to 145 is 59 pixels wide.
    return wxRect(from, to);
}

void kel_wxdiagicon::draw_failed_mark(wxDC& dc, int px, int py) {
    // A disc of 12 pixels whose centre is 19 pixels into the picture, and
    // the mark in it: a bar of 2 x 5 and a dot of 2 x 2.
    const int cx = px + 19, cy = py + 19;
    dc.SetPen(wxPen(wxColour(255, 255, 255), 1));
    dc.SetBrush(wxBrush(wxColour(210, 20, 20)));
    dc.DrawEllipse(cx - 6, cy - 6, 12, 12);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // The bar covers the rows from cy - 4 to cy and the dot starts at cy + 2, which leaves one row
    // of the disc's red between them.
    dc.DrawRectangle(cx - 1, cy - 4, 2, 5);
    dc.DrawRectangle(cx - 1, cy + 2, 2, 2);
}

void kel_wxdiagicon::draw_noted_mark(wxDC& dc, int px, int py) {
    // A square of 12 pixels with corners rounded by 3, where the failed
    // mark's disc would be, and an "i" in it: a dot of 2 x 2 over a bar of
    // 2 x 5.
    const int cx = px + 19, cy = py + 19;
    dc.SetPen(wxPen(wxColour(255, 255, 255), 1));
    dc.SetBrush(wxBrush(wxColour(30, 100, 200)));
    dc.DrawRoundedRectangle(cx - 6, cy - 6, 12, 12, 3);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // The failed mark's shapes in reverse: the dot ends at cy - 3 and the bar starts at cy - 1,
    // again one row apart.
    dc.DrawRectangle(cx - 1, cy - 4, 2, 2);
    dc.DrawRectangle(cx - 1, cy - 1, 2, 5);
}

// Paints from back to front: picture, checkerboard, mark, label, selection square. The marks come
// after the checkerboard so that a dimmed icon still shows them at full strength.
void kel_wxdiagicon::draw(wxDC& dc) {
    const kel_wxdiagram_handler* editor = handler();
    const int ox = relative && editor ? editor->scroll_x : 0;
    const int oy = relative && editor ? editor->scroll_y : 0;
    const int px = static_cast<int>(picture_box.min.x) - ox;
    const int py = static_cast<int>(picture_box.min.y) - oy;
    if (picture) dc.DrawBitmap(*picture, px, py, true);
    if (dimmed && dim_overlay) dc.DrawBitmap(*dim_overlay, px, py, true);
    if (failed)
        draw_failed_mark(dc, px, py);
    else if (noted)
        draw_noted_mark(dc, px, py);
    if (label && label->length() > 0 && (!editor || editor->show_names)) {
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        dc.DrawText(wx_text(label.get()), static_cast<int>(label_position.x) - ox,
                    static_cast<int>(label_position.y) - oy);
    }
    // Skipped while the diagram is drawn as a picture, and without a handler, which supplies the
    // blink colour.
    if (selected && relative && editor) {
        const kel_color& c = editor->blink_colour;
        dc.SetPen(wxPen(wxColour(c.red, c.green, c.blue), 2, wxPENSTYLE_SOLID));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(static_cast<int>(position.x) + 1 - ox, static_cast<int>(position.y) + 1 - oy, 29, 29);
    }
}

// ==================================================================== links

bool kel_wxdiagicon::link(kel_wxdiagicon* child, bool restored) {
    // Refusing a child already linked keeps the list at one arrow per child, which arrow_to and
    // unlink rely on when they stop at the first match.
    if (!child || find_child_link(child)) return false;
    if (!link_child(child)) return false;
    // The graph link already stands here. If the arrow cannot be made or stored, the link remains
    // without one and arrow_to answers null for it.
    if (auto* arrow = kel_create<kel_wxdiagarrow>(window, this, child)) {
        if (!arrows->append(arrow)) kel_object::discard(arrow);
    }
    if (restored)
        on_link_restored(child);
    else
        on_connected(child);
    // Restored links also mark the diagram modified, so code that rebuilds a document has to reset
    // the state afterwards if it wants it unmodified.
    if (kel_wxdiagram_handler* editor = handler()) editor->set_modified(true);
    return true;
}

bool kel_wxdiagicon::connect_to(kel_wxdiagicon* child) { return link(child, false); }

bool kel_wxdiagicon::link_to(kel_wxdiagicon* child) { return link(child, true); }

kel_wxdiagarrow* kel_wxdiagicon::arrow_to(const kel_wxdiagicon* child) const {
    // Null also for a child whose link has no arrow, so a null answer does not prove that the
    // child is not linked.
    if (!arrows) return nullptr;
    for (kel_list_node* n = arrows->first_node(); n; n = arrows->next_node(n))
        if (kel_arrow_of(n)->child_icon == child) return kel_arrow_of(n);
    return nullptr;
}

kel_wxdiagarrow* kel_wxdiagicon::arrow_at(std::uint32_t at) const {
    return arrows ? kel_arrow_of(arrows->node_at(at)) : nullptr;
}

void kel_wxdiagicon::unlink(kel_wxdiagicon* child) {
    // The graph decides whether there is a link; the arrow is then looked for separately. The loop
    // must leave after remove_node, since `n` no longer exists for the step to the next node.
    if (kel_list_node* link = child ? find_child_link(child) : nullptr) {
        for (kel_list_node* n = arrows->first_node(); n; n = arrows->next_node(n)) {
            if (kel_arrow_of(n)->child_icon != child) continue;
            kel_object::discard(kel_arrow_of(n));
            arrows->remove_node(n);
            break;
        }
        // Also a link whose arrow could not be made goes.
        (void)set_child_cursor(link);
        (void)unlink_child_at_cursor();
        // Called once both the link and the arrow are gone, so the hook sees the state after the
        // removal.
        on_disconnected(child);
    }
    if (kel_wxdiagram_handler* editor = handler()) editor->set_modified(true);
}

void kel_wxdiagicon::unlink_all() {
    // Takes the first child until none is left. If a round does not lower the count the loop ends,
    // so a link that cannot be removed does not hang the program.
    for (std::uint32_t left = child_count(); left > 0;) {
        unlink(kel_list_view<kel_wxdiagicon, kel_graph>(children()).first());
        const std::uint32_t now = child_count();
        if (now >= left) break;
        left = now;
    }
    for (std::uint32_t left = parent_count(); left > 0;) {
        // The arrow into this icon belongs to the parent's list, so the parent has to do the
        // unlinking; its on_disconnected hook runs as well.
        kel_list_view<kel_wxdiagicon, kel_graph>(parents()).first()->unlink(this);
        const std::uint32_t now = parent_count();
        if (now >= left) break;
        left = now;
    }
    close_all_windows();
}

// ==================================================================== windows

void kel_wxdiagicon::add_window(wxWindow* shown) {
    if (windows && shown) (void)windows->append(shown);
}

void kel_wxdiagicon::remove_window(wxWindow* shown) {
    if (!windows) return;
    // Table positions start at 1 and find gives 0 for an absent window, so a window already taken
    // out is ignored. The window itself is not touched, as its destructor is the caller.
    if (const std::uint32_t at = windows->find(shown)) windows->remove(at);
}

void kel_wxdiagicon::close_window(wxWindow* shown) {
    if (!windows) return;
    const std::uint32_t at = windows->find(shown);
    if (at == 0) return;
    // Removed before it is destroyed, so the remove_window call from the window's destructor finds
    // nothing left to do.
    windows->remove(at);
    destroy_window(shown);
}

void kel_wxdiagicon::close_all_windows() {
    if (!windows) return;
    // Works from a copy because a destroyed window calls remove_window, which shrinks the table
    // and shifts the positions of the rest.
    std::vector<wxWindow*> copy;
    for (std::uint32_t i = 1; i <= windows->count(); ++i) copy.push_back(static_cast<wxWindow*>(windows->get(i)));
    for (wxWindow* shown : copy) destroy_window(shown);
    (void)windows->resize(0);
}

// ==================================================================== arrow

kel_wxdiagarrow::kel_wxdiagarrow(kel_wxdiagram* diagram_window, kel_wxdiagicon* parent, kel_wxdiagicon* child)
    : window(diagram_window), parent_icon(parent), child_icon(child) {}

bool kel_wxdiagarrow::intersects(double x0, double y0, double x1, double y1) const {
    // A coarse test: the line between the centres lies inside this union, but a box in an empty
    // corner of it also answers true.
    kel_bounds both = parent_icon->picture_box;
    both.extend_to_bounds(child_icon->picture_box);
    return both.intersects(box_of(x0, y0, x1, y1));
}

kel_bounds kel_wxdiagarrow::get_bounds() const {
    kel_bounds both = parent_icon->whole_box;
    both.extend_to_bounds(child_icon->whole_box);
    return both;
}

kel_vector kel_wxdiagarrow::midpoint() const {
    const kel_vector c1 = centre_of(parent_icon->picture_box);
    const kel_vector c2 = centre_of(child_icon->picture_box);
    // For centres (114.5, 64.5) and (214.5, 64.5) this gives (164.5, 64.5). Nothing is stored, so
    // arrows follow their icons without an update of their own.
    return (c1 + c2) / 2.0;
}

bool kel_wxdiagarrow::marker_hit(double x0, double y0, double x1, double y1) const {
    const kel_vector m = midpoint();
    // The square stands in for the triangle: with size 10 and the midpoint (164.5, 64.5) it spans
    // x from 159.5 to 169.5, whichever way the arrow points.
    const double half = size / 2.0;
    return kel_bounds({m.x - half, m.y - half, 0}, {m.x + half, m.y + half, 0}).intersects(box_of(x0, y0, x1, y1));
}

wxRect kel_wxdiagarrow::refresh_rect() const {
    const kel_wxdiagram_handler* editor = window ? window->handler() : nullptr;
    const double ox = relative && editor ? editor->scroll_x : 0;
    const double oy = relative && editor ? editor->scroll_y : 0;
    const kel_vector m = midpoint();
    return wxRect(static_cast<int>(m.x - ox - size / 2), static_cast<int>(m.y - oy - size / 2), size, size);
}

void kel_wxdiagarrow::head_points(kel_vector corners[3]) const {
    const kel_vector m = midpoint();
    const kel_vector direction = centre_of(child_icon->picture_box) - centre_of(parent_icon->picture_box);
    const double theta = direction.angle();
    // The head is built pointing right and then turned by the link's angle. With size 10 and the
    // midpoint (164.5, 64.5) the tip is at (170.5, 64.5).
    const kel_vector tip = m + kel_vector(0.6 * size, 0);
    // 144 degrees, more than the 120 of an equal-sided triangle, so the two rear corners lie close
    // together and the head looks pointed. For size 10 they are about 4.9 behind the midpoint and
    // 3.5 to either side.
    const double turn = 4.0 * M_PI / 5.0;
    corners[0] = tip.rotated_about(m, theta);
    corners[1] = tip.rotated_about(m, turn).rotated_about(m, theta);
    corners[2] = tip.rotated_about(m, -turn).rotated_about(m, theta);
}

void kel_wxdiagarrow::draw(wxDC& dc, bool with_line) {
    const kel_wxdiagram_handler* editor = window ? window->handler() : nullptr;
    const double ox = relative && editor ? editor->scroll_x : 0;
    const double oy = relative && editor ? editor->scroll_y : 0;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(arrow_grey, 1, wxPENSTYLE_SOLID));
    // Drawn before the head so that the filled triangle covers the line. Without with_line the
    // head and the selection circle are still drawn.
    if (with_line) {
        const kel_vector c1 = centre_of(parent_icon->picture_box);
        const kel_vector c2 = centre_of(child_icon->picture_box);
        dc.DrawLine(static_cast<int>(c1.x - ox), static_cast<int>(c1.y - oy), static_cast<int>(c2.x - ox),
                    static_cast<int>(c2.y - oy));
    }
    kel_vector corners[3];
    head_points(corners);
    wxPoint head[3];
    for (int i = 0; i < 3; ++i)
        head[i] = wxPoint(static_cast<int>(corners[i].x - ox), static_cast<int>(corners[i].y - oy));
    if (selected && editor) {
        const kel_color& c = editor->blink_colour;
        dc.SetBrush(wxBrush(wxColour(c.red, c.green, c.blue), wxBRUSHSTYLE_SOLID));
    } else {
        dc.SetBrush(wxBrush(arrow_grey, wxBRUSHSTYLE_SOLID));
    }
    dc.DrawPolygon(3, head, 0, 0, wxODDEVEN_RULE);
    if (selected && relative) {
        // For size 10 the radius is 8, which leaves 2 pixels around the head's radius of 6. The
        // circle is left out when the diagram is drawn as a picture.
        const int r = static_cast<int>(std::ceil(0.8 * size));
        const kel_vector m = midpoint();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawEllipse(static_cast<int>(m.x - ox) - r, static_cast<int>(m.y - oy) - r, 2 * r, 2 * r);
    }
}
