// The data sheet over real modules on the virtual display: the North
// Carolina counties (base map) feeding the indicator table (data module)
// feeding a quantization, computed by the diagram's worker while the
// interface waits, then replayed; typing into the data column rewrites the
// data file and recomputes the classes; the input matrix dialog over a
// data module's numeric matrix; the worker recomputing while the interface
// waits, replays and edits, again and again (run under ThreadSanitizer as
// well).
#include <wx/grid.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/containers/table.h"
#include "data/sheet/input_matrix.h"
#include "engine/group/diagram_thread.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "tests/modules/input/input_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace sheet_test;
using input_test::fixture;
using input_test::make_module;
using input_test::native_path;
using input_test::read_table;

class replaying_observer : public kel_sheet_displayer_observer {
public:
    kel_sheet_displayer* sheet = nullptr;
    int changes = 0;
    void on_sheet_changed() override {
        ++changes;
        if (sheet) sheet->flush_notifications();
    }
};

// The counties' diagram on its worker, and a shown sheet whose key holder
// is the base map.
struct county_sheet : ::testing::Test, shown_sheet {
    scratch_folder folder;
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;
    tq_mod_quant* quant = nullptr;
    replaying_observer observer;
    std::string data_file;

    void SetUp() override {
        ASSERT_TRUE(thread && thread->group());
        const std::string shapefile = input_test::copy_county_shapefile(folder);
        data_file = folder.file("indicators.txt");
        std::filesystem::copy_file(fixture("nc_indicators.txt"), data_file);
        dg_mod_group* group = thread->group();
        map = make_module<tq_mod_map>(group);
        dat = make_module<tq_mod_dat>(group);
        quant = make_module<tq_mod_quant>(group);
        ASSERT_TRUE(map && dat && quant);
        input_test::read_counties(*map, shapefile);
        input_test::read_county_column(*dat, data_file, 2);  // BIR74
        ASSERT_TRUE(map->can_feed(dat) && map->link_child(dat));
        ASSERT_TRUE(dat->can_feed(quant) && dat->link_child(quant));
        ASSERT_TRUE(thread->launch());

        open(wxSize(640, 600));
        observer.sheet = sheet;
        sheet->set_observer(&observer);
        map->attach_displayer(sheet, true);
    }
    void TearDown() override {
        close();
        thread->request_stop(false);
        thread->wait_for_end();
    }

    // Posts the command and waits as the interface does (the sheet may
    // paint meanwhile), then replays the sheet's queue.
    void run(const char* command, dg_mod_gen* argument = nullptr) {
        kel_table* table = nullptr;
        if (argument) {
            table = kel_create<kel_table>(false);
            ASSERT_TRUE(table && table->append(argument));
        }
        const std::int32_t id = thread->post_command_text(command, kel_charset_win, table, 2, false);
        while (thread->is_pending(id)) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            kel_sleep_ms(2);
        }
        sheet->flush_notifications();
        settle(20);
    }
    // The grid row of the county.
    int row_of(const std::string& fips) const { return row_starting(fips + "-"); }
    std::map<std::string, std::string> data_file_column(std::size_t column) const {
        return input_test::county_column(data_file, column);
    }
};

// Rows in the order of the county names, every data cell the value of the
// file's rule (Ashe's last row, Wake missing), the classes of the
// quantization rising with the values, "100 records".
TEST_F(county_sheet, shows_the_counties_with_their_values_and_classes) {
    run("ALLFROMROOT");
    ASSERT_TRUE(dat->is_done()) << input_test::report_of(*dat);
    ASSERT_TRUE(quant->is_done()) << input_test::report_of(*quant);
    ASSERT_EQ(sheet->GetNumberRows(), 100);
    ASSERT_EQ(sheet->GetNumberCols(), 3);
    EXPECT_EQ(utf8(label->GetLabel()), "100 records");
    EXPECT_EQ(label_of(0), "nc.shp");
    EXPECT_EQ(label_of(1), "BIR74");
    EXPECT_FALSE(label_of(2).empty());

    // Name order, by the names' own comparison.
    auto counties = input_test::counties();
    std::stable_sort(counties.begin(), counties.end(), [](const auto& a, const auto& b) {
        kel_string x(a.second.c_str()), y(b.second.c_str());
        return x.compare(&y) < 0;
    });
    std::vector<std::string> expected_keys;
    for (const auto& [fips, name] : counties) expected_keys.push_back(fips + "-" + name);
    EXPECT_EQ(column(0), expected_keys);

    const auto expected = read_table(fixture("nc_expected.txt"));
    ASSERT_EQ(expected.size(), 101u);
    for (std::size_t e = 1; e < expected.size(); ++e) {
        const int r = row_of(expected[e][0]);
        ASSERT_GE(r, 0) << expected[e][0];
        EXPECT_EQ(cell(r, 1), expected[e][1]) << expected[e][0];
    }
    EXPECT_EQ(cell(row_of("37009"), 1), "1");     // Ashe's last row
    EXPECT_EQ(cell(row_of("37183"), 1), "----");  // Wake
    EXPECT_EQ(cell(row_of("37183"), 2), "----");
    // Classes 1 .. n, never lower for a larger value.
    std::vector<std::pair<double, int>> by_value;
    for (int r = 0; r < 100; ++r) {
        if (cell(r, 1) == "----") continue;
        by_value.emplace_back(std::stod(cell(r, 1)), std::stoi(cell(r, 2)));
    }
    std::sort(by_value.begin(), by_value.end());
    EXPECT_EQ(by_value.front().second, 1);
    EXPECT_EQ(by_value.back().second, quant->get_class_count());
    for (std::size_t i = 1; i < by_value.size(); ++i) EXPECT_LE(by_value[i - 1].second, by_value[i].second);
    // Only the data column can be edited.
    EXPECT_TRUE(sheet->IsReadOnly(0, 0));
    EXPECT_FALSE(sheet->IsReadOnly(0, 1));
    EXPECT_TRUE(sheet->IsReadOnly(0, 2));
}

// Typed into the data column: "1,5" for the largest county makes it 1.5 in
// the rewritten file and puts it in the first class; "abc" makes a value
// missing in the file and in both columns.
TEST_F(county_sheet, typing_rewrites_the_file_and_recomputes_the_classes) {
    run("ALLFROMROOT");
    ASSERT_TRUE(quant->is_done());
    const int mecklenburg = row_of("37119");
    const int surry = row_of("37171");
    ASSERT_GE(mecklenburg, 0);
    EXPECT_EQ(cell(mecklenburg, 2), std::to_string(quant->get_class_count()));
    sheet->SetFocus();
    click_at(cell_on_screen(mecklenburg, 1));
    type_text("1,5");
    press(WXK_RETURN);
    EXPECT_EQ(cell(mecklenburg, 1), "1.5");
    EXPECT_EQ(cell(mecklenburg, 2), "1");
    EXPECT_EQ(data_file_column(2)["37119"], "1.5");
    EXPECT_EQ(observer.changes, 1);

    click_at(cell_on_screen(surry, 1));
    type_text("abc");
    press(WXK_RETURN);
    EXPECT_EQ(cell(surry, 1), "----");
    EXPECT_EQ(cell(surry, 2), "----");
    EXPECT_EQ(data_file_column(2)["37171"], "----");
    EXPECT_TRUE(std::filesystem::exists(data_file + ".bak"));
    EXPECT_EQ(observer.changes, 2);
    // Every other county keeps its value.
    const auto expected = read_table(fixture("nc_expected.txt"));
    for (std::size_t e = 1; e < expected.size(); ++e) {
        if (expected[e][0] == "37119" || expected[e][0] == "37171") continue;
        EXPECT_EQ(cell(row_of(expected[e][0]), 1), expected[e][1]) << expected[e][0];
    }
}

// The worker recomputes the whole chain while the interface waits and
// paints; the interface then replays and edits in place; five rounds.
TEST_F(county_sheet, the_worker_recomputes_while_the_interface_waits_replays_and_edits) {
    for (int round = 0; round < 5; ++round) {
        run("ALLFROMROOT");
        ASSERT_EQ(sheet->GetNumberRows(), 100);
        const int r = row_of("37001");
        ASSERT_GE(r, 0);
        const std::string typed = std::to_string(100 + round);
        sheet->cells().set_text(static_cast<std::uint32_t>(r), 1, typed);
        wxGridEvent changed(sheet->GetId(), wxEVT_GRID_CELL_CHANGED, sheet, r, 1);
        sheet->GetEventHandler()->ProcessEvent(changed);
        EXPECT_EQ(cell(r, 1), typed);
        run("NEWPARAM", quant);
        EXPECT_EQ(cell(r, 1), typed);
        EXPECT_FALSE(cell(r, 2).empty());
    }
    EXPECT_EQ(observer.changes, 5);
    EXPECT_EQ(data_file_column(2)["37001"], "104");
}

// A data module's numeric matrix over three cities has a sheet of its
// own: the pairs it holds, named "idA>idB" in the order of the entity list
// (the map's sheet sorted it by name), their cells beside them, read-only
// and grey. The input matrix dialog opened on its column shows the pairs
// over the cities, and editing the row (Paris, Lyon) changes the pair
// Paris>Lyon, not Lyon>Paris; the sheet then shows the new cell.
TEST(city_matrix, editing_paris_to_lyon_changes_that_pair) {
    scratch_folder folder;
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(input_test::square(0, 0, "75", "Paris"));
    (void)list->append_object(input_test::square(1, 0, "69", "Lyon"));
    (void)list->append_object(input_test::square(2, 0, "13", "Marseille"));
    list->update_bounds();
    const std::string map_file = input_test::write_vxf(list.get(), folder.file("cities.vxf"));
    list->delete_all();
    input_test::diagram d(map_file);
    ASSERT_TRUE(d.dat);
    d.dat->set_output_type(dg_data_type::numeric_matrix);
    ASSERT_TRUE(d.run());
    // The cells Paris>Lyon and Lyon>Paris, by the map's identifiers.
    std::map<std::string, const kel_string*> ids;
    for (const tq_entity e : d.dat->results().entities()) ids[e.head->entity_key()->to_utf8()] = e.head->entity_key();
    const double there = 12.5, back = 3;
    d.dat->set_pair_value_by_ids(ids["75"], ids["69"], &there);
    d.dat->set_pair_value_by_ids(ids["69"], ids["75"], &back);

    shown_sheet map_sheet;
    map_sheet.open();
    d.map->attach_displayer(map_sheet.sheet, true);
    // Rows in name order: Lyon, Marseille, Paris.
    EXPECT_EQ(map_sheet.column(0), (std::vector<std::string>{"69-Lyon", "13-Marseille", "75-Paris"}));
    shown_sheet shown;
    shown.open();
    d.dat->attach_displayer(shown.sheet, true);
    EXPECT_EQ(shown.column(0), (std::vector<std::string>{"69>75", "75>69"}));
    EXPECT_EQ(shown.column(1), (std::vector<std::string>{"3", "12.5"}));
    EXPECT_TRUE(shown.sheet->IsReadOnly(0, 1));

    std::vector<std::vector<std::string>> seen;
    dialog_answerer answer([&](wxDialog* dialog) {
        auto* m = dynamic_cast<kel_input_matrix*>(dialog);
        if (!m) return wxID_CANCEL;
        m->CallAfter([m, &seen] {
            for (std::uint32_t g = 0; g < m->cells().row_count(); ++g) {
                seen.push_back({std::string(m->cells().text(g, 0)), std::string(m->cells().text(g, 1)),
                                std::string(m->cells().text(g, 2))});
                if (seen.back()[0] == "75-Paris" && seen.back()[1] == "69-Lyon") {
                    m->cells().set_text(g, 2, "30");
                    wxGridEvent changed(m->grid()->GetId(), wxEVT_GRID_CELL_CHANGED, m->grid(), static_cast<int>(g), 2);
                    m->grid()->GetEventHandler()->ProcessEvent(changed);
                }
            }
            m->EndModal(wxID_OK);
        });
        return wxID_NONE;
    });
    shown.sheet->open_input_matrix(1);
    EXPECT_EQ(seen,
              (std::vector<std::vector<std::string>>{{"69-Lyon", "75-Paris", "3"}, {"75-Paris", "69-Lyon", "12.5"}}));
    // Read back through the holder, its rows the sheet's pairs.
    shown.sheet->flush_notifications();
    EXPECT_EQ(shown.column(0), (std::vector<std::string>{"69>75", "75>69"}));
    EXPECT_EQ(shown.column(1), (std::vector<std::string>{"3", "30"}));
    const void* lyon_paris = d.dat->get_value(1);
    const void* paris_lyon = d.dat->get_value(2);
    ASSERT_TRUE(paris_lyon && lyon_paris);
    EXPECT_EQ(*static_cast<const double*>(paris_lyon), 30.0);
    EXPECT_EQ(*static_cast<const double*>(lyon_paris), 3.0);
    shown.close();
    map_sheet.close();
}

}  // namespace
