#include "geometry/screen/window_fit.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>

namespace {

// Room a title bar takes beside its title: the close, maximise and minimise
// buttons and the margins around the text.
constexpr int caption_buttons_room = 3 * 32 + 24;

wxSize larger(wxSize a, wxSize b) { return wxSize(std::max(a.x, b.x), std::max(a.y, b.y)); }
wxSize smaller(wxSize a, wxSize b) { return wxSize(std::min(a.x, b.x), std::min(a.y, b.y)); }

// The title's width in the title bar's font (bold where the desktop draws it
// so, the wider of the two), with the room of its buttons.
int title_width(const wxTopLevelWindow& window) {
    if (!window.HasFlag(wxCAPTION)) return 0;
    const wxString title = window.GetTitle();
    if (title.empty()) return 0;
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.MakeBold();
    int width = 0;
    int height = 0;
    window.GetTextExtent(title, &width, &height, nullptr, nullptr, &font);
    return width + caption_buttons_room;
}

enum class fit_reason : std::uint8_t { shown, content_changed };

// Every window inside measured again on what it shows now: a control whose
// items or texts changed after it was measured (a list filled, a label
// translated) keeps an older size otherwise.
void forget_best_sizes(wxWindow& window) {
    window.InvalidateBestSize();
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel()) forget_best_sizes(*child);
}

void fit(wxTopLevelWindow& window, fit_reason reason) {
    if (window.IsFullScreen()) return;
    const wxRect area = kel_wxwin_work_area(&window);
    wxSizer* sizer = window.GetSizer();
    forget_best_sizes(window);
    const wxSize content = kel_wxwin_content_size(&window);

    wxSize minimum = content;
    if (reason == fit_reason::shown) minimum = larger(minimum, window.GetMinSize());
    minimum = smaller(minimum, area.GetSize());
    if (sizer && minimum != window.GetMinSize()) window.SetMinSize(minimum);

    const wxRect before = window.GetRect();
    wxSize size = before.GetSize();
    if (sizer) {
        if (reason == fit_reason::content_changed && !window.HasFlag(wxRESIZE_BORDER))
            size = minimum;
        else
            size = larger(size, minimum);
    }
    size = smaller(size, area.GetSize());
    const wxRect after = kel_wxwin_moved_inside(wxRect(before.GetPosition(), size), area);
    // Sized through the client area: a whole-window size the toolkit
    // undoes once the window manager's (absent) frame is accounted for.
    if (after.GetSize() != before.GetSize()) window.SetClientSize(window.WindowToClientSize(after.GetSize()));
    if (after.GetPosition() != before.GetPosition()) window.Move(after.GetPosition());
    // Laid out again at the size it keeps, on the sizes just measured.
    if (sizer) window.Layout();
}

// The dialog whose key this is, when the key is a free Escape.
wxDialog* escaped_dialog(const wxKeyEvent& event) {
    if (!kel_wxwin_is_free_escape(event)) return nullptr;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    return window ? dynamic_cast<wxDialog*>(wxGetTopLevelParent(window)) : nullptr;
}

// The toolkit's scrolling of a dialog's content, for a dialog whose content
// cannot fit the work area (the toolkit's own test also takes a dialog
// merely sized to the whole work area for one too large).
class scrolling_adapter : public wxStandardDialogLayoutAdapter {
public:
    bool CanDoLayoutAdaptation(wxDialog* dialog) override {
        if (!dialog || !dialog->GetSizer()) return false;
        const wxSize content = dialog->ClientToWindowSize(dialog->GetSizer()->GetMinSize());
        const wxSize area = kel_wxwin_work_area(dialog).GetSize();
        return content.x > area.x || content.y > area.y;
    }
};

}  // namespace

wxRect kel_wxwin_work_area(const wxWindow* window) {
    int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (index == wxNOT_FOUND) index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    if (!area.IsEmpty()) return area;
    return wxRect(wxPoint(0, 0), wxGetDisplaySize());
}

wxRect kel_wxwin_moved_inside(wxRect box, const wxRect& area) {
    box.x = std::max(area.x, std::min(box.x, area.x + area.width - box.width));
    box.y = std::max(area.y, std::min(box.y, area.y + area.height - box.height));
    return box;
}

wxSize kel_wxwin_content_size(wxTopLevelWindow* window) {
    if (!window || !window->GetSizer()) return wxSize(0, 0);
    wxSize size = window->ClientToWindowSize(window->GetSizer()->GetMinSize());
    size.x = std::max(size.x, title_width(*window));
    return size;
}

bool kel_wxwin_is_free_escape(const wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE) return false;
    for (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()); w && !w->IsTopLevel(); w = w->GetParent())
        if (auto* grid = dynamic_cast<wxGrid*>(w); grid && grid->IsCellEditControlShown()) return false;
    return true;
}

void kel_wxwin_fit_window(wxTopLevelWindow* window) {
    if (window) fit(*window, fit_reason::shown);
}

void kel_wxwin_fit_to_content(wxWindow* inside) {
    auto* window = inside ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(inside)) : nullptr;
    if (!window) return;
    inside->InvalidateBestSize();
    fit(*window, fit_reason::content_changed);
}

// ==================================================================== rules

kel_wxwin_window_rules::kel_wxwin_window_rules() : adapter_(std::make_unique<scrolling_adapter>()) {
    adaptation_was_ = wxDialog::IsLayoutAdaptationEnabled();
    adapter_was_ = wxDialog::SetLayoutAdapter(adapter_.get());
    wxDialog::EnableLayoutAdaptation(true);
    wxEvtHandler::AddFilter(this);
}

kel_wxwin_window_rules::~kel_wxwin_window_rules() {
    wxEvtHandler::RemoveFilter(this);
    wxDialog::EnableLayoutAdaptation(adaptation_was_);
    (void)wxDialog::SetLayoutAdapter(adapter_was_);
}

int kel_wxwin_window_rules::FilterEvent(wxEvent& event) {
    if (event.GetEventType() == wxEVT_SHOW) {
        auto* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
        if (window && static_cast<wxShowEvent&>(event).IsShown() && !window->IsBeingDeleted())
            fit(*window, fit_reason::shown);
        return Event_Skip;
    }
    if (event.GetEventType() == wxEVT_CHAR_HOOK && &event != redispatched_)
        return on_char_hook(static_cast<wxKeyEvent&>(event)) ? Event_Processed : Event_Skip;
    return Event_Skip;
}

bool kel_wxwin_window_rules::on_char_hook(wxKeyEvent& event) {
    wxDialog* dialog = escaped_dialog(event);
    auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!dialog || !target || !dialog->IsShown() || dialog->GetEscapeId() == wxID_NONE) return false;
    // The key goes its ordinary way first (the control, the dialog's own
    // handlers, its Cancel button); only an Escape nobody used closes it.
    wxKeyEvent copy(event);
    const wxEvent* outer = redispatched_;
    redispatched_ = &copy;
    const bool used = target->GetEventHandler()->SafelyProcessEvent(copy);
    redispatched_ = outer;
    if (copy.IsNextEventAllowed()) event.DoAllowNextEvent();
    if (!used) (void)dialog->Close();
    return true;
}
