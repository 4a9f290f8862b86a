/*
 * Tallies a list's objects by kind and identifier state and grows one box around them;
 * kel_survey_map hands each object of a single walk to add.
 */
#include "mapfiles/import/map_survey.h"

#include "geometry/objects/object_walk.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"

void kel_map_survey::add(const kel_vect_object& o) {
    const kel_gid* id = o.get_id();
    // One object can raise both counters: an identifier record without text whose key is empty as
    // well.
    if (!id || !id->text) ++unidentified;
    if (id && !o.entity_key()) ++empty_ids;
    if (const auto* poly = dynamic_cast<const kel_vpoly*>(&o)) {
        if (poly->is_closed())
            ++surfaces;
        else
            ++lines;
    } else if (dynamic_cast<const kel_vpoint*>(&o)) {
        ++points;
    }
    // The first object's box replaces the fresh one, so the union holds nothing but objects'
    // boxes.
    if (objects++ == 0)
        box = o.bounds;
    else
        box.extend_to_bounds(o.bounds);
}

kel_map_survey kel_survey_map(const kel_vect_list& list) {
    kel_map_survey survey;
    (void)kel_walk_objects_ahead(list, [&survey](const kel_vect_object* o) {
        if (o) survey.add(*o);
        return true;
    });
    return survey;
}
