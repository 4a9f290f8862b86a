// The trade area panel over a module diagram whose worker computes: two
// numeric data sources, "Poles" and "Land", feed a trade area whose output
// feeds a quantization. Letters in the radius and a change of output while
// the module feeds the quantization each show their box and change nothing;
// a radius typed right computes again. The export button writes the shares
// table through the file tool (a stand-in chooser gives the path): read
// back it has the pole labels, "?" and "----", no end of line after the
// totals, and the module's own numbers; a path that cannot be written shows
// "error_writing". Last, the land row dragged above the poles row and
// applied makes the land the poles.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wx_text.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/operations/operations_modules.h"
#include "modules/spatial/spatial_modules.h"
#include "modules/spatial/tradearea/mod_tradearea.h"
#include "modules/spatial/tradearea/param_tradearea.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/overlay_parents.h"
#include "tests/support/scratch_folder.h"
#include "widgets/lists/listdrop.h"

namespace param_tradearea_gui_test {

using overlay_parents::map_source;
using overlay_parents::point;
using overlay_parents::shape;
using widgets_test::drag_in_steps;
using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

class numeric_source : public map_source {
public:
    explicit numeric_source(dg_mod_group* group) : map_source(group, true) {}
};

// Message boxes answered OK, their texts noted; any other dialog fails.
class message_boxes : public wxModalDialogHook {
public:
    message_boxes() { Register(); }
    ~message_boxes() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            texts.push_back(box->GetMessage().utf8_string());
            return wxID_OK;
        }
        ADD_FAILURE() << "an unexpected dialog";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

std::string text_of(const char* key) { return kel_wx_catalogue_text(key).utf8_string(); }

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        out.push_back(text.substr(from, at - from));
    out.push_back(text.substr(from));
    return out;
}

struct trade_panel : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* trade_icon = nullptr;
    map_source* poles = nullptr;
    map_source* land = nullptr;
    dg_param* frame = nullptr;
    tq_paramh_tradearea* h = nullptr;

    // Poles: "A" named "Alpha", one without id (never a pole), "B" out of
    // every reach; land: z1 reached by A and the pole without id, z2 by A
    // only, z3 without value, z4 by nothing.
    void SetUp() override {
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<numeric_source>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        ASSERT_TRUE(tq_register_operations_modules(builder));
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(500, 240)));
        dg_diagicon* pole_icon = diagram.add(dg_family::data, dg_module_type::none, 30, 30);
        dg_diagicon* land_icon = diagram.add(dg_family::data, dg_module_type::none, 30, 130);
        trade_icon = diagram.add(dg_family::processing, dg_module_type::trade_areas, 200, 80);
        dg_diagicon* quant_icon = diagram.add(dg_family::processing, dg_module_type::quantization, 360, 80);
        ASSERT_TRUE(pole_icon && land_icon && trade_icon && quant_icon);
        poles = static_cast<map_source*>(pole_icon->module());
        land = static_cast<map_source*>(land_icon->module());
        kel_string pole_name("Poles"), land_name("Land");
        ASSERT_TRUE(poles->set_name(&pole_name) && land->set_name(&land_name));
        shape alpha = point("A", 1, 0);
        alpha.name = "Alpha";
        poles->shapes = {alpha, point("", 0, 1), point("B", 100, 100)};
        poles->values = {2, 1, 1};
        shape one = point("z1", 0, 0);
        one.name = "One";
        land->shapes = {one, point("z2", 2, 0), point("z3", 1, 1), point("z4", -50, 0)};
        land->values = {10, 2.5, 7, 4};
        land->flags = {0, 0, 1, 0};
        ASSERT_TRUE(pole_icon->connect_to(trade_icon) && land_icon->connect_to(trade_icon));
        ASSERT_TRUE(trade_icon->connect_to(quant_icon));
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(trade()->is_done());
        frame = trade_icon->open_parameters();
        ASSERT_NE(frame, nullptr);
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
        h = frame->panel ? dynamic_cast<tq_paramh_tradearea*>(frame->panel->handler.get()) : nullptr;
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        settle(30);
    }
    tq_mod_tradearea* trade() const { return static_cast<tq_mod_tradearea*>(trade_icon->module()); }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (long i = 0; i < h->inputs->GetItemCount(); ++i) out.push_back(h->inputs->GetItemText(i).utf8_string());
        return out;
    }
    wxPoint row_point(long row, int dy = 0) const {
        wxRect r;
        EXPECT_TRUE(h->inputs->GetItemRect(row - 1, r));
        return wxPoint(30, r.y + r.height / 2 + dy);
    }
    void click(int id) {
        pointer p;
        wxWindow* button = frame->FindWindow(id);
        ASSERT_NE(button, nullptr);
        p.click(button, wxPoint(6, 6));
    }
    // Apply pressed; true once the worker computed the module again.
    bool apply_and_compute() {
        (void)diagram.handler->take_posted();
        click(dg_param_id_apply);
        if (!settle_until([&] { return diagram.handler->worker_idle() && trade()->is_done(); }, 10000)) return false;
        const std::vector<std::string> posted = diagram.handler->take_posted();
        return std::find(posted.begin(), posted.end(), "NEWPARAM") != posted.end();
    }
};

TEST_F(trade_panel, ChecksExportAndRowsDraggedIntoAnotherOrder) {
    EXPECT_EQ(rows(), (std::vector<std::string>{"Poles", "Land"}));
    EXPECT_EQ(h->radius->GetValue(), "50");
    EXPECT_EQ(h->output->GetSelection(), 0);

    // Letters in the radius, and grouped areas while the quantization is
    // fed: two boxes, nothing sent to the worker.
    h->radius->ChangeValue("1.5km");
    h->output->SetSelection(1);
    {
        message_boxes boxes;
        (void)diagram.handler->take_posted();
        click(dg_param_id_apply);
        settle(200);
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{text_of("radius_not_double"), text_of("output_not_leaf")}));
        EXPECT_TRUE(diagram.handler->take_posted().empty());
    }
    EXPECT_EQ(trade()->radius, 50.0);
    EXPECT_EQ(trade()->output(), tq_trade_output::pole_totals);

    h->radius->ChangeValue("1,5");
    h->output->SetSelection(0);
    ASSERT_TRUE(apply_and_compute());
    EXPECT_EQ(trade()->radius, 1.5);
    widgets_test::screenshot("trade_area_panel");

    // The export, read back.
    scratch_folder dir;
    std::string answer = dir.file("shares.txt");
    const kel_file_chooser previous = kel_set_file_chooser([&](const kel_file_request&) {
        return kel_file_answer{true, wxString::FromUTF8(answer), 0};
    });
    {
        message_boxes boxes;
        click(tq_trade_id_export);
        EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
    }
    const std::string written = read_bytes(answer);
    ASSERT_FALSE(written.empty());
    EXPECT_NE(written.back(), '\n');
    const std::vector<std::string> lines = split(written, "\r\n");
    ASSERT_EQ(lines.size(), 6u) << written;
    EXPECT_EQ(lines[0], "\tA-Alpha\t?\tB\t");
    const auto share = [&](std::uint32_t entity, std::uint32_t pole) {
        const std::optional<double> v = trade()->entity_share(entity, pole);
        return v ? tq_short_number(*v) : std::string("----");
    };
    const auto total = [&](std::uint32_t pole) {
        const std::optional<double> v = trade()->pole_total(pole);
        return v ? tq_short_number(*v) : std::string("----");
    };
    const std::vector<std::string> labels = {"z1-One", "z2", "z3", "z4"};
    for (std::uint32_t e = 0; e < 4; ++e)
        EXPECT_EQ(lines[e + 1], labels[e] + "\t" + share(e, 0) + "\t" + share(e, 1) + "\t" + share(e, 2)) << e;
    EXPECT_EQ(lines[5], "\t" + total(0) + "\t" + total(1) + "\t" + total(2));
    // A takes all of z1 and z2; the pole without id and B take nothing.
    EXPECT_EQ(lines[1], "z1-One\t10\t----\t----");
    EXPECT_EQ(lines[5], "\t12.5\t----\t----");

    // A folder where the file would go: the write fails after the
    // question and says so; the folder keeps what it held.
    std::filesystem::create_directories(dir.file("taken.txt"));
    dir.write("taken.txt/inside", "kept");
    answer = dir.file("taken.txt");
    {
        message_boxes boxes;
        click(tq_trade_id_export);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{text_of("error_writing")});
    }
    EXPECT_EQ(read_bytes(dir.file("taken.txt/inside")), "kept");
    (void)kel_set_file_chooser(previous);

    // The land row above the poles row, applied: the land's map is the
    // poles' map now.
    const kel_vect_list* land_map = land->get_output_map();
    drag_in_steps(h->inputs->rows_window(), row_point(2), row_point(1, -4));
    ASSERT_TRUE(settle_until([&] { return rows().front() == "Land"; }));
    ASSERT_TRUE(apply_and_compute());
    std::vector<const tq_mod_gen*> parents;
    for (const tq_mod_gen* parent : trade()->parent_modules()) parents.push_back(parent);
    EXPECT_EQ(parents, (std::vector<const tq_mod_gen*>{land, poles}));
    EXPECT_EQ(trade()->pole_map(), land_map);
    EXPECT_EQ(trade()->pole_count(), 4u);
}

}  // namespace param_tradearea_gui_test
