// What one walk over a map just read finds: how many objects of each kind,
// the box of them all and the identifiers that are missing or empty, so
// that those who take the map (the import, the base-map module) need no
// walk of their own.
//
// Why one walk: an object, its identifier record and its points lie in
// blocks of their own. Once a map outgrows the processor's caches, every
// walk over it waits for memory for every object, and each further walk
// costs more per object on a large map than on a small one. The readers'
// final pass (kel_map_reader::finish_objects) takes the survey while it
// holds each object; the import walks again only for a reader that has no
// final pass.
//
// Failures: none. Threads: as the list's.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"

class kel_vect_list;
class kel_vect_object;

struct kel_map_survey {
    std::int32_t objects = 0;       // nodes without object left out
    std::int32_t surfaces = 0;      // polygons that close
    std::int32_t lines = 0;         // polygons that do not
    std::int32_t points = 0;        // point objects
    std::int32_t empty_ids = 0;     // objects whose identifier is there but empty
    std::int32_t unidentified = 0;  // objects without identifier text
    // The union of the objects' boxes; meaningless without object.
    kel_bounds box;

    // Counts the object (not null) as it is now.
    void add(const kel_vect_object& object);
};

// The survey of every object of the list, in one walk that asks for the
// objects ahead early (kel_walk_objects_ahead).
[[nodiscard]] kel_map_survey kel_survey_map(const kel_vect_list& list);
