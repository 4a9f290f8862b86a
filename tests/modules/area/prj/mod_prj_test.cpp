/*
 * Runs small modules in throwaway groups and checks what tq_mod_prj makes of its drawing, legend,
 * saved parameters and web-map package; two more suites cover the reuse of discarded graphic
 * objects and the legend's user values. The module tests link parents, with a map of boxes or with
 * none, to a test module, run it, and read the results back from the module, from the tree
 * save_parameters() returns or from the package. Run state steers much of this: the map bounds are
 * saved after a success but not after a clearing, and an export runs a fresh module but not a
 * failed one.
 */
#include "modules/area/prj/mod_prj.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "modules/area/prj/legend_tree.h"
#include "tests/geometry/object_description.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/web_package.h"

namespace {

// A representation that takes any number of class parents and draws one
// object and one legend row per run.
class test_prj : public tq_mod_prj {
public:
    explicit test_prj(dg_mod_group* group) : tq_mod_prj(group) {
        // The name set below comes back in the web export test as both the label and the
        // representation of the module's layer.
        set_codes(dg_family::representation, dg_module_type{699});
        kel_string name("Test representation");
        (void)set_name(&name);
    }
    void declare_ports() override {
        tq_mod_prj::declare_ports();
        // The zeros let the module run without a parent, which several tests do; the input total
        // of 10 applies to both port types together.
        set_port_counts(dg_data_type::quantified, 0, dg_unlimited);
        set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
        set_input_totals(0, 10);
    }
    // Takes the map and entities of one parent, the one under the cursor after first_parent(), and
    // leaves both unset when there is none. The old results are cleared first, so a second run
    // does not add to the drawing of the first.
    bool compute() override {
        clear_results();
        first_parent();
        if (tq_mod_gen* parent = parent_module_at_cursor()) {
            output_map = parent->get_output_map();
            output_entities = parent->get_output_entities();
        }
        map_drawing()->append_object(kel_create<kel_vpoly>());
        build_legend();
        // The drawing and the legend are already filled when a failure is reported, so a test that
        // finds them empty after a failed run has seen run() do the emptying.
        return succeed;
    }
    void build_legend() override {
        clear_legend();
        kel_data_tree* element = tq_legend_add_element(legend_tree(), "quant");
        // A failed ASSERT returns from build_legend() alone, which must be void for that;
        // compute() carries on and still returns its flag. The two lists are put in place before
        // the symbol and the text that fill the row.
        ASSERT_NE(tq_tree_put_list(element, "symb_pos", kel_dt_integer_list), nullptr);
        ASSERT_NE(tq_tree_put_list(element, "strings", kel_dt_string_list), nullptr);
        kel_string text("row");
        ASSERT_TRUE(tq_legend_add_symbol(element, legend_graphics(), kel_create<kel_vpoly>()));
        ASSERT_TRUE(tq_legend_add_text(element, &text));
    }
    // Read at the end of compute(), so a test can change the outcome between two runs of the same
    // module.
    bool succeed = true;
};

// A parent with numbers but no map.
class mapless_parent : public tq_mod_gen {
public:
    explicit mapless_parent(dg_mod_group* group) : tq_mod_gen(group) {
        // No map is set here, so as a parent this module adds nothing to a union of bounds. The
        // web export tests also use one as the view, for its name.
        set_codes(dg_family::data, dg_module_type::none);
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
};

// Makes a parent with one box per id, side by side along x: two ids span x 0 to 2. The thresholds
// 0 and 1 enclose a single class, and each id is put in class 1. The class list is sized from
// p->ids because the parameter has been moved from by then.
class_parent* boxes(dg_mod_group* g, std::vector<std::string> ids) {
    class_parent* p = make_in<class_parent>(g, false);
    p->ids = std::move(ids);
    p->thresholds = {0, 1};
    p->classes.assign(p->ids.size(), 1);
    return p;
}

// Gives null both when the key is absent and when it holds another type, so a null result means
// there are no usable bounds. The tests keep the tree alive while they read the box.
kel_bounds* saved_bounds(kel_data_tree* tree) {
    kel_data_tree* node = tree->find_child_named("map_bounds");
    return node && node->is_type(kel_dt_bounds) ? node->bounds_value() : nullptr;
}

TEST(RepresentationBase, PortsAndEmptyResults) {
    owned_group g;
    tq_mod_prj* m = make_in<tq_mod_prj>(g.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->family(), dg_family::representation);
    EXPECT_EQ(m->output_type(), dg_data_type::drawing);
    EXPECT_EQ(m->minimum_inputs(), 0);
    EXPECT_EQ(m->maximum_inputs(), 0);
    // Goes through the type slots one by one, since the totals of 0 above do not show that a
    // single type has no port declared.
    for (std::uint16_t t = 0; t < dg_type_slots; ++t) {
        const dg_data_type type{t};
        EXPECT_EQ(m->optional_count(type) + m->required_count(type), 0);
    }
    // With no inputs declared, the base class alone can run and counts as done, with empty results
    // rather than a failure.
    m->run();
    EXPECT_TRUE(m->is_done());
    EXPECT_EQ(m->map_drawing()->count(), 0u);
    EXPECT_EQ(m->legend_graphics()->count(), 0u);
    EXPECT_EQ(m->legend_tree()->child_count(), 0u);
    EXPECT_EQ(m->legend_tree()->type_index(), kel_dt_none);
}

// The drawing, the legend graphics and the legend tree are results: a
// clearing empties them, a failed run leaves none.
TEST(RepresentationBase, ClearingEmptiesDrawingAndLegend) {
    owned_group g;
    test_prj* m = make_in<test_prj>(g.get());
    m->run();
    ASSERT_TRUE(m->is_done());
    EXPECT_EQ(m->map_drawing()->count(), 1u);
    EXPECT_EQ(m->legend_graphics()->count(), 1u);
    ASSERT_EQ(m->legend_tree()->child_count(), 1u);
    // Children are counted from 1. The legend graphics hold one object by now, and the list of
    // symbol positions holds the matching number, 1.
    kel_data_tree* positions = m->legend_tree()->child_at(1)->find_child_named("symb_pos");
    ASSERT_EQ(positions->child_count(), 1u);
    EXPECT_EQ(positions->child_at(1)->get_integer(), 1);

    m->clear_results();
    EXPECT_EQ(m->map_drawing()->count(), 0u);
    EXPECT_EQ(m->legend_graphics()->count(), 0u);
    EXPECT_EQ(m->legend_tree()->child_count(), 0u);

    // The same module is run again after the clearing. This time compute() fills the drawing and
    // the legend and then returns false, so the zeros below come from the handling of the failure.
    m->succeed = false;
    m->run();
    EXPECT_TRUE(m->has_failed());
    EXPECT_EQ(m->map_drawing()->count(), 0u);
    EXPECT_EQ(m->legend_tree()->child_count(), 0u);
}

// "caption_origin" always, "map_bounds" only after a successful run: the
// union of the parents' maps, parents without a map left out, the empty
// box when none has one.
TEST(RepresentationBase, SavedOriginAndMapBounds) {
    owned_group g;
    test_prj* m = make_in<test_prj>(g.get());
    m->set_legend_origin({1, 2, 3});
    kel_owned<kel_data_tree> before(m->save_parameters());
    ASSERT_TRUE(before);
    kel_data_tree* origin = before->find_child_named("caption_origin");
    ASSERT_TRUE(origin && origin->is_type(kel_dt_vector));
    EXPECT_EQ(origin->vector_value()->z, 3.0);
    // Nothing has run yet, so the origin is saved without any bounds beside it.
    EXPECT_EQ(saved_bounds(before.get()), nullptr);
    // The keys follow the engine's.
    EXPECT_EQ(before->child_at(5), origin);

    m->run();
    kel_owned<kel_data_tree> alone(m->save_parameters());
    ASSERT_NE(saved_bounds(alone.get()), nullptr);
    // A run without parents succeeds and still writes the key. The box then has zero width at 0,
    // which a reader of the document must tell apart from a missing key.
    EXPECT_EQ(saved_bounds(alone.get())->max.x, 0.0);
    EXPECT_EQ(saved_bounds(alone.get())->min.x, 0.0);

    mapless_parent* none = make_in<mapless_parent>(g.get());
    class_parent* a = boxes(g.get(), {"a", "b"});       // x 0 to 2
    class_parent* b = boxes(g.get(), {"a", "b", "c"});  // x 0 to 3
    // The parents are linked after a successful run, so the next run has to take them into account
    // instead of keeping the earlier result. The parent without a map goes first, to show that it
    // does not end the union.
    for (tq_mod_gen* p : std::initializer_list<tq_mod_gen*>{none, a, b}) ASSERT_TRUE(p->link_child(m));
    m->run();
    ASSERT_TRUE(m->is_done());
    kel_owned<kel_data_tree> after(m->save_parameters());
    const kel_bounds* box = saved_bounds(after.get());
    ASSERT_NE(box, nullptr);
    // compute() takes over the map of one parent, while the saved box covers the parents together:
    // none adds nothing, a gives x 0 to 2 and b gives x 0 to 3, which makes 0 to 3, with y up to
    // 1.
    EXPECT_EQ(box->min.x, 0.0);
    EXPECT_EQ(box->max.x, 3.0);
    EXPECT_EQ(box->max.y, 1.0);

    // The parents are still linked and still have their maps, yet the bounds go: they depend on
    // the module's own results being present.
    m->clear_results();
    kel_owned<kel_data_tree> cleared(m->save_parameters());
    EXPECT_EQ(saved_bounds(cleared.get()), nullptr);
}

TEST(RepresentationBase, LoadingTheOrigin) {
    owned_group g;
    test_prj* m = make_in<test_prj>(g.get());
    m->set_legend_origin({4, 5, 6});
    kel_owned<kel_data_tree> tree(m->save_parameters());

    // Without "caption_origin", or with one of another type, the origin
    // stays.
    m->set_legend_origin({7, 8, 9});
    kel_data_tree* origin = tree->find_child_named("caption_origin");
    // Writing an integer changes the node's type while its name stays. Loading still returns true,
    // and the origin remains 7, 8, 9, a value chosen to differ from the 4, 5, 6 the tree was saved
    // with.
    ASSERT_TRUE(origin->set_integer(3));
    EXPECT_TRUE(m->load_parameters(tree.get()));
    EXPECT_EQ(m->legend_origin().x, 7.0);
    ASSERT_NE(tree->delete_child(origin), nullptr);
    EXPECT_TRUE(m->load_parameters(tree.get()));
    EXPECT_EQ(m->legend_origin().y, 8.0);

    // The node was deleted above, so this call has to create the key again before it can hold the
    // vector.
    ASSERT_TRUE(tree->set_child_vector("caption_origin", {1.5, 2.5, 3.5}));
    EXPECT_TRUE(m->load_parameters(tree.get()));
    EXPECT_EQ(m->legend_origin().x, 1.5);
    EXPECT_EQ(m->legend_origin().z, 3.5);
}

// The base contribution to a web-map package: the map written once per
// map under the base name and number, its path on the module, a basemap
// entry for a new map, a layer per module in the view's entry.
TEST(RepresentationBase, WebExportWritesEachMapOnceAndAddsLayers) {
    owned_group g;
    web_package package;
    mapless_parent* view = make_in<mapless_parent>(g.get());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    class_parent* parent = boxes(g.get(), {"a", "b"});
    test_prj* first = make_in<test_prj>(g.get());
    test_prj* second = make_in<test_prj>(g.get());
    // Both modules are constructed with the same name. A name of its own for the second lets the
    // lookup by name at the end find one and not the other.
    kel_string second_name("Second");
    ASSERT_TRUE(second->set_name(&second_name));
    ASSERT_TRUE(parent->link_child(first) && parent->link_child(second));
    kel_string base("doc");

    // The module has not run: the export runs it.
    kel_owned<kel_data_tree> tree1(first->save_parameters());
    EXPECT_TRUE(first->export_web_map(view, tree1.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                      3, &base));
    EXPECT_TRUE(first->is_done());
    // The file name is made of the base name, the word map and the number passed in: doc, map and
    // 3 give docmap3.vxf. The text in the file counts the parent's two boxes.
    EXPECT_EQ(string_child(tree1.get(), "xml_mappath"), "maps/docmap3.vxf");
    EXPECT_EQ(package.file_text("maps/docmap3.vxf"), "objects 2\n");

    // The same map again, under another number: same file, no new basemap.
    kel_owned<kel_data_tree> tree2(second->save_parameters());
    // The two modules share a parent and so hand over the same map. It is recognised as already
    // written, so the number 4 goes unused and the second module's tree gets the path of the first
    // file.
    EXPECT_TRUE(second->export_web_map(view, tree2.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                       4, &base));
    EXPECT_EQ(string_child(tree2.get(), "xml_mappath"), "maps/docmap3.vxf");
    EXPECT_EQ(package.written.size(), 2u);

    const auto basemaps = web_package::children_named(package.tree->find_child_named("basemaps"), "basemap");
    ASSERT_EQ(basemaps.size(), 1u);
    EXPECT_EQ(string_child(basemaps[0], "name"), "docmap3.vxf");
    EXPECT_EQ(string_child(basemaps[0], "src"), "maps/docmap3.vxf");

    const auto layers = web_package::children_named(package.view_entry(), "layer");
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(string_child(layers[0], "name"), "L1");
    // The first layer added to the view is the zoom target; the second, checked below, is not.
    EXPECT_EQ(boolean_child(layers[0], "zoomTarget"), 1);
    EXPECT_EQ(string_child(layers[0], "label"), "Test representation");
    EXPECT_EQ(string_child(layers[0], "representation"), "Test representation");
    EXPECT_EQ(string_child(layers[0], "basemap"), "docmap3.vxf");
    EXPECT_EQ(string_child(layers[1], "name"), "L2");
    EXPECT_EQ(boolean_child(layers[1], "zoomTarget"), 0);
    // Keys in their order.
    EXPECT_EQ(layers[1]->child_at(1)->name, kel_intern_string("name"));
    // The expected name is interned so that it compares with the node's name in the form the tree
    // stores.
    EXPECT_EQ(layers[1]->child_at(5)->name, kel_intern_string("representation"));

    // Both layers show the same basemap, so the lookup has to tell them apart by module and not by
    // map.
    EXPECT_EQ(first->find_web_layer(view, package.tree.get()), layers[0]);
    EXPECT_EQ(second->find_web_layer(view, package.tree.get()), layers[1]);
    EXPECT_EQ(tq_mod_prj::find_web_layer_collection(view, package.tree.get()), package.view_entry());
    EXPECT_EQ(first->find_web_representation(package.tree.get()), nullptr);
    // The export added no representation entry. One is added by hand under the second module's
    // name, and the lookup then matches it for that module alone.
    kel_data_tree* representation =
        tq_tree_append_node(package.tree->find_child_named("representations"), "representation", kel_dt_untyped_list);
    ASSERT_TRUE(representation && representation->set_child_string("name", second->get_name()));
    EXPECT_EQ(second->find_web_representation(package.tree.get()), representation);
    EXPECT_EQ(first->find_web_representation(package.tree.get()), nullptr);
}

TEST(RepresentationBase, WebExportFailures) {
    owned_group g;
    web_package package;
    mapless_parent* view = make_in<mapless_parent>(g.get());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    kel_string base("doc");

    // No map: nothing is written or added.
    test_prj* lonely = make_in<test_prj>(g.get());
    kel_owned<kel_data_tree> tree(lonely->save_parameters());
    // compute() finds no parent and leaves the map unset, so the run itself succeeds and the
    // export still returns false.
    EXPECT_FALSE(lonely->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                        1, &base));
    EXPECT_EQ(string_child(tree.get(), "xml_mappath"), "<none>");

    // A failed module is not run again.
    class_parent* parent = boxes(g.get(), {"a"});
    test_prj* failing = make_in<test_prj>(g.get());
    ASSERT_TRUE(parent->link_child(failing));
    failing->succeed = false;
    failing->run();
    // The flag is set back to true so that a second run would succeed. The module still being
    // failed after the export therefore proves that the export did not run it.
    failing->succeed = true;
    EXPECT_FALSE(failing->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                         1, &base));
    EXPECT_TRUE(failing->has_failed());

    // A map that cannot be written: false, the layer is still added.
    failing->run();
    package.maps.write_map = [](const kel_vect_list&, kel_path&) { return false; };
    EXPECT_FALSE(failing->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                         1, &base));
    // The count of 1 also shows that the two failed exports before this one added no layer.
    EXPECT_EQ(web_package::children_named(package.view_entry(), "layer").size(), 1u);
    package.maps.write_map = nullptr;
    // A package without a writer function gives the same result as one whose writer fails.
    EXPECT_FALSE(failing->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                         1, &base));
}

}  // namespace

namespace {

// Derives everything from i, so that neighbouring objects differ in points, colour and thickness.
// Point k lies at (i + k, i * k mod 7): for i = 4 and k = 3 that is (7, 5). A fill colour is set
// for multiples of 3 and a thickness for multiples of 4; the rest keep their defaults, which a
// reused object must return to.
kel_vpoly* numbered_poly(int i, std::uint32_t points) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    for (std::uint32_t k = 0; k < points; ++k) EXPECT_TRUE(p->add_point({double(i + k), double(i * k % 7), 0}));
    kel_string id(("P" + std::to_string(i)).c_str());
    p->set_id(&id);
    if (i % 3 == 0) p->set_fill_color(kel_color_pool_get_rgb(std::uint8_t(i), 20, 200));
    if (i % 4 == 0) p->set_thickness(0.5);
    return p;
}

}  // namespace

// Copies made in spares are the clones, whatever the spares were: more or
// fewer than the objects, of other classes, with other points and styles,
// nodes without object among them; the list copy keeps the source list's
// key, flag and side tables, and what is not used goes with the set.
TEST(SpareObjects, CopiesAreTheClones) {
    for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(shape);
        tq_object_list source = tq_make_object_list();
        for (int i = 0; i < 12; ++i) source->append_object(numbered_poly(i, 3 + std::uint32_t(i % 4)));
        source->header_flag = 3;
        kel_string info("info");
        ASSERT_TRUE(source->add_info(7, &info));

        tq_spare_objects spares;
        tq_object_list old = tq_make_object_list();
        // The source has 12 objects. Shape 0 offers no spares, shape 1 too few with 5, and shapes
        // 2 and 3 more than enough with 20.
        const int count = shape == 0 ? 0 : (shape == 1 ? 5 : 20);
        for (int i = 0; i < count; ++i) {
            // In shape 3 the spares 2, 7, 12 and 17 are rectangles, which cannot simply be
            // refilled as polygons.
            if (shape == 3 && i % 5 == 2) {
                old->append_object(kel_create<kel_vrect>());
            } else {
                kel_vpoly* p = numbered_poly(i + 100, 3 + std::uint32_t(i % 3));
                // Gives the spare display and index state of its own, which must not show in a
                // copy made from it.
                p->set_display(nullptr, nullptr, nullptr);
                p->set_index(i + 1);
                old->append_object(p);
            }
            // Adds a node without an object. It is not part of count, so the size of the set below
            // proves that such nodes are dropped.
            if (shape == 3 && i == 3) (void)old->append(nullptr);
        }
        spares.take_all(*old);
        EXPECT_EQ(old->count(), 0u);
        EXPECT_EQ(spares.size(), std::size_t(count));

        // The copy is made before the clone it is compared with, so the comparison would also show
        // a source altered by the copying.
        tq_object_list made(spares.copy_of_list(*source));
        tq_object_list fresh(source->clone());
        ASSERT_TRUE(made && fresh);
        EXPECT_EQ(described(*made), described(*fresh));
        EXPECT_EQ(made->header_flag, 3);
        EXPECT_EQ(made->info_codes->count(), 1u);
        EXPECT_EQ(made->bounds.min.x, fresh->bounds.min.x);
        EXPECT_EQ(made->bounds.max.y, fresh->bounds.max.y);
        // With 20 spares for 12 objects some are left over, and they stay in the set until this
        // call.
        spares.discard_all();
        EXPECT_EQ(spares.size(), 0u);
    }
}

// The proportional legend's typed values go through the document as a
// double list; a hand-edited or foreign document may hold integers or
// non-finite numbers there, which the modules must not take as values.
TEST(LegendTree, UserValuesRoundTripAndSkipWhatIsNoFiniteNumber) {
    kel_data_tree root;
    const std::vector<double> typed{250.0, 1e-3, -4.5};
    ASSERT_TRUE(tq_put_user_values(&root, typed));
    ASSERT_TRUE(tq_put_user_values(&root, typed));  // rewriting replaces, never appends
    std::vector<double> read;
    tq_read_user_values(&root, read);
    // Compared exactly, 0.001 included: the values are kept as doubles and lose no digits on the
    // way.
    EXPECT_EQ(read, typed);

    // Gets the list written above, so the odd nodes are appended behind the three good values.
    kel_data_tree* list = kel_dt_typed_child(&root, "user_values", kel_dt_double_list);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_integer(7));
    ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_double(std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_double(-std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(tq_tree_append_node(list, "?", kel_dt_none)->set_double(12.0));
    read = {1.0};  // reading appends to what the caller holds
    tq_read_user_values(&root, read);
    // The 1.0 already held stays in front, the three typed values follow, the integer 7, the NaN
    // and the infinity are left out, and the 12.0 behind them is still read.
    EXPECT_EQ(read, (std::vector<double>{1.0, 250.0, 1e-3, -4.5, 12.0}));

    kel_data_tree empty;
    read.clear();
    // A tree without the list is no error; the vector is left as it was.
    tq_read_user_values(&empty, read);
    EXPECT_TRUE(read.empty());
}
