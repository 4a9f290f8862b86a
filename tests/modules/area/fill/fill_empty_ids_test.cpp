// A map whose identifier column is NULL for two counties (Ashe and Wake,
// tests/fixtures/shapefile/make_empty_ids.sh) through the whole chain: base
// map -> births of all 100 counties -> Jenks classes -> filling. Each of
// the two is an entity of its own, takes no data row and is painted as
// missing data (not filled); every other county takes the fill of its class.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/factory/module_factory.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/fill/fill_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_environment.h"

namespace fill_empty_ids_test {

namespace {

kel_owned<kel_path> native_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_native_text(text.c_str())) p.reset();
    return p;
}

TEST(FillEmptyIds, ObjectsWithoutIdentifierArePaintedAsMissingData) {
    owned_group g;
    tq_mod_builder& factory = ostrel_test::factory();
    auto* map = dynamic_cast<tq_mod_map*>(factory.create_module(dg_family::map, dg_module_type::none, g.get()));
    auto* births = dynamic_cast<tq_mod_dat*>(factory.create_module(dg_family::data, dg_module_type::none, g.get()));
    auto* quant = dynamic_cast<tq_mod_quant*>(
        factory.create_module(dg_family::processing, dg_module_type::quantization, g.get()));
    auto* fill =
        dynamic_cast<tq_mod_fill*>(factory.create_module(dg_family::representation, dg_module_type::fill, g.get()));
    ASSERT_TRUE(map && births && quant && fill);
    map->set_path(native_path(ostrel_test::fixture_file("shapefile/nc_empty_ids.shp")).get(), true, nullptr);
    map->id_column = 1;    // FIPS
    map->name_column = 2;  // NAME
    births->set_output_type(dg_data_type::numeric);
    births->set_file_path(native_path(ostrel_test::fixture_file("modules/area/nc_births.txt")).get(), true, nullptr);
    births->link_to_file(true);
    births->has_header = true;
    births->column_nb = 2;  // BIR74
    quant->set_quant_type(tq_quant_method::jenks);
    quant->set_class_nb(5);
    ASSERT_TRUE(map->can_feed(births) && map->link_child(births) && births->can_feed(quant) &&
                births->link_child(quant) && quant->can_feed(fill) && quant->link_child(fill));
    fill->run();
    ASSERT_TRUE(fill->is_done()) << ::testing::PrintToString(messages_of(*fill));

    EXPECT_EQ(map->entity_nb, 100);
    ASSERT_EQ(map->get_output_map()->count(), 108u);
    // The rings drawn: all but the two counties without identifier, each in
    // a class's fill.
    std::set<std::string> drawn;
    for (kel_vect_object* o : *fill->map_drawing()) {
        drawn.insert(utf8(o->get_name()->text));
        ASSERT_TRUE(o->get_fill_color());
    }
    EXPECT_EQ(fill->map_drawing()->count(), 106u);
    EXPECT_EQ(drawn.size(), 98u);
    EXPECT_EQ(drawn.count("Ashe"), 0u);
    EXPECT_EQ(drawn.count("Wake"), 0u);
    EXPECT_EQ(drawn.count("Alleghany"), 1u);
}

}  // namespace

}  // namespace fill_empty_ids_test
