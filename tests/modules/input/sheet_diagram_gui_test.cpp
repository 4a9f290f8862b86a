// The data sheet in a live module diagram: the counties (base map) linked
// to their indicators (data module) and on to a quantization by the
// diagram's own link gesture, each link computed by the worker while the
// interface waits; the data column appears in the sheet after the wait.
// Typing into the data column rewrites the file where it is typed and has
// the diagram post "NEWPARAM": the data module and the classes below it
// recompute on the worker, never on the interface thread, and the sheet
// shows the new classes after the wait.
#include <wx/grid.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/data/sheet/sheet_gui_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/input/input_support.h"
#include "tests/modules/input/noting_modules.h"

namespace {

using namespace sheet_test;
using input_test::computes;
using input_test::fixture;
using input_test::noting_dat;
using input_test::noting_map;

class noting_quant : public tq_mod_quant {
public:
    using tq_mod_quant::tq_mod_quant;
    bool compute() override {
        computes().note();
        return tq_mod_quant::compute();
    }
};

struct sheet_in_diagram : ::testing::Test, shown_sheet {
    scratch_folder folder;
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* map_icon = nullptr;
    dg_diagicon* dat_icon = nullptr;
    dg_diagicon* quant_icon = nullptr;
    tq_mod_map* map = nullptr;
    tq_mod_dat* dat = nullptr;
    tq_mod_quant* quant = nullptr;
    std::string data_file;

    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<noting_map>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<noting_dat>));
        ASSERT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<noting_quant>));
        const std::string shapefile = input_test::copy_county_shapefile(folder);
        data_file = folder.file("indicators.txt");
        std::filesystem::copy_file(fixture("nc_indicators.txt"), data_file);

        open(wxSize(640, 600));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(660, 0), wxSize(400, 300)));

        map_icon = diagram.add(dg_family::map, dg_module_type::none, 40, 40);
        dat_icon = diagram.add(dg_family::data, dg_module_type::none, 160, 40);
        quant_icon = diagram.add(dg_family::processing, dg_module_type::quantization, 280, 40);
        ASSERT_TRUE(map_icon && dat_icon && quant_icon);
        map = static_cast<tq_mod_map*>(map_icon->module());
        dat = static_cast<tq_mod_dat*>(dat_icon->module());
        quant = static_cast<tq_mod_quant*>(quant_icon->module());
        input_test::read_counties(*map, shapefile);
        input_test::read_county_column(*dat, data_file, 2);  // BIR74
        // The sheet of the base map, as its icon would open it.
        map->attach_displayer(sheet, true);
    }
    // The sheet goes first (its holders forget it), then the diagram.
    void TearDown() override {
        close();
        diagram.close();
        settle(20);
    }

    int row_of(const std::string& fips) const { return row_starting(fips + "-"); }
    std::map<std::string, std::string> data_file_column(std::size_t column) const {
        return input_test::county_column(data_file, column);
    }
};

TEST_F(sheet_in_diagram, a_typed_value_recomputes_on_the_worker_and_shows_after_the_wait) {
    const std::thread::id interface = std::this_thread::get_id();
    const std::size_t before = computes().count();
    // Linked as the user draws the arrows: each link computes the child.
    ASSERT_TRUE(map_icon->connect_to(dat_icon));
    EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"CONNECTED"});
    settle(50);
    ASSERT_TRUE(dat->is_done()) << input_test::report_of(*dat);
    ASSERT_EQ(sheet->GetNumberCols(), 2) << "the data column shows after the wait";
    EXPECT_EQ(label_of(1), "BIR74");
    ASSERT_TRUE(dat_icon->connect_to(quant_icon));
    EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"CONNECTED"});
    settle(50);
    ASSERT_TRUE(quant->is_done()) << input_test::report_of(*quant);
    ASSERT_EQ(sheet->GetNumberCols(), 3);
    EXPECT_GT(computes().count(), before);

    // Typed into the data column: the biggest county becomes the smallest.
    const int mecklenburg = row_of("37119");
    ASSERT_GE(mecklenburg, 0);
    EXPECT_EQ(cell(mecklenburg, 2), std::to_string(quant->get_class_count()));
    const std::size_t before_edit = computes().count();
    sheet->SetFocus();
    click_at(cell_on_screen(mecklenburg, 1));
    type_text("1,5");
    press(WXK_RETURN);
    settle(100);
    EXPECT_EQ(diagram.handler->take_posted(), std::vector<std::string>{"NEWPARAM"}) << "the edit went to the worker";
    EXPECT_GT(computes().count(), before_edit + 1) << "the data module and the classes recomputed";
    EXPECT_TRUE(computes().none_on(interface)) << "no module computed on the interface thread";
    EXPECT_TRUE(diagram.handler->worker_idle());
    EXPECT_EQ(data_file_column(2)["37119"], "1.5");
    EXPECT_EQ(cell(mecklenburg, 1), "1.5");
    EXPECT_EQ(cell(mecklenburg, 2), "1") << "the new class shows after the wait";

    // The screen after the edit, kept for a look when asked.
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        settle(150);
        const std::string shot = (std::filesystem::path(folder) / "sheet_in_diagram.png").string();
        EXPECT_EQ(std::system(("import -window root " + shot + " >/dev/null 2>&1").c_str()), 0);
    }
}

}  // namespace
