// Parents of the histogram tests: a map module and numeric inputs that
// borrow its map.
// - chart_map: either the North Carolina counties as points
//   (tests/fixtures/modules/charts/nc_histogram_points.txt, FIPS as
//   identifier, the county name as name) or boxes of given shapes;
// - chart_values: one value and flag per object of its parent's map, from
//   a function of the county record or from a list; it can give fewer
//   values or flags than the map has, or a map of its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "geometry/objects/vpoint.h"
#include "modules/charts/hist/mod_hist.h"
#include "tests/modules/area/area_parents.h"

namespace hist_test {

struct nc_point {
    std::string fips;
    double x = 0;
    double y = 0;
};

inline const std::vector<nc_point>& nc_points() {
    static const std::vector<nc_point> points = [] {
        std::vector<nc_point> out;
        std::ifstream in(ostrel_test::fixture_file("modules/charts/nc_histogram_points.txt"));
        nc_point p;
        while (in >> p.fips >> p.x >> p.y) out.push_back(p);
        return out;
    }();
    (void)ostrel_test::fixture_loaded(points.size() == 100,
                                      ostrel_test::fixture_path("modules/charts/nc_histogram_points.txt"));
    return points;
}

// The value of a county column by FIPS.
inline double nc_value(const std::string& column, const std::string& fips) {
    const auto& ids = nc_table().at("FIPS");
    const auto& values = nc_table().at(column);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == fips) return std::stod(values[i]);
    return std::nan("");
}

struct box_object {
    std::string id;
    test_box::kind shape = test_box::kind::closed_poly;
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

class chart_map : public tq_mod_gen {
public:
    explicit chart_map(dg_mod_group* group) : tq_mod_gen(group) {
        set_codes(dg_family::map, dg_module_type::none);
        map_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::map);
    }
    bool compute() override {
        clear_results();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        if (boxes.empty()) {
            const auto& names = nc_table().at("NAME");
            const auto& ids = nc_table().at("FIPS");
            for (const nc_point& p : nc_points()) {
                kel_vpoint* point = kel_create<kel_vpoint>();
                if (!point) return false;
                point->move_to(kel_vector(p.x, p.y));
                kel_string id(p.fips.c_str());
                point->set_id(&id);
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    if (ids[i] != p.fips) continue;
                    kel_string name(names[i].c_str());
                    point->set_name(&name);
                }
                output_map->append_object(point);
            }
        } else {
            for (const box_object& b : boxes) {
                test_box* object = kel_create<test_box>(b.x0, b.y0, b.x1, b.y1);
                if (!object) return false;
                object->shape = b.shape;
                kel_string id(b.id.c_str());
                if (!b.id.empty()) object->set_id(&id);
                output_map->append_object(object);
            }
        }
        build_entities_from_map();
        return true;
    }

    // Empty: the counties as points.
    std::vector<box_object> boxes;
};

class chart_values : public tq_mod_gen {
public:
    chart_values(dg_mod_group* group, const char* name) : tq_mod_gen(group) {
        set_codes(dg_family::data, dg_module_type::none);
        values_owned = unavailable_owned = true;
        kel_string text(name);
        (void)set_name(&text);
    }
    ~chart_values() override { drop_own_map(); }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
        set_port_counts(dg_data_type::map, 1, 0);
        set_input_totals(1, 1);
    }
    bool compute() override {
        clear_results();
        drop_own_map();
        first_parent();
        tq_mod_gen* parent = parent_module_at_cursor();
        kel_vect_list* map = parent ? parent->get_output_map() : nullptr;
        output_entities = parent ? parent->get_output_entities() : nullptr;
        if (!map || !output_entities) return false;
        output_map = map;
        if (own_map) {
            own_ = map->clone();
            output_map = own_;
        }
        const std::uint32_t objects = map->count();
        const std::uint32_t values = std::min(objects, value_limit);
        const std::uint32_t flags = std::min(objects, flag_limit);
        output_values = new_array<double>(objects);
        output_unavailable = new_array<std::uint8_t>(objects);
        value_count = values;
        unavailable_count = flags;
        std::uint32_t i = 0;
        for (kel_vect_object* object : *map) {
            if (by_id) {
                kel_string id;
                if (object->get_id()) id.assign(object->get_id()->text);
                output_values[i] = by_id(id.get_utf8());
            } else if (i < list.size()) {
                output_values[i] = list[i];
            }
            if (i < flag_list.size()) output_unavailable[i] = flag_list[i];
            ++i;
        }
        return true;
    }

    std::function<double(const std::string&)> by_id;
    std::vector<double> list;
    std::vector<std::uint8_t> flag_list;
    std::uint32_t value_limit = UINT32_MAX;
    std::uint32_t flag_limit = UINT32_MAX;
    // A copy of the parent's map, equal in every respect but identity.
    bool own_map = false;

private:
    void drop_own_map() {
        if (!own_) return;
        if (output_map == own_) output_map = nullptr;
        own_->delete_all();
        kel_object::discard(own_);
        own_ = nullptr;
    }
    kel_vect_list* own_ = nullptr;
};

// map -> inputs -> histogram, in one group.
struct hist_setup {
    owned_group g;
    chart_map* map = make_in<chart_map>(g.get());
    std::vector<chart_values*> inputs;
    tq_mod_hist* hist = make_in<tq_mod_hist>(g.get());

    chart_values* add_input(const char* name) {
        chart_values* input = make_in<chart_values>(g.get(), name);
        EXPECT_TRUE(input && map->link_child(input) && input->link_child(hist));
        inputs.push_back(input);
        return input;
    }
    // An input of the county column (or of a difference of two).
    chart_values* add_column(const std::string& column, const std::string& minus = "") {
        chart_values* input = add_input(column.c_str());
        input->by_id = [column, minus](const std::string& fips) {
            return nc_value(column, fips) - (minus.empty() ? 0.0 : nc_value(minus, fips));
        };
        return input;
    }
    bool run() {
        map->clear_results();
        for (chart_values* input : inputs) input->clear_results();
        hist->run();
        return hist->is_done();
    }
    // The first message of the histogram's error record; "" when none.
    std::string error() const {
        const auto keys = messages_of(*hist);
        return keys.empty() ? "" : keys.front();
    }
};

// The English text of a message key.
inline std::string text_of(const char* key) {
    kel_string copy;
    copy.assign(kel_message_text(key));
    return copy.get_utf8();
}

}  // namespace hist_test
