// The symbol clouds panel without windows: the grids loaded from a module's
// tree, the symbol choices and the read-only cells they make, "Change all
// colors", the hexadecimal colour cells, the rows kept as stored (an image
// file on disk, a missing library picture), the rules, the checks and the
// stroke whose dash survives an Apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/cloud/cloud_panel_model.h"
#include "tests/modules/labels/cloud/cloud_test_support.h"

namespace cloud_panel_model_test {

namespace {

using namespace cloud_test;

// A module with three inputs, run once, and its tree loaded into a model.
struct loaded_panel {
    library_folder library;
    cloud_setup s;
    kel_owned<kel_data_tree> tree;
    tq_cloud_panel_model model;

    loaded_panel() {
        library.fill();
        auto* p = s.add({1});
        s.add({1});
        s.add({1});
        p->shapes = {box("a", 0, 0, 1, 1)};
        EXPECT_TRUE(s.run());
        reload();
    }
    void reload() {
        tree.reset(s.cloud->save_parameters());
        model.load(tree.get(), library.symbols());
    }
    // The working tree handed to the module, and the tree it saves then.
    void apply_to_module() {
        model.apply();
        ASSERT_TRUE(s.cloud->load_parameters(tree.get()));
        reload();
    }
};

std::vector<std::int32_t> integers(kel_data_tree* list) {
    std::vector<std::int32_t> out;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_integer());
    return out;
}

}  // namespace

TEST(CloudPanelModel, LoadShowsOneRowPerInput) {
    loaded_panel p;
    ASSERT_EQ(p.model.rows.size(), 3u);
    EXPECT_EQ(p.model.rows[2].label, "Data Nb 3");
    EXPECT_EQ(p.model.legend.class_labels, (std::vector<std::string>{"Data Nb 1", "Data Nb 2", "Data Nb 3"}));
    // Mend: the rows name the inputs when the names are known (one without
    // a name keeps its number).
    p.model.input_names = {"births", "", "deaths"};
    p.reload();
    EXPECT_EQ(p.model.legend.class_labels, (std::vector<std::string>{"births", "Data Nb 2", "deaths"}));
    EXPECT_EQ(p.model.rows[0].label, "births");
    p.model.input_names.clear();
    p.reload();
    EXPECT_EQ(p.model.rows[0].symbol, "Square");
    EXPECT_EQ(p.model.rows[0].colour, tq_cloud_hex_text(tq_mod_prj::default_class_colour(0)));
    EXPECT_EQ(p.model.rows[1].image, p.library.symbols() + "/B.JPG");
    // 19 choices: "Image", then the shapes.
    ASSERT_EQ(p.model.choices().size(), 19u);
    EXPECT_EQ(p.model.choices().front(), "Image");
    EXPECT_EQ(p.model.choices().back(), "Flash");
    EXPECT_EQ(p.model.choices()[2], "Square");
}

TEST(CloudPanelModel, ImageChoiceSwitchesTheReadOnlyCells) {
    loaded_panel p;
    EXPECT_TRUE(p.model.rows[0].colour_editable);
    EXPECT_FALSE(p.model.rows[0].image_editable);
    p.model.rows[0].symbol = "Image";
    p.model.on_symbol_changed(0);
    EXPECT_FALSE(p.model.rows[0].colour_editable);
    EXPECT_TRUE(p.model.rows[0].image_editable);
    p.model.rows[0].symbol = "Square";
    p.model.on_symbol_changed(0);
    EXPECT_TRUE(p.model.rows[0].colour_editable);
}

TEST(CloudPanelModel, ColoursChangeAllAndHexCells) {
    loaded_panel p;
    for (auto& r : p.model.rows) r.colour = "000000";
    p.model.on_change_all_colours();
    for (std::int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(p.model.rows[k].colour, tq_cloud_hex_text(tq_mod_prj::default_class_colour(k)));
    p.model.rows[0].colour = "ff8000";
    p.model.rows[1].colour = "FF8000";
    p.model.rows[2].colour = "FF80";  // not six characters: the fill stays
    p.apply_to_module();
    const kel_color* orange = kel_color_pool_get_rgb(255, 128, 0);
    EXPECT_EQ(tq_fill_at(p.s.cloud->fill_list(), 1)->color, orange);
    EXPECT_EQ(tq_fill_at(p.s.cloud->fill_list(), 2)->color, orange);
    EXPECT_EQ(tq_fill_at(p.s.cloud->fill_list(), 3)->color, tq_mod_prj::default_class_colour(2));
    EXPECT_FALSE(tq_fill_at(p.s.cloud->fill_list(), 1)->has_hatch);
    EXPECT_EQ(tq_cloud_hex_colour("zz00G0"), kel_color_pool_get_rgb(0, 0, 0));
}

TEST(CloudPanelModel, RowsLeftAsLoadedKeepWhatWasStored) {
    loaded_panel p;
    // An image file on disk, which the choices do not offer, and a library
    // picture that is missing.
    p.s.cloud->symbols = {-3, -1, 5};
    p.s.cloud->name_symbols[1] = kel_make<kel_string>("gone.png");
    p.reload();
    EXPECT_EQ(p.model.rows[0].symbol, "Square");
    EXPECT_EQ(p.model.rows[1].image, "");
    p.apply_to_module();
    EXPECT_EQ(p.s.cloud->symbols, (std::vector<std::int16_t>{-3, -1, 5}));
    EXPECT_EQ(utf8(p.s.cloud->name_symbols[1].get()), "gone.png");

    // Edited rows take what the cells say; an image cell its file name.
    p.model.rows[0].symbol = "Cross";
    p.model.rows[1].image = p.library.symbols() + "/c.gif";
    p.model.rows[2].symbol = "";
    p.apply_to_module();
    EXPECT_EQ(p.s.cloud->symbols, (std::vector<std::int16_t>{13, -1, 0}));
    EXPECT_EQ(utf8(p.s.cloud->name_symbols[1].get()), "c.gif");
}

TEST(CloudPanelModel, RulesAndEvents) {
    loaded_panel p;
    tq_cloud_panel_model& m = p.model;
    EXPECT_FALSE(m.controls.enabled(tq_cloud_size));
    EXPECT_FALSE(m.controls.enabled(tq_cloud_thickness));
    EXPECT_FALSE(m.stroke_colour_defined);
    m.has_stroke = true;
    m.on_stroke();
    EXPECT_TRUE(m.controls.enabled(tq_cloud_thickness));
    EXPECT_TRUE(m.controls.enabled(tq_cloud_stroke_colour));
    EXPECT_TRUE(m.stroke_colour_defined);
    m.auto_size = false;
    m.on_auto_size();
    EXPECT_TRUE(m.controls.enabled(tq_cloud_size));

    // The caption: hidden, every page below it off; shown again, the
    // height and the caption grid stay off while automatic.
    EXPECT_TRUE(m.legend.auto_height && m.legend.auto_strings);
    m.legend.show_caption = false;
    m.on_show_caption();
    for (const std::int32_t id : {tq_cloud_back_square, tq_cloud_captext_page, tq_cloud_capfont_page,
                                  tq_cloud_capsize_page, tq_cloud_capelem_page, tq_cloud_capelem_text_page})
        EXPECT_FALSE(m.controls.enabled(id)) << id;
    EXPECT_FALSE(m.legend.text_colour_defined);
    m.legend.show_caption = true;
    m.on_show_caption();
    EXPECT_TRUE(m.controls.enabled(tq_cloud_capelem_text_page));
    EXPECT_FALSE(m.controls.enabled(tq_cloud_height));
    EXPECT_FALSE(m.controls.enabled(tq_cloud_strings_grid));
    m.legend.auto_strings = false;
    m.on_auto_strings();
    EXPECT_TRUE(m.controls.enabled(tq_cloud_strings_grid));

    for (const auto& [typed, shown] : std::vector<std::pair<int, int>>{{0, 1}, {20, 12}, {-3, 1}, {5, 5}}) {
        m.on_column_count(typed);
        EXPECT_EQ(m.legend.col_nb, shown);
    }
}

TEST(CloudPanelModel, ChecksAndUnparsableFields) {
    loaded_panel p;
    tq_cloud_panel_model& m = p.model;
    EXPECT_TRUE(m.validate().empty());
    m.size = "big";  // checked even while automatic
    ASSERT_EQ(m.validate().size(), 1u);
    EXPECT_STREQ(m.validate().front(), "size_not_double");
    m.thickness = "x";
    EXPECT_EQ(m.validate().size(), 2u);
    m.size = "2,5";
    m.thickness = "0.5";
    m.legend.height = "tall";
    double before = 0;
    ASSERT_TRUE(tq_read_double(p.tree.get(), "caption_height", before));
    m.apply();
    double v = 0;
    ASSERT_TRUE(tq_read_double(p.tree.get(), "size", v));
    EXPECT_EQ(v, 2.5);
    ASSERT_TRUE(tq_read_double(p.tree.get(), "caption_height", v));
    EXPECT_EQ(v, before);
}

TEST(CloudPanelModel, StrokeKeepsItsDashAndCaptionsFollowTheRows) {
    loaded_panel p;
    kel_gstroke dashed;
    dashed.set_has_dash(1);
    ASSERT_TRUE(p.s.cloud->stroke()->assign(&dashed));
    p.s.cloud->has_stroke = true;
    p.reload();
    p.model.stroke_colour = kel_color_pool_get_rgb(10, 20, 30);
    p.model.legend.user_strings = {"one", "", "three"};
    p.model.legend.title = "Deaths";
    p.apply_to_module();
    EXPECT_EQ(p.s.cloud->stroke()->color, kel_color_pool_get_rgb(10, 20, 30));
    EXPECT_TRUE(p.s.cloud->stroke()->has_dash);
    ASSERT_EQ(p.s.cloud->prj_user_string.size(), 3u);
    EXPECT_EQ(utf8(p.s.cloud->prj_user_string[2].get()), "three");
    EXPECT_EQ(utf8(p.s.cloud->prj_title_string()), "Deaths");
    EXPECT_EQ(integers(p.tree->find_child_named("symbols")), (std::vector<std::int32_t>{3, 4, 5}));
}

}  // namespace cloud_panel_model_test
