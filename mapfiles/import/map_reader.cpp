#include "mapfiles/import/map_reader.h"

#include <algorithm>

#include "base/text/string.h"
#include "geometry/objects/vect_list.h"

bool kel_map_reader::finish_objects(kel_vect_list* list) {
    if (!list) return false;
    std::uint32_t next_id = 0;
    kel_string id;
    for (kel_vect_object* object : *list) {
        if (!object) continue;
        const kel_gname* name = object->get_name();
        if (name && (!name->text || name->text->length() == 0)) object->remove_name();
        if (object->get_id()) continue;
        if (!id.set_text("id", kel_charset_win) || !id.append_ulong(next_id)) return false;
        object->set_id(&id);
        if (!object->get_id()) return false;
        ++next_id;
    }
    return true;
}

void kel_map_reader::begin_read() {
    kel_error::clear();
    kel_work::start();
}

void kel_map_reader::set_progress_at(std::int64_t position, std::int64_t size) {
    const double divisor = size > 0 ? static_cast<double>(size) : 1e9;
    progress.store(static_cast<double>(std::max<std::int64_t>(position, 0)) / divisor * 100.0);
}

kel_vect_list* kel_map_reader::end_read(kel_vect_list* list, bool ok, const char* not_format_key,
                                        const char* position_key, std::int64_t position) {
    if (ok && list && list->count() == 0) {
        add_detail_line("err_no_entity");
        ok = false;
    }
    if (ok && list && !finish_objects(list)) ok = false;
    if (ok && list) {
        finish(1);
        return list;
    }
    if (list) {
        list->delete_all();
        kel_object::discard(list);
    }
    add_error(not_format_key);
    if (position_key)
        add_detail_line(position_key, static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, INT32_MAX)));
    finish(0);
    return nullptr;
}
