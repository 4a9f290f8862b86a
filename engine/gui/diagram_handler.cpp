// The diagram handler: construction, the icon list and its order, the
// keyboard and the grid layout.
#include <wx/msgdlg.h>

#include <algorithm>
#include <vector>

#include "engine/gui/diagram.h"
#include "engine/gui/diagram_edit.h"
#include "engine/gui/diagram_icon.h"

namespace {

kel_color hsl(std::uint16_t hue, std::uint8_t lightness, std::uint8_t saturation) {
    kel_color c;
    c.set_hsl(hue, lightness, saturation);
    return c;
}

// The selected icons in list order.
std::vector<kel_wxdiagicon*> selected_icons(const kel_list& icons) {
    // The pointers are copied out, so callers can remove icons from the list while they walk the
    // result. An empty selection gives an empty vector.
    std::vector<kel_wxdiagicon*> out;
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n))
        if (kel_icon_of(n)->selected) out.push_back(kel_icon_of(n));
    return out;
}

}  // namespace

kel_wxdiagram_handler::kel_wxdiagram_handler(kel_wxdiagram* diagram_window)
    : window(diagram_window),
      blink_colour(hsl(0, 80, 0)),
      movable_tint(hsl(240, 0, 0)),
      default_tint(hsl(0, 0, 0)),
      paste_tint(hsl(120, 0, 0)) {
    // Leaves `timer` and `editor` unset when the base is not valid, which is why clear and forget
    // test them before use.
    if (!valid) return;
    tooltip_text = kel_make<kel_string>();
    if (!tooltip_text || !window) {
        valid = false;
        return;
    }
    // With this style wxWidgets does not erase the background before a paint event, so the paint
    // code has to fill the area itself.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    timer = std::make_unique<wxTimer>(window, kel_diagram_timer_id);
    // The window owns the timer, so ticks reach it as timer events carrying kel_diagram_timer_id.
    timer->Start(kel_diagram_blink_ms);
    editor = new kel_wxdiagedit(window, window);
    // The window gets a tooltip object at once, so that later texts only
    // change it.
    window->SetToolTip(wxString(87, 'M') + "\nLine");
    window->SetToolTip(wxString());
}

// Empties the diagram while the handler lives on. The timer stops first and stays stopped. The
// references to icons are dropped before the icons go, so nothing here points to a deleted icon
// while delete_all_icons runs their hooks.
void kel_wxdiagram_handler::clear() {
    if (timer) timer->Stop();
    if (editor) editor->edited_icon = nullptr;
    drag_set.remove_all();
    pressed_icon = nullptr;
    link_source = nullptr;
    delete_all_icons();
}

// Destroying a wxTimer stops it, so no tick arrives while the other members go away.
kel_wxdiagram_handler::~kel_wxdiagram_handler() { timer.reset(); }

// ==================================================================== icons

kel_wxdiagicon* kel_wxdiagram_handler::create_icon() { return kel_create<kel_wxdiagicon>(window); }

// Until append succeeds the new icon belongs to this method, which discards it on failure and
// leaves the diagram as it was. on_icon_added runs once the icon is in the list.
kel_wxdiagicon* kel_wxdiagram_handler::add_icon() {
    kel_wxdiagicon* icon = create_icon();
    if (!icon) return nullptr;
    if (!icons.append(icon)) {
        kel_object::discard(icon);
        return nullptr;
    }
    on_icon_added(icon);
    set_modified(true);
    return icon;
}

// Drops the handler's own pointers to an icon. Both deletion paths call it before the icon is
// discarded; otherwise the pressed icon, link source, drag set or editor could keep a dead
// pointer.
void kel_wxdiagram_handler::forget(kel_wxdiagicon* icon) {
    if (pressed_icon == icon) pressed_icon = nullptr;
    if (link_source == icon) link_source = nullptr;
    if (kel_list_node* n = drag_set.find_node(icon)) drag_set.remove_node(n);
    if (editor && editor->edited_icon == icon) editor->edited_icon = nullptr;
}

bool kel_wxdiagram_handler::delete_icon(kel_wxdiagicon* icon) {
    // A null icon, or one that is not in this diagram, is refused before a hook runs.
    kel_list_node* node = icon ? icons.find_node(icon) : nullptr;
    if (!node) return false;
    icon->before_delete();
    icon->unlink_all();
    forget(icon);
    // The node is looked up afresh because before_delete and the unlink hooks run derived code in
    // between.
    icons.remove_node(icons.find_node(icon));
    kel_object::discard(icon);
    set_modified(true);
    return true;
}

void kel_wxdiagram_handler::delete_all_icons() {
    // The first node is taken anew on each round, since deleting an icon removes its node. The
    // break keeps a refused deletion from looping forever on the same icon.
    while (kel_list_node* n = icons.first_node())
        if (!delete_icon(kel_icon_of(n))) break;
}

void kel_wxdiagram_handler::copy_selection() {
    // A temporary list that must not own its items: the icons stay in the diagram after it goes.
    kel_list selection(false);
    for (kel_wxdiagicon* icon : selected_icons(icons))
        if (!selection.append(icon)) return;
    if (selection.count() > 0) copy_icons(selection);
}

kel_bounds kel_wxdiagram_handler::get_icons_bounds() {
    kel_bounds box;
    // The first icon's box replaces the default one; extending the default box instead could pull
    // its own corners into the result. An empty diagram returns the default box.
    bool first = true;
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        if (first)
            box = kel_icon_of(n)->whole_box;
        else
            box.extend_to_bounds(kel_icon_of(n)->whole_box);
        first = false;
    }
    return box;
}

void kel_wxdiagram_handler::mark_saved() {
    // set_modified clears `untouched` whatever it is passed, so the flag has to be set after this
    // call.
    set_modified(false);
    untouched = true;
}

void kel_wxdiagram_handler::move_selection_in_order(bool to_end, bool mark_modified) {
    // The nodes are recorded before anything moves, so reordering the list cannot disturb the
    // walk.
    std::vector<kel_list_node*> walk;
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) walk.push_back(n);
    if (to_end) std::reverse(walk.begin(), walk.end());
    if (walk.size() < 2) return;
    bool anything = false;
    // The reference: the last icon of the walk that stayed in place.
    kel_list_node* reference = walk.front();
    for (std::size_t i = 1; i < walk.size(); ++i) {
        kel_list_node* node = walk[i];
        // A selected icon passes one unselected neighbour. With B and D selected in a, B, c, D and
        // to_end false, B goes before a, c becomes the reference, and D goes before c: B, a, D, c.
        // A selected icon next to a selected reference stays, so a block already at the edge keeps
        // its order.
        if (kel_icon_of(node)->selected && !kel_icon_of(reference)->selected) {
            icons.move_run(node, node, reference, to_end, false);
            anything = true;
        } else {
            reference = node;
        }
    }
    if (!anything) return;
    icons.renumber();
    if (mark_modified) set_modified(true);
}

// ==================================================================== hooks

void kel_wxdiagram_handler::set_modified(bool on) {
    modified = on;
    untouched = false;
}

void kel_wxdiagram_handler::on_icon_added(kel_wxdiagicon*) {}

void kel_wxdiagram_handler::on_link_refused(kel_wxdiagicon*, kel_wxdiagicon*) {}

bool kel_wxdiagram_handler::can_delete_selection() {
    // One icon that refuses blocks the whole deletion. With no icon selected the answer is true,
    // which lets a selection of arrows alone be deleted.
    for (kel_wxdiagicon* icon : selected_icons(icons))
        if (!icon->can_delete()) return false;
    return true;
}

void kel_wxdiagram_handler::copy_icons(kel_list&) {}

std::unique_ptr<wxDataObject> kel_wxdiagram_handler::make_drag_data(kel_wxdiagicon*) { return nullptr; }

// ==================================================================== keys

void kel_wxdiagram_handler::on_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    if (code == WXK_BACK || code == WXK_DELETE || (ctrl && code == 'X')) {
        if (delete_enabled && can_delete_selection()) delete_selection_by_key(ctrl && code == 'X');
    } else if (ctrl && code == 'A') {
        // Goes through set_selected so that on_selection_changed runs for the icons; arrows keep
        // their state.
        for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) kel_icon_of(n)->set_selected(true);
        window->Refresh(false);
    } else if (ctrl && code == 'C') {
        copy_selection();
    } else if (ctrl && code == 'V') {
        if (paste_enabled) paste();
    }
    // Key events go no further.
}

void kel_wxdiagram_handler::delete_selection_by_key(bool cut) {
    // Taken before anything is removed; the copying, the hooks and the deletion below all work on
    // this same set.
    const std::vector<kel_wxdiagicon*> chosen = selected_icons(icons);
    if (cut && !chosen.empty()) {
        kel_list selection(false);
        bool complete = true;
        for (kel_wxdiagicon* icon : chosen) complete = complete && selection.append(icon) != nullptr;
        if (complete) copy_icons(selection);
    }
    // A separate pass, so that before_delete runs for the whole selection while its icons and
    // links still stand.
    for (kel_wxdiagicon* icon : chosen) icon->before_delete();
    for (kel_wxdiagicon* icon : chosen) {
        icons.remove_node(icons.find_node(icon));
        icon->unlink_all();
        forget(icon);
        kel_object::discard(icon);
        set_modified(true);
    }
    // Links of the deleted icons are gone by now, so this pass finds the selected arrows between
    // icons that remain.
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        for (kel_list_node* a = icon->arrows->first_node(); a;) {
            kel_wxdiagarrow* arrow = kel_arrow_of(a);
            if (!arrow->selected) {
                a = icon->arrows->next_node(a);
                continue;
            }
            // unlink discards the arrow and removes its node, so `a` is dead afterwards and the
            // walk restarts at the front.
            icon->unlink(arrow->child_icon);
            a = icon->arrows->first_node();
        }
    }
    after_delete_selection();
    window->Refresh(false);
}

// ==================================================================== layout

std::vector<kel_vector> kel_wxdiagram_handler::arranged_positions(int W) const {
    // Computes a row-by-row grid without moving an icon, so arrange_icons and arranged_bounds
    // agree for the same width. The empty case returns early because all[0] is read below.
    const std::uint32_t n = icons.count();
    std::vector<kel_vector> at;
    if (n == 0) return at;
    std::vector<const kel_wxdiagicon*> all;
    for (kel_list_node* node = icons.first_node(); node; node = icons.next_node(node)) all.push_back(kel_icon_of(node));
    std::vector<std::int32_t> C(n);
    for (std::uint32_t i = 0; i < n; ++i) C[i] = static_cast<std::int32_t>(all[i]->whole_box.width());
    const std::int32_t w0 = static_cast<std::int32_t>(all[0]->picture_box.width());

    // The largest whole-box width of each of k columns.
    auto column_widths = [&](std::uint32_t k) {
        std::vector<std::int32_t> A(k, 0);
        for (std::uint32_t i = 0; i < n; ++i) A[i % k] = std::max(A[i % k], C[i]);
        return A;
    };
    // The largest column count that fits wins; one column is the fallback. With widths 40, 60, 50
    // and W 120, three columns need 2 + 42 + 62 + 52 = 158. Two columns are 50 and 60 wide and
    // need 2 + 52 + 62 = 116, so k is 2.
    std::uint32_t k = 1;
    for (std::uint32_t columns = n; columns >= 1; --columns) {
        std::uint32_t row = 2;
        for (std::int32_t a : column_widths(columns)) row += static_cast<std::uint32_t>(a + 2);
        if (row < static_cast<std::uint32_t>(W)) {
            k = columns;
            break;
        }
    }
    const std::vector<std::int32_t> A = column_widths(k);
    // Rounded up so that a partly filled last row counts: 3 icons in 2 columns give (3 + 1) / 2 =
    // 2 rows.
    const std::uint32_t rows = (n + k - 1) / k;
    std::vector<std::int32_t> B(rows, 0);
    for (std::uint32_t i = 0; i < n; ++i)
        B[i / k] = std::max(B[i / k], static_cast<std::int32_t>(all[i]->whole_box.height()));

    // The centring branch is reached only with a single column too wide for the window. W 40 and a
    // column of 60 give 20 - 30 = -10, which cuts both sides evenly.
    const std::int32_t x0 = W > A[0] + 2 ? 2 : W / 2 - A[0] / 2;
    std::int32_t x = x0, y = 2;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = i % k;
        // Half the column width less half the first icon's picture width, so icons with labels of
        // different lengths line up in their column.
        at.emplace_back(x + A[j] / 2 - w0 / 2, y, 0.0);
        x += A[j] + 2;
        if (j == k - 1) {
            x = x0;
            y += B[i / k];
        }
    }
    return at;
}

void kel_wxdiagram_handler::arrange_icons() {
    // Positions are computed for a view scrolled to the origin. Neither a repaint nor set_modified
    // happens here.
    scroll_x = scroll_y = 0;
    const std::vector<kel_vector> at = arranged_positions(window->GetClientSize().x);
    std::size_t i = 0;
    for (kel_list_node* node = icons.first_node(); node && i < at.size(); node = icons.next_node(node), ++i)
        kel_icon_of(node)->set_position(static_cast<std::int32_t>(at[i].x), static_cast<std::int32_t>(at[i].y));
}

kel_bounds kel_wxdiagram_handler::arranged_bounds(int client_width) const {
    const std::vector<kel_vector> at = arranged_positions(client_width);
    kel_bounds box;
    std::size_t i = 0;
    for (kel_list_node* node = icons.first_node(); node && i < at.size(); node = icons.next_node(node), ++i) {
        // An icon's boxes move with its corner.
        const kel_wxdiagicon* icon = kel_icon_of(node);
        // Works on a copy, so the icon stays put. An icon at (100, 50) with a grid place of (16,
        // 2) has its box shifted by (-84, -48).
        kel_bounds moved = icon->whole_box;
        moved.translate(kel_vector(at[i].x - icon->position.x, at[i].y - icon->position.y, 0.0));
        if (i == 0)
            box = moved;
        else
            box.extend_to_bounds(moved);
    }
    return box;
}

// ==================================================================== helpers

kel_wxdiagicon* kel_wxdiagram_handler::icon_at(double x, double y, bool top_first) const {
    // Where pictures overlap, top_first gives the icon latest in the list, otherwise the earliest.
    // hit_test looks at the picture, so a point on a label finds nothing.
    if (top_first) {
        for (kel_list_node* n = icons.last_node(); n; n = icons.previous_node(n))
            if (kel_icon_of(n)->hit_test(x, y)) return kel_icon_of(n);
        return nullptr;
    }
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n))
        if (kel_icon_of(n)->hit_test(x, y)) return kel_icon_of(n);
    return nullptr;
}

void kel_wxdiagram_handler::deselect_all() {
    // Icons go through their selection hook, arrows just lose the flag. No repaint is asked for.
    for (kel_list_node* n = icons.first_node(); n; n = icons.next_node(n)) {
        kel_wxdiagicon* icon = kel_icon_of(n);
        icon->set_selected(false);
        for (kel_list_node* a = icon->arrows->first_node(); a; a = icon->arrows->next_node(a))
            kel_arrow_of(a)->set_selected(false);
    }
}
