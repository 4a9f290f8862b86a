// A text of everything a vector object shows, for tests that compare two
// objects made in different ways (a copy and a clone, a recomputed result
// and a fresh one): its class, box, points and point buffer, every record
// with its values, the presence of its own records and its measures.
#pragma once

#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/containers/list.h"
#include "base/containers/typed_array.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"

// Writes an object's visible state as lines of text, so that two objects can be compared as
// strings and a mismatch shows which line differs. The class and box come first, then the points
// of a polyline, one line for each record the getters return, and last the presence flags, index
// and measures. An absent record writes no line, so having a record and lacking it give different
// texts.
inline std::string everything_of(kel_vect_object& o) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so a change in the last
    // bit shows in the text.
    out.precision(17);
    // Writes the charset and the code units as numbers, so equal units under different charsets
    // differ: "AB" in charset 3 gives "3:65,66,". An empty string gives "3:", which stays distinct
    // from the mark for null.
    const auto text = [](const kel_string* s) {
        if (!s) return std::string("<none>");
        std::string t = std::to_string(s->charset_id()) + ":";
        for (std::uint32_t i = 0; i < s->length(); ++i) t += std::to_string(s->code_units()[i]) + ",";
        return t;
    };
    // The list nodes hold floats packed into words, unpacked here one by one. A null list and an
    // empty one both give an empty text.
    const auto lengths = [](const kel_list* list) {
        std::string t;
        for (kel_list_node* n = list ? list->first_node() : nullptr; n; n = list->next_node(n))
            t += std::to_string(kel_word_to_float(n->data)) + ",";
        return t;
    };
    // The reference yields the class of the actual object. The spelling of the name depends on the
    // compiler, so these texts suit comparison within one build, not stored expectations.
    out << typeid(o).name() << " box " << o.bounds.min.x << " " << o.bounds.min.y << " " << o.bounds.min.z << " "
        << o.bounds.max.x << " " << o.bounds.max.y << " " << o.bounds.max.z << "\n";
    if (auto* p = dynamic_cast<kel_vpoly*>(&o)) {
        // The capacity is written too, so equal points in buffers of different size count as a
        // difference. The points are the stored ones, not converted to world coordinates.
        out << "points " << p->count() << " room " << p->capacity() << ":";
        for (const kel_vector& v : p->stored_points()) out << " " << v.x << "," << v.y << "," << v.z;
        out << "\n";
    }
    if (auto* r = o.get_stroke_color()) out << "stroke " << r->color << "\n";
    if (auto* r = o.get_fill_color()) out << "fill " << r->color << "\n";
    if (auto* r = o.get_dash()) out << "dash " << lengths(r->desc_list) << "\n";
    if (auto* r = o.get_hatch())
        out << "hatch " << r->angle1 << " " << r->angle2 << " " << lengths(r->desc_list1) << " "
            << lengths(r->desc_list2) << " " << int(r->is_weft) << "\n";
    if (auto* r = o.get_gradient()) {
        out << "gradient " << r->kind << " " << r->centre.x << " " << r->centre.y << " " << r->centre.z;
        // These arrays count from 1, so the last index is the count itself. Positions and colours
        // have separate loops, and a differing number of either shows.
        for (std::uint32_t i = 1; i <= r->positions->count(); ++i) out << " " << r->positions->get_double(i);
        out << " /";
        for (std::uint32_t i = 1; i <= r->colors->count(); ++i) out << " " << r->colors->get_color(i);
        out << "\n";
    }
    if (auto* r = o.get_thickness()) out << "thickness " << r->width << "\n";
    if (auto* r = o.get_font()) out << "font " << text(r->text) << "\n";
    if (auto* r = o.get_id()) out << "id " << text(r->text) << "\n";
    if (auto* r = o.get_name()) out << "name " << text(r->text) << "\n";
    if (auto* r = o.get_group()) out << "group " << r->number << " " << int(r->flag) << "\n";
    if (auto* r = o.get_state())
        out << "state " << int(r->locked) << int(r->selectable) << int(r->html) << int(r->visible) << " " << r->number1
            << " " << r->number2 << "\n";
    // Own records are written as 0 or 1 for presence alone; their contents and addresses stay out,
    // so a copy with records of its own can still match.
    out << "own " << (o.get_data() != nullptr) << (o.get_display() != nullptr) << (o.get_entity() != nullptr) << " "
        << o.get_index() << "\n";
    const kel_vector c = o.get_centroid();
    out << "measures " << o.get_length() << " " << o.get_surface() << " " << c.x << " " << c.y << "\n";
    return out.str();
}

// everything_of every object of the list, in order.
inline std::vector<std::string> described(const kel_vect_list& list) {
    std::vector<std::string> out;
    // One text per object, so a test can compare whole lists or single entries. The list must hold
    // no null, as each pointer is dereferenced.
    for (kel_vect_object* o : list) out.push_back(everything_of(*o));
    return out;
}
