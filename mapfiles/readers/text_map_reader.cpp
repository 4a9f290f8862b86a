#include "mapfiles/readers/text_map_reader.h"

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"

bool kel_text_has_nul(const kel_string* text) {
    if (!text) return false;
    const std::uint32_t* units = text->code_units();
    for (std::uint32_t i = 0, n = text->length(); i < n; ++i)
        if (units[i] == 0) return true;
    return false;
}

kel_text_line kel_read_text_fields(kel_astore* store, kel_list** fields, std::uint32_t* count) {
    *count = 0;
    *fields = store->read_fields();
    if (!*fields) return store->at_end && !store->io_failed() ? kel_text_line::end : kel_text_line::unreadable;
    if (kel_text_has_nul(store->work_line)) return kel_text_line::unreadable;
    *count = store->work_line->length() == 0 ? 0 : (*fields)->count();
    return kel_text_line::fields;
}

kel_text_line kel_read_text_line(kel_astore* store) {
    if (!store->load_line())
        return store->at_end && !store->io_failed() ? kel_text_line::end : kel_text_line::unreadable;
    if (kel_text_has_nul(store->work_line)) return kel_text_line::unreadable;
    return kel_text_line::fields;
}

kel_string* kel_field_at(kel_list* fields, std::uint32_t index) { return kel_list_view<kel_string>(fields).at(index); }

kel_vect_object* kel_new_path_object(std::span<const kel_vector> points, const kel_string* id, const kel_string* name) {
    kel_vect_object* object = nullptr;
    if (points.empty() || points.size() > UINT32_MAX) return nullptr;
    if (points.size() == 1) {
        kel_vpoint* point = kel_create<kel_vpoint>();
        if (!point) return nullptr;
        point->move_to(points[0]);
        object = point;
    } else {
        kel_vpoly* poly = kel_create<kel_vpoly>();
        if (!poly) return nullptr;
        if (!poly->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) {
            kel_object::discard(poly);
            return nullptr;
        }
        object = poly;
    }
    if (id) {
        object->set_id(id);
        if (!object->get_id()) {
            kel_object::discard(object);
            return nullptr;
        }
    }
    if (name) {
        object->set_name(name);
        if (!object->get_name()) {
            kel_object::discard(object);
            return nullptr;
        }
    }
    return object;
}

kel_text_map_reader::~kel_text_map_reader() { kel_text_map_reader::close_file(); }

bool kel_text_map_reader::open_file(kel_map_request& request) {
    kel_text_map_reader::close_file();
    store_ = kel_make<kel_astore>();
    if (!store_ || !store_->open_read(request.path)) {
        store_.reset();
        return false;
    }
    return true;
}

void kel_text_map_reader::close_file() {
    if (!store_) return;
    // A reader has nothing to commit: closing cannot lose anything.
    (void)store_->close();
    store_.reset();
}

void kel_text_map_reader::set_progress_of(const kel_astore* store) { set_progress_at(store->tell(), store->file_size); }

std::int64_t kel_text_map_reader::lines_read(const kel_astore* store) { return store ? store->line_count : 0; }
