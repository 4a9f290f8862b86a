// Polygon merging: dissolving the inner borders of a set of closed
// polygons, so that a group of map zones becomes one outline per connected
// piece (surface grouping, isolines, trade areas, image maps).
//
// Model. merge_polygons replaces, in an object list, every two polygons
// that share a border, or of which one contains the other, by one polygon,
// until no pair can be merged. Merging is done on vertices: two polygons
// are joined where their outlines share vertices (see shared_borders.h for
// the tolerance scale and the pair lists), by walking the outline of the
// union from a vertex that is not shared. A polygon lying inside another
// is dropped, and so is a hole enclosed by the pieces: results are outer
// outlines. Where an outline comes to touch itself, the flat (zero-area)
// loops it forms there are cut away.
//
// The list. The polygons that are replaced are disposed of; the results
// are appended at the end; members that nothing merged with keep their
// place (and are the same objects). The list's box is not shrunk.
//
// Failures. A code other than kel_merge_done leaves the list and every
// member exactly as they were: the work is done on copies, and the list is
// changed only once the merge has succeeded. Every loop is bounded:
// repeated points, zero-area rings and outlines touching themselves end
// with a result or an error.
#pragma once

#include "geometry/algorithms/shared_borders.h"

class kel_list;
class kel_string;
class kel_vect_list;
class kel_vpoly;

enum kel_merge_result : int {
    kel_merge_done = 0,
    kel_merge_not_polygon = -1024,  // a member is not a closed polygon
    kel_merge_no_list = -2048,      // the list is null or empty
    kel_merge_emptied = -4096,      // nothing would be left
    kel_merge_no_memory = -8192,    // a copy could not be made
};

// Merges the closed polygons of the list.
//
// Preparation: every member must be a closed polygon; each loses its
// repeated points (tolerance and exact flag as for shared vertices); with
// untangle_first, the members that touch themselves lose their flat loops
// first. The tolerance scale and the exact flag compare vertices; the
// list's own scale S (width plus height of its box) is used for the
// containment, area and coverage tests.
//
// Order. Pairs are tried in list order (the first member against every
// later one, then the second ...), and after every change the search
// starts again from the first member; the result is the same as that
// naive search, without trying again a pair of unchanged polygons that
// could not be merged before. A merged outline that touches itself and
// cannot be cleaned sends the first of its two polygons to the end of the
// list; after more than 10 such failures in a row, outlines are accepted
// as they come (every further merge shortens the list), so the loop ends.
//
// Results: each member gets the identifier and the name when they are
// given and not empty, and loses them otherwise. The report (set to null
// first, then a new string owned by the caller, or left null) says, with
// the label (the identifier, or the catalogue's "groupsurf_newgroup", then
// "-" and the name when given), how much the total area changed in percent
// of the area before ("groupsurf_surf_sup" / "groupsurf_surf_inf", only
// beyond S^2 x 1e-10; an area before within that of zero gives the change
// itself) and, when two or more polygons are left, how many
// ("groupsurf_nb_ent"); a report that exists ends with an extra "\n".
int merge_polygons(const kel_string* id, const kel_string* name, bool untangle_first, double tolerance, bool exact,
                   kel_vect_list* list, kel_string** report);

// The outline of the union of a and b, which share the vertices of the
// pairs (find_shared_vertices(a, b)), as a new polygon (caller owns), or
// null when fewer than 2 pairs are given, the lists differ in length, an
// index names no vertex, or no acceptable outline was found.
//
// The walk starts at a vertex that is not shared, follows its outline and
// switches to the other outline at every shared vertex, in the direction
// leading away from the shared run, until it comes back to its start. An
// outline is accepted when each input has at least 70 % of its points
// inside it (polygon_covers_vertices with the scale). Attempts alternate
// between a and b with untried start vertices, at most 100 of them: first
// walking forwards from the lowest free vertices, then backwards from the
// highest. When every vertex of one input is shared, the union is the
// other input with the shared run replaced by the one edge that leaves it.
// The result gets the identifier "<id of a>+<id of b>" when both have one.
kel_vpoly* merge_two_polygons(const kel_vpoly* a, const kel_vpoly* b, const kel_list* pairs_a, const kel_list* pairs_b,
                              double scale);
kel_vpoly* merge_two_polygons(const kel_vpoly& a, const kel_vpoly& b, const kel_vertex_pairs& pairs, double scale);

// The polygon without its zero-area loops, as a new polygon (caller owns)
// with the identifier and name of the input (when present and not empty),
// or null when no loop was removed. The pairs are those of
// find_shared_vertices(polygon, null), where each place the outline
// touches itself appears twice. For two coinciding vertices i < e, the
// loop i..e is cut when its area is within the scale of zero, otherwise
// the loop from e round through the closing point to i. The input is not
// changed.
kel_vpoly* remove_zero_area_loops(const kel_list* pairs_a, const kel_list* pairs_b, const kel_vpoly* polygon,
                                  double scale);
kel_vpoly* remove_zero_area_loops(const kel_vertex_pairs& pairs, const kel_vpoly& polygon, double scale);

// Replaces, in place, every closed polygon of the list that touches itself
// (tolerance, exact flag) by its version without zero-area loops: the old
// polygon is disposed of and its node removed, the new one appended. The
// members present at the call are each visited once; members appended
// meanwhile are not. The scale of the areas is the width plus the height
// of the list's box.
void remove_zero_area_loops_in_list(kel_vect_list* list, double tolerance, bool exact);
