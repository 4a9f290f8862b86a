// The base-map module: reading a map file, naming, numbering, statistics,
// failures and parameters.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "modules/input/input_modules.h"
#include "tests/modules/input/input_support.h"
#include "tests/support/fixtures.h"

using namespace input_test;

namespace {

struct map_setup {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    tq_mod_map* map = make_module<tq_mod_map>(group.get());

    bool run(const std::string& file) {
        kel_owned<kel_path> p = native_path(file);
        map->set_path(p.get(), true, nullptr);
        map->run();
        return map->is_done();
    }
};

// 3 closed polygons (one without id), 2 open lines (one without id). The
// map import cannot read points back from VXF files yet, so none here.
std::string write_mixed_map(const scratch_folder& folder) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    (void)list->append_object(square(0, 0, "S1", "first"));
    (void)list->append_object(square(1, 0, "", ""));
    (void)list->append_object(square(2, 0, "S3", ""));
    for (int i = 0; i < 2; ++i) {
        kel_vpoly* line = kel_create<kel_vpoly>();
        const double xy[] = {0.0 + i, 5, 13.0 + i, -2};
        (void)line->add_points_xy(xy, 2);
        if (i == 0) {
            kel_string id("L1");
            line->set_id(&id);
        }
        (void)list->append_object(line);
    }
    list->update_bounds();
    const std::string file = write_vxf(list.get(), folder.file("mixed.vxf"));
    list->delete_all();
    return file;
}

TEST(mod_map, reads_names_numbers_and_counts) {
    scratch_folder folder;
    const std::string file = write_mixed_map(folder);
    ASSERT_FALSE(file.empty());
    map_setup s;
    ASSERT_TRUE(s.map);
    ASSERT_TRUE(s.run(file)) << report_of(*s.map);
    EXPECT_EQ(utf8(s.map->get_name()), "mixed.vxf");
    EXPECT_FALSE(s.map->can_rename());
    EXPECT_EQ(utf8(s.map->format_text()), "Maps (*.vxf)");
    EXPECT_EQ(s.map->surf_nb, 3);
    EXPECT_EQ(s.map->line_nb, 2);
    EXPECT_EQ(s.map->pt_nb, 0);
    EXPECT_EQ(s.map->entity_nb, 4);  // the two "?" objects are one entity
    EXPECT_EQ(s.map->bottom_left.x, 0);
    EXPECT_EQ(s.map->bottom_left.y, -2);
    EXPECT_EQ(s.map->top_right.x, 14);
    EXPECT_EQ(s.map->top_right.y, 5);
    std::vector<std::string> ids;
    for (kel_vect_object* o : *s.map->get_output_map()) ids.push_back(o->get_id() ? utf8(o->get_id()->text) : "");
    EXPECT_EQ(ids, (std::vector<std::string>{"S1", "?", "S3", "L1", "?"}));
    EXPECT_TRUE(messages_of(*s.map).empty());
    kel_owned<kel_data_tree> tree(s.map->save_parameters());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->get_child_integer("surf_nb"), 3);
    EXPECT_EQ(utf8(tree->get_child_string("format")), "Maps (*.vxf)");
}

// A shapefile through the module with its chosen columns: the counties'
// FIPS codes and names, one entity per county.
TEST(mod_map, reads_a_shapefile_with_its_chosen_columns) {
    scratch_folder folder;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                   folder.file(std::string("nc") + ext));
    map_setup s;
    ASSERT_TRUE(s.map);
    s.map->id_column = 6;    // FIPS
    s.map->name_column = 5;  // NAME
    ASSERT_TRUE(s.run(folder.file("nc.shp"))) << report_of(*s.map);
    EXPECT_EQ(utf8(s.map->format_text()), "ArcView maps (*.shp)");
    EXPECT_EQ(s.map->surf_nb, 108);  // the rings of the 100 counties
    EXPECT_EQ(s.map->entity_nb, 100);
    const kel_vect_object* first = s.map->get_output_map()->first_object();
    EXPECT_EQ(utf8(first->get_id()->text), "37009");
    EXPECT_EQ(utf8(first->get_name()->text), "Ashe");
    EXPECT_TRUE(messages_of(*s.map).empty());
}

// A map whose identifier column is NULL for two counties (Ashe and Wake,
// tests/fixtures/shapefile/make_empty_ids.sh): each is an entity of its own,
// so the counties stay 100 entities, and what the import passed over is in
// the module's notes and the group's report, never a failure or a problem.
TEST(mod_map, objects_without_identifier_are_entities_of_their_own_and_noted) {
    map_setup s;
    ASSERT_TRUE(s.map);
    s.map->id_column = 1;    // FIPS
    s.map->name_column = 2;  // NAME
    ASSERT_TRUE(s.run(ostrel_test::fixture_file("shapefile/nc_empty_ids.shp"))) << report_of(*s.map);
    EXPECT_EQ(s.map->entity_nb, 100);
    std::vector<const kel_vect_object*> nameless;
    for (const kel_vect_object* o : *s.map->get_output_map())
        if (o->get_id() && o->get_id()->text->length() == 0) nameless.push_back(o);
    ASSERT_EQ(nameless.size(), 2u);
    for (const kel_vect_object* o : nameless) EXPECT_EQ(o->get_entity(), o);
    EXPECT_FALSE(s.map->has_error);
    EXPECT_FALSE(s.map->has_detail);
    EXPECT_FALSE(s.group->has_problems());
    const std::string notes = details_of(s.map->notes());
    EXPECT_NE(notes.find("2 objects have an empty identifier: each is an entity of its own and takes no data row"),
              std::string::npos)
        << notes;
    const std::string report = utf8(kel_owned<kel_string>(s.group->error_report_html()).get());
    EXPECT_NE(report.find("Notes : "), std::string::npos) << report;
    EXPECT_NE(report.find("2 objects have an empty identifier"), std::string::npos) << report;
}

// The null shapes and multipatch parts a shapefile read passed over reach
// the module's notes; a map read without anything to say has none, and a
// run that follows clears the notes of the last.
TEST(mod_map, what_the_import_passed_over_is_noted_not_failed) {
    map_setup s;
    ASSERT_TRUE(s.map);
    ASSERT_TRUE(s.run(ostrel_test::fixture_file("shapefile/polygons_null.shp"))) << report_of(*s.map);
    EXPECT_NE(details_of(s.map->notes()).find("1 shape without geometry (null shape) was passed over"),
              std::string::npos)
        << details_of(s.map->notes());
    EXPECT_FALSE(s.map->has_detail);
    ASSERT_TRUE(s.run(ostrel_test::fixture_file("shapefile/multipatch.shp"))) << report_of(*s.map);
    EXPECT_NE(details_of(s.map->notes()).find("strips and fans"), std::string::npos) << details_of(s.map->notes());
    EXPECT_FALSE(s.group->has_problems());
    s.map->id_column = 6;
    s.map->name_column = 5;
    ASSERT_TRUE(s.run(ostrel_test::fixture_file("shapefile/nc.shp"))) << report_of(*s.map);
    EXPECT_EQ(details_of(s.map->notes()), "");
    EXPECT_EQ(utf8(kel_owned<kel_string>(s.group->error_report_html()).get()), "<html><body></body></html>");
}

// The world maps of the shared data (when present) give one entity per
// country, as before.
TEST(mod_map, the_world_maps_keep_their_entity_counts) {
    const std::pair<const char*, std::int32_t> worlds[] = {{"world50/world50.shp", 241},
                                                           {"world110/world110.shp", 177}};
    for (const auto& [file, countries] : worlds) {
        const std::string path = std::string(OSTREL_FIXTURES) + "/../../../shared/data/" + file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared data";
        map_setup s;
        ASSERT_TRUE(s.run(path)) << report_of(*s.map);
        EXPECT_EQ(s.map->entity_nb, countries) << file;
        EXPECT_EQ(details_of(s.map->notes()).find("empty identifier"), std::string::npos);
    }
}

// Objects without identifier get 1000, 1001, ... in list order; the others
// keep theirs and use no number.
TEST(mod_map, numbers_the_objects_without_identifier) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    for (const char* id : {"", "A", "", "", "B"}) (void)list->append_object(square(0, 0, id, ""));
    tq_mod_map::number_unidentified(list.get());
    std::vector<std::string> ids;
    for (kel_vect_object* o : *list) ids.push_back(o->get_id() ? utf8(o->get_id()->text) : "");
    EXPECT_EQ(ids, (std::vector<std::string>{"1000", "A", "1001", "1002", "B"}));
    list->delete_all();
}

// A read that fails after a good one: a missing file keeps the statistics
// of the last read; a file no reader accepts resets them. Both leave no map.
TEST(mod_map, failures_keep_or_reset_the_statistics) {
    scratch_folder folder;
    const std::string good = write_mixed_map(folder);
    map_setup s;
    ASSERT_TRUE(s.run(good));

    EXPECT_FALSE(s.run(folder.file("gone.vxf")));
    EXPECT_EQ(s.map->get_output_map(), nullptr);
    const std::string details = details_of(*s.map);
    EXPECT_NE(details.find("This is not a regular file"), std::string::npos) << details;
    EXPECT_NE(details.find("gone.vxf"), std::string::npos);
    EXPECT_NE(details.find("Cannot open the file"), std::string::npos);
    EXPECT_EQ(s.map->surf_nb, 3);
    EXPECT_EQ(utf8(s.map->format_text()), "Maps (*.vxf)");

    const std::string junk = folder.write("junk.vxf", "this is not a map\n");
    EXPECT_FALSE(s.run(junk));
    EXPECT_EQ(s.map->get_output_map(), nullptr);
    EXPECT_EQ(s.map->surf_nb, 0);
    EXPECT_EQ(utf8(s.map->format_text()), "Unknown");
    const auto messages = messages_of(*s.map);
    bool named = false;
    for (const std::string& m : messages) named = named || m.find("Cannot open '" + junk) != std::string::npos;
    EXPECT_TRUE(named) << report_of(*s.map);
}

TEST(mod_map, a_relative_path_follows_the_base_folder) {
    scratch_folder folder;
    std::filesystem::create_directories(folder.file("maps"));
    std::filesystem::create_directories(folder.file("work"));
    const std::string file = write_mixed_map(folder);
    std::filesystem::rename(file, folder.file("maps/fr.vxf"));
    map_setup s;
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_text("../maps/fr.vxf", kel_path::slash_style, 3));
    kel_owned<kel_path> base = native_path(folder.file("work"));
    s.map->set_path(relative.get(), false, base.get());
    kel_owned<kel_path> resolved(s.map->resolve_map_path());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(std::string(resolved->get_native_text()), folder.file("maps/fr.vxf"));
    s.map->run();
    EXPECT_TRUE(s.map->is_done()) << report_of(*s.map);
    EXPECT_EQ(utf8(s.map->get_name()), "fr.vxf");
}

TEST(mod_map, the_document_reaches_its_file_and_folder_through_the_module_base) {
    scratch_folder folder;
    std::filesystem::create_directories(folder.file("a/maps"));
    std::filesystem::create_directories(folder.file("b/maps"));
    const std::string file = write_mixed_map(folder);
    std::filesystem::copy_file(file, folder.file("b/maps/fr.vxf"));
    map_setup s;
    // It defines the entities of a data sheet from the start.
    EXPECT_TRUE(s.map->is_key_holder());
    tq_mod_gen* module = s.map;
    kel_owned<kel_path> relative = kel_make<kel_path>();
    ASSERT_TRUE(relative->set_text("maps/fr.vxf", kel_path::slash_style, 3));
    kel_owned<kel_path> a = native_path(folder.file("a"));
    module->set_map_path(relative.get(), false, a.get());
    EXPECT_FALSE(s.map->absolute());
    // A new working folder moves a relative file with it.
    kel_owned<kel_path> b = native_path(folder.file("b"));
    module->set_base_folder(b.get());
    kel_owned<kel_path> resolved(s.map->resolve_map_path());
    ASSERT_TRUE(resolved) << report_of(*s.map);
    EXPECT_EQ(std::string(resolved->get_native_text()), folder.file("b/maps/fr.vxf"));
    // An absolute file ignores it.
    kel_owned<kel_path> absolute = native_path(file);
    module->set_map_path(absolute.get(), true, nullptr);
    module->set_base_folder(a.get());
    resolved.reset(s.map->resolve_map_path());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(std::string(resolved->get_native_text()), file);
}

TEST(mod_map, parameters_load_with_their_defaults) {
    map_setup s;
    kel_owned<kel_data_tree> tree(s.map->save_parameters());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->set_child_integer("id_column", 0));
    ASSERT_TRUE(tree->set_child_integer("name_column", 0));
    (void)tree->delete_child(tree->find_child_named("key_name"));
    kel_string dname("blob");
    ASSERT_TRUE(tree->set_child_string("data_name", &dname));
    ASSERT_TRUE(s.map->load_parameters(tree.get()));
    EXPECT_EQ(s.map->id_column, 1);
    EXPECT_EQ(s.map->name_column, 1);
    kel_owned<kel_data_tree> again(s.map->save_parameters());
    EXPECT_EQ(utf8(again->get_child_string("key_name")), "");
    EXPECT_EQ(utf8(again->get_child_string("data_name")), "blob");
}

TEST(mod_map, a_database_map_without_link_fails_with_the_database_message) {
    map_setup s;
    s.map->in_database = true;
    s.map->run();
    EXPECT_TRUE(s.map->has_failed());
    EXPECT_NE(details_of(*s.map).find("Incorrect parameters in the module"), std::string::npos);
    bool named = false;
    for (const std::string& m : messages_of(*s.map))
        named = named || m.find("Cannot get the map from the database") != std::string::npos;
    EXPECT_TRUE(named) << report_of(*s.map);
}

TEST(mod_map, registers_with_the_factory) {
    tq_mod_builder builder;
    EXPECT_TRUE(tq_register_input_modules(builder));
}

}  // namespace
