// The site-location simulation panel without its window: what it shows of
// a module's saved tree (the objective choices and totals, the map
// dimensions, the sites grid and text, the enable rules), and one table of
// edits with the checks they fail and what apply leaves for the module to
// read back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/spatial/siting/mod_agaft.h"
#include "modules/spatial/siting/siting_panel_model.h"
#include "tests/engine/owned_group.h"
#include "tests/support/scratch_folder.h"
#include "widgets/grid/cell_text.h"

namespace siting_panel_model_test {

// Builds by hand the tree a module holds after a run, loads it into the panel model, and checks
// the form the model shows and the tree it writes back. The append helpers fill the lists of
// inputs, sites and settings; saved_tree keeps that tree together with the picture folder and the
// module that reads it. In the table of edits the order matters: load fills the form, the edit
// changes it, failed_checks judges it, apply writes it to the tree, and load_parameters brings the
// result into the module. A failed assertion inside a helper ends that helper only, not the test.
void add_dad(kel_data_tree* list, const char* name, tq_agbef_type type, double sum) {
    kel_data_tree* node = tq_tree_append_node(list, "dad_info", kel_dt_untyped_list);
    const kel_string text(name);
    ASSERT_TRUE(node && node->set_child_string("dad_name", &text) &&
                node->set_child_integer("dad_type", static_cast<std::int32_t>(type)));
    // A relative input gets no dad_sum at all, so the sum passed for "Share" is dropped and its
    // total later reads 0 for want of a key.
    if (type == tq_agbef_type::absolute || type == tq_agbef_type::simulation) {
        ASSERT_TRUE(node->set_child_double("dad_sum", sum));
    }
}

// Each site carries a single sum, named after the "Births" input, one level down in
// data_info_list; the sites text prints it as an indented line under the site's name.
void add_site(kel_data_tree* list, const char* id, const char* name, double births) {
    kel_data_tree* node = tq_tree_append_node(list, "site_info", kel_dt_untyped_list);
    const kel_string i(id), n(name), data("Births");
    ASSERT_TRUE(node && node->set_child_string("point_id", &i) && node->set_child_string("point_name", &n) &&
                node->set_child_boolean("has_negative", 0));
    kel_data_tree* sums = tq_tree_put_list(node, "data_info_list", kel_dt_untyped_list);
    kel_data_tree* sum = tq_tree_append_node(sums, "data_info", kel_dt_untyped_list);
    ASSERT_TRUE(sum && sum->set_child_string("data_name", &data) && sum->set_child_double("data_value", births));
}

// One fill serves both the circle and its shadow, so the two colour cells of a row start out
// equal. An edit of cell 2 alone then shows that the circle's colour is read from that column.
void add_settings(kel_data_tree* list, const char* symbol, std::int32_t size, const kel_color* colour) {
    kel_data_tree* node = tq_tree_append_node(list, "site_set", kel_dt_untyped_list);
    const kel_string s(symbol);
    kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
    fill->set_color(colour);
    ASSERT_TRUE(node && node->set_child_string("symbol", &s) && node->set_child_integer("size", size) &&
                node->child_for("circle_color")->set_fill(fill.get()) &&
                node->child_for("circle_shadow")->set_fill(fill.get()));
}

// A simulation as saved after a run: two sites and three settings entries
// (one left over), four inputs of which two are absolute data.
struct saved_tree {
    // Member order counts here: the module is built from the group, so the group must be declared
    // before it. Destruction runs backwards, freeing the tree first, then the module, then the
    // group.
    scratch_folder folder;
    kel_path symbols;
    owned_group group;
    tq_mod_agaft module{group.get()};
    kel_owned<kel_data_tree> tree;

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions return from the function,
    // which a constructor does not allow.
    saved_tree() {
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the folder is searched. It holds a word and no image, so the match can rest on the
        // file's name alone.
        std::ofstream(folder.file("shop.PNG")) << "picture";
        EXPECT_TRUE(symbols.set_native_text(folder.path().c_str()));
        // Starting from the module's own saved parameters supplies the keys that are not set
        // below; the calls that follow overwrite only what the checks depend on.
        tree.reset(module.save_parameters());
        const kel_string births("Births");
        EXPECT_TRUE(tree && tree->set_child_integer("option", 1) && tree->set_child_double("distance_val", 2.5) &&
                    tree->set_child_string("objective_data", &births) && tree->set_child_double("objective_val", 100) &&
                    tree->set_child_double("dad_map_width", 35) && tree->set_child_double("dad_map_height", 35000));
        kel_data_tree* dads = tq_tree_put_list(tree.get(), "data_dads_infos", kel_dt_untyped_list);
        add_dad(dads, "Births", tq_agbef_type::absolute, 1225);
        add_dad(dads, "Share", tq_agbef_type::relative, 0);
        add_dad(dads, "Jobs", tq_agbef_type::simulation, 2450);
        // Absolute data with a sum of 0 is still offered as an objective, which separates the rule
        // on the type from the size of the total.
        add_dad(dads, "Zero", tq_agbef_type::absolute, 0);
        kel_data_tree* sites = tq_tree_put_list(tree.get(), "site_info_list", kel_dt_untyped_list);
        add_site(sites, "S1", "North", 12);
        add_site(sites, "S2", "South", 3.5);
        kel_data_tree* settings = tq_tree_put_list(tree.get(), "sites_settings", kel_dt_untyped_list);
        // The saved folder does not exist here and the case differs from the file on disk, so the
        // picture is found only if both are disregarded.
        add_settings(settings, "../elsewhere/Shop.png", 2, kel_color_pool_get_rgb(255, 0, 16));
        // Both the picture and the size are bad on purpose: nothing in the folder has this name,
        // and 7 is no size the panel knows.
        add_settings(settings, "missing.png", 7, kel_color_pool_get_rgb(0, 0, 255));
        add_settings(settings, "", 0, kel_color_pool_get_rgb(0, 0, 0));
    }
};

// Expected labels go through the same message keys as the panel, so the checks hold whatever the
// wording of the messages.
std::string text(const char* key) { return kel_message_utf8(key); }

TEST(SitingPanelModel, ShowsTheChoicesTotalsDimensionsAndSitesOfTheLastRun) {
    saved_tree t;
    // The model is given a pointer to the path inside the saved tree's struct, which is declared
    // first and so outlives it.
    tq_agaft_panel_model model(&t.symbols);
    model.load(*t.tree, true, true);
    const tq_agaft_form& f = model.form;
    EXPECT_EQ(f.option, tq_agaft_option::objective);
    EXPECT_EQ(f.distance, "2.5");
    EXPECT_EQ(f.objective, "100");
    EXPECT_EQ(f.objective_data, "Births");
    EXPECT_EQ(f.objectives, (std::vector<std::string>{"Births", "Zero"}));  // absolute data only
    // Dimensions group their thousands with a space, 35000 becoming "35 000", while the totals
    // just below stay plain, as in 1225.
    EXPECT_EQ(f.dimensions, text("uid_tqagaft_distance_txt") + "35 x 35 000");
    EXPECT_EQ(model.total_text("Births"), text("uid_tqagaft_objective_txt") + "1225");
    // A total can be asked for an input that is not among the objective choices: the simulation
    // data has a saved sum, so 2450 comes back.
    EXPECT_EQ(model.total_text("Jobs"), text("uid_tqagaft_objective_txt") + "2450");
    EXPECT_EQ(model.total_text("Share"), text("uid_tqagaft_objective_txt") + "0");
    EXPECT_EQ(f.sites_text, "North :\n   Births : 12\n\nSouth :\n   Births : 3.5\n\n");
    // One row per settings entry; the one past the sites is numbered.
    ASSERT_EQ(f.rows.size(), 3u);
    EXPECT_EQ(f.rows[0].label, "S1-North");
    EXPECT_EQ(f.rows[2].label, "3");
    kel_path shop;
    ASSERT_TRUE(shop.set_native_text(t.folder.file("shop.PNG").c_str()));
    EXPECT_EQ(f.rows[0].cells[0], kel_symbol_cell_text(&shop));  // found by its last component, in any case
    EXPECT_EQ(f.rows[1].cells[0], "");                           // no such picture
    EXPECT_EQ(f.rows[0].cells[1], text("uid_tqagaft_size_big"));
    EXPECT_EQ(f.rows[1].cells[1], "");  // a size out of range
    // Colour cells hold six upper-case hexadecimal digits in the order red, green, blue: 255, 0,
    // 16 gives FF, 00, 10.
    EXPECT_EQ(f.rows[0].cells[2], "FF0010");
    EXPECT_EQ(f.rows[1].cells[3], "0000FF");
    // The flags say that the entry has the value, not that the cell has text: the picture and size
    // cells of this row are empty, yet both count as present.
    EXPECT_TRUE(f.rows[1].has[0] && f.rows[1].has[1] && f.rows[1].has[2] && f.rows[1].has[3]);
    // The objective's controls are the enabled ones; the radio switches them.
    EXPECT_TRUE(model.controls.enabled(tq_agaft_id_objective_data));
    EXPECT_FALSE(model.controls.enabled(tq_agaft_id_distance));
    model.choose_option(tq_agaft_option::distance);
    EXPECT_TRUE(model.controls.enabled(tq_agaft_id_distance) && model.controls.enabled(tq_agaft_id_dimensions));
    EXPECT_FALSE(model.controls.enabled(tq_agaft_id_total) || model.controls.enabled(tq_agaft_id_objective));

    // Before a run succeeded: no grid and no sites text; without a potential
    // analysis no choices, totals or dimensions either.
    model.load(*t.tree, false, false);
    // The same model is loaded a second time, so this also checks that load clears the rows, texts
    // and choices left by the first one.
    EXPECT_TRUE(model.form.rows.empty());
    EXPECT_EQ(model.form.sites_text, "");
    EXPECT_TRUE(model.form.objectives.empty());
    EXPECT_EQ(model.form.dimensions, "");
    EXPECT_EQ(model.total_text("Births"), text("uid_tqagaft_objective_txt") + "0");
    // The distance is a setting and not a result of the run, so it is shown even when both flags
    // are false.
    EXPECT_EQ(model.form.distance, "2.5");
}

// What the module holds after apply and a load of the tree.
struct outcome {
    tq_agaft_option option;
    double distance;
    std::string data;
    double objective;
    std::string symbol;  // first site's
    tq_agaft_size size;
    int circle;  // first site's circle colour, 0xRRGGBB
};

TEST(SitingPanelModel, EditsAreCheckedThenAppliedAsTheModuleReadsThem) {
    // The symbol is the name of the file found on disk, not the saved "../elsewhere/Shop.png":
    // apply writes back what the cell shows, even when nothing was edited.
    const outcome unchanged{tq_agaft_option::objective, 2.5, "Births", 100, "shop.PNG", tq_agaft_size::big, 0xff0010};
    const struct {
        const char* what;
        std::function<void(tq_agaft_form&)> edit;
        // Message keys in the order the checks report them; the comparison is sensitive to that
        // order.
        std::vector<std::string> failed;
        outcome expected;
    } cases[] = {
        {"as loaded", [](tq_agaft_form&) {}, {}, unchanged},
        {"distance chosen",
         [](tq_agaft_form& f) {
             f.option = tq_agaft_option::distance;
             // Spaces around the number are ignored and a comma is taken as the decimal mark, so
             // this reads as 4.5.
             f.distance = " 4,5 ";
         },
         {},
         {tq_agaft_option::distance, 4.5, "Births", 100, "shop.PNG", tq_agaft_size::big, 0xff0010}},
        {"letters in the distance",
         [](tq_agaft_form& f) {
             f.option = tq_agaft_option::distance;
             // The whole text must be a number; the leading 12 is not used. The choice of the
             // distance is applied all the same, while the stored 2.5 stays.
             f.distance = "12abc";
         },
         {"tqagaft_distance_not_number"},
         {tq_agaft_option::distance, 2.5, "Births", 100, "shop.PNG", tq_agaft_size::big, 0xff0010}},
        {"negative distance",
         [](tq_agaft_form& f) {
             f.option = tq_agaft_option::distance;
             // This parses as a number but is below zero, and it is reported under the same key as
             // text that is no number.
             f.distance = "-3";
         },
         {"tqagaft_distance_not_number"},
         {tq_agaft_option::distance, 2.5, "Births", 100, "shop.PNG", tq_agaft_size::big, 0xff0010}},
        {"objective without absolute data",
         [](tq_agaft_form& f) {
             // Both the list and the choice are emptied, as for a module with no absolute input.
             // The empty name is written to the tree, and the objective of 100 stays.
             f.objectives.clear();
             f.objective_data.clear();
         },
         {"tqagaft_objective_no_data"},
         {tq_agaft_option::objective, 2.5, "", 100, "shop.PNG", tq_agaft_size::big, 0xff0010}},
        {"objective not a number, data not absolute",
         [](tq_agaft_form& f) {
             // "Jobs" has a total but is data for the simulation, so it is missing from the
             // choices and fails the check; apply stores the name nonetheless. "1e" lacks its
             // exponent digits, so 100 is kept.
             f.objective_data = "Jobs";
             f.objective = "1e";
         },
         {"tqagaft_objective_no_data", "tqagaft_objective_not_number"},
         {tq_agaft_option::objective, 2.5, "Jobs", 100, "shop.PNG", tq_agaft_size::big, 0xff0010}},
        {"a bad distance is no matter with the objective",
         [](tq_agaft_form& f) {
             // Only the value of the chosen option is checked. The unreadable distance leaves 2.5
             // in place without a message, and 0 is accepted as an objective.
             f.distance = "far";
             f.objective_data = "Zero";
             f.objective = "0";
         },
         {},
         {tq_agaft_option::objective, 2.5, "Zero", 0, "shop.PNG", tq_agaft_size::big, 0xff0010}},
        {"six-digit colour, medium size",
         [](tq_agaft_form& f) {
             // The size travels as its label and is matched back to the enumeration. Lower-case
             // digits are accepted for the colour: 00, ff, 7f is red 0, green 255, blue 127.
             f.rows[0].cells[1] = text("uid_tqagaft_size_medium");
             f.rows[0].cells[2] = "00ff7f";
         },
         {},
         {tq_agaft_option::objective, 2.5, "Births", 100, "shop.PNG", tq_agaft_size::medium, 0x00ff7f}},
        {"five-digit colour and an unknown size",
         [](tq_agaft_form& f) {
             // Neither mistake raises a message; a cell that cannot be read leaves the stored size
             // and colour as they were.
             f.rows[0].cells[1] = "Huge";
             f.rows[0].cells[2] = "00ff7";
         },
         {},
         unchanged},
        {"six characters that are not a colour",
         [](tq_agaft_form& f) { f.rows[0].cells[2] = "zz8000"; },
         {},
         unchanged},
        {"symbol cleared",
         [](tq_agaft_form& f) { f.rows[0].cells[0].clear(); },
         {},
         {tq_agaft_option::objective, 2.5, "Births", 100, "", tq_agaft_size::big, 0xff0010}},
        {"symbol chosen elsewhere",
         [](tq_agaft_form& f) { f.rows[0].cells[0] = "home\\ann\\symbols\\Pin.png"; },
         {},
         {tq_agaft_option::objective, 2.5, "Births", 100, "Pin.png", tq_agaft_size::big, 0xff0010}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree and module for each case, since apply changes the tree and the next load
        // changes the module.
        saved_tree t;
        tq_agaft_panel_model model(&t.symbols);
        model.load(*t.tree, true, true);
        c.edit(model.form);
        const std::vector<const char*> failed = model.failed_checks();
        // The keys come back as C strings; copying them into std::string makes the comparison go
        // by content and not by address.
        EXPECT_EQ(std::vector<std::string>(failed.begin(), failed.end()), c.failed);
        // Apply succeeds even for the cases whose checks fail, so it does not enforce them: a
        // caller that wants to refuse bad input has to ask failed_checks first.
        ASSERT_TRUE(model.apply(*t.tree));
        ASSERT_TRUE(t.module.load_parameters(t.tree.get()));
        const outcome& e = c.expected;
        EXPECT_EQ(t.module.option(), e.option);
        EXPECT_EQ(t.module.distance_value(), e.distance);
        EXPECT_EQ(t.module.objective_data(), e.data);
        EXPECT_EQ(t.module.objective_value(), e.objective);
        // The entry left over beyond the two sites survives the round trip; apply must not cut the
        // list down to the sites.
        ASSERT_EQ(t.module.site_settings().size(), 3u);
        const tq_agaft_site_settings& s = t.module.site_settings()[0];
        EXPECT_EQ(s.symbol, e.symbol);
        EXPECT_EQ(s.size, e.size);
        const kel_color* circle = s.circle_fill->color;
        ASSERT_TRUE(circle);
        // Packs the channels into one number to compare with the table: 255 x 65536 + 0 x 256 + 16
        // is 0xff0010.
        EXPECT_EQ(circle->red * 65536 + circle->green * 256 + circle->blue, e.circle);
        EXPECT_EQ(t.module.site_settings()[1].symbol, "");  // the missing picture's empty cell
        // The saved size of 7 showed as an empty cell and comes back from the module as small, in
        // the edited cases as well as the unedited one.
        EXPECT_EQ(t.module.site_settings()[1].size, tq_agaft_size::small);
    }
}

}  // namespace siting_panel_model_test
