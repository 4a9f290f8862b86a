/*
 * Reads a text store line by line and turns collected points into map objects, as the common base
 * of text formats. When no line comes back, the store's at_end and io_failed together tell the end
 * of the data from a failure. The reader owns one store from open_file to close_file. identify
 * does not use that store: it runs the format's read_text over the probe's bytes in a memory
 * store, so its answer comes from the same parser as a real read.
 */
#include "mapfiles/readers/text_map_reader.h"

#include <span>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"

bool kel_text_has_nul(const kel_string* text) {
    if (!text) return false;
    const std::uint32_t* units = text->code_units();
    for (std::uint32_t i = 0, n = text->length(); i < n; ++i)
        if (units[i] == 0) return true;
    return false;
}

kel_text_fields kel_read_text_fields(kel_astore* store) {
    kel_text_fields line;
    kel_list* fields = store->read_fields();
    if (!fields) {
        line.got = store->at_end && !store->io_failed() ? kel_text_line::end : kel_text_line::unreadable;
        return line;
    }
    // The untouched defaults of kel_text_fields go back here: unreadable, null fields, count 0.
    if (kel_text_has_nul(store->work_line)) return line;
    line.got = kel_text_line::fields;
    line.fields = fields;
    line.count = store->work_line->length() == 0 ? 0 : fields->count();
    return line;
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
        // The setter's outcome is checked by reading the identifier back: null means it was not
        // stored, and the half-made object, still owned here, is discarded.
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

bool kel_emit_path_object(kel_vect_list* list, std::vector<kel_vector>& points, const kel_string* id,
                          const kel_string* name) {
    if (points.empty()) return true;
    kel_vect_object* object = kel_new_path_object(points, id, name);
    // Emptied whether or not the object was made, so the points of one path never run on into the
    // next.
    points.clear();
    return object && list->append_or_discard(object);
}

// The derived part is already destroyed at this point, so a derived reader has to release what it
// holds itself.
kel_text_map_reader::~kel_text_map_reader() { kel_text_map_reader::close_file(); }

kel_map_identity kel_text_map_reader::identify(const kel_map_probe& probe) {
    if (!probe.readable) return kel_map_identity::may_be_mine;
    const std::span<const unsigned char> head = probe.first_bytes();
    std::size_t nul = 0;
    while (nul < head.size() && head[nul] != 0 && head[nul] != '\r' && head[nul] != '\n') ++nul;
    // Without a NUL on the first line, only a file held whole can be judged; a longer one might
    // still fail or succeed further on.
    if (nul == head.size() || head[nul] != 0) {
        if (!probe.whole()) return kel_map_identity::may_be_mine;
        // The head is the whole file: the format's read of it from memory
        // is the read itself, and leaves its very report.
        static const unsigned char nothing = 0;
        kel_owned<kel_astore> whole = kel_make<kel_astore>();
        if (!whole ||
            !whole->open_read_memory(head.empty() ? &nothing : head.data(), static_cast<std::uint32_t>(head.size())))
            return kel_map_identity::may_be_mine;
        return answer_from_head_read(read_text(whole.get()));
    }
    // The first line holds a NUL byte: the read refuses the file on that
    // line, and reading the line from memory leaves the same report.
    kel_owned<kel_astore> first_line = kel_make<kel_astore>();
    // The length takes in the NUL itself: for the bytes A, B, 0 the scan stops at 2 and three
    // bytes are read, so the line is refused for that byte.
    if (!first_line || !first_line->open_read_memory(head.data(), static_cast<std::uint32_t>(nul + 1)))
        return kel_map_identity::may_be_mine;
    return answer_from_head_read(read_text(first_line.get()));
}

bool kel_text_map_reader::open_file(kel_map_request& request) {
    // Qualified to close just this class's store; a plain call would enter a derived close_file.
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
