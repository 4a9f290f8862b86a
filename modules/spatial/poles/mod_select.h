// The poles selection module (family 103, type 530, "Poles selection"): a
// map of poles, the centres the polarisation and the trade areas weigh
// their entities against.
//
// With a vector-map parent, the poles are the parent's objects whose
// identifier is one of the chosen ids ("poles"), in the parent's map
// order: copies of them (an entity of several objects gives several poles
// of one identifier), or, with "output_centroid", one new point per entity
// carrying its identifier and name (no style), in the order of the
// entities' first objects, at the centroid of the entity's main part: its
// largest surface (the mainland of a country with islands), or its longest
// line when it has no surface, or its first object. So a centroid pole map
// has one object per entity, as the trade area asks. The new
// map is built from the parent's (projection key and side tables, see
// modules/spatial/spatial_rules.h). Objects without identifier are never
// poles. Without parent, the poles are copies of the user's points
// ("points": identifier, name, position each).
//
// Every compute with a parent refreshes the list of the parent's entities
// (their identifiers and names, copied, so that the list outlives the
// parent's next run), which the parameter panel offers as candidate poles;
// the panel reads it only while the worker is idle.
//
// The module is the key holder of a sheet of texts: each pole entity is
// shown by its label (id, then "-" and the name).
//
// Failures: a parent without map or entities, or with no entity,
// "err_mod_input_not_set"; no parent object chosen "err_no_pole"; no user
// point "err_no_point". A failed compute keeps nothing; the stored
// parameters stay as they were.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "base/graphics/vector.h"
#include "engine/module/app_module.h"

class kel_vect_list;

// One point the user placed or typed.
struct tq_user_point {
    std::string id;    // UTF-8
    std::string name;  // UTF-8
    kel_vector position;

    bool operator==(const tq_user_point& other) const {
        return id == other.id && name == other.name && position.x == other.position.x &&
               position.y == other.position.y && position.z == other.position.z;
    }
};

// One entity of the parent, as the panel offers it.
struct tq_pole_candidate {
    std::string id;    // UTF-8, never empty
    std::string name;  // UTF-8
};

class tq_mod_select : public tq_mod_gen {
public:
    explicit tq_mod_select(dg_mod_group* group);

    void declare_ports() override;
    bool compute() override;
    kel_data_tree* save_parameters() override;
    // Always true; "poles" is read when a string_list, "output_centroid"
    // when a boolean, "points" when an untyped_list, each of whose children
    // becomes a point only with "id" and "name" strings and "pos" a vector.
    bool load_parameters(kel_data_tree* tree) override;
    const char* const* icon_picture() override;

    // ---- parameters
    const std::unordered_set<std::string>& poles() const { return poles_; }
    void set_poles(std::unordered_set<std::string> ids) { poles_ = std::move(ids); }
    bool output_centroid() const { return output_centroid_; }
    void set_output_centroid(bool on) { output_centroid_ = on; }
    const std::vector<tq_user_point>& points() const { return points_; }
    void set_points(std::vector<tq_user_point> points) { points_ = std::move(points); }

    // The entities of the parent found by the last compute with a parent
    // (those with an identifier, in the parent's entity order); empty
    // otherwise.
    const std::vector<tq_pole_candidate>& parent_entities() const { return parent_entities_; }

private:
    // One point per chosen entity of the map, at its main part's centroid.
    void append_centroid_poles(const kel_vect_list& map);

    std::unordered_set<std::string> poles_;
    bool output_centroid_ = false;
    std::vector<tq_user_point> points_;
    std::vector<tq_pole_candidate> parent_entities_;
};
