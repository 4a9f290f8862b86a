// Small helpers the data module's source files share: identifier texts as
// UTF-8 keys, catalogue texts and typed tree children.
#pragma once

#include <cstdint>
#include <string>

#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "data/sources/table_values.h"
#include "engine/module/located_file.h"
#include "engine/module/module_codes.h"
#include "geometry/objects/vect_object.h"

namespace tq_dat {

// The text of a string as UTF-8 (empty for null). Identifiers are compared
// by their characters, whatever charset label they carry.
inline std::string utf8_of(const kel_string* s) { return s ? s->to_utf8() : std::string(); }

// The identifier of a map object, or null.
inline const kel_string* id_of(const kel_vect_object* o) {
    const kel_gid* id = o ? o->get_id() : nullptr;
    return id ? id->text : nullptr;
}

// The identifier by which a map object joins the data rows, or null: an
// object without identifier, or with an empty one, joins no row (it is
// missing, as an object whose identifier matches no row) and takes no row
// in a file written back.
inline const kel_string* join_id_of(const kel_vect_object* o) { return o ? o->entity_key() : nullptr; }

inline kel_string* catalogue_text(const char* key) {
    kel_local* local = kel_local::current.load();
    return local ? local->get_text(key) : nullptr;
}

inline kel_data_tree* child_of_type(kel_data_tree* tree, const char* key, kel_dt_type type) {
    kel_data_tree* child = tree ? tree->find_child_named(key) : nullptr;
    return child && child->is_type(type) ? child : nullptr;
}

// A new path of the one component "----", the missing file name (the
// caller owns it); null when it cannot be made.
inline kel_path* new_missing_path() {
    kel_path* p = kel_create<kel_path>();
    if (p && !p->set_utf8_text(kel_missing_text, kel_path::windows_style)) {
        kel_object::discard(p);
        return nullptr;
    }
    return p;
}

inline bool is_matrix_type(dg_data_type t) {
    return t == dg_data_type::numeric_matrix || t == dg_data_type::quantified_matrix;
}
inline bool is_media_type(dg_data_type t) { return t >= dg_data_type::image && t <= dg_data_type::file; }
// The types whose values are read as numbers.
inline bool reads_numbers(dg_data_type t) {
    return t == dg_data_type::numeric || t == dg_data_type::quantified || is_matrix_type(t);
}

}  // namespace tq_dat
