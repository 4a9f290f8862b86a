// The trade areas of the North Carolina counties (BIR74 shared among five
// weighted towns), measured from the counties' anchor points and from their
// outlines at two radii, against the answers sf computed
// (make_trade_reference.R): distances, reach, shares and totals within 1e-9
// relative, and per group (the towns reaching a zone) the area, pieces and
// summed shares of its merged outline, the groups equal as sets.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "modules/spatial/tradearea/mod_tradearea.h"
#include "tests/modules/spatial/overlay_parents.h"

namespace tradearea_reference_test {

using namespace overlay_parents;

struct pair_row {
    double distance = 0;
    bool reach = false;
    // This is parsed for every pair but compared only when the town reaches the county, since the
    // module gives no share otherwise.
    double share = 0;
};

struct group_row {
    double area = 0;
    // The number of output objects that carry the group's name; a group whose zones do not all
    // touch can have several.
    int pieces = 0;
    double sum = 0;
};

struct reference {
    std::map<std::string, double> births;                              // FIPS -> BIR74
    std::map<std::string, std::map<std::string, pair_row>> pairs;      // case/FIPS -> town -> row
    // Totals stay text because "NA" is not a number; the test converts them once it has ruled that
    // out.
    std::map<std::string, std::map<std::string, std::string>> totals;  // case -> town -> total or "NA"
    std::map<std::string, std::map<std::string, group_row>> groups;    // case -> key -> row
};

// The first field of a row selects the map it goes into. A file that cannot be opened leaves all
// the maps empty, which the size checks at the start of the test catch; a number that cannot be
// parsed makes std::stod throw.
reference read_reference() {
    reference out;
    std::ifstream in(ostrel_test::fixture_file("modules/spatial/trade_reference.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) f.push_back(field);
        // Kinds of row use different numbers of fields. Padding to 8 with empty strings keeps
        // every index up to f[7] valid on a short row.
        f.resize(8);
        // Mode and radius as the file spells them, such as "centroid/0.5". In a value row these
        // two fields are the county code and its births, and the key goes unused.
        const std::string key = f[1] + "/" + f[2];
        if (f[0] == "value")
            out.births[f[1]] = std::stod(f[2]);
        else if (f[0] == "pair")
            out.pairs[key + "/" + f[3]][f[4]] = {std::stod(f[5]), f[6] == "1", std::stod(f[7])};
        else if (f[0] == "total")
            out.totals[key][f[3]] = f[4];
        else if (f[0] == "group")
            out.groups[key][f[3]] = {std::stod(f[4]), std::stoi(f[5]), std::stod(f[6])};
    }
    return out;
}

// A town's position here is its pole index k in the test, and town_places is read by the same
// index, so both lists must keep the same order and length.
const std::vector<std::pair<std::string, double>> towns = {
    {"RAL", 470}, {"CLT", 870}, {"GSO", 300}, {"ILM", 120}, {"AVL", 95}};
const std::vector<std::vector<double>> town_places = {
    {-78.64, 35.78}, {-80.84, 35.23}, {-79.79, 36.07}, {-77.95, 34.23}, {-82.55, 35.60}};

// The tolerance is relative, with a small absolute part for expected values at or near 0: 1000
// allows about 1e-6, and 0 allows 1e-12.
void expect_close(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, std::fabs(want) * 1e-9 + 1e-12) << what;
}

// The counties with their births, the towns with their weights, and the
// module between them.
struct diagram {
    owned_group g;
    map_source* poles = nullptr;
    map_source* land = nullptr;
    tq_mod_tradearea* trade = nullptr;

    // The values are matched to the map objects by position, so county_ids must follow the order
    // of the shapefile. An id without a births row makes at() throw.
    diagram(const reference& ref, const std::vector<std::string>& county_ids) {
        poles = make_in<map_source>(g.get(), true);
        land = make_in<map_source>(g.get(), true);
        trade = make_in<tq_mod_tradearea>(g.get());
        if (!poles || !land || !trade) return;
        for (std::size_t i = 0; i < towns.size(); ++i) {
            poles->shapes.push_back(point(towns[i].first, town_places[i][0], town_places[i][1]));
            poles->values.push_back(towns[i].second);
        }
        land->shapefile = "shapefile/nc.shp";
        for (const std::string& id : county_ids) land->values.push_back(ref.births.at(id));
        // The poles are linked first because the first parent supplies them. A null trade is how
        // the constructor reports a failed link, so tests check it before use.
        if (!link(poles, trade) || !link(land, trade)) trade = nullptr;
    }
};

TEST(TradeAreaReference, CountiesSharedAmongTowns) {
    const reference ref = read_reference();
    // There is one births row per county, and four cases: two modes times two radii.
    ASSERT_EQ(ref.births.size(), 100u);
    ASSERT_EQ(ref.totals.size(), 4u);
    // The shapefile is read here as well as by the land module, because the ids are needed to fill
    // in the births before that module runs.
    kel_owned_vect_list counties(read_shapefile("shapefile/nc.shp"));
    ASSERT_TRUE(counties);
    std::vector<std::string> ids;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(counties.get()))
        ids.push_back(o->entity_key() ? o->entity_key()->to_utf8() : "");
    for (const char* mode : {"centroid", "outline"}) {
        // The radius is kept as text so that the key matches the file's spelling; "1" turned into
        // a double and back could come out as "1.000000".
        for (const char* radius : {"0.5", "1"}) {
            const std::string key = std::string(mode) + "/" + radius;
            SCOPED_TRACE(key);
            // The totals, distances, reach and shares.
            {
                diagram d(ref, ids);
                ASSERT_TRUE(d.trade);
                d.trade->radius = std::stod(radius);
                d.trade->take_centroid = std::string(mode) == "centroid";
                ASSERT_TRUE(run_ok(d.trade)) << ::testing::PrintToString(messages_of(*d.trade));
                ASSERT_EQ(d.trade->pole_count(), towns.size());
                ASSERT_EQ(d.trade->entity_count(), 100u);
                // e advances with land_heads(), so it is the entity index of the county whose code
                // is read from the head object.
                std::uint32_t e = 0;
                for (const kel_vect_object* head : d.trade->land_heads()) {
                    const std::string fips = head->entity_key()->to_utf8();
                    const auto& want = ref.pairs.at(key + "/" + fips);
                    for (std::uint32_t k = 0; k < towns.size(); ++k) {
                        const pair_row& w = want.at(towns[k].first);
                        const std::string what = fips + "/" + towns[k].first;
                        // Distances are compared for towns out of reach too, while a share must
                        // exist exactly when the town reaches the county.
                        expect_close(d.trade->distance(e, k), w.distance, what);
                        EXPECT_EQ(d.trade->reaches(e, k), w.reach) << what;
                        const std::optional<double> share = d.trade->entity_share(e, k);
                        ASSERT_EQ(share.has_value(), w.reach) << what;
                        if (share) expect_close(*share, w.share, what);
                    }
                    ++e;
                }
                const double* values = d.trade->get_output_values();
                const std::uint8_t* flags = d.trade->get_output_unavailable();
                for (std::uint32_t k = 0; k < towns.size(); ++k) {
                    const std::string& want = ref.totals.at(key).at(towns[k].first);
                    ASSERT_EQ(flags[k] != 0, want == "NA") << towns[k].first;
                    if (want != "NA") expect_close(values[k], std::stod(want), towns[k].first);
                }
            }
            // The groups: classes name them; their merged outlines and values.
            std::map<std::string, group_row> got;
            // Two runs fill the same rows: output 2 supplies the areas and piece counts, and
            // output 3 the summed values.
            for (const std::int32_t output : {2, 3}) {
                diagram d(ref, ids);
                ASSERT_TRUE(d.trade);
                d.trade->radius = std::stod(radius);
                d.trade->take_centroid = std::string(mode) == "centroid";
                ASSERT_TRUE(d.trade->set_output_type(output));
                ASSERT_TRUE(run_ok(d.trade)) << ::testing::PrintToString(messages_of(*d.trade));
                std::uint32_t i = 0;
                for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(d.trade->get_output_map())) {
                    const std::string group = o->entity_key()->to_utf8();
                    if (output == 2) {
                        kel_owned<kel_string> label(
                            d.trade->get_class_label(static_cast<std::int16_t>(d.trade->get_output_classes()[i])));
                        EXPECT_EQ(label->to_utf8(), group);
                        // Areas are added up because a group may come as several objects with the
                        // same name.
                        got[group].area += o->compute_surface();
                        got[group].pieces += 1;
                    } else {
                        // This is assigned, not added: each object of a group is taken to carry
                        // the whole group's value, so adding would count it once per piece.
                        got[group].sum = d.trade->get_output_values()[i];
                    }
                    ++i;
                }
            }
            std::set<std::string> got_keys, want_keys;
            for (const auto& [group, row] : got) got_keys.insert(group);
            for (const auto& [group, row] : ref.groups.at(key)) want_keys.insert(group);
            // The key sets must agree before the loop below, where got[group] would silently
            // insert an empty row for a missing group.
            ASSERT_EQ(got_keys, want_keys);
            for (const auto& [group, want] : ref.groups.at(key)) {
                expect_close(got[group].area, want.area, group);
                EXPECT_EQ(got[group].pieces, want.pieces) << group;
                expect_close(got[group].sum, want.sum, group);
            }
        }
    }
}

}  // namespace tradearea_reference_test
