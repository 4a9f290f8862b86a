// Helpers of the elevation module's tests: a numeric parent over a map the
// test lays out (closed squares, polylines or grid cells), optionally
// standing for a square gridding (103/504); a quantified parent on the same
// map or on a map of its own; the reference numbers of
// tests/fixtures/modules/labels/elevation/scene_reference.txt.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "modules/labels/elevation/mod_3d.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"

namespace elevation_test {

// The first two kinds are built as polygons, closed and open; a cell is built as a rectangle
// object.
enum class shape { square, polyline, cell };

// The members are filled by position in lay_grid, so their order matters. A polyline is twice as
// wide as its side, from x to x + 2 * side.
struct map_object {
    double x = 0;  // min corner
    double y = 0;
    double side = 1;
    // When empty, the object is given no identifier.
    std::string id;
    shape kind = shape::square;
};

// Numeric data over its own map; with square_grid on it names itself a
// square gridding (103/504).
class scene_parent : public tq_mod_gen {
public:
    scene_parent(dg_mod_group* group, bool square_grid) : tq_mod_gen(group) {
        set_codes(square_grid ? dg_family::processing : dg_family::data,
                  square_grid ? dg_module_type::square_grid : dg_module_type::none);
        // What compute() makes belongs to this module, unlike in class_parent, which may borrow
        // its map.
        map_owned = values_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::numeric);
    }
    bool compute() override {
        // Old results go first, so that a second run does not add to them and the search for the
        // extremes starts with no index set.
        clear_results();
        output_map = kel_create<kel_vect_list>();
        if (!output_map) return false;
        for (const map_object& o : objects) {
            kel_vect_object* object = nullptr;
            if (o.kind == shape::cell) {
                auto* r = kel_create<kel_vrect>();
                r->bounds.set_3d(o.x, o.y, 0, o.x + o.side, o.y + o.side, 0);
                object = r;
            } else {
                auto* p = kel_create<kel_vpoly>();
                const double s = o.side;
                // Five points, the last repeating the first to close the ring. For a side of 1 at
                // the origin: (0,0), (0,1), (1,1), (1,0), (0,0).
                const double closed[] = {o.x, o.y, o.x, o.y + s, o.x + s, o.y + s, o.x + s, o.y, o.x, o.y};
                // A tent of three points that is left open: (0,0), (1,1), (2,0) for a side of 1 at
                // the origin.
                const double open[] = {o.x, o.y, o.x + s, o.y + s, o.x + 2 * s, o.y};
                EXPECT_TRUE(o.kind == shape::square ? p->add_points_xy(closed, 5) : p->add_points_xy(open, 3));
                object = p;
            }
            if (!o.id.empty()) {
                const kel_string id(o.id.c_str());
                object->set_id(&id);
            }
            output_map->append_object(object);
        }
        if (!objects.empty()) build_entities_from_map();
        // Stops here with a map and no values, and still counts as a successful run.
        if (!give_values) return true;
        // A zero in short_values means no override. With four values and short_values at 2 the
        // count is 2, and the copy takes the first two.
        value_count = short_values ? short_values : static_cast<std::uint32_t>(values.size());
        output_values = new_array<double>(value_count);
        for (std::uint32_t i = 0; i < value_count && i < values.size(); ++i) output_values[i] = values[i];
        // The flags go by object and not by value, so the two counts differ when short_values is
        // set.
        unavailable_count = static_cast<std::uint32_t>(objects.size());
        output_unavailable = new_array<std::uint8_t>(unavailable_count);
        for (std::uint32_t i = 0; i < unavailable_count && i < flags.size(); ++i) output_unavailable[i] = flags[i];
        for (std::uint32_t i = 0; i < value_count; ++i) {
            // Flagged objects take no part in the extremes. The index test lets a value beyond the
            // last object count as available.
            if (output_unavailable && i < unavailable_count && output_unavailable[i]) continue;
            // The indices count from 1, hence the - 1 when reading back, and a negative one means
            // none found yet. Values 5, 2, 9 give minimum 2 and maximum 3; among equal values the
            // first is kept.
            if (minimum_index < 0 || output_values[i] < output_values[minimum_index - 1])
                minimum_index = static_cast<std::int32_t>(i + 1);
            if (maximum_index < 0 || output_values[i] > output_values[maximum_index - 1])
                maximum_index = static_cast<std::int32_t>(i + 1);
        }
        return true;
    }

    std::vector<map_object> objects;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    std::uint32_t short_values = 0;  // announce fewer values than given
    bool give_values = true;
};

// Quantified data: the classes of the numeric parent's map (or of a map of
// its own when own_map is on), the thresholds as its values. Made as a
// quantization (103/502) when told, over the numeric parent.
class class_parent : public tq_mod_gen {
public:
    class_parent(dg_mod_group* group, bool quantization) : tq_mod_gen(group) {
        set_codes(dg_family::processing, quantization ? dg_module_type::quantization : dg_module_type::none);
        // The map is left out because its ownership depends on the case that compute() takes.
        values_owned = classes_owned = unavailable_owned = true;
    }
    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(dg_data_type::quantified);
        // The numeric input is optional: scene_setup links one only for a quantization.
        set_port_counts(dg_data_type::numeric, 0, 1);
        set_input_totals(0, 1);
    }
    bool compute() override {
        clear_results();
        // A map of its own takes precedence over map_from and holds a single default rectangle.
        if (own_map) {
            map_owned = true;
            output_map = kel_create<kel_vect_list>();
            output_map->append_object(kel_create<kel_vrect>());
            build_entities_from_map();
        } else if (map_from) {
            // The map stays with map_from, and clearing the flag keeps this module from releasing
            // it too. The pointers are those held at this moment, so map_from has to be computed
            // first.
            map_owned = false;
            output_map = map_from->get_output_map();
            output_entities = map_from->get_output_entities();
        }
        value_count = static_cast<std::uint32_t>(thresholds.size());
        output_values = new_array<double>(value_count);
        for (std::uint32_t i = 0; i < value_count; ++i) output_values[i] = thresholds[i];
        class_count = static_cast<std::uint32_t>(classes.size());
        output_classes = new_array<std::int32_t>(class_count);
        for (std::uint32_t i = 0; i < class_count; ++i) output_classes[i] = classes[i];
        unavailable_count = class_count;
        output_unavailable = new_array<std::uint8_t>(unavailable_count);
        return true;
    }

    std::vector<double> thresholds;
    std::vector<std::int32_t> classes;
    tq_mod_gen* map_from = nullptr;  // not owned
    bool own_map = false;
};

// An elevation module under a numeric parent (and a quantified one when
// asked), all in one group.
struct scene_setup {
    owned_group g;
    scene_parent* numeric = nullptr;
    class_parent* classes = nullptr;
    tq_mod_3d* m = nullptr;

    // Without quantization the classes still use the numeric parent's map through map_from, but
    // are not linked under it. With it the numeric parent has two children, the classes and the
    // elevation module.
    explicit scene_setup(bool square_grid, bool with_classes = false, bool quantization = false) {
        numeric = make_in<scene_parent>(g.get(), square_grid);
        m = make_in<tq_mod_3d>(g.get());
        EXPECT_TRUE(numeric && m && numeric->link_child(m));
        if (with_classes) {
            classes = make_in<class_parent>(g.get(), quantization);
            EXPECT_TRUE(classes);
            classes->map_from = numeric;
            if (quantization) {
                EXPECT_TRUE(numeric->link_child(classes));
            }
            EXPECT_TRUE(classes->link_child(m));
        }
    }
    // Drops the parents' results first, so that fields changed by a test between two runs are not
    // hidden by the old ones. Success is read from is_done() after the run.
    bool run() {
        numeric->clear_results();
        if (classes) classes->clear_results();
        m->run();
        return m->is_done();
    }
};

// A grid of unit cells, x fastest, identified "c<position>".
inline void lay_grid(scene_parent& p, std::uint32_t nx, std::uint32_t ny, const std::vector<double>& values) {
    // With nx = 3, the cell at i = 1, j = 1 is number 1 * 3 + 1 + 1 = 5, "c5", and takes the fifth
    // value. The flags are not reset, so those of an earlier layout stay.
    p.objects.clear();
    for (std::uint32_t j = 0; j < ny; ++j)
        for (std::uint32_t i = 0; i < nx; ++i)
            p.objects.push_back({double(i), double(j), 1, "c" + std::to_string(j * nx + i + 1), shape::cell});
    p.values = values;
}

// A label without text gives an empty string, so the list keeps one entry per label, in drawing
// order. The module must have a drawing, since the pointer is dereferenced.
inline std::vector<std::string> label_texts(const tq_mod_3d& m) {
    std::vector<std::string> out;
    for (const kel_vect_object* o : *m.map_drawing())
        if (const auto* t = dynamic_cast<const kel_vtext*>(o)) out.push_back(t->get_text() ? utf8(t->get_text()) : "");
    return out;
}

inline std::uint32_t polygon_count(const tq_mod_3d& m) {
    std::uint32_t n = 0;
    // The cast also accepts types derived from the polygon, so these are counted too.
    for (const kel_vect_object* o : *m.map_drawing())
        if (dynamic_cast<const kel_vpoly*>(o)) ++n;
    return n;
}

// The texts and the integers of a list node's children.
inline std::vector<std::string> child_texts(kel_data_tree* list) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(list->child_at(i)->get_string() ? utf8(list->child_at(i)->get_string()) : "<none>");
    return out;
}
inline std::vector<std::int32_t> child_integers(kel_data_tree* list) {
    std::vector<std::int32_t> out;
    // As with the texts, a null list gives an empty result, so a missing node shows up as a
    // difference in the comparison.
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_integer());
    return out;
}

// The lines of the reference file that begin with the tag, as numbers.
inline std::vector<std::vector<double>> reference_rows(const std::string& tag) {
    std::ifstream in(ostrel_test::fixture_path("modules/labels/elevation/scene_reference.txt"));
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(in.good()) << "missing fixture modules/labels/elevation/scene_reference.txt";
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // The tag has to equal the whole first word, so a longer word that begins with it is
        // passed over.
        if (first != tag) continue;
        std::vector<double> row;
        // Numbers are taken up to the first word that is not one: after the tag, "1 2 x 3" gives 1
        // and 2.
        double v;
        while (words >> v) row.push_back(v);
        rows.push_back(row);
    }
    // Fails on an empty result, since a test that loops over no rows would otherwise pass without
    // comparing anything.
    EXPECT_FALSE(rows.empty()) << "no \"" << tag << "\" line in scene_reference.txt";
    return rows;
}

}  // namespace elevation_test
