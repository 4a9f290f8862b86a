// kel_listdrop: the single-column list used wherever the user orders or
// ticks a short list of named things (columns, layers, variables). Each row
// has a text, a data pointer (the owner's, never owned), a text colour (a
// shared colour) and, in a checkable list, a check box; one row can be
// dragged to a new place in the same list.
//
// Rows are 1-based in every operation; 0 or a row beyond the count is
// ignored by every setter and reads as null or unchecked.
//
// Mouse: the list handles the clicks itself, so the native list keeps no
// selection. A press on a row takes the mouse and paints the row light
// green; a release toggles the check of a checkable list (in single-check
// mode a click on an unchecked row checks it alone, on a checked row
// unchecks it) and tells the observer; a lost capture ends the gesture
// with nothing toggled. With dragging enabled a move of 6 pixels or more
// (|dx| + |dy|) from the press starts a drag of the row instead, carrying
// a kel_listdrop_data; a drop on this list moves the row, its data
// pointer, colour and check to the insertion index and tells the observer.
// While a drag of this list hovers over it the drop target keeps the
// insertion line's y and the list draws it, a blue line of width 2, over
// its rows in its paint. A drop on the row itself or just below it moves
// nothing; a drop of another list's row or of bytes that are no payload
// of this list (see listdrop_payload.h) changes nothing and tells no one.
//
// GUI thread only.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class kel_color;
class kel_listdrop;
class kel_string;

class kel_listdrop_observer {
public:
    virtual ~kel_listdrop_observer() = default;
    // After a row was moved by drag and drop.
    virtual void items_moved(kel_listdrop* list);
    // After the user ticked or unticked row `index` (1-based) by a click.
    virtual void item_checked(kel_listdrop* list, std::uint32_t index, bool checked);
};

// The dragged row: its text and the source list, in the byte form of
// listdrop_payload.h under the format "kel_listdrop_data".
class kel_listdrop_data : public wxDataObjectSimple {
public:
    static constexpr const char* format_name = "kel_listdrop_data";

    // Empty, ready to receive a drop.
    kel_listdrop_data();
    kel_listdrop_data(const wxString& text, const kel_listdrop* source);

    // The bytes as received or made.
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    using wxDataObjectSimple::GetDataHere;
    using wxDataObjectSimple::GetDataSize;
    using wxDataObjectSimple::SetData;
    size_t GetDataSize() const override;
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t length, const void* buffer) override;

private:
    std::vector<std::uint8_t> bytes_;
};

// The list's drop target: follows a drag of the list's own row with the
// insertion line and performs the move on the drop.
class kel_listdrop_tgt : public wxDropTarget {
public:
    explicit kel_listdrop_tgt(kel_listdrop* list);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

private:
    kel_listdrop* list_;
    kel_listdrop_data* data_;  // owned by the target once set
};

class kel_listdrop : public wxListCtrl {
public:
    static constexpr int drag_threshold = 6;
    static constexpr int column_margin = 12;

    kel_listdrop(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~kel_listdrop() override;

    // Appends empty rows (unchecked, white text) or deletes the last rows.
    void set_item_count(std::uint32_t n);
    // Text (charset 3), data pointer, black text on white; the check and
    // the row picture are left as they are.
    void set_item(std::uint32_t i, const kel_string* text, void* data);
    // As set_item, then the check, its background (light grey when
    // checked) and its picture.
    void set_item_checked(std::uint32_t i, const kel_string* text, void* data, bool checked);
    void set_item_colour(std::uint32_t i, const kel_color* colour);
    void remove_item(std::uint32_t i);
    void* get_item_data(std::uint32_t i) const;
    bool is_checked(std::uint32_t i) const;
    const kel_color* item_colour(std::uint32_t i) const;
    // Nothing unless checkable; in single-check mode every other row is
    // unchecked. The observer is not told.
    void set_checked(std::uint32_t i, bool checked);
    void set_checkable(bool checkable, bool single);
    void set_drag_enabled(bool enabled) { drag_enabled_ = enabled; }
    // Backgrounds, pictures and text colours from the checks and colours.
    void refresh_items();
    // White backgrounds and the rows' text colours.
    void reset_item_backgrounds();

    void set_observer(kel_listdrop_observer* observer) { observer_ = observer; }
    kel_listdrop_observer* observer() const { return observer_; }

    bool is_checkable() const { return checkable_; }
    bool is_single_check() const { return single_check_; }
    bool is_drag_enabled() const { return drag_enabled_; }
    bool is_dragging() const { return dragging_; }
    long pressed_row() const { return pressed_row_; }
    long insertion_index() const { return insertion_index_; }
    int insertion_line_y() const { return insertion_line_y_; }
    int row_height() const { return row_height_; }
    // The window that shows the rows and gets their clicks (the list's own
    // window where the toolkit has no separate one).
    wxWindow* rows_window() const { return rows_; }

    // The drop target's steps, with y in the rows window's pixels.
    void drag_over(int y);
    void drag_leave();
    // True when the bytes were taken as this list's payload.
    bool drop(std::span<const std::uint8_t> payload);

private:
    friend class kel_listdrop_rows_painter;
    bool valid_row(std::uint32_t i) const { return i >= 1 && i <= checks_.size(); }
    void apply_row_look(long row, bool with_check_look);
    void record_row_size(long row);
    void draw_insertion_line(wxDC& dc) const;
    void start_drag();

    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_size(wxSizeEvent& event);

    wxWindow* rows_ = nullptr;
    wxPoint press_point_;
    wxString drag_text_;
    std::vector<void*> item_data_;
    std::vector<const kel_color*> item_colours_;
    std::vector<std::uint8_t> checks_;
    bool dragging_ = false;
    bool drag_enabled_ = false;
    bool checkable_ = false;
    bool single_check_ = false;
    long pressed_row_ = -1;
    long insertion_index_ = 0;
    int insertion_line_y_ = -1;
    int item_width_ = 0;
    int row_height_ = 0;
    wxSize client_size_;
    std::unique_ptr<wxImageList> check_pictures_;
    kel_listdrop_observer* observer_ = nullptr;
};
