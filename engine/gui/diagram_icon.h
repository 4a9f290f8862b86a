// The nodes and edges of the diagram editor (diagram.h).
//
// An icon is a node of a directed graph: its parents are the icons linked
// into it, its children the icons it is linked to. It holds a 24 x 24
// picture with a label under it, three boxes for hit tests and repainting,
// the arrows that go from it to its children (it owns them) and the table
// of windows that show what it stands for (parameter panels, map and sheet
// panes), which it destroys when it is unlinked or deleted.
//
// Geometry of an icon at `position` (x, y), in diagram coordinates:
//   picture_box   (x + 3, y + 3)-(x + 26, y + 26); the picture's top-left
//                 corner is (x + 3, y + 3)
//   label         measured with the default GUI font (width w, descent d),
//                 drawn at (x + 14.5 - w / 2, y + 28)
//   label_box     (label x - 3, label y)-(label x + w + 6,
//                 label y + label_line_height + d + 4)
//   whole_box     picture_box united with label_box when the editor shows
//                 names, grown by 4; else picture_box grown by 1
//   selection     the 29 x 29 square at (x + 1, y + 1)
//
// A failed icon carries a red disc with a white exclamation mark over the
// lower right corner of its picture, from (x + 16, y + 16) to (x + 27,
// y + 27), inside the whole box. An icon whose last run succeeded with
// notes carries, in the same place, a blue square with rounded corners and
// a white "i"; the failed mark wins when both are set.
//
// An arrow is one link, drawn as a grey line between the centres of both
// pictures with a triangular head at its midpoint pointing to the child; a
// selected arrow's head is filled with the editor's blink colour and
// circled.
//
// The icon knows nothing of what it stands for: a derived icon answers the
// hooks (the module icon does). Everything here runs on the GUI thread.
// Failures: linking answers false and changes nothing for a null child, a
// child already linked or a graph link that cannot be made; a picture that
// cannot be read leaves the icon without one.
#pragma once

#include <wx/bitmap.h>

#include <cstdint>
#include <memory>

#include "base/containers/graph.h"
#include "base/containers/list_view.h"
#include "base/containers/table.h"
#include "base/graphics/vector.h"
#include "base/text/string.h"

class kel_wxdiagram;
class kel_wxdiagram_handler;
class kel_wxdiagarrow;
class wxDC;
class wxWindow;

class kel_wxdiagicon : public kel_graph {
public:
    // Invalid when its label or its lists cannot be made.
    explicit kel_wxdiagicon(kel_wxdiagram* window);
    // Deletes the bitmaps, closes the windows, deletes the arrows left; the
    // graph part removes any remaining link.
    ~kel_wxdiagicon() override;

    // ---- hooks: what a derived icon answers
    // The text shown while the pointer rests on the icon; the label itself.
    virtual kel_string* get_tooltip_text();
    // After set_selected stored the flag.
    virtual void on_selection_changed(bool selected);
    // After a left click on the icon that moved nothing.
    virtual void on_click() {}
    virtual void on_double_click() {}
    // Before the editor unlinks and deletes the icon.
    virtual void before_delete() {}
    // Unlinks every child, then every parent (each parent's unlink of this
    // icon), then closes every window. Hides the graph's own unlink_all,
    // which keeps no arrows.
    virtual void unlink_all();
    // After set_label stored a new label.
    virtual void on_label_changed() {}
    // Deletes a window of the table at once (nothing for null).
    virtual void destroy_window(wxWindow* shown);
    // A link the user drew (connect_to), one rebuilt from a document or a
    // drop (link_to), and an unlink.
    virtual void on_connected(kel_wxdiagicon* child);
    virtual void on_link_restored(kel_wxdiagicon* child);
    virtual void on_disconnected(kel_wxdiagicon* child);
    virtual bool can_rename() { return true; }
    virtual bool can_delete() { return true; }
    // Not asked by the editor; a derived icon forwards it.
    virtual bool spare_permission() { return true; }
    virtual bool can_link_to(kel_wxdiagicon* child);

    // ---- layout and state
    // Lays the icon out at (x, y); no repaint.
    void set_position(std::int32_t x, std::int32_t y);
    // Nothing when the text equals the label, or when check_permission is
    // set and can_rename answers false; else stores a copy, lays the icon
    // out again, has the window repaint where the old and the new label
    // are, calls on_label_changed and marks the diagram modified.
    void set_label(const kel_string* text, bool check_permission);
    // The picture from XPM data (null: none), and the checkerboard drawn
    // over it while dimmed.
    void set_picture(const char* const* xpm);
    void set_selected(bool on);
    void set_dimmed(bool on) { dimmed = on; }
    // The failed mark (no repaint).
    void set_failed(bool on) { failed = on; }
    // The notes mark (no repaint).
    void set_noted(bool on) { noted = on; }

    // ---- tests, all on the stored boxes, borders included
    bool hit_test(double x, double y) const;
    // The whole box meets the box (repainting).
    bool intersects(double x0, double y0, double x1, double y1) const;
    // The picture box meets the box (a band need not enclose the icon).
    bool touches_box(double x0, double y0, double x1, double y1) const;
    bool label_hit(double x0, double y0, double x1, double y1) const;
    // The whole box with every arrow of this icon and of its parents.
    kel_bounds get_bounds_with_arrows() const;
    // The selection square in window coordinates (diagram coordinates
    // while `relative` is false).
    wxRect refresh_rect() const;
    // The whole box, label included, the same way.
    wxRect whole_rect() const;

    void draw(wxDC& dc);

    // ---- links
    // Links the child and makes its arrow; false, with nothing changed,
    // for a null child, a child already linked or a graph link that fails.
    // connect_to calls on_connected, link_to on_link_restored; both then
    // mark the diagram modified.
    [[nodiscard]] bool connect_to(kel_wxdiagicon* child);
    [[nodiscard]] bool link_to(kel_wxdiagicon* child);
    // Removes the link and its arrow and calls on_disconnected when the
    // child is linked; marks the diagram modified in every case.
    void unlink(kel_wxdiagicon* child);
    // The arrow to the child; null when there is none.
    kel_wxdiagarrow* arrow_to(const kel_wxdiagicon* child) const;
    // The arrow at the 1-based position of `arrows`.
    kel_wxdiagarrow* arrow_at(std::uint32_t position) const;

    // ---- windows showing what the icon stands for (not owned by the
    // table, destroyed by the icon)
    void add_window(wxWindow* shown);
    // Called by those windows' destructors.
    void remove_window(wxWindow* shown);
    void close_window(wxWindow* shown);
    void close_all_windows();

    kel_wxdiagram_handler* handler() const;

    kel_wxdiagram* window = nullptr;
    kel_vector position;
    kel_vector label_position;
    kel_bounds picture_box;
    kel_bounds label_box;
    kel_bounds whole_box;
    std::unique_ptr<wxBitmap> picture;
    std::unique_ptr<wxBitmap> dim_overlay;
    kel_owned<kel_string> label;
    std::int32_t label_line_height = 8;
    kel_owned<kel_list> arrows;  // of kel_wxdiagarrow, owned; one per child, in link order
    bool selected = false;
    bool dimmed = false;
    // What the icon stands for failed: the failed mark is drawn.
    bool failed = false;
    // What the icon stands for succeeded with notes: the notes mark is drawn.
    bool noted = false;
    // Drawing subtracts the scroll offsets and draws the selection square;
    // false only while the editor draws the whole diagram as a picture.
    bool relative = true;
    kel_owned<kel_table> windows;  // of wxWindow

private:
    [[nodiscard]] bool link(kel_wxdiagicon* child, bool restored);
    // The failed mark over the picture drawn at (px, py).
    static void draw_failed_mark(wxDC& dc, int px, int py);
    // The notes mark over the picture drawn at (px, py).
    static void draw_noted_mark(wxDC& dc, int px, int py);
};

class kel_wxdiagarrow : public virtual kel_object {
public:
    kel_wxdiagarrow(kel_wxdiagram* window, kel_wxdiagicon* parent_icon, kel_wxdiagicon* child_icon);

    // The union of both pictures meets the box (repainting).
    bool intersects(double x0, double y0, double x1, double y1) const;
    // The union of both icons' whole boxes.
    kel_bounds get_bounds() const;
    void set_selected(bool on) { selected = on; }
    // The marker square (the midpoint +- size / 2) meets the box.
    bool marker_hit(double x0, double y0, double x1, double y1) const;
    // The marker square in window coordinates (see the icon's).
    wxRect refresh_rect() const;
    // The midpoint between the centres of both pictures.
    kel_vector midpoint() const;
    // The head's three corners (tip first), in diagram coordinates.
    void head_points(kel_vector corners[3]) const;

    void draw(wxDC& dc, bool with_line);

    kel_wxdiagram* window = nullptr;
    kel_wxdiagicon* parent_icon = nullptr;
    kel_wxdiagicon* child_icon = nullptr;
    // Head radius 0.6 x size, marker square size x size, selection circle
    // radius ceil(0.8 x size).
    std::int32_t size = 10;
    bool selected = false;
    bool relative = true;
};

// The icon and the arrow held by a node of the editor's and icons' lists.
inline kel_wxdiagicon* kel_icon_of(const kel_list_node* node) { return kel_list_item<kel_wxdiagicon>(node); }
inline kel_wxdiagarrow* kel_arrow_of(const kel_list_node* node) { return kel_list_item<kel_wxdiagarrow>(node); }
