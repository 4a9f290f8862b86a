/*
 * Keeps a list control's rows in step with parallel vectors of data pointers, colours and checks,
 * and turns raw mouse events into ticks and row moves. A press picks the row and captures the
 * mouse; the release then toggles its check, unless enough movement has first turned the press
 * into a drag. During the drag the drop target forwards positions and the final bytes to the list,
 * which tracks an insertion gap and reorders control and vectors together. The vectors are indexed
 * from 0 like the control's rows, while the public operations and the observer count from 1.
 */
#include "widgets/lists/listdrop.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cstdlib>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "widgets/lists/check_pictures.h"
#include "widgets/lists/listdrop_payload.h"

namespace {

const wxColour checked_background(220, 220, 220);
const wxColour pressed_background(220, 255, 220);
const wxColour line_colour(0, 0, 255);
constexpr int drop_line_width = 2;

wxColour wx_colour(const kel_color* c) { return c ? wxColour(c->red, c->green, c->blue) : *wxBLACK; }

// Moves the element at `from` so that it stands at `to` (both 0-based).
template <class T>
void move_element(std::vector<T>& v, std::size_t from, std::size_t to) {
    // Covers unsigned positions only, so callers holding signed rows must check for negatives
    // before the cast.
    if (from >= v.size() || to >= v.size() || from == to) return;
    // In A B C D, moving 1 to 3 rotates B past C and D and gives A C D B; moving 3 to 1 gives A D
    // B C. The elements between shift by one and keep their order.
    if (from < to)
        std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
        std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}

}  // namespace

// ---- observer

void kel_listdrop_observer::items_moved(kel_listdrop*) {}
void kel_listdrop_observer::item_checked(kel_listdrop*, std::uint32_t, bool) {}

// ---- the dragged data

kel_listdrop_data::kel_listdrop_data() : wxDataObjectSimple(wxDataFormat(format_name)) {}

kel_listdrop_data::kel_listdrop_data(const wxString& text, const kel_listdrop* source)
    : wxDataObjectSimple(wxDataFormat(format_name)), bytes_(kel_listdrop_payload(kel_wx_text_cp1252(text), source)) {}

size_t kel_listdrop_data::GetDataSize() const { return bytes_.size(); }

bool kel_listdrop_data::GetDataHere(void* buffer) const {
    if (!buffer) return false;
    std::copy(bytes_.begin(), bytes_.end(), static_cast<std::uint8_t*>(buffer));
    return true;
}

bool kel_listdrop_data::SetData(size_t length, const void* buffer) {
    const auto* begin = static_cast<const std::uint8_t*>(buffer);
    // A null buffer leaves the object empty, and the payload check refuses empty bytes, so such a
    // drop moves nothing.
    if (begin)
        bytes_.assign(begin, begin + length);
    else
        bytes_.clear();
    return true;
}

// ---- the drop target

kel_listdrop_tgt::kel_listdrop_tgt(kel_listdrop* list) : list_(list), data_(new kel_listdrop_data) {
    SetDataObject(data_);
}

wxDragResult kel_listdrop_tgt::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) {
    return OnDragOver(x, y, suggested);
}

wxDragResult kel_listdrop_tgt::OnDragOver(wxCoord, wxCoord y, wxDragResult suggested) {
    list_->drag_over(y);
    return suggested;
}

void kel_listdrop_tgt::OnLeave() { list_->drag_leave(); }

// Accepting here is what lets the toolkit go on to OnData, where the bytes are fetched and judged.
bool kel_listdrop_tgt::OnDrop(wxCoord, wxCoord) { return true; }

wxDragResult kel_listdrop_tgt::OnData(wxCoord, wxCoord, wxDragResult suggested) {
    // GetData fills data_ through its SetData, so bytes() may be read only after it succeeds.
    if (!GetData()) return wxDragNone;
    // Refused bytes give no result, so that no source takes its data for
    // moved.
    return list_->drop(data_->bytes()) ? suggested : wxDragNone;
}

// ---- paints the insertion line over the rows, after the rows

class kel_listdrop_rows_painter : public wxEvtHandler {
public:
    explicit kel_listdrop_rows_painter(kel_listdrop* list) : list_(list) {}

    // Pushed in front of the rows window's own handler, so it sees each event first; whatever is
    // not a paint takes the usual route down the chain.
    bool ProcessEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_PAINT || !GetNextHandler()) return wxEvtHandler::ProcessEvent(event);
        // The rows paint themselves first; the line goes on top in the same
        // paint.
        GetNextHandler()->ProcessEvent(event);
        if (list_->insertion_line_y_ >= 0) {
            wxPaintDC dc(list_->rows_);
            list_->draw_insertion_line(dc);
        }
        // The rows' handler has already run above, so the event is reported as handled to keep it
        // from being processed again.
        return true;
    }

private:
    kel_listdrop* list_;
};

// ---- the list

kel_listdrop::kel_listdrop(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxListCtrl(parent, id, position, size, wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator,
                 "listCtrl") {
    check_pictures_ = std::make_unique<wxImageList>(12, 12, true, 2);
    // The order fixes the picture indices: SetItemImage is given 0 for unchecked and 1 for
    // checked.
    check_pictures_->Add(wxBitmap(kel_check_pictures::unchecked_xpm));
    check_pictures_->Add(wxBitmap(kel_check_pictures::checked_xpm));
    InsertColumn(0, wxString());

    // The generic list shows its rows in a child window, which gets the
    // clicks and the drops.
    rows_ = GetChildren().empty() ? this : GetChildren().front();
    if (rows_ != this) rows_->PushEventHandler(new kel_listdrop_rows_painter(this));
    rows_->Bind(wxEVT_LEFT_DOWN, &kel_listdrop::on_left_down, this);
    rows_->Bind(wxEVT_MOTION, &kel_listdrop::on_motion, this);
    rows_->Bind(wxEVT_LEFT_UP, &kel_listdrop::on_left_up, this);
    rows_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &kel_listdrop::on_capture_lost, this);
    // Not skipped, so the native list never acts on them. The second press of a double click
    // arrives as this event and takes no capture, so its release toggles nothing: a double click
    // changes the check once.
    rows_->Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    rows_->Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    Bind(wxEVT_SIZE, &kel_listdrop::on_size, this);
    SetDropTarget(new kel_listdrop_tgt(this));
}

kel_listdrop::~kel_listdrop() {
    // A pushed handler must be taken off before its window is destroyed; the rows window is a
    // child and still exists here. The argument true also deletes the handler.
    if (rows_ && rows_ != this) rows_->PopEventHandler(true);
}

void kel_listdrop::set_item_count(std::uint32_t n) {
    while (static_cast<std::uint32_t>(GetItemCount()) < n) InsertItem(GetItemCount(), wxString());
    while (static_cast<std::uint32_t>(GetItemCount()) > n) DeleteItem(GetItemCount() - 1);
    // The vectors must end at the same length as the control, since valid_row tests against
    // checks_ and the row loops run to its size.
    item_data_.resize(n, nullptr);
    checks_.resize(n, 0);
    item_colours_.resize(n, kel_color_white);
}

void kel_listdrop::record_row_size(long row) {
    wxRect rect;
    if (!GetItemRect(row, rect)) return;
    // An implausible size is ignored and the last good one kept; drag_over multiplies the height
    // by the row count to find the end of the rows.
    if (rect.width >= 1 && rect.width <= 9999) item_width_ = rect.width;
    if (rect.height >= 1 && rect.height <= 9999) row_height_ = rect.height;
}

void kel_listdrop::set_item(std::uint32_t i, const kel_string* text, void* data) {
    if (!valid_row(i)) return;
    const long row = static_cast<long>(i) - 1;
    SetItemText(row, kel_wx_text(text));
    item_data_[row] = data;
    // Filling a row resets its colour to black, so set_item_colour has to come after this call,
    // not before.
    item_colours_[row] = kel_color_black;
    SetItemTextColour(row, *wxBLACK);
    SetItemBackgroundColour(row, *wxWHITE);
    record_row_size(row);
}

void kel_listdrop::set_item_checked(std::uint32_t i, const kel_string* text, void* data, bool checked) {
    if (!valid_row(i)) return;
    set_item(i, text, data);
    const long row = static_cast<long>(i) - 1;
    // Stored as given, whatever the mode: single-check does not clear the other rows here, and the
    // observer is not told.
    checks_[row] = checked ? 1 : 0;
    SetItemBackgroundColour(row, checked ? checked_background : *wxWHITE);
    SetItemImage(row, checked ? 1 : 0);
}

void kel_listdrop::set_item_colour(std::uint32_t i, const kel_color* colour) {
    if (!valid_row(i)) return;
    // Only the pointer is kept, so the colour must outlive its use by the row; null is drawn as
    // black.
    item_colours_[i - 1] = colour;
    refresh_items();
}

void kel_listdrop::remove_item(std::uint32_t i) {
    if (!valid_row(i)) return;
    DeleteItem(static_cast<long>(i) - 1);
    item_data_.erase(item_data_.begin() + (i - 1));
    checks_.erase(checks_.begin() + (i - 1));
    item_colours_.erase(item_colours_.begin() + (i - 1));
}

void* kel_listdrop::get_item_data(std::uint32_t i) const { return valid_row(i) ? item_data_[i - 1] : nullptr; }

bool kel_listdrop::is_checked(std::uint32_t i) const { return valid_row(i) && checks_[i - 1] != 0; }

const kel_color* kel_listdrop::item_colour(std::uint32_t i) const {
    return valid_row(i) ? item_colours_[i - 1] : nullptr;
}

void kel_listdrop::set_checked(std::uint32_t i, bool checked) {
    if (!checkable_ || !valid_row(i)) return;
    // Clearing comes first, so in single-check mode passing false leaves no row checked at all.
    if (single_check_) std::fill(checks_.begin(), checks_.end(), 0);
    checks_[i - 1] = checked ? 1 : 0;
    refresh_items();
}

void kel_listdrop::set_checkable(bool checkable, bool single) {
    checkable_ = checkable;
    single_check_ = single;
    if (checkable) {
        // SetImageList does not take ownership; check_pictures_ keeps the pictures alive for the
        // control. Switching checkable off detaches them but keeps the stored checks.
        SetImageList(check_pictures_.get(), wxIMAGE_LIST_SMALL);
        refresh_items();
    } else {
        SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    }
}

void kel_listdrop::apply_row_look(long row, bool with_check_look) {
    const bool checked = with_check_look && checks_[row] != 0;
    SetItemBackgroundColour(row, checked ? checked_background : *wxWHITE);
    if (with_check_look) SetItemImage(row, checked ? 1 : 0);
    SetItemTextColour(row, wx_colour(item_colours_[row]));
}

void kel_listdrop::refresh_items() {
    for (long row = 0; row < static_cast<long>(checks_.size()); ++row) apply_row_look(row, true);
}

void kel_listdrop::reset_item_backgrounds() {
    for (long row = 0; row < static_cast<long>(checks_.size()); ++row) apply_row_look(row, false);
}

// ---- mouse

void kel_listdrop::on_left_down(wxMouseEvent& event) {
    press_point_ = event.GetPosition();
    int flags = 0;
    pressed_row_ = HitTest(press_point_, flags);
    insertion_line_y_ = -1;
    // A press beside the rows takes no capture, and both the motion and release handlers need the
    // capture to act, so the gesture ends here.
    if (pressed_row_ == wxNOT_FOUND) return;
    if (!rows_->HasCapture()) rows_->CaptureMouse();
    if (drag_enabled_) {
        // Saved now because a drop deletes the row and inserts it again with this text.
        drag_text_ = GetItemText(pressed_row_);
        dragging_ = false;
    }
    // Without checks a background carries no state and can be whitened; a checkable list must keep
    // the grey of its checked rows.
    if (!checkable_)
        for (long row = 0; row < GetItemCount(); ++row) SetItemBackgroundColour(row, *wxWHITE);
    SetItemBackgroundColour(pressed_row_, pressed_background);
}

void kel_listdrop::on_motion(wxMouseEvent& event) {
    if (!drag_enabled_ || dragging_ || !rows_->HasCapture()) {
        event.Skip();
        return;
    }
    const wxPoint d = event.GetPosition() - press_point_;
    // A move of (3, 2) sums to 5 and is still a click; (3, 3) sums to 6 and starts the drag.
    if (std::abs(d.x) + std::abs(d.y) < drag_threshold) return;
    start_drag();
}

void kel_listdrop::start_drag() {
    rows_->ReleaseMouse();
    // Must be set before DoDragDrop, which runs the whole drag inside the call: drag_over and drop
    // do nothing while it is false.
    dragging_ = true;
    kel_listdrop_data data(drag_text_, this);
    wxDropSource source(data, rows_);
    // Returns when the drag ends, after the drop (if any) was handled.
    (void)source.DoDragDrop(wxDrag_AllowMove);
}

void kel_listdrop::on_left_up(wxMouseEvent& event) {
    if (rows_->HasCapture()) {
        rows_->ReleaseMouse();
        // The row is checked against the current size because rows may have been removed since the
        // press.
        if (checkable_ && !dragging_ && pressed_row_ >= 0 && pressed_row_ < static_cast<long>(checks_.size())) {
            const bool was = checks_[pressed_row_] != 0;
            if (was || !single_check_) {
                checks_[pressed_row_] = was ? 0 : 1;
            } else {
                std::fill(checks_.begin(), checks_.end(), 0);
                checks_[pressed_row_] = 1;
            }
            // Told after the checks are updated, so is_checked already gives the observer the new
            // state.
            if (observer_) observer_->item_checked(this, static_cast<std::uint32_t>(pressed_row_ + 1), !was);
            dragging_ = false;
        }
        // Replaces the green of the press with the colours that follow from the checks.
        refresh_items();
    }
    event.Skip();
}

void kel_listdrop::on_capture_lost(wxMouseCaptureLostEvent&) {
    // The press ends without a click: nothing toggled, the rows repainted.
    pressed_row_ = -1;
    refresh_items();
}

void kel_listdrop::on_size(wxSizeEvent& event) {
    client_size_ = GetSize();
    SetColumnWidth(0, client_size_.x - column_margin);
    event.Skip();
}

// ---- the drop target's steps

void kel_listdrop::draw_insertion_line(wxDC& dc) const {
    dc.SetPen(wxPen(line_colour, drop_line_width));
    dc.DrawLine(0, insertion_line_y_, rows_->GetClientSize().x, insertion_line_y_);
}

void kel_listdrop::drag_over(int y) {
    if (!dragging_) return;
    const long count = GetItemCount();
    long row;
    // Below the last row HitTest would find nothing, so the last row is used and the gap after it
    // stays reachable.
    if (count > 0 && y >= count * row_height_) {
        row = count - 1;
    } else if (y < 0) {
        row = 0;
    } else {
        int flags = 0;
        row = HitTest(wxPoint(1, y), flags);
    }
    wxRect rect;
    if (row < 0 || row >= count || !GetItemRect(row, rect)) return;
    // For a row at y 20 with height 20 the middle is 30: y 31 puts the line at 40 and the index
    // after the row, y 30 puts the line at 20 and the index before it.
    if (rect.y + rect.height / 2 < y) {
        insertion_line_y_ = rect.y + rect.height;
        insertion_index_ = row + 1;
    } else {
        insertion_line_y_ = rect.y;
        insertion_index_ = row;
    }
    rows_->Refresh();
}

void kel_listdrop::drag_leave() {
    insertion_line_y_ = -1;
    rows_->Refresh();
}

bool kel_listdrop::drop(std::span<const std::uint8_t> payload) {
    if (!dragging_ || !kel_listdrop_payload_is_from(payload, this)) return false;
    const long c = insertion_index_, d = pressed_row_;
    const long count = static_cast<long>(checks_.size());
    // The index names a gap, from 0 above the first row to count below the last. Gaps d and d + 1
    // both touch the dragged row, so dropping there would change nothing.
    if (d >= 0 && d < count && c >= 0 && c <= count && c != d && c != d + 1) {
        // Removing the row shifts later gaps up by one. In A B C D, dragging A (d = 0) to the gap
        // below C (c = 3) gives h = 2 and B C A D; dragging D (d = 3) to gap 1 keeps h = 1 and
        // gives A D B C.
        const long h = d < c ? c - 1 : c;
        move_element(item_colours_, static_cast<std::size_t>(d), static_cast<std::size_t>(h));
        move_element(item_data_, static_cast<std::size_t>(d), static_cast<std::size_t>(h));
        DeleteItem(d);
        InsertItem(h, drag_text_);
        if (checkable_) {
            move_element(checks_, static_cast<std::size_t>(d), static_cast<std::size_t>(h));
            // The inserted row has only its text, so its picture and colours are set again from
            // the moved vectors.
            refresh_items();
        } else {
            reset_item_backgrounds();
            Refresh();
        }
        // Control and vectors agree by now, so the observer can read the new order through
        // get_item_data.
        if (observer_) observer_->items_moved(this);
    }
    insertion_line_y_ = -1;
    rows_->Refresh();
    dragging_ = false;
    return true;
}
