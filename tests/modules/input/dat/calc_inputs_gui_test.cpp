// The formula composer over two data modules of the North Carolina
// indicators (births 1974 and sudden infant deaths 1974, joined to the
// counties of the base map) in a live module diagram. The diagram fills
// the composer's input descriptions from the parents of the module whose
// formula is written: a parent that has already run on the worker is read
// as it is; one that never ran is first run on the worker while the
// interface waits ("RUNMODULE"), never on the interface thread.
#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/containers/typed_array.h"
#include "data/calc/calc_panel.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/formula_inputs.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/wxwin.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/noting_modules.h"

namespace calc_inputs_gui_test {

namespace {

using input_test::computes;
using input_test::fixture;
using input_test::noting_dat;
using input_test::noting_map;
using sheet_test::settle;
using sheet_test::utf8;

// Stands for the calculator: any number of numeric parents, and a compute
// that reads none of them.
class formula_owner : public tq_mod_gen {
public:
    explicit formula_owner(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::processing, dg_module_type::calculator);
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::numeric, 1, dg_unlimited);
        set_input_totals(1, 100);
    }
    bool compute() override {
        computes().note();
        return true;
    }
};

struct composer_in_diagram : ::testing::Test, diagram_window::shown_diagram {
    scratch_folder folder;
    tq_mod_builder builder;
    dg_diagicon* map_icon = nullptr;
    tq_mod_map* map = nullptr;
    std::string data_file;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<noting_map>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<noting_dat>));
        ASSERT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::calculator, tq_make_module<formula_owner>));
        const std::string shapefile = input_test::copy_county_shapefile(folder);
        data_file = folder.file("indicators.txt");
        std::filesystem::copy_file(fixture("nc_indicators.txt"), data_file);

        ASSERT_NO_FATAL_FAILURE(show(builder, wxPoint(0, 0), wxSize(900, 420)));

        map_icon = add(dg_family::map, dg_module_type::none, 40, 40);
        ASSERT_NE(map_icon, nullptr);
        map = static_cast<tq_mod_map*>(map_icon->module());
        input_test::read_counties(*map, shapefile);
    }
    void TearDown() override {
        close();
        settle(20);
    }

    // A data module reading a column of the indicators (1 = the name).
    dg_diagicon* add_data(std::int16_t column, const std::string& file, int y) {
        dg_diagicon* icon = add(dg_family::data, dg_module_type::none, 160, y);
        if (!icon) return nullptr;
        input_test::read_county_column(*static_cast<tq_mod_dat*>(icon->module()), file, column);
        return icon;
    }
};

TEST_F(composer_in_diagram, parents_never_run_are_run_on_the_worker_before_they_are_described) {
    const std::thread::id interface = std::this_thread::get_id();
    dg_diagicon* births = add_data(2, data_file, 40);   // BIR74
    dg_diagicon* deaths = add_data(3, data_file, 120);  // SID74
    dg_diagicon* missing = add_data(3, folder.file("absent.txt"), 200);
    dg_diagicon* owner_icon = add(dg_family::processing, dg_module_type::calculator, 300, 120);
    ASSERT_TRUE(births && deaths && missing && owner_icon);
    auto* owner = static_cast<formula_owner*>(owner_icon->module());

    // Births linked as the user draws the arrow: the worker computes it.
    ASSERT_TRUE(map_icon->connect_to(births));
    EXPECT_EQ(handler->take_posted(), std::vector<std::string>{"CONNECTED"});
    ASSERT_TRUE(births->module()->is_done()) << input_test::report_of(*births->module());
    // The others are linked as a loaded document links them: nothing runs.
    for (dg_diagicon* icon : {deaths, missing}) ASSERT_TRUE(map->link_child(icon->module()));
    for (dg_diagicon* icon : {births, deaths, missing}) ASSERT_TRUE(icon->module()->link_child(owner));
    EXPECT_FALSE(deaths->module()->is_done() || deaths->module()->has_failed());
    const std::size_t before = computes().count();

    const kel_calc_inputs inputs = dg_formula_inputs(*handler, *owner);
    EXPECT_EQ(handler->take_posted(), (std::vector<std::string>{"RUNMODULE", "RUNMODULE"}))
        << "one run for each parent that never ran";
    EXPECT_GE(computes().count(), before + 2);
    EXPECT_TRUE(computes().none_on(interface)) << "no module computed on the interface thread";
    EXPECT_TRUE(handler->worker_idle());
    EXPECT_TRUE(deaths->module()->is_done()) << input_test::report_of(*deaths->module());
    EXPECT_TRUE(missing->module()->has_failed());
    EXPECT_FALSE(owner->is_done() || owner->has_failed()) << "the owner itself is not run";

    // The counties of the map with a value in the table, read from the
    // fixture files themselves: Wake has no row, so 99 of the 100.
    const auto with_value = [&](std::size_t column) {
        const std::map<std::string, std::string> values = input_test::county_column(data_file, column);
        std::uint32_t n = 0;
        for (const auto& [fips, name] : input_test::counties()) {
            const auto found = values.find(fips);
            if (found != values.end() && found->second != "----") ++n;
        }
        return n;
    };
    const std::uint32_t births_count = with_value(2);
    ASSERT_EQ(births_count, 99u);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].name, "BIR74");
    EXPECT_TRUE(inputs[0].holds_values);
    EXPECT_EQ(inputs[0].available_count, births_count);
    EXPECT_EQ(inputs[1].name, "SID74");
    EXPECT_TRUE(inputs[1].holds_values);
    EXPECT_EQ(inputs[1].available_count, with_value(3));
    EXPECT_FALSE(inputs[2].holds_values) << "a failed parent holds no values";
    EXPECT_EQ(inputs[2].available_count, 0u);

    // Described again: everything has run, nothing is posted.
    const kel_calc_inputs again = dg_formula_inputs(*handler, *owner);
    EXPECT_TRUE(handler->take_posted().empty());
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].available_count, with_value(3));

    // The composer over the two indicators, as the calculator's window
    // would show it.
    const kel_calc_inputs two(inputs.begin(), inputs.begin() + 2);
    kel_owned<kel_array> thresholds = kel_make<kel_array>();
    ASSERT_TRUE(thresholds->set_text(1, "A_10", 3));
    ASSERT_TRUE(thresholds->set_text(2, "B_10", 3));
    auto* panel = new kel_calc_panel(frame, wxID_ANY, wxPoint(500, 0), wxSize(380, 380));
    panel->set_inputs(&two);
    panel->set_thresholds(thresholds.get());
    panel->fill_formula_templates();
    panel->fill_variable_names();
    panel->fill_threshold_grid();
    (void)kel_wxwin_translate_labels(frame);
    panel->Layout();
    settle(50);
    EXPECT_EQ(panel->pair_templates()->GetCount(), 8u);
    EXPECT_EQ(utf8(panel->thresholds_grid()->GetCellValue(0, 1)), "BIR74");
    EXPECT_EQ(utf8(panel->thresholds_grid()->GetCellValue(1, 1)), "SID74");
    panel->single_templates()->SetSelection(8);  // Last 10 values of A
    wxCommandEvent pick(wxEVT_LISTBOX, kel_calc_panel::id_single_templates);
    pick.SetEventObject(panel->single_templates());
    pick.SetInt(8);
    panel->single_templates()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(utf8(panel->formula_field()->GetValue()), "A>A_89") << "99 counties with a value";
    EXPECT_EQ(utf8(panel->thresholds_grid()->GetCellValue(0, 3)), "A_89");
    EXPECT_EQ(panel->light(), kel_calc_light::green);
    panel->formula_field()->SetValue("SID74/BIR74*1000>B_avg");
    EXPECT_EQ(panel->light(), kel_calc_light::red) << "inputs are A and B, not their names";
    panel->formula_field()->SetValue("B/A*1000>B_avg/A_avg*1000");
    EXPECT_EQ(panel->light(), kel_calc_light::green);
    EXPECT_TRUE(handler->take_posted().empty()) << "checking a formula runs nothing";
    EXPECT_TRUE(computes().none_on(interface));

    // The diagram beside the composer, kept for a look when asked.
    if (const char* keep = std::getenv("OSTREL_KEEP_RENDERS")) {
        panel->book()->SetSelection(4);
        settle(150);
        const std::string shot = (std::filesystem::path(keep) / "calc_panel_nc.png").string();
        EXPECT_EQ(std::system(("import -window root " + shot + " >/dev/null 2>&1").c_str()), 0);
    }
}

}  // namespace

}  // namespace calc_inputs_gui_test
