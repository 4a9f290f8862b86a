// The trade area module (family 103, type 533, "Trade area"): the value of
// every land zone is shared among the poles that reach it by a gravity
// rule, and the module gives either what each pole attracts or the areas
// reached by the same poles.
//
// Inputs, in parent order: the poles (numeric data: the pole map and one
// weight per pole) then the land (numeric data: the zones and the value to
// share). Pole k is the k-th object of the pole map, with the weight and
// flag at its position. A zone is a land entity's head object, or, with
// "distribute_data", every object of the land map; a land map object
// belongs to the first entity of the land entity list whose entity it is.
// A zone takes part when it is a polygon, polyline or point with an
// identifier and its entity's value is available; a pole when its weight
// is available and it is a point or a polygon with an identifier.
//
// Distances. From the zone's anchor point ("take_centroid") or its outline
// to the pole's position or outline; 0 inside a polygon or where outlines
// meet. A pole reaches a zone when the distance is at most "radius". For a
// zone of value v reached by the poles C, with weights w and distances d:
// one pole takes w v; otherwise, with S the sum of the distances, each
// takes (S / d)^exponent w v, or, when some poles lie at distance 0, those
// poles take w v and the others nothing; S <= 0 gives w v to each. The
// shares are then scaled so that they add up to v, when their sum T is
// above 0 (zero or negative weights and values are left as they are).
// With "distribute_data" an entity's value is shared part by part, each
// part counting in proportion to its area in the entity's.
//
// Outputs ("output"): 0 the poles' totals (numeric data on a copy of the
// pole map; a pole that reaches nothing, or cannot take part, flagged
// unavailable); 1 the grouped areas (vector map), 2 the same with a class
// per group (qualitative data) or 3 with each group's summed shares
// (numeric data). A group is the set of poles reaching a zone: its zones'
// outlines are merged into one polygon per connected piece, identified and
// named by the sorted pole identifiers joined with "+". Groups come in the
// order of their first zone in land order, so that classes and the map are
// the same at every compute. The module also keeps, until the next compute
// or clear, per land entity and pole the share or the pole's exclusion,
// and per zone and pole the distance and the reach, for the export of its
// panel and for checks.
//
// The output type changes only while the module feeds no other module.
// The module's map is its own: it is the key holder of its sheet, each
// row labelled by its pole or group, the output's values beside them.
//
// Failures: a missing parent, map, entity list, values or flags
// "err_mod_input_not_set"; a pole map in which two objects share an
// identifier (an entity of several objects) "err_trade_invalid_poles_map"
// then "err_mod_input_not_set"; a group whose zones cannot be merged (point
// zones) "err_trade_invalid_groupmap"; no zone reached in a grouped output
// and a stop request fail without message. A failed compute keeps nothing.
//
// Threads: compute on the worker; the readers of the working tables and
// the sheet operations on the interface thread between commands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/module/app_module.h"

// What the module outputs.
enum class tq_trade_output : std::uint8_t {
    pole_totals = 0,      // numeric data on the poles
    grouped_areas = 1,    // vector map
    grouped_classes = 2,  // qualitative data, a class per group
    grouped_values = 3,   // numeric data, the group's summed shares
};

class tq_mod_tradearea : public tq_mod_gen {
public:
    explicit tq_mod_tradearea(dg_mod_group* group);
    ~tq_mod_tradearea() override;

    void declare_ports() override;
    bool compute() override;
    void clear_results() override;
    // The class names of the grouped areas with classes (class n, the
    // n-th group's name); none for the other outputs.
    std::int16_t get_class_count() override;
    [[nodiscard]] kel_string* get_class_label(std::int16_t class_index) override;
    kel_data_tree* save_parameters() override;
    // Always true (false for a null tree). Each key is read only when
    // present with its type; "output" only while the module has no child.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // Sets the output (0 to 3; any other number gives 0) and the output
    // data type; false, with nothing changed, while the module has a child.
    [[nodiscard]] bool set_output_type(std::int32_t output_code);
    tq_trade_output output() const { return output_; }

    double radius = 50.0;
    double exponent = 2.0;
    bool take_centroid = true;
    bool distribute_data = false;

    // ---- the working tables of the last compute (empty after a failure
    // or a clear). Poles, land entities and zones count from 0: pole k is
    // the pole map's object k + 1, entity e the land entity list's node
    // e + 1 as the list stood when the module computed (land_heads()
    // keeps them: a data sheet may reorder the list since), zone z the
    // entity z (or, with distribute_data, the land map object z + 1).
    bool has_tables() const { return computed_; }
    // The pole map the tables describe (the parent's, borrowed: valid
    // while the parent keeps its results) and the head objects of the land
    // entities, entity e at item e (the land map's, as borrowed).
    const kel_vect_list* pole_map() const { return pole_map_; }
    const std::vector<const kel_vect_object*>& land_heads() const { return land_heads_; }
    std::uint32_t pole_count() const { return poles_; }
    std::uint32_t entity_count() const { return entities_; }
    std::uint32_t zone_count() const { return zones_; }
    // The distance from the zone to the pole (1e30 when not measured).
    double distance(std::uint32_t zone, std::uint32_t pole) const;
    // Whether the pole reaches the zone.
    bool reaches(std::uint32_t zone, std::uint32_t pole) const;
    // The entity's share for the pole; none when the pole is excluded for
    // the entity (out of reach, or either cannot take part).
    std::optional<double> entity_share(std::uint32_t entity, std::uint32_t pole) const;
    // The pole's total; none when the pole is flagged unavailable.
    std::optional<double> pole_total(std::uint32_t pole) const;

protected:
    using dg_mod_gen::set_output_type;

private:
    struct inputs;
    class meter;
    void add_reach(std::uint32_t zone, std::uint32_t pole);
    [[nodiscard]] bool measure_from_anchor(const inputs& in, const kel_vect_object& zone, std::uint32_t row, meter& m);
    [[nodiscard]] bool measure_from_outline(const inputs& in, const kel_vect_object& zone, std::uint32_t row, meter& m);
    // Records the distance of each pole to the zone of row `row` as
    // `distance` measures it (negative: no distance, not reached).
    [[nodiscard]] bool measure_poles(const inputs& in, std::uint32_t row, meter& m,
                                     const std::function<double(const kel_vect_object& pole)>& distance);
    [[nodiscard]] bool share_values(const inputs& in, meter& m);
    [[nodiscard]] bool build_grouped_map(const inputs& in, bool qualitative, bool continuous, meter& m);
    void forget_tables();

    tq_trade_output output_ = tq_trade_output::pole_totals;
    bool computed_ = false;
    const kel_vect_list* pole_map_ = nullptr;         // borrowed
    std::vector<const kel_vect_object*> land_heads_;  // borrowed objects
    std::uint32_t poles_ = 0;
    std::uint32_t entities_ = 0;
    std::uint32_t zones_ = 0;
    // Per land map object (index = map position - 1): its entity (from 0),
    // or -1 when it belongs to none of the list.
    std::vector<std::int32_t> zone_entity_;
    // Per zone (row) x pole.
    std::vector<double> distance_;
    std::vector<std::uint8_t> excluded_;
    // Per zone: the poles that reach it, ascending.
    std::vector<std::vector<std::uint32_t>> reach_;
    // Per entity x pole; the part shares per land map object x pole.
    std::vector<double> share_;
    std::vector<double> part_share_;
    std::vector<std::uint8_t> entity_excluded_;
    // Per pole: the totals and their unavailable flags.
    std::vector<double> totals_;
    std::vector<std::uint8_t> total_flags_;
};
