/*
 * Walks a metafile as a chain of sized records behind its header and makes one map object from
 * each rectangle, polygon, polyline or ellipse record. read sets store_ and record_end_ before a
 * shape method runs, and the shape methods take their parameters through these two. After a record
 * the position follows from its stated size, not from what was consumed, so unread parameters do
 * no harm to the next one. The header read and identify both rely on begins_with_header and so
 * judge a header alike.
 */
#include "mapfiles/readers/wmf_file.h"

#include <new>
#include <vector>

#include "base/io/store.h"
#include "base/text/charset_tables.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"

namespace {

kel_map_reader* make_wmf_reader() { return kel_create<kel_wmf_file>(); }

// Bytes of the standard header after its first int32, and of the two
// headers after the placeable key.
constexpr std::uint32_t standard_rest = 14;
constexpr std::uint32_t placeable_rest = 18;  // 22-byte placeable header less its key

// The low byte comes first and the result is signed: the bytes 0xFE 0xFF form 0xFFFE, which is -2.
std::int16_t le16(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// The four bytes are the key of a placeable header.
bool begins_with_key(const unsigned char* p) {
    // Each byte is widened to an unsigned value before shifting, because a top byte of 0x80 or
    // more shifted by 24 would not fit an int.
    return (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24) ==
           kel_wmf::placeable_key;
}

// y turned upwards, without a negative zero.
double up(double y) { return 0.0 - y; }

}  // namespace

kel_wmf_file::kel_wmf_file() {
    // A failed allocation does not throw but shows in valid, which read tests before it uses the
    // store.
    work_buffer_.reset(new (std::nothrow) unsigned char[kel_wmf::work_buffer_size]);
    if (!work_buffer_) valid = false;
}

kel_wmf_file::~kel_wmf_file() = default;

kel_map_format kel_wmf_file::format() {
    return kel_map_format::of(8, "filtool_ext_wmf", "filtool_ext_wmf_name", &make_wmf_reader);
}

kel_vect_list* kel_wmf_file::read_file(kel_map_request&) { return read(opened_store()); }

bool kel_wmf_file::read_i16(std::int16_t& value) {
    // The bound is the record's end, not the file's, so a record too short for its shape fails
    // here instead of taking bytes from the next record.
    if (store_->tell() + 2 > record_end_ || !store_->read_short()) return false;
    value = store_->last_short;
    return true;
}

bool kel_wmf_file::skip_to(std::int64_t position) {
    // The file size itself is a permitted position: it is where the last record ends, and the loop
    // in read then stops.
    if (position < 0 || position > store_->file_size) return false;
    return store_->seek(static_cast<std::uint64_t>(position));
}

kel_vect_list* kel_wmf_file::read(kel_bstore* store) {
    begin_read();
    store_ = store;
    const bool has_store = store && store->reading;
    bool ok = has_store && valid;
    kel_vect_list* list = nullptr;
    if (ok) {
        store->set_byte_order(kel_store_machine_order);
        store->set_charset(kel_charset_win);
        ok = store->seek(0);
    }
    if (ok && !read_header()) {
        add_detail_line("err_wmf_read_header");
        ok = false;
    }
    if (ok) {
        list = kel_create<kel_vect_list>();
        ok = list != nullptr;
    }
    while (ok) {
        const std::int64_t start = store->tell();
        set_progress_at(start, store->file_size);
        if (start >= store->file_size) break;  // the end of the data ends the records
        record_end_ = store->file_size;
        if (!store->read_long()) {
            ok = false;
            break;
        }
        const std::uint32_t words = static_cast<std::uint32_t>(store->last_long);
        // The size counts 16-bit words from the start of the record, its own 4 bytes included: 7
        // words at byte 18 end at byte 32. The sum is formed in 64 bits so that a huge size cannot
        // wrap and pass the comparison with the file size.
        if (words < kel_wmf::min_record_words || words > kel_wmf::max_record_words ||
            start + std::int64_t(words) * 2 > store->file_size) {
            add_detail_line("err_wmf_entity_size");
            ok = false;
            break;
        }
        record_end_ = start + std::int64_t(words) * 2;
        if (!store->read_short()) {
            ok = false;
            break;
        }
        const auto function = static_cast<std::uint16_t>(store->last_short);
        kel_vect_object* object = nullptr;
        bool known = true;
        switch (function) {
            case kel_wmf::rectangle:
                object = read_rectangle();
                break;
            case kel_wmf::polygon:
                object = read_poly(true);
                break;
            case kel_wmf::polyline:
                object = read_poly(false);
                break;
            case kel_wmf::ellipse:
                object = read_ellipse();
                break;
            default:
                known = false;
                break;
        }
        if (known) {
            // The object belongs to the list only once append_object succeeds; until then it has
            // to be discarded here.
            if (!object || !list->append_object(object)) {
                if (object) kel_object::discard(object);
                ok = false;
                break;
            }
        } else if ((words - 3) * 2 > kel_wmf::work_buffer_size) {
            // Records of other kinds are passed over unread, yet one whose parameters (its size
            // less the 3 words of size and function) exceed the work buffer fails the read.
            ok = false;
            break;
        }
        // The next record starts where this one's size says, whatever its
        // parameters held.
        if (!skip_to(record_end_)) {
            ok = false;
            break;
        }
        // A requested stop ends the read as a failure, not as a shorter map.
        if (is_stop_requested()) ok = false;
    }
    // The store belongs to the caller, so the pointer is not kept beyond the read; the position
    // reported is taken from the parameter.
    store_ = nullptr;
    return end_read(list, ok, "err_wmf_not_wmf", has_store ? "byte_position" : nullptr, has_store ? store->tell() : 0);
}

bool kel_wmf_file::read_header() {
    // Sized for the longer case: 4 bytes of key, 18 of placeable header and 18 of standard header,
    // 40 in all. Without a key the first 4 bytes already belong to the standard header, and 14
    // more complete its 18.
    unsigned char head[4 + placeable_rest + 18];
    if (store_->read_block(head, 4) != 4) return false;
    const std::uint32_t rest = begins_with_key(head) ? placeable_rest + 18 : standard_rest;
    if (store_->read_block(head + 4, rest) != rest) return false;
    return begins_with_header({head, 4 + rest});
}

bool kel_wmf_file::begins_with_header(std::span<const unsigned char> bytes) {
    if (bytes.size() < 4) return false;
    const bool placeable = begins_with_key(bytes.data());
    // The standard header starts at byte 22 behind a placeable one and at 0 otherwise, so at least
    // 40 or 18 bytes are needed.
    const std::size_t standard = placeable ? 4 + placeable_rest : 0;
    if (bytes.size() < standard + 4 + standard_rest) return false;
    // The standard header: type 1 (in memory) or 2 (on disk), its own size 9
    // words. Nothing else of it is used.
    const std::int16_t type = le16(bytes.data() + standard), header_words = le16(bytes.data() + standard + 2);
    return (type == 1 || type == 2) && header_words == 9;
}

kel_map_identity kel_wmf_file::identify(const kel_map_probe& probe) {
    const std::span<const unsigned char> head = probe.first_bytes();
    // Known once the head holds both headers, or the whole file.
    const bool known = probe.whole() || head.size() >= 4 + placeable_rest + 4 + standard_rest;
    // Only a refusal is settled here. A good header still gives may_be_mine, since the records
    // after it can fail the read.
    if (!probe.readable || !known || begins_with_header(head)) return kel_map_identity::may_be_mine;
    // The read refuses the file at its header: reading the head from
    // memory leaves the same report.
    kel_owned<kel_bstore> store = head_store(probe);
    return store ? answer_from_head_read(read(store.get())) : kel_map_identity::may_be_mine;
}

bool kel_wmf_file::recognises(const kel_map_probe& probe) const {
    const std::span<const unsigned char> head = probe.first_bytes();
    // Looser than the header check: the key alone is enough, even when the head is too short to
    // hold the standard header.
    return (head.size() >= 4 && begins_with_key(head.data())) || begins_with_header(head);
}

kel_vpoly* kel_wmf_file::read_rectangle() {
    std::int16_t bottom = 0, right = 0, top = 0, left = 0;
    // The values are stored in the order bottom, right, top, left. They take 8 bytes after the 6
    // of size and function, so a record of fewer than 7 words fails at one of them.
    if (!read_i16(bottom) || !read_i16(right) || !read_i16(top) || !read_i16(left)) {
        add_detail_line("err_wmf_read_rect");
        return nullptr;
    }
    // The first corner is repeated as the fifth point, which closes the outline.
    const kel_vector corners[5] = {{double(left), up(top)},
                                   {double(left), up(bottom)},
                                   {double(right), up(bottom)},
                                   {double(right), up(top)},
                                   {double(left), up(top)}};
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly || !poly->add_points(corners, 5)) {
        add_detail_line("err_wmf_read_rect");
        return nullptr;
    }
    current_point = corners[4];
    return poly.release();
}

kel_vpoly* kel_wmf_file::read_poly(bool closed) {
    std::int16_t count = 0;
    if (!read_i16(count)) {
        add_detail_line("err_wmf_read_poly");
        return nullptr;
    }
    // The count also limits the block read below, at 4 bytes a point, so max_points times 4 must
    // not exceed work_buffer_size.
    if (count < 1 || count > kel_wmf::max_points) {
        add_detail_line("err_wmf_poly_size", std::int32_t(count));
        add_detail_line("err_wmf_read_poly");
        return nullptr;
    }
    // The pairs must lie inside the record.
    const std::uint32_t bytes = std::uint32_t(count) * 4;
    if (store_->tell() + bytes > record_end_ || store_->read_block(work_buffer_.get(), bytes) != bytes) {
        add_detail_line("err_wmf_read_poly");
        return nullptr;
    }
    std::vector<kel_vector> points;
    try {
        // Room for the closing point is reserved as well, so the push_back calls below, which
        // stand outside the try, never have to allocate.
        points.reserve(std::size_t(count) + 1);
    } catch (const std::bad_alloc&) {
        add_detail_line("err_wmf_read_poly");
        return nullptr;
    }
    for (std::int16_t i = 0; i < count; ++i) {
        const unsigned char* p = work_buffer_.get() + std::size_t(i) * 4;
        points.push_back({double(le16(p)), up(le16(p + 2))});
    }
    // A polygon 0 0, 4 0, 4 4 gets 0 0 as its fourth point; one that already ends on its first
    // point, or has a single point, stays as it is. Polylines are left open.
    if (closed && (points.back().x != points.front().x || points.back().y != points.front().y))
        points.push_back(points.front());
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly || !poly->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) {
        add_detail_line("err_wmf_read_poly");
        return nullptr;
    }
    current_point = points.back();
    return poly.release();
}

kel_vpoint* kel_wmf_file::read_ellipse() {
    std::int16_t bottom = 0, right = 0, top = 0, left = 0;
    kel_owned<kel_vpoint> point;
    // The point is created only after all four reads succeed, so the one null test below covers
    // both a short record and a failed allocation.
    if (read_i16(bottom) && read_i16(right) && read_i16(top) && read_i16(left)) point = kel_make<kel_vpoint>();
    if (!point) {
        add_detail_line("err_wmf_read_point");
        return nullptr;
    }
    // An ellipse becomes the centre of its box, halved in doubles so that no half is lost: left
    // 10, right 21, top 0 and bottom 4 give x 15.5 and y -2.
    current_point = {(double(right) + double(left)) / 2, up((double(bottom) + double(top)) / 2)};
    point->move_to(current_point);
    return point.release();
}
