// Melting the objects of each class of a classified map into zones: what
// the isolines module (a classified square grid) and the melt module (a
// classified map of polygons) share.
//
// Model. The classes count from 1. Each has an identifier and a name,
// automatic (made by the module from its input) or typed by the user; the
// user lists are fitted to the class count before a melt. A melt takes,
// class by class, the closed polygons gathered from the input, merges them
// (merge_polygons) into as few polygons as possible with the class's
// identifier and name, appends the results to the output map and records
// them in the class's zone list: zone list c always belongs to class c,
// empty when the class gave nothing. The zone lists only refer to the
// polygons, which belong to the output map. The merge reports, and the
// "has no element left" text of a class whose merge failed, make the
// incidents the panel shows; a melt without incident shows the text of
// "groupsurf_good".
//
// Renaming. After a melt, a change of identifiers or names only relabels
// the zones of each class, without melting again.
//
// Order. The zones of the output map are put in decreasing order of the
// area of their boxes (width x height); equal areas keep their map order.
//
// Failures. A class whose merge fails leaves the output map as it was and
// its zone list empty, and adds its "groupsurf_no_ent" incident (the run
// goes on with the other classes). Memory running out throws
// std::bad_alloc; the output map then holds what was appended so far.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/algorithms/merge_polygons.h"

class kel_vect_list;
class kel_vect_object;

// The identifiers and names of the classes, automatic and user-typed.
struct tq_melt_strings {
    std::vector<std::string> auto_ids;
    std::vector<std::string> auto_names;
    std::vector<std::string> user_ids;
    std::vector<std::string> user_names;
    bool is_auto = true;

    // The user lists cut or padded to n items: a missing user identifier
    // is empty with automatic strings, else the decimal text of its
    // position (class k gets "k"); a missing name is empty.
    void fit_user_lists(std::uint32_t n);
    // The identifier and the name class c (from 1) gets; empty past the
    // lists.
    const std::string& id_of(std::uint32_t c) const;
    const std::string& name_of(std::uint32_t c) const;
};

// The automatic identifiers and names of quantified classes: "1" to "n",
// no names.
void tq_melt_number_classes(std::uint32_t n, tq_melt_strings& strings);
// The automatic identifier and name of a class named `label`: the text
// before its first hyphen and the text after it; the whole label and no
// name when it has no hyphen or begins with one.
void tq_melt_split_label(const std::string& label, std::string& id, std::string& name);

// What one melt gives: the zones of each class and the incidents.
struct tq_melt_result {
    std::vector<std::vector<kel_vect_object*>> zones;  // per class, from class 1; borrowed from the map
    std::vector<std::string> incidents;                // the merge reports and failures, in class order
    void forget() {
        zones.clear();
        incidents.clear();
    }
};

// How the polygons of one class are merged.
using tq_melt_merger = int (*)(const kel_string* id, const kel_string* name, bool untangle_first, double tolerance,
                               bool exact, kel_vect_list* list, kel_string** report);
struct tq_melt_rule {
    double tolerance = 1.0;  // the vertex tolerance scale
    bool untangle_first = false;
    bool exact = false;
    tq_melt_merger merge = merge_polygons;
};

// Merges the polygons of `gathered` (closed polygons the caller made and
// gives away: on return the list is empty) into the zones of the next
// class, with the class's identifier and name, appends them to `output`
// and records them as that class's zone list. A failure leaves the class
// empty and adds its "groupsurf_no_ent" incident. Nothing gathered gives
// an empty class without incident. Throws std::bad_alloc.
void tq_melt_next_class(kel_vect_list& gathered, const std::string& id, const std::string& name,
                        const tq_melt_rule& rule, kel_vect_list& output, tq_melt_result& result);
// The incidents as the result tree keeps them: "groupsurf_good" alone when
// there is none.
std::vector<std::string> tq_melt_incident_texts(const tq_melt_result& result);

// Gives every zone of class c the identifier and the name class c has now
// (an empty name removes the zone's name). Throws std::bad_alloc.
void tq_melt_relabel(const tq_melt_result& result, const tq_melt_strings& strings);

// Puts the objects of the map in decreasing order of their box areas,
// equal areas in map order. Throws std::bad_alloc.
void tq_melt_order_by_box_area(kel_vect_list& map);

// The class of each object of the map, in map order: the class whose zone
// list holds it, 1 for an object in none.
std::vector<std::int32_t> tq_melt_classes_of(const kel_vect_list& map, const tq_melt_result& result);
