// The object search without its dialogs: matching (exact and partial,
// accents and case, identifiers and names, layer states), the listing
// lines, and whole runs answered by a scripted search: one hit, several,
// none, back to the request, and objects deleted while the result list is
// open.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "tests/view/view_test_support.h"
#include "view/map_view/search.h"

namespace {

using namespace view_test;

kel_vpoly* named(double x, const char* id, const char* name) {
    kel_vpoly* p = square(x, 10, 5, id);
    if (name) {
        kel_string text(name, kel_charset_win);
        p->set_name(&text);
    }
    return p;
}

void set_text(kel_map_search& search, const char* utf8) {
    kel_string text(utf8, kel_charset_win);
    ASSERT_TRUE(search.text.assign(&text));
}

std::vector<std::string> found_ids(kel_map_view& view) {
    std::vector<std::string> out;
    kel_layers_guard hold(view);
    auto found = view.find_objects_by_text();
    for (kel_vect_object* o : *found) out.push_back(id_of(o));
    return out;
}

// Objects "a" Évora (id "PT-07"), "b" EVORA NOVA, "c" Lisboa (id
// "Lx####2"), "d" without name (id "EVO"), "e" with an empty name.
struct towns {
    test_view view;
    kel_vpoly* a = named(0, "PT-07", "Évora");
    kel_vpoly* b = named(10, "b", "EVORA NOVA");
    kel_vpoly* c = named(20, "Lx####2", "Lisboa");
    kel_vpoly* d = named(30, "EVO", nullptr);
    kel_vpoly* e = named(40, "e", "");
    kel_vlayer* layer = add_layer(view, {a, b, c, d, e});
};

TEST(Search, MatchesIdentifiersAndNamesWithoutCaseOrAccents) {
    struct match_case {
        const char* text;
        bool ids, names, partial;
        std::vector<std::string> found;
    };
    const match_case cases[] = {
        {"evora", false, true, false, {"PT-07"}},          // exact: case and accents ignored
        {"evora", false, true, true, {"PT-07", "b"}},      // partial: also inside a longer name
        {"VOR", false, true, true, {"PT-07", "b"}},        // three letters from the middle
        {"evora nova!", false, true, true, {}},            // longer than every name
        {"", false, true, true, {}},                       // partial with no text finds nothing
        {"", false, true, false, {"e"}},                   // exact with no text: the empty name
        {"evo", true, false, true, {"EVO"}},               // identifiers only
        {"evo", true, true, true, {"PT-07", "b", "EVO"}},  // both, each object once
        {"pt-07", true, true, false, {"PT-07"}},           // the identifier matches, the name does not
        {"b", true, true, true, {"b", "Lx####2"}},         // "b" in the identifier, "Lisboa" by name
        {"lisboa", false, false, true, {}},                // nowhere to search
    };
    towns t;
    for (const match_case& c : cases) {
        set_text(*t.view.search, c.text);
        t.view.search->in_identifiers = c.ids;
        t.view.search->in_names = c.names;
        t.view.search->partial = c.partial;
        EXPECT_EQ(found_ids(t.view), c.found)
            << '"' << c.text << "\" ids " << c.ids << " names " << c.names << " partial " << c.partial;
    }
}

TEST(Search, OnlyVisibleSelectableLayersAreSearchedInLayerOrder) {
    test_view view;
    add_layer(view, {named(0, "hidden", "x")}, true, false);
    add_layer(view, {named(0, "locked", "x")}, true, true, true);  // locked still counts
    add_layer(view, {named(0, "fixed", "x")}, false, true);
    add_layer(view, {named(0, "first", "x"), named(5, "second", "x")});
    // A layer without state is never searched.
    kel_vlayer* bare = add_layer(view, {named(0, "stateless", "x")});
    bare->remove_state();
    set_text(*view.search, "x");
    EXPECT_EQ(found_ids(view), (std::vector<std::string>{"locked", "first", "second"}));
}

TEST(Search, ListingLinesCutIdentifiersAtTheirLastMarker) {
    struct line_case {
        const char* id;
        const char* name;
        const char* line;
    };
    const line_case cases[] = {
        {"I", "N", "N ( I )"},
        {"I####2", "N", "N ( I )"},
        {"I####2####3", "N", "N ( I####2 )"},
        {nullptr, "N", "N"},
        {"I####2", nullptr, "I"},
        {"####2", nullptr, "####2"},  // the marker starts the text: kept
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    for (const line_case& c : cases) {
        kel_vpoly* p = named(0, c.id, c.name);
        EXPECT_EQ(kel_map_search::listing_line(p), c.line) << (c.id ? c.id : "-") << " / " << (c.name ? c.name : "-");
        kel_object::discard(p);
    }
}

// A search whose dialogs are scripted: each request pops the next entry
// (text and options, or a cancel), questions and result lists pop theirs.
class scripted_search : public kel_map_search {
public:
    struct request {
        bool ok;
        const char* text;
        bool ids = false, names = true, partial = true;
    };
    using chooser = std::function<kel_search_choice(std::vector<kel_search_hit>&)>;

    explicit scripted_search(kel_map_view* view) : kel_map_search(view) {}

    std::deque<request> requests;
    std::deque<bool> answers;
    std::deque<chooser> choices;
    // What each request showed when asked: text, ids, names, partial.
    std::vector<std::string> shown;
    std::vector<std::vector<std::string>> listed;
    int questions = 0;
    int busy_left_on = 0;
    bool lock_held_in_dialog = false;

protected:
    void load_request() override { loaded = true; }
    bool ask_request() override {
        note_lock();
        shown.push_back(std::string(loaded ? "" : "?") + text.get_utf8() + (in_identifiers ? " I" : "") +
                        (in_names ? " N" : "") + (partial ? " P" : " E"));
        if (requests.empty()) return false;
        const request r = requests.front();
        requests.pop_front();
        kel_string typed(r.text, kel_charset_win);
        (void)text.assign(&typed);
        in_identifiers = r.ids;
        in_names = r.names;
        partial = r.partial;
        return r.ok;
    }
    bool ask_search_again() override {
        note_lock();
        ++questions;
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    kel_search_choice choose_hits(std::vector<kel_search_hit>& hits) override {
        note_lock();
        std::vector<std::string> lines;
        for (const kel_search_hit& h : hits) {
            EXPECT_TRUE(h.checked);
            lines.push_back(h.line);
        }
        listed.push_back(lines);
        if (choices.empty()) return kel_search_choice::cancel;
        chooser c = choices.front();
        choices.pop_front();
        return c(hits);
    }
    void show_busy(bool busy) override { busy_left_on += busy ? 1 : -1; }

private:
    void note_lock() { lock_held_in_dialog = lock_held_in_dialog || view->layers_locked_by_this_thread(); }
    bool loaded = false;
};

struct search_run : towns {
    scripted_search* script = nullptr;
    search_run() {
        view.search = kel_make<scripted_search>(&view);
        script = static_cast<scripted_search*>(view.search.get());
    }
    ~search_run() {
        EXPECT_FALSE(script->lock_held_in_dialog) << "a dialog ran with the layer lock held";
        EXPECT_EQ(script->busy_left_on, 0);
    }
    void select_first(const std::vector<kel_vect_object*>& objects) {
        auto list = list_of(objects);
        view.select_objects(true, *list, false, false, false);
        list->remove_all();
    }
};

TEST(SearchRun, FirstSearchIsByNamePartialAndOneHitIsSelectedAtOnce) {
    search_run r;
    r.select_first({r.a, r.d});
    r.script->requests.push_back({true, "lisb"});
    r.script->run();
    EXPECT_EQ(r.script->shown, std::vector<std::string>{" N P"});
    EXPECT_TRUE(r.script->listed.empty()) << "no result list for a single hit";
    EXPECT_EQ(selected_ids(r.view), std::vector<std::string>{"Lx####2"});
    // Recorded: undo gives the former selection back.
    r.view.undo_step();
    r.view.undo_step();
    EXPECT_EQ(selected_ids(r.view), (std::vector<std::string>{"PT-07", "EVO"}));
}

TEST(SearchRun, SeveralHitsAreListedAndTheCheckedOnesSelected) {
    search_run r;
    r.script->requests.push_back({true, "ev", true, true, true});
    r.script->choices.push_back([](std::vector<kel_search_hit>& hits) {
        hits[1].checked = false;  // "EVORA NOVA"
        return kel_search_choice::ok;
    });
    r.script->run();
    ASSERT_EQ(r.script->listed.size(), 1u);
    EXPECT_EQ(r.script->listed[0], (std::vector<std::string>{"Évora ( PT-07 )", "EVORA NOVA ( b )", "EVO"}));
    EXPECT_EQ(selected_ids(r.view), (std::vector<std::string>{"PT-07", "EVO"}));

    // OK with nothing checked clears the selection.
    r.script->requests.push_back({true, "ev", true, true, true});
    r.script->choices.push_back([](std::vector<kel_search_hit>& hits) {
        for (auto& h : hits) h.checked = false;
        return kel_search_choice::ok;
    });
    r.script->run();
    EXPECT_TRUE(selected_ids(r.view).empty());
}

TEST(SearchRun, NothingFoundAsksAndBackReturnsToTheRequest) {
    search_run r;
    r.select_first({r.c});
    // Nothing, "yes" to another search; two hits, back; the request shows
    // the last input; Cancel in the list ends it.
    r.script->requests = {{true, "zzz"}, {true, "evora"}, {true, "evora", false, true, true}};
    r.script->answers = {true};
    r.script->choices = {[](std::vector<kel_search_hit>&) { return kel_search_choice::back; },
                         [](std::vector<kel_search_hit>&) { return kel_search_choice::cancel; }};
    r.script->run();
    EXPECT_EQ(r.script->questions, 1);
    EXPECT_EQ(r.script->shown, (std::vector<std::string>{" N P", "zzz N P", "evora N P"}));
    EXPECT_EQ(r.script->listed.size(), 2u);
    EXPECT_EQ(selected_ids(r.view), std::vector<std::string>{"Lx####2"}) << "nothing chosen: selection kept";

    // "No" ends at once; a cancelled request keeps what was typed.
    r.script->requests = {{true, "zzz"}};
    r.script->answers = {false};
    r.script->run();
    r.script->requests = {{false, "typed", true, false, false}};
    r.script->run();
    EXPECT_STREQ(r.view.search->text.get_utf8(), "typed");
    EXPECT_TRUE(r.view.search->in_identifiers);
    EXPECT_FALSE(r.view.search->in_names);
    EXPECT_FALSE(r.view.search->partial);
    EXPECT_EQ(selected_ids(r.view), std::vector<std::string>{"Lx####2"});
}

// The result list runs without the lock: a module worker may delete objects
// meanwhile. The hits are display keys, so what left the view is simply not
// selected.
TEST(SearchRun, ObjectsDeletedWhileTheListIsOpenAreNotSelected) {
    search_run r;
    kel_vpoly* other = named(0, "evora-2", "Evora 2");
    kel_vlayer* second = add_layer(r.view, {other});
    const std::uint16_t second_number = second->number;
    r.script->requests.push_back({true, "evora"});
    r.script->choices.push_back([&](std::vector<kel_search_hit>& hits) {
        EXPECT_EQ(hits.size(), 3u);
        std::thread worker([&] {
            kel_layers_guard hold(r.view);
            EXPECT_TRUE(r.view.delete_layer(second_number));
            auto gone = list_of({r.b});
            r.view.remove_objects(gone.get());
        });
        worker.join();
        r.view.run_queued_work();
        return kel_search_choice::ok;
    });
    r.script->run();
    EXPECT_EQ(selected_ids(r.view), std::vector<std::string>{"PT-07"});
    EXPECT_EQ(r.view.selected_count(), 1u);
}

TEST(SearchRun, HeadlessViewHasASearchThatAsksNothing) {
    towns t;
    t.view.search->run();  // the headless request is cancelled
    EXPECT_EQ(t.view.selected_count(), 0u);
    EXPECT_TRUE(t.view.search->in_names);
    EXPECT_TRUE(t.view.search->partial);
    EXPECT_FALSE(t.view.search->in_identifiers);
}

}  // namespace
