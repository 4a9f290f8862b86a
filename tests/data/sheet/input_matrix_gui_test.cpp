// The input matrix dialog over holders a test fills: the matrix form with
// its missing pairs and "Add data", the pair written where it is read,
// only changed rows written back, the two-column form with its checks,
// the export's bytes and failures, and the dialog opened from the sheet.
#include <sys/resource.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>

#include "data/sheet/input_matrix.h"
#include "geometry/screen/file_tool.h"
#include "tests/data/sheet/fake_holder.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace sheet_test;

std::string read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

kel_owned<kel_path> path_of(const std::string& native) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(native.c_str())) p.reset();
    return p;
}

// Three cities as the key holder; a numeric matrix over them with four of
// its nine pairs.
struct matrix_fixture : ::testing::Test {
    std::unique_ptr<fake_holder> key{new fake_holder("cities", 5, 3)};
    std::unique_ptr<fake_holder> flows{new fake_holder("Flows", 11, 9)};
    kel_input_matrix* dialog = nullptr;

    void SetUp() override {
        key->set_text(1, "75-Paris");
        key->set_text(2, "69-Lyon");
        key->set_text(3, "13-Marseille");
        flows->set_flag(kel_dt_column_editable, true);
        flows->set_real(pair(1, 2), 12.5);         // Paris to Lyon
        flows->set_real(pair(2, 1), 0.123456789);  // Lyon to Paris
        flows->set_real(pair(2, 3), 7);            // Lyon to Marseille
        flows->set_real(pair(3, 3), 1);            // Marseille to itself
        dialog = new kel_input_matrix(nullptr, kel_input_matrix::id_dialog, wxString());
    }
    void TearDown() override {
        dialog->Destroy();
        settle(10);
    }
    static std::uint32_t pair(std::uint32_t i, std::uint32_t j) { return (i - 1) * 3 + j; }
    std::string cell(int row, int col) const { return std::string(dialog->cells().text(row, col)); }
    void type_into(int row, const std::string& text) {
        dialog->cells().set_text(row, 2, text);
        wxGridEvent changed(dialog->grid()->GetId(), wxEVT_GRID_CELL_CHANGED, dialog->grid(), row, 2);
        dialog->grid()->GetEventHandler()->ProcessEvent(changed);
    }
};

// Four rows in source order with their labels; the five pairs without a
// value are offered by source; each row writes the pair it shows.
TEST_F(matrix_fixture, shows_the_pairs_with_values_and_offers_the_others) {
    ASSERT_TRUE(dialog->set_holders({key.get(), flows.get()}));
    EXPECT_FALSE(dialog->set_holders({key.get(), flows.get()}));  // once only
    EXPECT_TRUE(dialog->is_matrix());
    EXPECT_TRUE(dialog->add_button()->IsShown());
    ASSERT_EQ(dialog->grid()->GetNumberRows(), 4);
    EXPECT_EQ(utf8(dialog->cells().label(0)), "Source");
    EXPECT_EQ(utf8(dialog->cells().label(1)), "Target");
    EXPECT_EQ(utf8(dialog->cells().label(2)), "Value");
    const std::vector<std::vector<std::string>> rows = {{"75-Paris", "69-Lyon", "12.5"},
                                                        {"69-Lyon", "75-Paris", "0.123457"},
                                                        {"69-Lyon", "13-Marseille", "7"},
                                                        {"13-Marseille", "13-Marseille", "1"}};
    for (int g = 0; g < 4; ++g)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(g, c), rows[g][c]) << g << "," << c;
    EXPECT_EQ(dialog->mapped_row(1), pair(1, 2));
    EXPECT_EQ(dialog->mapped_row(2), pair(2, 1));
    EXPECT_EQ(dialog->mapped_row(4), pair(3, 3));
    EXPECT_EQ(dialog->missing_targets(1), (std::vector<std::string>{"75-Paris", "13-Marseille"}));
    EXPECT_EQ(dialog->missing_targets(2), (std::vector<std::string>{"69-Lyon"}));
    EXPECT_EQ(dialog->missing_targets(3), (std::vector<std::string>{"75-Paris", "69-Lyon"}));
    EXPECT_TRUE(dialog->grid()->IsReadOnly(0, 0));
    EXPECT_TRUE(dialog->grid()->IsReadOnly(0, 1));
    EXPECT_FALSE(dialog->grid()->IsReadOnly(0, 2));
}

// Editing (Paris, Lyon) changes Paris to Lyon; only that row is written,
// so Lyon to Paris keeps all its digits; a single commit follows.
TEST_F(matrix_fixture, an_edited_pair_is_written_where_it_is_read_and_only_it) {
    ASSERT_TRUE(dialog->set_holders({key.get(), flows.get()}));
    type_into(0, "30,5");
    dialog->apply_values();
    EXPECT_EQ(flows->written_rows, (std::vector<std::uint32_t>{pair(1, 2)}));
    EXPECT_EQ(*static_cast<const double*>(flows->get_value(pair(1, 2))), 30.5);
    EXPECT_EQ(*static_cast<const double*>(flows->get_value(pair(2, 1))), 0.123456789);
    EXPECT_EQ(flows->commits, 1);
}

// "Add data": the sources, the targets the chosen source lacks; the pair
// added is written at its own row once a value is typed, and stores
// nothing while its value stays empty. The pair stays offered.
TEST_F(matrix_fixture, add_a_data_offers_the_missing_targets_and_adds_the_pair) {
    ASSERT_TRUE(dialog->set_holders({key.get(), flows.get()}));
    std::vector<std::string> offered;
    dialog_answerer answer([&](wxDialog* d) {
        auto* add = dynamic_cast<kel_inputm_add*>(d);
        if (!add) return wxID_CANCEL;
        EXPECT_EQ(add->sources()->GetCount(), 3u);
        EXPECT_EQ(add->sources()->GetSelection(), 0);
        add->sources()->SetSelection(2);
        wxCommandEvent selected(wxEVT_LISTBOX, kel_inputm_add::id_sources);
        selected.SetInt(2);
        add->ProcessWindowEvent(selected);
        for (unsigned i = 0; i < add->targets()->GetCount(); ++i) offered.push_back(utf8(add->targets()->GetString(i)));
        add->targets()->SetSelection(1);
        return wxID_OK;
    });
    wxCommandEvent click(wxEVT_BUTTON, kel_input_matrix::id_add);
    dialog->ProcessWindowEvent(click);
    ASSERT_EQ(answer.titles.size(), 1u);
    EXPECT_EQ(utf8(answer.titles[0]), "Choose a source and a target");
    EXPECT_EQ(offered, (std::vector<std::string>{"75-Paris", "69-Lyon"}));
    ASSERT_EQ(dialog->grid()->GetNumberRows(), 5);
    EXPECT_EQ(cell(4, 0), "13-Marseille");
    EXPECT_EQ(cell(4, 1), "69-Lyon");
    EXPECT_EQ(cell(4, 2), "");
    EXPECT_EQ(dialog->mapped_row(5), pair(3, 2));
    EXPECT_EQ(dialog->grid()->GetGridCursorRow(), 4);
    EXPECT_EQ(dialog->grid()->GetGridCursorCol(), 2);
    EXPECT_EQ(dialog->missing_targets(3).size(), 2u);
    dialog->apply_values();
    EXPECT_TRUE(flows->written_rows.empty());
    type_into(4, "2");
    dialog->apply_values();
    EXPECT_EQ(flows->written_rows, (std::vector<std::uint32_t>{pair(3, 2)}));
    EXPECT_EQ(*static_cast<const double*>(flows->get_value(pair(3, 2))), 2.0);
    EXPECT_FALSE(dialog->add_pair("75-Paris", "Nowhere"));
}

// A value holder of 9 rows over 2 keys: three labelled columns and no row;
// OK writes nothing and commits once. A holder that is not editable hides
// the add button and writes nothing.
TEST_F(matrix_fixture, a_matrix_of_another_size_or_locked_writes_nothing) {
    key->resize(2);
    ASSERT_TRUE(dialog->set_holders({key.get(), flows.get()}));
    EXPECT_EQ(dialog->grid()->GetNumberRows(), 0);
    EXPECT_EQ(dialog->grid()->GetNumberCols(), 3);
    EXPECT_EQ(utf8(dialog->cells().label(2)), "Value");
    dialog->apply_values();
    EXPECT_TRUE(flows->written_rows.empty());
    EXPECT_EQ(flows->commits, 1);

    key->resize(3);
    flows->set_flag(kel_dt_column_editable, false);
    kel_input_matrix* locked = new kel_input_matrix(nullptr, kel_input_matrix::id_dialog, wxString());
    ASSERT_TRUE(locked->set_holders({key.get(), flows.get()}));
    EXPECT_FALSE(locked->add_button()->IsShown());
    EXPECT_TRUE(locked->grid()->IsReadOnly(0, 2));
    locked->apply_values();
    EXPECT_EQ(flows->commits, 1);
    locked->Destroy();
    EXPECT_FALSE(dialog->set_holders({key.get()}));
}

// With closed classes, a qualitative matrix cell takes existing labels
// only: another text goes back at once and is never written.
TEST_F(matrix_fixture, closed_classes_refuse_unknown_labels) {
    fake_holder kinds("kinds", 13, 9);
    kinds.labels = {"rail", "road"};
    kinds.set_int(pair(1, 2), 1);
    kinds.set_flag(kel_dt_column_editable, true);
    kinds.set_flag(kel_dt_column_closed_classes, true);
    ASSERT_TRUE(dialog->set_holders({key.get(), &kinds}));
    ASSERT_EQ(dialog->grid()->GetNumberRows(), 1);
    EXPECT_EQ(cell(0, 2), "rail");
    dialog->cells().set_text(0, 2, "air");
    wxGridEvent changed(dialog->grid()->GetId(), wxEVT_GRID_CELL_CHANGED, dialog->grid(), 0, 2, -1, -1, true);
    changed.SetString("rail");
    dialog->grid()->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(cell(0, 2), "rail");
    type_into(0, "road");
    dialog->apply_values();
    EXPECT_EQ(kinds.written_rows, (std::vector<std::uint32_t>{pair(1, 2)}));
    EXPECT_EQ(*static_cast<const std::int32_t*>(kinds.get_value(pair(1, 2))), 2);
    EXPECT_EQ(kinds.labels.size(), 2u);
}

// The exported matrix: "Identifiers" and the holder's name, then each pair
// as ids cut before their first "-", tab, the value as shown; CR LF ends.
// The extension becomes ".txt".
TEST_F(matrix_fixture, the_export_writes_the_pairs_as_the_example_shows) {
    key->resize(2);
    fake_holder two("Flows", 11, 4);
    two.set_flag(kel_dt_column_editable, true);
    two.set_real(2, 12.5);
    ASSERT_TRUE(dialog->set_holders({key.get(), &two}));
    scratch_folder folder;
    kel_owned<kel_path> target = path_of(folder.file("flows.dat"));
    ASSERT_TRUE(dialog->export_to(target.get()));
    EXPECT_EQ(read_bytes(folder.file("flows.txt")), "Identifiers\tFlows\r\n75>69\t12.5\r\n");

    // Ids holding no "-" or beginning with it stay whole.
    key->set_text(1, "-north");
    key->set_text(2, "B");
    kel_input_matrix* other = new kel_input_matrix(nullptr, kel_input_matrix::id_dialog, wxString());
    ASSERT_TRUE(other->set_holders({key.get(), &two}));
    kel_owned<kel_path> second = path_of(folder.file("ids.txt"));
    ASSERT_TRUE(other->export_to(second.get()));
    EXPECT_EQ(read_bytes(folder.file("ids.txt")), "Identifiers\tFlows\r\n-north>B\t12.5\r\n");
    other->Destroy();
}

// The two-column form: the key column and the value column with their
// labels; its export is the labels, then each row's texts.
TEST_F(matrix_fixture, a_column_shows_beside_the_keys_and_exports_them) {
    fake_holder births("BIR74", 2, 3);
    births.set_real(1, 1091);
    births.set_real(3, 3188.5);
    ASSERT_TRUE(dialog->set_holders({key.get(), &births}));
    EXPECT_FALSE(dialog->is_matrix());
    EXPECT_FALSE(dialog->add_button()->IsShown());
    EXPECT_EQ(utf8(dialog->cells().label(0)), "cities");
    EXPECT_EQ(utf8(dialog->cells().label(1)), "BIR74");
    EXPECT_TRUE(dialog->grid()->IsReadOnly(0, 1));  // not editable: grey, read-only
    EXPECT_EQ(dialog->grid()->GetCellTextColour(0, 1), wxColour(120, 120, 120));
    EXPECT_GE(dialog->grid()->GetColSize(0), 150);
    scratch_folder folder;
    kel_owned<kel_path> target = path_of(folder.file("births.txt"));
    ASSERT_TRUE(dialog->export_to(target.get()));
    EXPECT_EQ(read_bytes(folder.file("births.txt")),
              "cities\tBIR74\r\n75-Paris\t1091\r\n69-Lyon\t----\r\n13-Marseille\t3188.5\r\n");
}

// A write that fails (the file-size limit) leaves the old file whole.
TEST_F(matrix_fixture, a_failed_export_leaves_the_old_file) {
    ASSERT_TRUE(dialog->set_holders({key.get(), flows.get()}));
    scratch_folder folder;
    const std::string file = folder.write("flows.txt", "the old export");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    kel_owned<kel_path> target = path_of(file);
    const bool written = dialog->export_to(target.get());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(read_bytes(file), "the old export");
    EXPECT_EQ(folder.listing(), "flows.txt;");
}

// Typed into a shown dialog with real key strokes: a class-number column
// shows "----" at once for "x" and for 20000; a number stays.
TEST_F(matrix_fixture, unreadable_class_numbers_show_dashes_at_once) {
    fake_holder classes("classes", 9, 3);
    classes.thresholds = {0, 1, 2, 3};
    classes.set_int(1, 1);
    classes.set_flag(kel_dt_column_editable, true);
    ASSERT_TRUE(dialog->set_holders({key.get(), &classes}));
    dialog->Show();
    dialog->Raise();
    settle(100);
    wxGrid* grid = dialog->grid();
    grid->SetFocus();
    auto cell_at = [grid](int row) {
        const wxRect r = grid->CellToRect(row, 1);
        return grid->GetGridWindow()->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    };
    const char* typed[] = {"x", "20000", "2"};
    const char* shown[] = {"----", "----", "2"};
    for (int row = 0; row < 3; ++row) {
        click_at(cell_at(row));
        type_text(typed[row]);
        press(WXK_RETURN);
        EXPECT_EQ(std::string(dialog->cells().text(row, 1)), shown[row]) << typed[row];
    }
    // One row stays selected at a time: a shift-click selects the row
    // clicked, not the range.
    click_at(cell_at(0));
    click_at(cell_at(2), wxMOD_SHIFT);
    EXPECT_EQ(grid->GetSelectedRows(), wxArrayInt(1, 2));
    dialog->apply_values();
    EXPECT_EQ(classes.written_rows, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(classes.get_value(1), nullptr);
    EXPECT_EQ(*static_cast<const std::int32_t*>(classes.get_value(3)), 2);
}

// ---- opened from the sheet

struct sheet_matrix_fixture : ::testing::Test, shown_sheet {
    std::unique_ptr<fake_holder> key{make_key_holder(3)};
    std::unique_ptr<fake_holder> values{new fake_holder("Values", 2, 3)};
    int changes = 0;
    struct counting_observer : kel_sheet_displayer_observer {
        int* count;
        void on_sheet_changed() override { ++*count; }
    } observer;

    void SetUp() override {
        open();
        observer.count = &changes;
        sheet->set_observer(&observer);
        values->set_flag(kel_dt_column_editable, true);
        values->set_real(1, 1.25);
        key->attach_displayer(sheet, true);
        values->attach_displayer(sheet, false);
    }
    void TearDown() override { close(); }

    // Opens the dialog on column 1; in its modal loop, act runs and then
    // the button is pressed.
    void run_dialog(wxWindowID button, const std::function<void(kel_input_matrix*)>& act, dialog_answerer*& used) {
        auto* answer = new dialog_answerer([&, button](wxDialog* d) {
            auto* matrix = dynamic_cast<kel_input_matrix*>(d);
            if (!matrix) return wxID_OK;  // message boxes
            matrix->CallAfter([matrix, button, act] {
                act(matrix);
                wxCommandEvent click(wxEVT_BUTTON, button);
                click.SetEventObject(matrix->FindWindow(button));
                matrix->ProcessWindowEvent(click);
            });
            return wxID_NONE;
        });
        used = answer;
        sheet->open_input_matrix(1);
    }
};

// OK writes the grid back, refills the column and tells the observer;
// Cancel changes nothing.
TEST_F(sheet_matrix_fixture, ok_applies_and_cancel_changes_nothing) {
    dialog_answerer* answer = nullptr;
    run_dialog(
        wxID_CANCEL, [](kel_input_matrix* m) { m->cells().set_text(1, 1, "9"); }, answer);
    delete answer;
    EXPECT_EQ(values->commits, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(cell(1, 1), "----");

    run_dialog(
        wxID_OK,
        [](kel_input_matrix* m) {
            m->cells().set_text(1, 1, "9,5");
            wxGridEvent changed(m->grid()->GetId(), wxEVT_GRID_CELL_CHANGED, m->grid(), 1, 1);
            m->grid()->GetEventHandler()->ProcessEvent(changed);
        },
        answer);
    delete answer;
    EXPECT_EQ(values->written_rows, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(values->commits, 1);
    EXPECT_EQ(cell(1, 1), "9.5");
    EXPECT_EQ(changes, 1);
}

// "OK and Export" asks for a text file in the file tool. Cancelled, no file
// is written but the values are applied; a file that cannot be written is
// reported and the values are applied too; a name without extension gets
// ".txt".
TEST_F(sheet_matrix_fixture, ok_and_export_applies_whatever_becomes_of_the_file) {
    scratch_folder folder;
    std::vector<kel_file_request> asked;
    kel_file_answer answer_given;
    kel_file_chooser previous = kel_set_file_chooser([&](const kel_file_request& request) {
        asked.push_back(request);
        return answer_given;
    });
    dialog_answerer* answer = nullptr;
    auto edit = [](const char* text) {
        return [text](kel_input_matrix* m) {
            m->cells().set_text(2, 1, text);
            wxGridEvent changed(m->grid()->GetId(), wxEVT_GRID_CELL_CHANGED, m->grid(), 2, 1);
            m->grid()->GetEventHandler()->ProcessEvent(changed);
        };
    };
    run_dialog(kel_input_matrix::id_export, edit("4"), answer);
    EXPECT_TRUE(answer->messages.empty());
    delete answer;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].selector, kel_file_selector::save_file);
    EXPECT_EQ(utf8(asked[0].wildcard), "Text file (*.txt)|*.txt");
    EXPECT_EQ(folder.listing(), "");
    EXPECT_EQ(cell(2, 1), "4");
    EXPECT_EQ(changes, 1);

    answer_given.chosen = true;
    answer_given.path = wxString::FromUTF8(folder.file("values").c_str());
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    run_dialog(kel_input_matrix::id_export, edit("5"), answer);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(answer->messages.size(), 1u);
    EXPECT_EQ(utf8(answer->messages[0]), "An error occurred while writing to the file");
    EXPECT_EQ(utf8(answer->titles.back()), "Message");
    delete answer;
    EXPECT_EQ(folder.listing(), "");
    EXPECT_EQ(cell(2, 1), "5");
    EXPECT_EQ(values->commits, 2);

    run_dialog(
        kel_input_matrix::id_export, [](kel_input_matrix*) {}, answer);
    delete answer;
    EXPECT_EQ(read_bytes(folder.file("values.txt")),
              "key\tValues\r\ne1-entity 1\t1.25\r\ne2-entity 2\t----\r\ne3-entity 3\t5\r\n");
    (void)kel_set_file_chooser(previous);
}

}  // namespace
