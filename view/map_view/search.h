// The object search of a map view: the user finds objects by identifier or
// name and has them selected. The view owns one search object (its field
// search); its text and options stay from one search to the next. This is
// the search without its windows: the matching, the listing lines and the
// run of a search with its decisions. The window's search
// (view/map_view_dialogs/search.h) fills in the hooks with its request and
// result dialogs; headless, the request is cancelled and nothing happens.
//
// Matching (kel_map_view::find_objects_by_text). Layers whose state is
// visible and selectable, in list order (layers without state are skipped),
// and their objects in order. Searched values are the identifier (with
// in_identifiers) and the name (with in_names), when the object has them;
// value and text are compared without accents and in upper case: partial,
// the text occurs in the value (an empty text never does); exact, both are
// equal (an empty text matches an empty value). An object is listed once.
//
// Run. The request is asked; its state (text and options) is stored
// whatever the answer; on OK the view is searched under the layer lock.
// No hit: the user is asked whether to search again. One hit: it is
// selected at once (everything else unselected). Several: they are listed
// with check boxes, all checked; OK selects the checked ones (none checked:
// the selection is cleared), "Back to the search" asks the request again,
// anything else ends the search.
//
// Hits are kept as display keys, never as addresses: a dialog runs without
// the lock and a module worker may delete objects meanwhile. The keys are
// turned back into objects under the lock when the selection is made, and
// an object that has left the view is simply not selected.
//
// Threads. GUI thread. run takes the layer lock itself (only around the
// search and each change of the selection, never while a dialog is shown),
// unless the calling thread holds it already; find_objects_by_text needs
// it held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/object.h"
#include "base/text/string.h"

class kel_map_view;
class kel_vect_object;

// One object found, as the result list shows it.
struct kel_search_hit {
    std::int32_t key = 0;  // the object's display key
    std::string line;      // its listing line, UTF-8
    bool checked = true;
};

// How the result list was left.
enum class kel_search_choice : std::uint8_t { ok, cancel, back };

class kel_map_search : public virtual kel_object {
public:
    // Names only, partial, an empty text.
    explicit kel_map_search(kel_map_view* searched) : view(searched) {}
    ~kel_map_search() override = default;

    // The whole search (see the file comment); the view's selection may
    // have changed.
    void run();

    // True when the object's identifier or name (as the options say)
    // matches the text.
    bool matches(const kel_vect_object* object) const;
    // The line of the result list: the name, " ( ", the identifier, the
    // whole cut before its last "####" when that does not start it, then
    // " )"; the name alone; the identifier alone, cut the same way; or "".
    static std::string listing_line(const kel_vect_object* object);

    kel_string text;  // in the Windows charset, as typed
    bool in_identifiers = false;
    bool in_names = true;
    bool partial = true;
    kel_map_view* view = nullptr;  // not owned

protected:
    // ---- the window's side; headless: nothing is asked
    // Shows the kept text and options in the request, once per run.
    virtual void load_request() {}
    // Asks the request and stores its state into text and the options,
    // whatever the answer; true for OK.
    virtual bool ask_request() { return false; }
    // Nothing was found: true to search again.
    virtual bool ask_search_again() { return false; }
    // Lists the hits (all checked) and lets the user choose; on ok their
    // checked flags say which to select.
    virtual kel_search_choice choose_hits(std::vector<kel_search_hit>& hits) {
        (void)hits;
        return kel_search_choice::cancel;
    }
    // The wait cursor while a search runs, the arrow after each pass.
    virtual void show_busy(bool busy) { (void)busy; }

private:
    bool matches_value(const kel_string* value) const;
    // Searches under the lock; the hits as keys and lines.
    std::vector<kel_search_hit> search();
    // Under the lock: everything unselected, then the objects that still
    // have the keys selected (notified, recorded, repainted).
    void select_keys(const std::vector<std::int32_t>& keys);
};
