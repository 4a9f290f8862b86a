// The polarisation module (family 103, type 508, "Polarization"): every
// entity of a map goes to the pole that attracts it most.
//
// Inputs: a vector map (the entities) and numeric data whose map is the
// pole map (for instance a poles selection's) and whose values are the
// poles' weights. The attraction of pole j on an object is v_j / d^e (e the
// exponent, 2 in a new module), d the distance from the object to the
// pole: from a point's position, or from a polygon's or polyline's
// centroid ("take_centroid") or outline, to a point pole's position or a
// polygon or polyline pole's outline (0 inside a closed pole or when the
// outlines meet). Poles are visited in map order; a pole whose weight is
// unavailable, that has no identifier, or that is neither a point nor a
// polygon or polyline is passed over. The earlier pole keeps a tie. A
// distance within 1e-10 of the entity map's width plus height is null: the
// object goes to that pole at once and the later poles are not visited.
// Every object of one identifier gets the result of the entity: the best
// of its objects, or the pole one of them lies on. Objects without
// identifier, and texts, rectangles and images, get no result.
//
// Output type 2 (numeric data): per object the strongest attraction; an
// entity at null distance gets a value above every other: 2M when the
// largest attraction M is above 0 (1e30 when there is none), |M| + 1
// otherwise. Output type 10 (qualitative data): per object the class of
// its pole's label (its id with "output_id", its name with "output_name",
// "----" when it has none, or id "-" name with "output_id_name"); equal
// labels make one class, numbered by the first pole that bears it. The
// poles tree ("poles_tree") then counts, per class with objects, its
// objects ("pole" children: "pole_id", "pole_elem_nb"). The map and the
// entities are the vector-map parent's, borrowed. Minimum and maximum
// index: the first object with the smallest and the largest value (class).
//
// The output type can change only while the module feeds no other module.
//
// Failures: a missing parent, map, entity list, values or flags
// "err_mod_input_not_set"; a stop request fails without message. A failed
// compute keeps nothing.
#pragma once

#include <cstdint>

#include "base/tree/data_tree.h"
#include "engine/module/app_module.h"

// An object at null distance from a pole: the object's 0-based map
// position and the pole's 1-based position in the pole map.
class kel_null_dist : public virtual kel_object {
public:
    kel_null_dist() = default;
    kel_null_dist(std::int32_t entity_at, std::int32_t pole_at) : entity(entity_at), pole(pole_at) {}

    std::int32_t entity = 0;
    std::int32_t pole = 0;
};

class tq_mod_polar : public tq_mod_gen {
public:
    explicit tq_mod_polar(dg_mod_group* group);
    ~tq_mod_polar() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    const void* get_value(std::uint32_t row) override;
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;
    kel_dt_displayer* find_displayer() override;
    kel_data_tree* save_parameters() override;
    // Always true. "exponent" as a double or an integer; "output_type" only
    // while the module has no child; when more than one label flag is set,
    // the name alone is kept.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // Qualitative (10) or numeric (anything else, 2); false, with nothing
    // changed, while the module has a child.
    [[nodiscard]] bool set_output_type(std::int32_t code);

    double exponent = 2.0;
    bool take_centroid = true;
    bool output_id = false;
    bool output_name = true;
    bool output_id_name = false;

    // The class counts of the last qualitative compute (empty otherwise).
    const kel_data_tree& poles_tree() const { return *poles_tree_; }

protected:
    using dg_mod_gen::set_output_type;

private:
    kel_owned<kel_data_tree> poles_tree_;
};
