/*
 * Owns the objects of a Flash movie: each recorded object goes into the table of its kind and is
 * deleted with the device. Construction makes the movie first, and `valid` turns false if that
 * fails. Disposal empties the tables once, the movie's first, so pointers handed out by `record`
 * are dead afterwards.
 */
#include "base/graphics/swf_device.h"

#include <new>
#include <string>

kel_swf_dc::kel_swf_dc() {
    movie = new (std::nothrow) kel_swf_movie();
    // The movie is not owned until the table holds it, so a failed append has to delete it here.
    if (!movie || !movie_table.append(movie)) {
        delete movie;
        movie = nullptr;
        valid = false;
    }
}

kel_swf_dc::~kel_swf_dc() { release(); }

kel_object* kel_swf_dc::delete_self(unsigned flags) { return kel_object::delete_self(flags); }

namespace {

template <class T>
void delete_all(kel_table& table) {
    // Table positions start at 1. The slots are dropped only after the objects they point to are
    // deleted.
    for (std::uint32_t i = 1; i <= table.count(); ++i) delete static_cast<T*>(table.get(i));
    (void)table.resize(0);  // shrinking never allocates
}

}  // namespace

void kel_swf_dc::release() {
    if (released_) return;
    released_ = true;
    delete_all<kel_swf_movie>(movie_table);
    delete_all<kel_swf_sprite>(sprites);
    delete_all<kel_swf_shape>(shapes);
    delete_all<kel_swf_fill>(fills);
    delete_all<kel_swf_action>(actions);
    delete_all<kel_swf_display_item>(display_items);
    delete_all<kel_swf_bitmap>(bitmaps);
    delete_all<kel_swf_text_field>(text_fields);
    (void)text_field_list.resize(0);  // shrinking never allocates
    delete_all<kel_swf_font>(fonts);
    // The movie was just deleted with its table; null makes `save` return 0 instead of using it.
    movie = nullptr;
    pattern_sprite = nullptr;
}

template <class T>
T* kel_swf_dc::keep(kel_table& table, T* object) {
    if (!object) return nullptr;
    if (!table.append(object)) {
        delete object;
        return nullptr;
    }
    return object;
}

kel_swf_sprite* kel_swf_dc::record(kel_swf_sprite* sprite) { return keep(sprites, sprite); }
kel_swf_shape* kel_swf_dc::record(kel_swf_shape* shape) { return keep(shapes, shape); }
kel_swf_fill* kel_swf_dc::record(kel_swf_fill* fill) { return keep(fills, fill); }
kel_swf_action* kel_swf_dc::record(kel_swf_action* action) { return keep(actions, action); }
kel_swf_display_item* kel_swf_dc::record(kel_swf_display_item* item) { return keep(display_items, item); }
kel_swf_bitmap* kel_swf_dc::record(kel_swf_bitmap* bitmap) { return keep(bitmaps, bitmap); }
kel_swf_font* kel_swf_dc::record(kel_swf_font* font) { return keep(fonts, font); }

kel_swf_text_field* kel_swf_dc::record(kel_swf_text_field* field) {
    // On failure `keep` has already deleted the field, so it must not reach the second list.
    if (!keep(text_fields, field)) return nullptr;
    // Owned by text_fields already: when the list cannot grow, only the
    // second listing is missing.
    (void)text_field_list.append(field);
    return field;
}

bool kel_swf_dc::append_script_text(kel_string& script, kel_string& text) {
    std::string escaped;
    try {
        // Escaping builds a std::string, so running out of memory is turned into the false result
        // here.
        escaped = kel_swf_action::escape(text.get_utf8());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Empty text counts as success and leaves the script as it was.
    if (escaped.empty()) return true;
    kel_string piece(escaped.c_str(), script.charset_id());
    return piece.valid && script.append(&piece);
}

long kel_swf_dc::save(const char* path) const { return movie ? movie->save(path) : 0; }
