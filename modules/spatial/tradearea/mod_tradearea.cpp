/*
 * Splits the value of each land zone among the poles within a radius, by distance and pole weight.
 * The compute step reads the poles from the first parent and the land from the second, ties land
 * objects to entities, then fills zone-by-pole tables of distance, reach and share. From these it
 * publishes either a total per pole or a map in which zones reaching the same set of poles are
 * merged. The tables stay for the query methods until the results are cleared, which also happens
 * at the start of a run and after a stop or failure.
 */
#include "modules/spatial/tradearea/mod_tradearea.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <unordered_map>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/rounding.h"
#include "geometry/algorithms/merge_polygons.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// Stands in the distance table wherever no distance was obtained, and answers queries outside the
// table.
constexpr double not_measured = 1e30;

dg_data_type data_type_of(tq_trade_output output) {
    switch (output) {
        case tq_trade_output::grouped_areas:
            return dg_data_type::map;
        case tq_trade_output::grouped_classes:
            return dg_data_type::qualitative;
        // Both of these carry one number per map object and so share the numeric type below.
        case tq_trade_output::pole_totals:
        case tq_trade_output::grouped_values:
            break;
    }
    return dg_data_type::numeric;
}

bool has_id(const kel_vect_object& object) { return object.entity_key() != nullptr; }

// What ties a map object to its entity: the entity's main object, or the
// object itself when it has no entity (it then stands alone).
const void* entity_token(const kel_vect_object& object) {
    const kel_vect_object* main = object.get_entity();
    return main ? main : &object;
}

// Whether two objects of the map share an identifier (one entity of
// several objects). Objects without identifier stand alone.
bool pole_entity_repeated(const kel_vect_list& map) {
    const tq_spatial_entities entities = tq_spatial_entities_of(map);
    std::size_t identified = 0;
    for (const std::int32_t e : entities.entity)
        if (e >= 0) ++identified;
    // Five identified objects in four entities mean that one identifier occurs twice.
    return identified != entities.count;
}

}  // namespace

// The inputs of one compute, read once.
struct tq_mod_tradearea::inputs {
    // The pointers and views here are borrowed from the parents' results and serve only during one
    // compute.
    const kel_vect_list* pole_map = nullptr;
    const kel_vect_list* land_map = nullptr;
    tq_values_view weights;
    tq_values_view values;
    // A pole that cannot take part is null rather than left out, so index k still means position k
    // + 1 of the pole map, where its weight is found.
    std::vector<const kel_vect_object*> poles;      // by pole
    std::vector<const kel_vect_object*> land;       // by land map object
    std::vector<const kel_vect_object*> heads;      // by entity
    std::vector<tq_map_position> head_positions;    // by entity
    std::vector<std::vector<std::uint32_t>> parts;  // by entity: its land map objects (0-based)
    double scale = 0;

    bool value_available(std::uint32_t entity) const {
        return values.contains(head_positions[entity]) && values.is_available(head_positions[entity]);
    }
    // Call this only after value_available has answered true for the entity.
    double value(std::uint32_t entity) const { return values[head_positions[entity]]; }
};

// Progress: steps counted against a total fixed beforehand, and the stop.
class tq_mod_tradearea::meter {
public:
    // The fallback total keeps the division in step from being by zero when there is nothing to
    // count.
    meter(tq_mod_tradearea& module, double total) : module_(module), total_(total > 0 ? total : 1e6) {}
    void grow(double more) { total_ += more; }
    // One step; false when a stop was requested.
    [[nodiscard]] bool step() {
        ++done_;
        // Progress is refreshed every 256 steps. The cap matters because the total is an estimate
        // and the steps done may exceed it.
        if ((std::uint64_t(done_) & 255) == 0) module_.progress = std::min(100.0, done_ / total_ * 100.0);
        return !stopped();
    }
    [[nodiscard]] bool stopped() {
        // Once seen, a stop is remembered, so every later check answers the same and all nested
        // loops unwind.
        if (!stopped_) stopped_ = module_.is_stop_requested();
        return stopped_;
    }

private:
    tq_mod_tradearea& module_;
    double total_;
    double done_ = 0;
    bool stopped_ = false;
};

tq_mod_tradearea::tq_mod_tradearea(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::trade_areas);
    // The output arrays are allocated by this module during compute, so it holds them as its own.
    map_owned = values_owned = classes_owned = texts_owned = unavailable_owned = true;
    // The module's map (the poles' copy or the grouped areas) has a sheet
    // of its own, its values beside the labels.
    show_entities_in_sheet();
    if (!set_name(kel_message_text("mod_trade_key"))) valid = false;
}

tq_mod_tradearea::~tq_mod_tradearea() = default;

// The two numeric inputs are told apart by order alone: compute takes the first parent as poles
// and the second as land.
void tq_mod_tradearea::declare_ports() {
    tq_mod_gen::declare_ports();
    const dg_data_type kind = data_type_of(output_);
    set_output_type(kind);
    set_port_counts(dg_data_type::numeric, 2, 0);
    set_input_totals(2, 2);
}

bool tq_mod_tradearea::set_output_type(std::int32_t output_code) {
    // The kind of output decides the data type offered to child modules, so it cannot change while
    // there are any. A code outside 0 to 3 becomes pole totals.
    if (!has_no_children()) return false;
    output_ =
        output_code >= 0 && output_code <= 3 ? static_cast<tq_trade_output>(output_code) : tq_trade_output::pole_totals;
    const dg_data_type kind = data_type_of(output_);
    set_output_type(kind);
    return true;
}

// The counts return to zero together with the tables, because the query methods test their indexes
// against the counts before they read. The pole map and land heads point into the parents' data
// and must not outlive the results.
void tq_mod_tradearea::forget_tables() {
    computed_ = false;
    pole_map_ = nullptr;
    land_heads_ = {};
    poles_ = entities_ = zones_ = 0;
    zone_entity_ = {};
    distance_ = {};
    excluded_ = {};
    reach_ = {};
    share_ = {};
    part_share_ = {};
    entity_excluded_ = {};
    totals_ = {};
    total_flags_ = {};
}

void tq_mod_tradearea::clear_results() {
    tq_mod_gen::clear_results();
    forget_tables();
}

// Tables are stored row by row, one row per zone. The index is widened before the multiplication:
// 70,000 zones by 70,000 poles is 4.9 billion, beyond 32 bits. A zone is a land object when
// distribute_data is set, otherwise an entity.
double tq_mod_tradearea::distance(std::uint32_t zone, std::uint32_t pole) const {
    if (zone >= zones_ || pole >= poles_) return not_measured;
    return distance_[std::size_t(zone) * poles_ + pole];
}

bool tq_mod_tradearea::reaches(std::uint32_t zone, std::uint32_t pole) const {
    if (zone >= reach_.size()) return false;
    // Binary search works because add_reach keeps each list sorted.
    return std::binary_search(reach_[zone].begin(), reach_[zone].end(), pole);
}

// An empty answer means that the pole does not serve the entity, which differs from a share of 0.
// With distribute_data the flags per entity are in a table of their own, since excluded_ then has
// one row per land object.
std::optional<double> tq_mod_tradearea::entity_share(std::uint32_t entity, std::uint32_t pole) const {
    if (!computed_ || entity >= entities_ || pole >= poles_) return std::nullopt;
    const std::size_t at = std::size_t(entity) * poles_ + pole;
    const std::vector<std::uint8_t>& excluded = distribute_data ? entity_excluded_ : excluded_;
    if (excluded[at] != 0) return std::nullopt;
    return share_[at];
}

std::optional<double> tq_mod_tradearea::pole_total(std::uint32_t pole) const {
    if (!computed_ || pole >= poles_ || total_flags_[pole] != 0) return std::nullopt;
    return totals_[pole];
}

// Inserts in ascending order and without duplicates. Besides the search in reaches, the grouping
// depends on this: two zones with the same poles must have equal lists to fall into one group.
void tq_mod_tradearea::add_reach(std::uint32_t zone, std::uint32_t pole) {
    std::vector<std::uint32_t>& poles = reach_[zone];
    const auto at = std::lower_bound(poles.begin(), poles.end(), pole);
    if (at == poles.end() || *at != pole) poles.insert(at, pole);
}

// Fills one table row by asking the given function for the distance to each pole. It adds the
// poles within the radius to the row's reach and flags the rest as excluded. False means a stop,
// with the row possibly half filled.
bool tq_mod_tradearea::measure_poles(const inputs& in, std::uint32_t row, meter& m,
                                     const std::function<double(const kel_vect_object& pole)>& distance) {
    for (std::uint32_t k = 0; k < poles_; ++k) {
        if (!m.step()) return false;
        const std::size_t at = std::size_t(row) * poles_ + k;
        const kel_vect_object* pole = in.poles[k];
        if (!pole) {
            // An unusable pole loses its total for the whole run, not just for this zone.
            total_flags_[k] = 1;
            excluded_[at] = 1;
            continue;
        }
        // An object without a distance (a text, a picture) reaches nothing.
        const double d = distance(*pole);
        // The radius is inclusive. With radius 500, a distance of 500 is reached, 600 is recorded
        // but excluded, and a negative result is excluded with its cell left at not_measured.
        if (d >= 0) distance_[at] = d;
        if (d >= 0 && d <= radius)
            add_reach(row, k);
        else
            excluded_[at] = 1;
    }
    return true;
}

// Reduces the zone to its anchor point, so a large zone whose edge touches a pole may still be out
// of reach.
bool tq_mod_tradearea::measure_from_anchor(const inputs& in, const kel_vect_object& zone, std::uint32_t row, meter& m) {
    const kel_vector anchor = zone.get_anchor_point();
    return measure_poles(in, row, m,
                         [&](const kel_vect_object& pole) { return tq_spatial_distance_to(pole, anchor, in.scale); });
}

// Measures between the two objects themselves, the zone with its whole shape.
bool tq_mod_tradearea::measure_from_outline(const inputs& in, const kel_vect_object& zone, std::uint32_t row,
                                            meter& m) {
    return measure_poles(in, row, m,
                         [&](const kel_vect_object& pole) { return tq_spatial_distance(pole, zone, in.scale); });
}

// Runs in fixed stages, each needing the one before: distances and reach, raw shares, scaling,
// gathering of parts into entities, flags, totals. False means a stop; compute then clears
// whatever was filled.
bool tq_mod_tradearea::share_values(const inputs& in, meter& m) {
    const std::uint32_t P = poles_;
    totals_.assign(P, 0.0);
    total_flags_.assign(P, 0);
    distance_.assign(std::size_t(zones_) * P, not_measured);
    excluded_.assign(std::size_t(zones_) * P, 0);
    reach_.assign(zones_, {});
    share_.assign(std::size_t(entities_) * P, 0.0);
    if (distribute_data) part_share_.assign(std::size_t(zones_) * P, 0.0);

    // The zones in land order: (zone row, object, its entity).
    struct zone_ref {
        std::uint32_t row;
        const kel_vect_object* object;
        std::int32_t entity;
    };
    std::vector<zone_ref> zones;
    zones.reserve(zones_);
    if (distribute_data) {
        for (std::uint32_t j = 0; j < zones_; ++j) zones.push_back({j, in.land[j], zone_entity_[j]});
    } else {
        for (std::uint32_t e = 0; e < entities_; ++e) {
            const tq_map_position at = in.head_positions[e];
            // The row is the entity that the head's own land object was assigned to. When the
            // position names no land object, or that object has no entity, the entity's own number
            // is used.
            const std::int32_t row =
                at.names_object() && at.number() <= zone_entity_.size() ? zone_entity_[at.index()] : std::int32_t(e);
            zones.push_back({std::uint32_t(row < 0 ? std::int32_t(e) : row), in.heads[e], std::int32_t(e)});
        }
    }

    // Distances and reach.
    for (const zone_ref& z : zones) {
        if (m.stopped()) return false;
        // Only polygons and points that have an identifier and an available value give anything to
        // the poles.
        const bool takes_part = z.object && (z.object->is_poly() || z.object->is_point()) && has_id(*z.object) &&
                                z.entity >= 0 && in.value_available(std::uint32_t(z.entity));
        if (takes_part) {
            const bool done = take_centroid ? measure_from_anchor(in, *z.object, z.row, m)
                                            : measure_from_outline(in, *z.object, z.row, m);
            if (!done) return false;
            continue;
        }
        std::fill_n(excluded_.begin() + std::ptrdiff_t(std::size_t(z.row) * P), P, std::uint8_t(1));
        // The total for this mode counts P steps per entity, so a skipped entity spends them too
        // and progress stays in line.
        if (!distribute_data)
            for (std::uint32_t k = 0; k < P; ++k)
                if (!m.step()) return false;
    }
    // Poles that cannot take part at all are flagged even when no zone
    // was measured.
    for (std::uint32_t k = 0; k < P; ++k)
        if (!in.poles[k]) total_flags_[k] = 1;

    // Shares by the gravity rule, then scaled to the zone's value.
    std::vector<double>& shares = distribute_data ? part_share_ : share_;
    // The first pass writes raw shares, the second scales each row to add up to the zone's value.
    // With value 100, distances 1 and 3, equal weights 1 and exponent 2, the distance sum is 4:
    // the raw shares are 1600 and 177.8, scaled to 90 and 10.
    for (int pass = 0; pass < 2; ++pass) {
        for (const zone_ref& z : zones) {
            if (!m.step()) return false;
            const std::vector<std::uint32_t>& reached = reach_[z.row];
            // A zone that reaches no pole keeps a row of zeros, and its poles stay excluded.
            if (reached.empty()) continue;
            const double v = in.value(std::uint32_t(z.entity));
            double* row = shares.data() + std::size_t(z.row) * P;
            if (pass == 1) {
                double t = 0;
                for (const std::uint32_t k : reached) t += row[k];
                // A zone value of 0 gives only zeros and t = 0, so the row is left as it is rather
                // than divided by zero.
                if (t > 0)
                    for (const std::uint32_t k : reached) row[k] = row[k] / t * v;
                continue;
            }
            const double* d = distance_.data() + std::size_t(z.row) * P;
            const auto weight = [&](std::uint32_t k) { return in.weights[tq_map_position(k + 1)]; };
            // A lone pole needs no comparison of distances. With weight 3 and value 100 the raw
            // share is 300, which the second pass brings back to the full 100.
            if (reached.size() == 1) {
                row[reached[0]] = weight(reached[0]) * v;
                continue;
            }
            double s = 0;
            std::uint32_t at_zero = 0;
            for (const std::uint32_t k : reached) {
                s += d[k];
                if (d[k] == 0) ++at_zero;
            }
            // Poles at distance 0 cannot go through the division, so they take everything and
            // split it by weight. Distances 0, 0 and 5 with weights 1, 3 and 1 and value 80 end as
            // 20, 60 and 0. When all distances are 0, all poles split by weight.
            for (const std::uint32_t k : reached) {
                if (s > 0 && at_zero == 0)
                    row[k] = std::pow(s / d[k], exponent) * weight(k) * v;
                else if (s > 0)
                    row[k] = d[k] == 0 ? weight(k) * v : 0.0;
                else
                    row[k] = weight(k) * v;
            }
        }
    }

    // With distribute_data, the parts are gathered into their entities in
    // proportion to their areas.
    if (distribute_data) {
        // Every pair starts excluded and is cleared by the first polygon part that reaches the
        // pole.
        entity_excluded_.assign(std::size_t(entities_) * P, 1);
        std::vector<std::uint8_t> entity_counts(entities_, 0);
        for (std::uint32_t e = 0; e < entities_; ++e) {
            const kel_vect_object* head = in.heads[e];
            // Gathering works by area, so an entity whose head is no polygon is left out even if
            // its objects were measured.
            entity_counts[e] = head && head->is_poly() && has_id(*head) && in.value_available(e) ? 1 : 0;
        }
        for (std::uint32_t k = 0; k < P; ++k) {
            for (std::uint32_t e = 0; e < entities_; ++e) {
                if (!m.step()) return false;
                if (entity_counts[e] == 0) continue;
                for (const std::uint32_t j : in.parts[e]) {
                    if (in.land[j]->is_poly() && excluded_[std::size_t(j) * P + k] == 0) {
                        entity_excluded_[std::size_t(e) * P + k] = 0;
                        break;
                    }
                }
            }
        }
        std::vector<double> area(entities_, 0.0);
        for (std::uint32_t e = 0; e < entities_; ++e) {
            if (!m.step()) return false;
            if (entity_counts[e] == 0) continue;
            // Parts that reach no pole still count in the area; their portion of the value then
            // goes to no pole.
            for (const std::uint32_t j : in.parts[e])
                if (in.land[j]->is_poly()) area[e] += in.land[j]->compute_surface();
        }
        for (std::uint32_t e = 0; e < entities_; ++e) {
            if (!m.step()) return false;
            if (entity_counts[e] == 0) continue;
            for (const std::uint32_t j : in.parts[e]) {
                if (!in.land[j]->is_poly()) continue;
                // An entity without area gives its parts nothing.
                const double f = area[e] > 0 ? in.land[j]->compute_surface() / area[e] : 0.0;
                for (const std::uint32_t k : reach_[j]) {
                    double& part = part_share_[std::size_t(j) * P + k];
                    share_[std::size_t(e) * P + k] += f * part;
                    // The part's own share is reduced as well, after it was added to the entity,
                    // because the grouped map sums part shares and would otherwise count the
                    // entity's value once per part.
                    part *= f;
                }
            }
        }
    }

    // Poles that reach nothing, then the totals.
    const std::vector<std::uint8_t>& excluded = distribute_data ? entity_excluded_ : excluded_;
    const std::uint32_t rows = distribute_data ? entities_ : zones_;
    for (std::uint32_t k = 0; k < P; ++k) {
        if (m.stopped()) return false;
        bool reached = false;
        // One entity served is enough, so the scan ends at the first row that is not excluded.
        for (std::uint32_t r = 0; r < rows && !reached; ++r) reached = excluded[std::size_t(r) * P + k] == 0;
        if (!reached) total_flags_[k] = 1;
    }
    // Shares of both signs that cancel give a total of 0, not their
    // rounding.
    std::vector<kel_signed_sum> totals(P);
    for (std::uint32_t e = 0; e < entities_; ++e) {
        if (!m.step()) return false;
        // Pairs that are excluded and poles already flagged add nothing to the totals.
        for (std::uint32_t k = 0; k < P; ++k)
            if (excluded[std::size_t(e) * P + k] == 0 && total_flags_[k] == 0)
                totals[k].add(share_[std::size_t(e) * P + k]);
    }
    for (std::uint32_t k = 0; k < P; ++k) totals_[k] = totals[k].value();
    return !m.stopped();
}

// Needs the reach and share tables of share_values. It groups zones by their set of poles, merges
// copies of each group's objects, then fills the arrays the chosen output calls for. False comes
// from a stop, a failed merge or the lack of any group.
bool tq_mod_tradearea::build_grouped_map(const inputs& in, bool qualitative, bool continuous, meter& m) {
    const std::uint32_t P = poles_;
    // The groups in the order of their first zone: each is a set of poles.
    std::map<std::vector<std::uint32_t>, std::uint32_t> number_of;
    std::vector<std::vector<std::uint32_t>> zones_of;  // by group: its zone rows, in land order
    std::vector<const std::vector<std::uint32_t>*> poles_of;
    const auto visit = [&](std::uint32_t row) -> bool {
        if (!m.step()) return false;
        // Zones that reach no pole belong to no group and do not appear in the output map.
        if (reach_[row].empty()) return true;
        // The sorted reach list is the key, so a zone with a known set gets that group's number
        // and a new set the next one.
        auto [it, fresh] = number_of.emplace(reach_[row], std::uint32_t(zones_of.size()));
        if (fresh) {
            zones_of.emplace_back();
            // Pointers to the keys stay valid because a std::map does not move its nodes when
            // others are added.
            poles_of.push_back(&it->first);
        }
        zones_of[it->second].push_back(row);
        return true;
    };
    if (distribute_data) {
        for (std::uint32_t j = 0; j < zones_; ++j)
            if (!visit(j)) return false;
    } else {
        for (std::uint32_t e = 0; e < entities_; ++e) {
            const tq_map_position at = in.head_positions[e];
            const std::int32_t row =
                at.names_object() && at.number() <= zone_entity_.size() ? zone_entity_[at.index()] : -1;
            if (!visit(row < 0 ? e : std::uint32_t(row))) return false;
        }
    }
    // Without any group there is no map to publish, and compute ends as a failed run.
    if (zones_of.empty()) return false;
    // The number of groups was unknown when the total was fixed.
    m.grow(double(zones_of.size()));

    // The group's text: its poles' identifiers, sorted, joined with "+".
    std::vector<std::string> keys;
    keys.reserve(zones_of.size());
    for (const std::vector<std::uint32_t>* poles : poles_of) {
        std::vector<std::string> ids;
        // Only usable poles enter a reach list, so the pointer is never null here.
        for (const std::uint32_t k : *poles) ids.push_back(tq_spatial_id_key(*in.poles[k]));
        std::sort(ids.begin(), ids.end());
        std::string key;
        for (std::size_t i = 0; i < ids.size(); ++i) key += (i > 0 ? "+" : "") + ids[i];
        keys.push_back(std::move(key));
    }

    kel_owned_vect_list map(tq_spatial_new_map(*in.land_map, tq_side_tables::first));
    if (!map) throw std::bad_alloc();
    // Merging may leave a different number of objects than went in, so each output object records
    // the group it came from.
    std::vector<std::uint32_t> group_of_object;
    std::vector<kel_signed_sum> group_value(zones_of.size());
    const std::vector<double>& shares = distribute_data ? part_share_ : share_;
    for (std::size_t g = 0; g < zones_of.size(); ++g) {
        if (!m.step()) return false;
        kel_owned_vect_list members(kel_create<kel_vect_list>());
        if (!members) throw std::bad_alloc();
        for (const std::uint32_t row : zones_of[g]) {
            const kel_vect_object* zone = distribute_data ? in.land[row] : in.heads[row];
            // The merge works on copies since the originals belong to the parent's map.
            kel_vect_object* copy = zone->clone();
            if (!copy || !members->append_or_discard(copy)) throw std::bad_alloc();
            if (continuous)
                for (const std::uint32_t k : reach_[row]) group_value[g].add(shares[std::size_t(row) * P + k]);
        }
        kel_owned<kel_string> key = kel_make<kel_string>();
        if (!key || !key->set_utf8(keys[g].c_str())) throw std::bad_alloc();
        if (merge_polygons(key.get(), key.get(), false, in.scale, false, members.get(), nullptr) != kel_merge_done) {
            add_error("err_trade_invalid_groupmap");
            return false;
        }
        // Objects move to the output map in the same order as their group numbers are noted, which
        // lets both be indexed by output position later.
        while (kel_list_node* node = members->take_first_node()) {
            (void)map->append_node(node);
            group_of_object.push_back(std::uint32_t(g));
        }
    }

    const std::uint32_t n = map->count();
    // From here the module holds the map, and the entities are built from it. If a later
    // allocation fails, compute clears the partly filled output.
    output_map = map.release();
    build_entities_from_map();
    if (!output_entities) throw std::bad_alloc();
    // Only ones are written to these flags afterwards, so the array is relied on to start with
    // zeros.
    output_unavailable = new_array<std::uint8_t>(n);
    if (n > 0 && !output_unavailable) throw std::bad_alloc();
    unavailable_count = n;
    if (qualitative) {
        // There is one text per group but one class number per object, hence the two sizes.
        output_texts = new_array<kel_string*>(std::uint32_t(keys.size()));
        output_classes = new_array<std::int32_t>(n);
        if (!output_texts || (n > 0 && !output_classes)) throw std::bad_alloc();
        text_count = std::uint32_t(keys.size());
        class_count = n;
        for (std::size_t g = 0; g < keys.size(); ++g) {
            output_texts[g] = kel_create<kel_string>();
            if (!output_texts[g] || !output_texts[g]->set_utf8(keys[g].c_str())) throw std::bad_alloc();
        }
        std::uint32_t i = 0;
        for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(output_map)) {
            if (has_id(*object))
                output_classes[i] = std::int32_t(group_of_object[i] + 1);
            else
                output_unavailable[i] = 1;
            ++i;
        }
    }
    if (continuous) {
        output_values = new_array<double>(n);
        if (n > 0 && !output_values) throw std::bad_alloc();
        value_count = n;
        double smallest = 1e30, largest = -1e30;
        minimum_index = maximum_index = 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            // If a group ends as several objects, each of them carries the value of the whole
            // group.
            const double v = group_value[group_of_object[i]].value();
            output_values[i] = v;
            // Strict comparisons keep the first of equal values: 40, 90, 40 gives minimum index 1
            // and maximum index 2, both counted from 1.
            if (v < smallest) {
                smallest = v;
                minimum_index = std::int32_t(i + 1);
            }
            if (v > largest) {
                largest = v;
                maximum_index = std::int32_t(i + 1);
            }
        }
    }
    return true;
}

// Earlier results are cleared before the inputs are looked at, so a run that fails leaves nothing
// of the previous one behind.
bool tq_mod_tradearea::compute() {
    clear_results();
    progress = 0;
    std::vector<tq_mod_gen*> parents;
    for (tq_mod_gen* parent : parent_modules()) parents.push_back(parent);
    inputs in;
    // A missing parent gives an empty view, which the test below turns into the missing-input
    // error.
    const tq_results_view pole_in = parents.size() >= 1 ? parents[0]->results() : tq_results_view();
    in.pole_map = pole_in.map().list();
    const tq_entities_view pole_entities = pole_in.entities();
    in.weights = pole_in.values();
    if (!in.pole_map || !pole_entities.filled() || !in.weights.filled() || !in.weights.has_flags()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // An entity of several objects: two poles sharing an identifier.
    if (pole_entity_repeated(*in.pole_map)) {
        add_error("err_trade_invalid_poles_map");
        add_error("err_mod_input_not_set");
        return false;
    }
    const tq_results_view land_in = parents.size() >= 2 ? parents[1]->results() : tq_results_view();
    in.land_map = land_in.map().list();
    const tq_entities_view land_entities = land_in.entities();
    in.values = land_in.values();
    if (!in.land_map || !land_entities.filled() || !in.values.filled() || !in.values.has_flags()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    in.scale = tq_spatial_scale(*in.land_map);

    bool ok = false;
    try {
        poles_ = in.pole_map->count();
        entities_ = land_entities.size();
        const std::uint32_t L = in.land_map->count();
        // The row count of the tables: land objects when values are distributed over parts,
        // entities otherwise.
        zones_ = distribute_data ? L : entities_;
        pole_map_ = in.pole_map;
        for (const kel_vect_object* pole : kel_list_view<const kel_vect_object>(in.pole_map)) {
            const tq_map_position at(std::uint32_t(in.poles.size() + 1));
            // A pole needs a point or polygon shape, an identifier and an available weight;
            // otherwise a null entry keeps the numbering intact.
            const bool usable = pole && (pole->is_point() || pole->is_poly()) && has_id(*pole) &&
                                in.weights.contains(at) && in.weights.is_available(at);
            in.poles.push_back(usable ? pole : nullptr);
        }
        for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(in.land_map))
            in.land.push_back(object);
        std::unordered_map<const void*, std::uint32_t> first_entity;
        for (const tq_entity entity : land_entities) {
            const std::uint32_t e = std::uint32_t(in.heads.size());
            in.heads.push_back(entity.head);
            in.head_positions.push_back(entity.position);
            // Emplace keeps the earlier entry when two list entries lead to the same entity, so
            // land objects go to the first.
            if (entity.head) first_entity.emplace(entity_token(*entity.head), e);
        }
        in.parts.assign(entities_, {});

        const double P = poles_, E = entities_, dL = L;
        // Without distribute_data the steps are L for the assignment below, then per entity P
        // distances, two share passes and one total: 10 poles, 100 entities and 120 objects make
        // 1,300 + 120 = 1,420. The other figure is an estimate.
        meter m(*this, distribute_data ? dL * P + E + 2 * (P * E + 2 * dL) : (P + 3) * E + dL);
        // Which entity each land map object belongs to: the first of the
        // list whose entity it is.
        zone_entity_.assign(L, -1);
        for (std::uint32_t j = 0; j < L; ++j) {
            // Leaving the loop is enough, as the remembered stop keeps share_values from being
            // called.
            if (!m.step()) break;
            if (!in.land[j]) continue;
            const auto found = first_entity.find(entity_token(*in.land[j]));
            // An object whose entity is not in the list keeps -1 and takes no part when values are
            // distributed.
            if (found == first_entity.end()) continue;
            zone_entity_[j] = std::int32_t(found->second);
            in.parts[found->second].push_back(j);
        }
        ok = !m.stopped() && share_values(in, m);
        if (ok) {
            // The share and total queries answer only from here on; a failure while the output is
            // built withdraws them again through clear_results.
            computed_ = true;
            land_heads_ = in.heads;
            switch (output_) {
                case tq_trade_output::pole_totals: {
                    // The copy has the same objects in the same order as the poles, so total k
                    // belongs to object k.
                    output_map = in.pole_map->clone();
                    if (!output_map) throw std::bad_alloc();
                    build_entities_from_map();
                    if (poles_ > 0 && !output_entities) throw std::bad_alloc();
                    output_values = new_array<double>(poles_);
                    output_unavailable = new_array<std::uint8_t>(poles_);
                    if (poles_ > 0 && (!output_values || !output_unavailable)) throw std::bad_alloc();
                    value_count = unavailable_count = poles_;
                    double smallest = 1e30, largest = -1e30;
                    minimum_index = maximum_index = 1;
                    for (std::uint32_t k = 0; k < poles_; ++k) {
                        output_values[k] = totals_[k];
                        output_unavailable[k] = total_flags_[k];
                        // Flagged poles are marked unavailable and must not decide the minimum or
                        // maximum.
                        if (total_flags_[k] != 0) continue;
                        if (totals_[k] < smallest) {
                            smallest = totals_[k];
                            minimum_index = std::int32_t(k + 1);
                        }
                        if (totals_[k] > largest) {
                            largest = totals_[k];
                            maximum_index = std::int32_t(k + 1);
                        }
                    }
                    break;
                }
                case tq_trade_output::grouped_areas:
                    ok = build_grouped_map(in, false, false, m);
                    break;
                case tq_trade_output::grouped_classes:
                    ok = build_grouped_map(in, true, false, m);
                    break;
                case tq_trade_output::grouped_values:
                    ok = build_grouped_map(in, false, true, m);
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is treated like a stop: the partial output and the tables are
        // cleared below.
        ok = false;
    }
    if (!ok) {
        clear_results();
        return false;
    }
    progress = 100;
    return true;
}

std::int16_t tq_mod_tradearea::get_class_count() {
    if (output_ != tq_trade_output::grouped_classes || !output_texts) return 0;
    // The count is returned in 16 bits, so more groups than 32,767 are reported as 32,767.
    return static_cast<std::int16_t>(std::min<std::uint32_t>(text_count, 32767));
}

kel_string* tq_mod_tradearea::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    // A wrong output kind or an index outside 1 to text_count returns the new string without
    // assigning a label; null comes back only when the string itself could not be created.
    if (!label || output_ != tq_trade_output::grouped_classes || class_index < 1 ||
        std::uint32_t(class_index) > text_count || !output_texts || !output_texts[class_index - 1])
        return label;
    (void)label->assign(output_texts[class_index - 1]);
    return label;
}

kel_data_tree* tq_mod_tradearea::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    // All five keys must be written, or the partial tree is dropped and null returned. The output
    // is stored as the code 0 to 3 that set_output_type accepts.
    if (!root || !root->set_child_double("radius", radius) || !root->set_child_double("exponent", exponent) ||
        !root->set_child_boolean("take_centroid", take_centroid ? 1 : 0) ||
        !root->set_child_boolean("distribute_data", distribute_data ? 1 : 0) ||
        !root->set_child_integer("output", std::int32_t(output_)))
        return nullptr;
    return root.release();
}

bool tq_mod_tradearea::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    // A key that is missing or of another type leaves the current setting unchanged.
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "radius", kel_dt_double)) radius = c->get_double();
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "exponent", kel_dt_double)) exponent = c->get_double();
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "take_centroid", kel_dt_boolean))
        take_centroid = c->get_boolean() != 0;
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "distribute_data", kel_dt_boolean))
        distribute_data = c->get_boolean() != 0;
    if (const kel_data_tree* c = kel_dt_typed_child(tree, "output", kel_dt_integer))
        (void)set_output_type(c->get_integer());
    return true;
}
