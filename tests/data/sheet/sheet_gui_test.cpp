// The data sheet on the virtual display over holders a test fills: the
// cells of every value type, rows, widths and the record label, columns
// coming and going through replayed notifications, the reset, typing into
// cells with real key strokes, and the selection exchanged with a map
// canvas of the same dispatcher.
#include <wx/combobox.h>

#include <memory>
#include <thread>

#include "base/containers/hash_table.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "tests/data/sheet/fake_holder.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "view/map_view/wxdom.h"

namespace {

using namespace sheet_test;

// Tells how often the sheet reported an edit, and replays the sheet's
// queue as the diagram does.
class replaying_observer : public kel_sheet_displayer_observer {
public:
    explicit replaying_observer(kel_sheet_displayer*& sheet) : sheet_(sheet) {}
    void on_sheet_changed() override {
        ++changes;
        if (sheet_) sheet_->flush_notifications();
    }
    int changes = 0;

private:
    kel_sheet_displayer*& sheet_;
};

struct sheet_fixture : ::testing::Test, shown_sheet {
    std::vector<std::unique_ptr<fake_holder>> holders;
    std::unique_ptr<replaying_observer> observer;

    void SetUp() override {
        open();
        observer = std::make_unique<replaying_observer>(sheet);
        sheet->set_observer(observer.get());
    }
    void TearDown() override {
        close();
        holders.clear();
    }
    fake_holder* key(std::uint32_t rows) {
        holders.emplace_back(make_key_holder(rows));
        holders.back()->attach_displayer(sheet, true);
        return holders.back().get();
    }
    fake_holder* add_column(const std::string& name, std::int16_t type, std::uint32_t rows, bool editable = false) {
        holders.emplace_back(new fake_holder(name, type, rows));
        holders.back()->set_flag(kel_dt_column_editable, editable);
        return holders.back().get();
    }
    void attach(fake_holder* h) { h->attach_displayer(sheet, false); }
    std::vector<std::string> choices() const {
        std::vector<std::string> out;
        for (const wxString& c : sheet->choices()) out.push_back(utf8(c));
        return out;
    }
    wxColour text_colour(int row, int col) { return sheet->GetCellTextColour(row, col); }
};

// ---- cells, rows and widths

// One column per type: the texts of the conversion table, "----" where a
// value is missing, matrix columns empty and grey even when editable;
// editable columns black, the others grey and read-only.
TEST_F(sheet_fixture, each_type_fills_its_column_and_its_look) {
    key(3);
    struct col_case {
        const char* name;
        std::int16_t type;
        bool editable;
        void (*fill)(fake_holder&);
        std::vector<std::string> texts;
    };
    const col_case cases[] = {
        {"int", 1, true, [](fake_holder& h) { h.set_int(1, 5), h.set_int(3, -2); }, {"5", "----", "-2"}},
        {"num", 2, false, [](fake_holder& h) { h.set_real(1, 0.25), h.set_real(2, 1e12); }, {"0.25", "1e+12", "----"}},
        {"bool", 3, true, [](fake_holder& h) { h.set_byte(1, 1), h.set_byte(2, 0); }, {"X", "", "----"}},
        {"char", 4, true, [](fake_holder& h) { h.set_int(1, 'a'), h.set_int(2, 0xE9); }, {"a", "\xC3\xA9", "----"}},
        {"text", 5, true, [](fake_holder& h) { h.set_text(2, "two"); }, {"----", "two", "----"}},
        {"class", 9, true, [](fake_holder& h) { h.set_int(1, 2); }, {"2", "----", "----"}},
        {"quality",
         10,
         true,
         [](fake_holder& h) {
             h.labels = {"low", "high"}, h.set_int(1, 2), h.set_int(2, 1);
         },
         {"high", "low", "----"}},
        {"file",
         17,
         false,
         [](fake_holder& h) { h.set_path_text(3, "/home/ann/b.txt"); },
         {"----", "----", "/home/ann/b.txt"}},
        {"byte", 18, true, [](fake_holder& h) { h.set_byte(2, 255); }, {"----", "255", "----"}},
        {"matrix", 11, true, [](fake_holder& h) { h.set_real(1, 4.0); }, {"", "", ""}},
    };
    for (const col_case& c : cases) {
        fake_holder* h = add_column(c.name, c.type, c.type == 11 ? 9 : 3, c.editable);
        c.fill(*h);
        attach(h);
    }
    ASSERT_EQ(sheet->GetNumberCols(), 1 + static_cast<int>(std::size(cases)));
    EXPECT_EQ(sheet->GetNumberRows(), 3);  // the matrix's 9 rows add none
    EXPECT_EQ(column(0), (std::vector<std::string>{"e1-entity 1", "e2-entity 2", "e3-entity 3"}));
    int col = 1;
    for (const col_case& c : cases) {
        EXPECT_EQ(label_of(col), c.name);
        EXPECT_EQ(column(col), c.texts) << c.name;
        const bool editable = c.editable && c.type != 11;
        EXPECT_EQ(sheet->IsReadOnly(0, col), !editable) << c.name;
        EXPECT_EQ(text_colour(0, col), editable ? wxColour(0, 0, 0) : wxColour(120, 120, 120)) << c.name;
        ++col;
    }
    // The key column: read-only, default colour, its holder no longer
    // editable.
    EXPECT_TRUE(sheet->IsReadOnly(0, 0));
    EXPECT_FALSE(holders[0]->has_column_flag(kel_dt_column_editable));
    EXPECT_EQ(sheet->get_column_count(), std::size(cases));
    EXPECT_EQ(sheet->get_column_holder(2), holders[1].get());
    EXPECT_EQ(sheet->get_column_holder(1), nullptr);
    EXPECT_EQ(sheet->get_key_holder(), holders[0].get());
    EXPECT_EQ(sheet->select_column(nullptr, 0), nullptr);
    EXPECT_EQ(sheet->selected_column(), 1u);
    EXPECT_EQ(sheet->select_column(nullptr, 99), holders.back().get());
    EXPECT_EQ(sheet->selected_column(), sheet->holder_count());
}

// A matrix key holder (a module whose result is a matrix, in a sheet of its
// own): its n x n pairs are the rows, its cells column 0; the matrix
// columns beside it are the same pairs and show their cells, numbers and
// classes; all read-only.
TEST_F(sheet_fixture, a_matrix_key_holder_shows_its_pairs_and_the_matrix_columns_beside_it) {
    holders.emplace_back(new fake_holder("distances", 11, 4));
    fake_holder* pairs = holders.back().get();
    pairs->set_real(1, 0), pairs->set_real(2, 2.5), pairs->set_real(3, 2.5);
    pairs->attach_displayer(sheet, true);
    fake_holder* fold = add_column("fold", 11, 4, true);
    fold->set_real(3, 5);
    attach(fold);
    fake_holder* classes = add_column("classes", 12, 4);
    classes->set_int(2, 3);
    attach(classes);
    EXPECT_EQ(sheet->GetNumberRows(), 4);
    EXPECT_EQ(utf8(label->GetLabel()), "4 records");
    EXPECT_EQ(column(0), (std::vector<std::string>{"0", "2.5", "2.5", "----"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"----", "----", "5", "----"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"----", "3", "----", "----"}));
    for (int col = 0; col < 3; ++col) EXPECT_TRUE(sheet->IsReadOnly(1, col)) << col;
}

// A key holder whose rows are pairs (a matrix's sheet: the names of its
// pairs as texts): the matrix columns beside it show their cells; beside a
// key of texts that are no pairs they stay empty. A column's holder that
// announces its name change as a key (a module that is the key of its own
// sheet to the engine, its values a column of it) is relabelled where it
// stands.
TEST_F(sheet_fixture, matrix_columns_show_their_cells_beside_a_key_of_pairs_only) {
    for (const bool pairs : {true, false}) {
        SCOPED_TRACE(pairs ? "pairs" : "texts");
        holders.clear();
        holders.emplace_back(new fake_holder("Identifiers", 5, 4));
        fake_holder* names = holders.back().get();
        for (std::uint32_t r = 1; r <= 4; ++r)
            names->set_text(r, std::string(r <= 2 ? "A>" : "B>") + "AB"[(r - 1) % 2]);
        names->set_flag(kel_dt_column_pair_rows, pairs);
        names->attach_displayer(sheet, true);
        fake_holder* distances = add_column("distances", 11, 4);
        distances->set_real(1, 0), distances->set_real(2, 2.5), distances->set_real(3, 2.5), distances->set_real(4, 0);
        attach(distances);
        EXPECT_EQ(column(0), (std::vector<std::string>{"A>A", "A>B", "B>A", "B>B"}));
        EXPECT_EQ(column(1), pairs ? (std::vector<std::string>{"0", "2.5", "2.5", "0"})
                                   : (std::vector<std::string>{"", "", "", ""}));
        // Renamed quietly, then announced as a key holder announces it.
        const kel_string renamed("kilometres", kel_charset_win);
        distances->forget_displayer();
        ASSERT_TRUE(distances->set_name(&renamed));
        sheet->on_key_name_changed(distances);
        EXPECT_EQ(label_of(1), "kilometres");
        EXPECT_EQ(label_of(0), "Identifiers");
        sheet->detach_all();
    }
}

// "0 records", "1 record", "N records"; the key holder sorts itself once its
// rows are there; a key holder whose rows drop from 10 to 4 loses rows 5
// to 10 before column 0 is refilled; a column with more rows adds rows
// whose key cells stay empty, one with fewer shows "----" below its last.
TEST_F(sheet_fixture, rows_follow_the_key_holder_and_the_label_counts_them) {
    fake_holder* k = key(0);
    EXPECT_EQ(sheet->GetNumberRows(), 0);
    EXPECT_EQ(utf8(label->GetLabel()), "0 records");
    EXPECT_EQ(k->sorts, 0);
    k->resize(1);
    k->set_text(1, "only");
    sheet->on_key_values_ready(k);
    EXPECT_EQ(utf8(label->GetLabel()), "1 record");
    EXPECT_EQ(k->sorts, 1);
    k->resize(10);
    for (std::uint32_t r = 1; r <= 10; ++r) k->set_text(r, "row " + std::to_string(r));
    sheet->on_key_values_ready(k);
    EXPECT_EQ(utf8(label->GetLabel()), "10 records");
    fake_holder* longer = add_column("longer", 1, 12);
    longer->set_int(12, 12);
    fake_holder* shorter = add_column("shorter", 1, 2);
    shorter->set_int(1, 1), shorter->set_int(2, 2);
    attach(longer);
    attach(shorter);
    EXPECT_EQ(sheet->GetNumberRows(), 12);
    EXPECT_EQ(cell(11, 0), "");
    EXPECT_EQ(cell(11, 1), "12");
    EXPECT_EQ(cell(2, 2), "----");
    k->resize(4);
    sheet->on_key_values_ready(k);
    EXPECT_EQ(sheet->GetNumberRows(), 4);
    EXPECT_EQ(column(0), (std::vector<std::string>{"row 1", "row 2", "row 3", "row 4"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"1", "2", "----", "----"}));
    EXPECT_EQ(utf8(label->GetLabel()), "4 records");
}

// Columns are fitted up to 5,000 rows and capped at 300 pixels; the key
// column stays within 150 to 300 also beyond, where nothing is fitted.
TEST_F(sheet_fixture, widths_are_fitted_up_to_5000_rows_within_their_bounds) {
    fake_holder* k = key(3);
    fake_holder* wide = add_column("wide", 5, 3);
    wide->set_text(1, std::string(200, 'W'));
    fake_holder* narrow = add_column("n", 1, 3);
    narrow->set_int(1, 1);
    attach(wide);
    attach(narrow);
    EXPECT_EQ(sheet->GetColSize(0), 150);
    EXPECT_EQ(sheet->GetColSize(1), 300);
    EXPECT_LT(sheet->GetColSize(2), 80);

    k->resize(5001);
    k->set_text(1, std::string(200, 'K'));
    narrow->resize(5001);
    sheet->SetColSize(2, 120);
    sheet->on_key_values_ready(k);
    sheet->on_column_values_ready(narrow);
    EXPECT_EQ(sheet->GetNumberRows(), 5001);
    EXPECT_GE(sheet->GetColSize(0), 150);
    EXPECT_LE(sheet->GetColSize(0), 300);
    EXPECT_EQ(sheet->GetColSize(2), 120);  // not fitted
}

// Detaching the middle one of three columns moves the third left with its
// own label and texts; notifications of holders not in the sheet change
// nothing.
TEST_F(sheet_fixture, a_detached_middle_column_takes_its_label_along) {
    key(2);
    fake_holder* a = add_column("A", 1, 2);
    fake_holder* b = add_column("B", 1, 2);
    fake_holder* c = add_column("C", 1, 2);
    a->set_int(1, 1), b->set_int(1, 2), c->set_int(1, 3);
    attach(a), attach(b), attach(c);
    b->attach_displayer(nullptr, false);
    EXPECT_EQ(b->get_displayer(), nullptr);
    ASSERT_EQ(sheet->GetNumberCols(), 3);
    EXPECT_EQ(label_of(1), "A");
    EXPECT_EQ(label_of(2), "C");
    EXPECT_EQ(cell(0, 2), "3");
    EXPECT_EQ(sheet->get_column_holder(3), c);
    sheet->on_column_values_ready(b);
    sheet->on_column_name_changed(b);
    sheet->on_column_detached(b);
    EXPECT_EQ(sheet->GetNumberCols(), 3);
    kel_string renamed("C2", kel_charset_win);
    ASSERT_TRUE(c->set_name(&renamed));
    EXPECT_EQ(label_of(2), "C2");
}

// Replayed notifications: columns appear in replay order, cleared values
// empty their column, names relabel; painting reads no holder.
TEST_F(sheet_fixture, queued_notifications_replay_in_order_and_painting_reads_no_holder) {
    fake_holder* k = key(3);
    fake_holder* first = add_column("first", 1, 3);
    fake_holder* second = add_column("second", 2, 3);
    first->set_int(1, 7);
    second->set_real(2, 2.5);
    sheet->post_column_attached(second);
    sheet->post_column_attached(first);
    sheet->post_column_values_ready(first);
    sheet->post_column_values_ready(second);
    EXPECT_EQ(sheet->GetNumberCols(), 1);  // nothing before the replay
    sheet->flush_notifications();
    EXPECT_EQ(label_of(1), "second");
    EXPECT_EQ(label_of(2), "first");
    EXPECT_EQ(cell(1, 1), "2.5");
    EXPECT_EQ(cell(0, 2), "7");

    const std::uint64_t reads = k->reads + first->reads + second->reads;
    sheet->Refresh();
    sheet->Update();
    settle(50);
    EXPECT_EQ(k->reads + first->reads + second->reads, reads);

    sheet->post_column_values_cleared(first);
    sheet->post_key_values_cleared(k);
    sheet->flush_notifications();
    EXPECT_EQ(column(2), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(cell(1, 1), "2.5");
}

// A reset lets every holder go and drops the queue; the placeholder it
// leaves goes when the next key holder attaches, so that later columns
// keep their labels over their own values.
TEST_F(sheet_fixture, after_a_reset_the_next_key_holder_replaces_the_placeholder) {
    fake_holder* k = key(2);
    fake_holder* a = add_column("A", 1, 2);
    attach(a);
    sheet->post_column_values_ready(a);
    k->attach_displayer(nullptr, true);  // the key holder detaches: a reset
    EXPECT_EQ(sheet->queued_count(), 0u);
    EXPECT_EQ(sheet->GetNumberCols(), 1);
    EXPECT_EQ(sheet->holder_count(), 1u);
    EXPECT_EQ(sheet->get_key_holder(), nullptr);
    EXPECT_EQ(a->get_displayer(), nullptr);
    EXPECT_EQ(label_of(0), "");

    fake_holder* again = key(2);
    fake_holder* b = add_column("B", 1, 2);
    b->set_int(2, 42);
    attach(b);
    ASSERT_EQ(sheet->GetNumberCols(), 2);
    EXPECT_EQ(label_of(0), "key");
    EXPECT_EQ(column(0), (std::vector<std::string>{"e1-entity 1", "e2-entity 2"}));
    EXPECT_EQ(label_of(1), "B");
    EXPECT_EQ(cell(1, 1), "42");
    EXPECT_EQ(sheet->get_key_holder(), again);
    EXPECT_EQ(sheet->get_column_holder(2), b);
}

// A module renames itself while the worker computes it: the sheet is not
// touched from that thread; the new label comes with the replay.
TEST_F(sheet_fixture, a_rename_on_another_thread_waits_for_the_replay) {
    fake_holder* k = key(2);
    fake_holder* a = add_column("A", 1, 2);
    attach(a);
    std::thread worker([a, k] {
        kel_string column_name("renamed", kel_charset_win), key_name("map", kel_charset_win);
        (void)a->set_name(&column_name);
        (void)k->set_name(&key_name);
    });
    worker.join();
    EXPECT_EQ(label_of(1), "A");
    EXPECT_EQ(label_of(0), "key");
    EXPECT_EQ(sheet->queued_count(), 2u);
    sheet->flush_notifications();
    EXPECT_EQ(label_of(1), "renamed");
    EXPECT_EQ(label_of(0), "map");
}

// ---- typing

// Real key strokes into cells of each editable type; what is stored and
// what the cell shows afterwards, and one report per edit.
TEST_F(sheet_fixture, typed_texts_are_stored_by_type_and_shown_in_their_stored_form) {
    key(3);
    fake_holder* integer = add_column("int", 1, 3, true);
    fake_holder* numeric = add_column("num", 2, 3, true);
    fake_holder* classes = add_column("class", 9, 3, true);
    fake_holder* locked = add_column("locked", 2, 3, false);
    classes->thresholds = {0, 1, 2, 3, 4, 5};  // 5 classes
    for (fake_holder* h : {integer, numeric, classes, locked}) attach(h);
    sheet->SetFocus();
    settle(50);

    struct typing {
        fake_holder* holder;
        int col;
        int row;
        const char* typed;
        const char* shown;
    };
    const typing cases[] = {
        {integer, 1, 0, "abc", "----"}, {integer, 1, 1, "12.5", "12"}, {numeric, 2, 0, "1,5", "1.5"},
        {numeric, 2, 2, "3,50", "3.5"}, {classes, 3, 0, "0", "----"},  {classes, 3, 1, "16385", "----"},
        {classes, 3, 2, "7", "7"},
    };
    int reported = 0;
    for (const typing& c : cases) {
        click_at(cell_on_screen(c.row, c.col));
        type_text(c.typed);
        press(WXK_RETURN);
        EXPECT_EQ(cell(c.row, c.col), c.shown) << c.typed;
        EXPECT_EQ(c.holder->written_rows.back(), static_cast<std::uint32_t>(c.row) + 1) << c.typed;
        EXPECT_EQ(observer->changes, ++reported) << c.typed;
    }
    EXPECT_EQ(integer->commits, 2);
    EXPECT_EQ(integer->get_value(1), nullptr);
    EXPECT_EQ(*static_cast<const std::int32_t*>(integer->get_value(2)), 12);
    EXPECT_EQ(*static_cast<const double*>(numeric->get_value(1)), 1.5);
    // 7 with 5 classes: threshold 8 first set to 0.0.
    EXPECT_EQ(classes->threshold_calls, (std::vector<std::pair<std::int16_t, double>>{{8, 0.0}}));
    EXPECT_EQ(*static_cast<const std::int32_t*>(classes->get_value(3)), 7);

    // A read-only column takes no typing.
    click_at(cell_on_screen(0, 4));
    type_text("9");
    press(WXK_RETURN);
    EXPECT_TRUE(locked->written_rows.empty());
    EXPECT_EQ(cell(0, 4), "----");
    EXPECT_EQ(observer->changes, reported);
}

// A qualitative column offers its labels and "----" with free text: an
// existing label keeps its class, a new one makes class n + 1 and joins the
// list before "----". Closed classes offer the labels only, and a text
// that is no label is refused: value and cell stay.
TEST_F(sheet_fixture, qualitative_cells_choose_among_the_labels) {
    key(3);
    fake_holder* open = add_column("open", 10, 3, true);
    open->labels = {"low", "high"};
    open->set_int(1, 1);
    fake_holder* closed = add_column("closed", 10, 3, true);
    closed->labels = {"rail", "road"};
    closed->set_int(1, 2);
    closed->set_flag(kel_dt_column_closed_classes, true);
    attach(open);
    attach(closed);
    sheet->SetFocus();

    click_at(cell_on_screen(1, 1));
    EXPECT_EQ(choices(), (std::vector<std::string>{"low", "high", "----"}));
    type_text("medium");
    press(WXK_RETURN);
    EXPECT_EQ(cell(1, 1), "medium");
    EXPECT_EQ(open->labels, (std::vector<std::string>{"low", "high", "medium"}));
    EXPECT_EQ(*static_cast<const std::int32_t*>(open->get_value(2)), 3);
    EXPECT_EQ(choices(), (std::vector<std::string>{"low", "high", "medium", "----"}));
    click_at(cell_on_screen(2, 1));
    type_text("high");
    press(WXK_RETURN);
    EXPECT_EQ(*static_cast<const std::int32_t*>(open->get_value(3)), 2);
    EXPECT_EQ(open->labels.size(), 3u);

    // Closed: the editor is a list of the labels alone.
    click_at(cell_on_screen(0, 2));
    EXPECT_EQ(choices(), (std::vector<std::string>{"rail", "road"}));
    sheet->EnableCellEditControl();
    settle(50);
    wxGridCellEditor* editor = sheet->GetCellEditor(0, 2);
    auto* combo = dynamic_cast<wxComboBox*>(editor->GetControl());
    editor->DecRef();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
    EXPECT_EQ(combo->GetCount(), 2u);
    sheet->DisableCellEditControl();
    settle(20);
    // A text that is no label arriving anyway (pasted, or from an older
    // editor) is refused.
    const int changes = observer->changes;
    sheet->cells().set_text(0, 2, "air");
    wxGridEvent changed(sheet->GetId(), wxEVT_GRID_CELL_CHANGED, sheet, 0, 2);
    sheet->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(cell(0, 2), "road");
    EXPECT_TRUE(closed->written_rows.empty());
    EXPECT_EQ(closed->labels.size(), 2u);
    EXPECT_EQ(observer->changes, changes);
}

// ---- selection

// A canvas over squares carrying the key holder's ids, on the dispatcher
// with the sheet and a counting listener.
struct selection_fixture : sheet_fixture {
    kel_vect_seldispatcher dispatcher;
    counting_listener counter;
    kel_wxdom* canvas = nullptr;

    void SetUp() override {
        sheet_fixture::SetUp();
        key(10);
        canvas = new kel_wxdom(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        frame->GetSizer()->Add(canvas, 0);
        frame->Layout();
        kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
        for (int i = 1; i <= 10; ++i) {
            kel_vpoly* p = kel_create<kel_vpoly>();
            const double xy[] = {double(i), 0, i + 0.8, 0, i + 0.8, 0.8, double(i), 0.8, double(i), 0};
            ASSERT_TRUE(p->add_points_xy(xy, 5));
            kel_string id(("e" + std::to_string(i)).c_str());
            p->set_id(&id);
            (void)list->append_object(p);
        }
        ASSERT_NE(canvas->adopt_layer(list.get(), false, true, false, true), nullptr);
        for (kel_vect_sellistener* l : std::initializer_list<kel_vect_sellistener*>{sheet, canvas, &counter}) {
            ASSERT_TRUE(dispatcher.add_listener(l));
            l->set_dispatcher(&dispatcher);
        }
        settle(50);
    }
    void TearDown() override {
        for (kel_vect_sellistener* l : std::initializer_list<kel_vect_sellistener*>{sheet, canvas, &counter}) {
            dispatcher.remove_listener(l);
            l->set_dispatcher(nullptr);
        }
        sheet_fixture::TearDown();
    }
    std::vector<int> selected_rows() {
        std::vector<int> rows;
        for (int r = 0; r < sheet->GetNumberRows(); ++r)
            if (sheet->IsInSelection(r, 0)) rows.push_back(r + 1);
        return rows;
    }
    std::vector<std::string> canvas_ids() {
        std::vector<std::string> ids;
        for (int i = 1; i <= 10; ++i) {
            kel_string id(("e" + std::to_string(i)).c_str());
            if (canvas->selected_id_count(&id) > 0) ids.push_back("e" + std::to_string(i));
        }
        return ids;
    }
};

// Rows 3 to 5 by a click and a shift-click replace the selection
// elsewhere; a control-click on row 8 adds it, a second one removes it.
// The canvas hears each once, and nothing comes back to the sheet.
TEST_F(selection_fixture, rows_chosen_in_the_sheet_reach_the_canvas_once) {
    click_at(cell_on_screen(2, 0));
    click_at(cell_on_screen(4, 0), wxMOD_SHIFT);
    EXPECT_EQ(selected_rows(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(canvas_ids(), (std::vector<std::string>{"e3", "e4", "e5"}));
    click_at(cell_on_screen(7, 0), wxMOD_CONTROL);
    EXPECT_EQ(canvas_ids(), (std::vector<std::string>{"e3", "e4", "e5", "e8"}));
    settle(600);  // not a double-click
    click_at(cell_on_screen(7, 0), wxMOD_CONTROL);
    EXPECT_EQ(selected_rows(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(canvas_ids(), (std::vector<std::string>{"e3", "e4", "e5"}));
    // The last replacement, the addition and the removal: the counter hears
    // what the canvas hears, and the canvas sends nothing back.
    ASSERT_GE(counter.calls.size(), 3u);
    EXPECT_EQ(counter.calls.back(), "removed e8");
    EXPECT_EQ(counter.calls[counter.calls.size() - 2], "added e8");
    EXPECT_EQ(counter.calls[counter.calls.size() - 3], "replaced e3 e4 e5");
    for (const std::string& call : counter.calls) EXPECT_EQ(call.rfind("removed", 0) == 0, call == "removed e8");
}

// A selection made on the canvas selects the rows, and the sheet sends
// nothing back: only the canvas's own broadcasts are heard.
TEST_F(selection_fixture, a_canvas_selection_selects_rows_without_echo) {
    kel_hash_table picked;
    kel_string e2("e2"), e6("e6"), e7("e7");
    for (kel_string* id : {&e2, &e6, &e7}) ASSERT_TRUE(picked.insert_object_key(id, id));
    canvas->select_by_ids(true, &picked, true, false, true);
    settle(100);
    EXPECT_EQ(selected_rows(), (std::vector<int>{2, 6, 7}));
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"added e2 e6 e7"}));
    canvas->unselect_all(true, false, true);
    settle(100);
    EXPECT_TRUE(selected_rows().empty());
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"added e2 e6 e7", "none"}));
    // From the dispatcher: a replacement, an addition and a removal.
    kel_hash_table ids;
    kel_string e4("e4"), e9("e9");
    ASSERT_TRUE(ids.insert_object_key(&e4, &e4));
    dispatcher.broadcast_selection_set(&counter, &ids);
    EXPECT_EQ(selected_rows(), (std::vector<int>{4}));
    ids.remove_all();
    ASSERT_TRUE(ids.insert_object_key(&e9, &e9));
    dispatcher.broadcast_selection_added(&counter, &ids);
    EXPECT_EQ(selected_rows(), (std::vector<int>{4, 9}));
    dispatcher.broadcast_selection_removed(&counter, &ids);
    EXPECT_EQ(selected_rows(), (std::vector<int>{4}));
    dispatcher.broadcast_select_all(&counter);
    EXPECT_EQ(selected_rows().size(), 10u);
    dispatcher.broadcast_selection_cleared(&counter);
    EXPECT_TRUE(selected_rows().empty());
    settle(50);
    EXPECT_EQ(counter.calls.size(), 2u);
}

// ---- column labels

// A double-click on the edge between two labels fits the left column; on
// the key column's label it opens nothing; on a column's label it opens
// the input matrix dialog titled with the holder's name.
TEST_F(sheet_fixture, label_double_clicks_fit_or_open_the_input_matrix) {
    key(3);
    fake_holder* h = add_column("Values", 5, 3, true);
    h->set_text(1, std::string(30, 'v'));
    attach(h);
    sheet->SetColSize(1, 40);
    settle(30);
    dialog_answerer answer([](wxDialog*) { return wxID_CANCEL; });
    double_click_at(label_on_screen(1, 40 - 1));
    EXPECT_GT(sheet->GetColSize(1), 100);
    EXPECT_TRUE(answer.titles.empty());
    double_click_at(label_on_screen(0, 20));
    EXPECT_TRUE(answer.titles.empty());
    double_click_at(label_on_screen(1, 20));
    ASSERT_EQ(answer.titles.size(), 1u);
    EXPECT_EQ(utf8(answer.titles[0]), "Values");
    EXPECT_EQ(h->commits, 0);  // cancelled: nothing written
}

}  // namespace
