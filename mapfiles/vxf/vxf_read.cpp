// Reading a VXF file: the signature, the header records, then entity after
// entity with the attribute records that follow each.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/io/store.h"
#include "base/text/count_key.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/vxf/vxf_file.h"
#include "mapfiles/vxf/vxf_format.h"

namespace {

// Little-endian numbers out of raw bytes, whatever the machine.
template <class T>
T from_le(const unsigned char* bytes) {
    unsigned char ordered[sizeof(T)];
    // The input may sit at any offset of a buffer, so the bytes are copied into place instead of
    // being read through a cast pointer, which could be misaligned for T.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(ordered, bytes, sizeof(T));
    } else {
        // On other machines the bytes are reversed: for a 4-byte T, ordered[0] takes bytes[3] and
        // ordered[3] takes bytes[0].
        for (std::size_t i = 0; i < sizeof(T); ++i) ordered[i] = bytes[sizeof(T) - 1 - i];
    }
    T value;
    std::memcpy(&value, ordered, sizeof(T));
    return value;
}

bool is_finite(const kel_vector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Reads exactly n raw bytes (no byte swapping).
bool read_raw(kel_bstore* store, void* target, std::uint32_t n) {
    // Swapping is turned off on each call and not turned back on here.
    store->set_swap_bytes(false);
    unsigned char* to = static_cast<unsigned char*>(target);
    while (n > 0) {
        const std::uint32_t block = std::min(n, kel_binary_rw::max_block);
        // A short block counts as failure, and the target may then be partly filled. With n of 0
        // nothing is read and the call succeeds.
        if (store->read_block(to, block) != block) return false;
        to += block;
        n -= block;
    }
    return true;
}

}  // namespace

// The three entry points run the same read_whole. The rule decides which objects stay in the list;
// for a background image it also picks another error key and reports progress after an entity
// instead of before it.
kel_vect_list* kel_vxf_file::read_map(kel_bstore* store) { return read_whole(store, keep_rule::map); }

kel_vect_list* kel_vxf_file::read_drawing(kel_bstore* store) { return read_whole(store, keep_rule::drawing); }

kel_vect_list* kel_vxf_file::read_background_image(kel_bstore* store) {
    return read_whole(store, keep_rule::background_image);
}

// ------------------------------------------------------------ the whole file

kel_vect_list* kel_vxf_file::read_whole(kel_bstore* store, keep_rule rule) {
    begin_read();
    store_ = store;
    data_ended_ = false;
    const char* not_key = rule == keep_rule::background_image ? "err_vxf_not_vxfim" : "err_vxf_not_vxf";
    const bool has_store = store && store->reading;

    bool ok = has_store && valid;
    if (ok) {
        // Numbers are read in the machine's own order, which lets read_signature recognise a file
        // of the other order by its mark. The seek makes the read start at byte 0 wherever the
        // caller left the store.
        store->set_byte_order(kel_store_machine_order);
        store->set_charset(kel_charset_win);
        ok = store->seek(0);
    }
    if (ok) ok = read_signature();

    // The header fields are reset even when the signature has failed, so values of an earlier read
    // do not linger in this object. The has_ fields must be 0 here, as the steps below consult
    // them and read_file_info sets them only on success.
    layer_count = 0;
    layer_value = 0;
    has_z = 0;
    header_flag = 0;
    old_layer_colours = 0;
    double_coordinates = 0;
    has_projection_record = 0;
    has_code_table = 0;
    if (ok) ok = read_file_info();

    // The default key stands for files without a projection record; read_projection_record
    // replaces it only when its whole record has been read.
    if (kel_string* key = kel_intern_string("pj_not_specified")) projection_key = key;
    real_table->clear();
    if (ok && has_projection_record) ok = read_projection_record();
    code_table->clear();
    text_table->clear();
    if (ok && has_code_table) ok = read_code_table();
    // This leaves the store just behind the kind of the first entity, with that kind in
    // record_kind. The entity loop relies on exactly this position.
    if (ok) ok = find_first_entity();

    kel_vect_list* list = nullptr;
    if (ok) {
        list = kel_create<kel_vect_list>();
        ok = list && list->parameters->assign(*real_table) && list->info_codes->assign(*code_table) &&
             list->info_texts->assign(*text_table);
    }
    if (ok) {
        list->set_header_flag(header_flag);
        list->set_projection_key(projection_key);
    }

    // Images that come before the first layer count as visible.
    visible_ = true;
    // Each pass starts with the entity's kind already consumed: find_first_entity read the first
    // one, and read_attributes reads the next while looking for the end of the current object.
    while (ok) {
        if (rule != keep_rule::background_image) set_progress_at(store->tell(), store->file_size);
        const std::uint16_t layers_before = layer_count;
        kel_vect_object* object = read_entity();
        if (!object) {
            ok = false;
            break;
        }
        if (!keep_or_delete(object, rule, layers_before, list)) ok = false;
        if (rule == keep_rule::background_image) set_progress_at(store->tell(), store->file_size);
        if (is_stop_requested()) ok = false;
        // Tested after keep_or_delete, so the last object of the file is still put in the list or
        // discarded.
        if (data_ended_) break;
    }
    // The member is cleared because the store belongs to the caller; the position for the report
    // is taken through the parameter.
    store_ = nullptr;
    return end_read(list, ok, not_key, has_store ? "byte_position" : nullptr, has_store ? store->tell() : 0);
}

bool kel_vxf_file::keep_or_delete(kel_vect_object* object, keep_rule rule, std::uint16_t layers_before,
                                  kel_vect_list* list) {
    // Among the entity readers read_layer alone raises layer_count, so a changed count marks the
    // object as a layer without asking for its type.
    const bool is_layer = layer_count != layers_before;
    bool keep = false;
    switch (rule) {
        case keep_rule::map:
            // With layer_value 0 everything stays, layers included. Otherwise layer objects go,
            // and of the rest those before the first layer or in the layer with that number stay:
            // with layer_value 2, objects of layers 1 and 3 are dropped.
            keep = layer_value == 0 || (!is_layer && (layer_count == 0 || layer_count == layer_value));
            break;
        case keep_rule::drawing:
            // Layer objects are dropped only when layer_value is 0; other objects always stay.
            keep = layer_value > 0 || !is_layer;
            break;
        case keep_rule::background_image:
            // A layer is not kept itself, but its state decides about the images that follow, up
            // to the next layer.
            if (is_layer) {
                // A layer without state has nothing that hides it.
                const kel_gstate* state = object->get_state();
                visible_ = !state || state->visible != 0;
            } else {
                keep = object->is_image() && visible_;
            }
            break;
    }
    // Dropping an object by rule is a success, so the result is false only when the list failed to
    // take an object that should stay. In both cases the object is discarded here.
    if (keep && list->append_object(object)) return true;
    kel_object::discard(object);
    return !keep;
}

// ------------------------------------------------------------ the header

bool kel_vxf_file::read_signature() {
    bool ok = true;
    unsigned char bytes[3];
    if (!read_raw(store_, bytes, 3)) {
        add_detail_line("unexpected_eof_found");
        ok = false;
    } else if (std::memcmp(bytes, "VXF", 3) != 0) {
        add_detail_line("err_vxf_3letters");
        ok = false;
    }
    std::int32_t mark = 0;
    // The three version bytes are read to get past them and are not compared with anything. They
    // reuse the array, as the letters have been checked by now.
    if (ok && (!read_raw(store_, bytes, 3) || !read_i32(mark))) {
        add_detail_line("unexpected_eof_found");
        ok = false;
    }
    // A file written on a machine of the other byte order is refused, never
    // turned round.
    if (ok && mark != kel_vxf::byte_order_mark) ok = false;
    // These two bytes complete the 12 of the signature block: 3 letters, 3 version bytes, 4 for
    // the mark and 2 here. Their value is not tested.
    if (ok && !read_raw(store_, bytes, 2)) {
        add_detail_line("unexpected_eof_found");
        ok = false;
    }
    // This line follows the more exact one above. For a wrong byte-order mark it is the sole line
    // added here.
    if (!ok) add_detail_line("err_vxf_read_header");
    return ok;
}

bool kel_vxf_file::find_header_record(std::int16_t kind) {
    // The search runs forward only and passes over other records, so the header records must come
    // in the order in which read_whole asks for them. On success the store stands just behind the
    // kind, and the caller reads the rest of the head.
    while (bytes_left() > 0) {
        if (!store_->read_short()) return false;
        const std::int16_t found = store_->last_short;
        if (found == kind) return true;
        record_kind = -1;
        if (!skip_record(found)) return false;
        if (is_stop_requested()) return false;
    }
    return false;
}

bool kel_vxf_file::read_file_info() {
    unsigned char bytes[16];
    std::uint16_t value = 0;
    // The 16 bytes are the remaining 6 of the head and 10 of content that is not used. With the
    // kind (2), the value (2) and the flags (4) they make up the 24 bytes of file_info_size.
    bool ok = find_header_record(kel_vxf::file_info) && read_raw(store_, bytes, 16) && read_u16(value) &&
              value <= kel_vxf::max_layer_value;
    unsigned char flags[4];
    if (ok) ok = read_raw(store_, flags, 4);
    if (ok) {
        // Fields are set only after the last read has succeeded. All later sizes hang on them:
        // has_z gives the number of coordinates, double_coordinates their width.
        layer_value = value;
        layer_count = 0;
        has_z = flags[0] != 0;
        const std::uint8_t type = flags[1];
        old_layer_colours = type < kel_vxf::first_plain_colour_type;
        double_coordinates = type >= kel_vxf::first_double_type;
        has_projection_record = double_coordinates;
        has_code_table = double_coordinates;
        header_flag = flags[2] != 0;
    }
    if (!ok) add_detail_line("err_vxf_search_file_info");
    return ok;
}

bool kel_vxf_file::read_projection_record() {
    unsigned char head[6];
    kel_string* key = nullptr;
    std::int32_t count = -1;
    bool ok = find_header_record(kel_vxf::projection) && read_raw(store_, head, 6) && store_->read_string();
    if (ok) {
        // The key is interned at once, before further reads through the store can replace
        // last_string.
        key = kel_intern_string(store_->last_string->get_text(kel_charset_win));
        ok = key != nullptr;
    }
    if (ok) ok = read_i32(count) && count >= 0 && count <= kel_vxf::max_reals;
    // The box after the reals is two corners of float64 values: 4 * 8 = 32 bytes, or 6 * 8 = 48
    // with z.
    const std::int64_t box_bytes = (has_z ? 6 : 4) * 8;
    // Reals and box are checked together before the loop: 10 reals without z need 80 + 32 = 112
    // bytes.
    if (ok) ok = bytes_available(std::int64_t(count) * 8 + box_bytes);
    for (std::int32_t i = 0; ok && i < count; ++i) {
        double value = 0;
        // read_real takes 8 bytes here, because this record is read only when double_coordinates
        // is set. The tables count from 1, so count() + 1 appends.
        ok = read_real(value) && real_table->set_double(real_table->count() + 1, value);
    }
    // The box is passed over without being used, but its bytes must be consumed to reach the next
    // record.
    if (ok) ok = skip_bytes(box_bytes);
    if (ok) projection_key = key;
    if (!ok) add_detail_line("err_vxf_search_file_info");
    return ok;
}

bool kel_vxf_file::read_code_table() {
    unsigned char head[6];
    std::int32_t count = -1;
    bool ok = find_header_record(kel_vxf::code_table) && read_raw(store_, head, 6) && read_i32(count) && count >= 0 &&
              count <= kel_vxf::max_code_pairs;
    // Every pair takes at least its code and a NUL.
    if (ok) ok = bytes_available(std::int64_t(count) * 3);
    for (std::int32_t i = 0; ok && i < count; ++i) {
        // Code and text are appended in the same pass, which keeps code_table and text_table
        // parallel: entry i of one belongs to entry i of the other.
        ok = store_->read_short() && code_table->set_int(code_table->count() + 1, store_->last_short) &&
             store_->read_string();
        if (ok) {
            // The text gets a string of its own, since last_string changes with the next
            // read_string. It is discarded here only if the table did not take it.
            kel_string* text = kel_create<kel_string>();
            ok = text && text->assign(store_->last_string);
            if (ok) text->convert_to_charset(kel_charset_win);
            if (ok) ok = text_table->set_string(text_table->count() + 1, text);
            if (!ok && text) kel_object::discard(text);
        }
    }
    if (!ok) add_detail_line("err_vxf_search_file_info");
    return ok;
}

bool kel_vxf_file::find_first_entity() {
    while (bytes_left() > 0) {
        bool ok = store_->read_short();
        if (ok) {
            const std::int16_t kind = store_->last_short;
            // Any other kind before the first entity is skipped by its length, including attribute
            // records, as there is no object yet to receive them.
            if (kind == kel_vxf::point || kind == kel_vxf::polyline || kind == kel_vxf::image ||
                kind == kel_vxf::layer) {
                record_kind = kind;
                return true;
            }
            ok = skip_record(kind) && !is_stop_requested();
        }
        if (!ok) {
            add_detail_line("err_vxf_search_first_ent");
            return false;
        }
    }
    add_detail_line("unexpected_eof_found");
    return false;
}

// ------------------------------------------------------------ entities

kel_vect_object* kel_vxf_file::read_entity() {
    // The kind was read earlier, so the head goes on with the reserved int16, whose value is
    // ignored, and then the length.
    if (!store_->read_short()) return nullptr;
    std::int32_t length = 0;
    if (!read_i32(length)) {
        add_detail_line("err_vxf_entity_head");
        return nullptr;
    }
    if (length < kel_vxf::head_size) {
        add_detail_line("err_vxf_entity_length");
        return nullptr;
    }
    // Kept for read_image, which measures its pixels against it.
    entity_length_ = length;
    // The length counts the 8 head bytes already behind us: a length of 20 needs 12 more bytes in
    // the file.
    if (!bytes_available(std::int64_t(length) - kel_vxf::head_size)) return nullptr;
    switch (record_kind) {
        case kel_vxf::point:
            return read_point();
        case kel_vxf::polyline:
            return read_poly();
        case kel_vxf::image:
            return read_image();
        case kel_vxf::layer:
            return read_layer();
        // read_attributes stops at any kind from 0x1000 to 0x1FFF, so one without a reader here
        // fails the whole read instead of being skipped.
        default:
            add_detail_line("err_vxf_entity_kind", static_cast<std::int32_t>(record_kind));
            return nullptr;
    }
}

kel_vect_object* kel_vxf_file::read_poly() {
    // The attribute count is read to get past it. read_attributes goes by the kinds it meets, not
    // by this number.
    std::int32_t attributes = 0;
    std::int32_t announced = 0;
    bool ok = read_i32(attributes) && read_i32(announced);
    // As unsigned, a negative count becomes huge (-1 gives 4294967295), so the one comparison with
    // the maximum refuses it too.
    const std::uint32_t n = static_cast<std::uint32_t>(announced);
    if (ok && n > kel_vxf::max_poly_points) {
        add_detail_line("err_vxf_poly_size", static_cast<std::int64_t>(n),
                        static_cast<std::int64_t>(kel_vxf::max_poly_points));
        ok = false;
    }
    if (ok) ok = read_point_run(n);
    kel_vpoly* poly = ok ? kel_create<kel_vpoly>() : nullptr;
    // points_ is shared by all polylines of the file and holds this run only until the next
    // read_point_run.
    ok = poly && poly->add_points(points_.data(), n) && read_attributes(poly);
    if (ok) return poly;
    // The inner reader has usually added the exact cause already; this line adds which kind of
    // entity it happened in.
    add_detail_line("err_vxf_read_poly");
    if (poly) kel_object::discard(poly);
    return nullptr;
}

kel_vect_object* kel_vxf_file::read_layer() {
    // Layers are numbered from 1 in file order. The count stops at 65535, since wrapping to 0
    // would look to the map rule like no layer seen yet.
    if (layer_count < UINT16_MAX) ++layer_count;
    std::int32_t attributes = 0;
    kel_vlayer* layer = nullptr;
    bool ok = read_i32(attributes);
    if (ok) {
        layer = kel_create<kel_vlayer>();
        ok = layer != nullptr;
    }
    if (ok) {
        layer->set_number(layer_count);
        ok = read_attributes(layer);
    }
    // This has to wait for read_attributes, which is what gives the layer its fill colour.
    if (ok && old_layer_colours) {
        // Files of the oldest coordinate types kept a layer's line colour in
        // its fill colour.
        if (const kel_gfill_color* fill = layer->get_fill_color()) {
            const kel_color* colour = fill->color;
            // The colour is handed over before the fill is removed, because it is reached through
            // the fill object.
            layer->set_stroke_color(colour);
            layer->remove_fill_color();
        }
    }
    if (ok) return layer;
    add_detail_line("err_vxf_read_layer");
    if (layer) kel_object::discard(layer);
    return nullptr;
}

// ------------------------------------------------------------ attributes

bool kel_vxf_file::read_attributes(kel_vect_object* object) {
    for (;;) {
        // The end of the file is a regular end of an object. The flag tells read_whole that no
        // further kind has been read.
        if (bytes_left() <= 0) {
            data_ended_ = true;
            return true;
        }
        if (!store_->read_short()) return false;
        record_kind = store_->last_short;
        // The kind stays in record_kind for the next read_entity; the store cannot be asked for it
        // again.
        if (kel_vxf::is_entity_kind(record_kind)) return true;
        // The end record (-1) lies in neither range and is skipped like an unknown one. Reading
        // therefore stops where the bytes run out, not at that record.
        const bool ok = kel_vxf::is_attribute_kind(record_kind) ? read_attribute(object) : skip_record(record_kind);
        if (!ok || is_stop_requested()) return false;
    }
}

bool kel_vxf_file::read_attribute(kel_vect_object* object) {
    std::int32_t length = 0;
    if (!store_->read_short() || !read_i32(length)) return false;
    if (length < kel_vxf::head_size) {
        add_detail_line("err_vxf_record_length", static_cast<std::int32_t>(record_kind), length);
        return false;
    }
    // A record cut short by the end of the file fails the read rather than
    // leave the object with part of its attributes.
    if (!bytes_available(std::int64_t(length) - kel_vxf::head_size)) return false;

    unsigned char bytes[4];
    switch (record_kind) {
        case kel_vxf::stroke_colour:
        case kel_vxf::fill_colour: {
            if (!read_raw(store_, bytes, 3)) return false;
            const kel_color* colour = kel_color_pool_get_rgb(bytes[0], bytes[1], bytes[2]);
            // The three bytes are consumed by now, so a missing colour costs the object this
            // attribute but does not upset the reading of what follows.
            if (!colour) return true;
            if (record_kind == kel_vxf::stroke_colour)
                object->set_stroke_color(colour);
            else
                object->set_fill_color(colour);
            return true;
        }
        case kel_vxf::thickness: {
            double width = 0;
            // A thickness is a float64 even in files with float32 coordinates, hence read_finite
            // and not read_real.
            if (!read_finite(width)) return false;
            object->set_thickness(width);
            return true;
        }
        case kel_vxf::state:
            if (!read_raw(store_, bytes, 4)) return false;
            object->set_state(bytes[0], bytes[1], bytes[2], bytes[3], 0, 0);
            return true;
        case kel_vxf::data: {
            std::int32_t count = 0;
            if (!read_i32(count)) return false;
            if (count < 0 || count > kel_vxf::max_data_texts) {
                // Too many texts: the object gets no data, the record is
                // passed over.
                const std::int64_t rest = std::int64_t(length) - kel_vxf::head_size - 4;
                // The head (8) and the count (4) are already read: a length of 20 leaves 8 bytes
                // to pass over, while a length below 12 cannot hold the count.
                if (rest < 0) {
                    add_detail_line("err_vxf_record_length", static_cast<std::int32_t>(record_kind), length);
                    return false;
                }
                return skip_bytes(rest);
            }
            // Every text takes at least its NUL.
            if (!bytes_available(count)) return false;
            kel_owned<kel_array> texts = kel_make<kel_array>(false);
            if (!texts) return false;
            // The array counts from 1, and the texts keep their order in the file.
            for (std::int32_t i = 1; i <= count; ++i) {
                if (!store_->read_string()) return false;
                if (!texts->set_string_copy(static_cast<std::uint32_t>(i), store_->last_string)) return false;
            }
            object->set_data(texts.get());
            return true;
        }
        case kel_vxf::name:
        case kel_vxf::identifier: {
            kel_string text;
            if (!read_text(&text)) return false;
            if (record_kind == kel_vxf::name)
                object->set_name(&text);
            else
                object->set_id(&text);
            return true;
        }
        default:
            // Unknown attribute kinds are passed over by their length, which was checked above to
            // be at least 8 and within the file.
            return skip_bytes(std::int64_t(length) - kel_vxf::head_size);
    }
}

// ------------------------------------------------------------ primitives

bool kel_vxf_file::skip_record(std::int16_t kind) {
    std::int32_t length = 0;
    if (!store_->read_short() || !read_i32(length)) return false;
    // Called with the kind already consumed; the rest of the head is read here. A length of 24
    // leaves 16 bytes to skip, and a length of 8 leaves none.
    const std::int64_t n = std::int64_t(length) - kel_vxf::head_size;
    if (n < 0) {
        add_detail_line("err_vxf_record_length", static_cast<std::int32_t>(kind), length);
        return false;
    }
    return bytes_available(n) && skip_bytes(n);
}

bool kel_vxf_file::skip_bytes(std::int64_t count) {
    store_->set_swap_bytes(false);
    while (count > 0) {
        const std::uint32_t block = static_cast<std::uint32_t>(std::min<std::int64_t>(count, kel_binary_rw::max_block));
        // Skipping reads into the work buffer and overwrites it, so nothing that is still needed
        // may be held there across a call.
        if (store_->read_block(work_buffer_.get(), block) != block) return false;
        count -= block;
    }
    return true;
}

std::int64_t kel_vxf_file::bytes_left() const {
    const std::int64_t position = store_->tell();
    // An unknown position (negative) or one past the end counts as nothing left, so the loops
    // built on this value end.
    return position < 0 ? 0 : std::max<std::int64_t>(store_->file_size - position, 0);
}

bool kel_vxf_file::bytes_available(std::int64_t count) {
    const std::int64_t left = bytes_left();
    // The position does not move. A negative count would pass, so callers check the sign of
    // lengths and counts from the file first.
    if (count <= left) return true;
    add_detail_line(kel_count_key(count, "err_vxf_past_end_one", "err_vxf_past_end"), count, left);
    return false;
}

bool kel_vxf_file::read_text(kel_string* target) {
    if (!store_->read_string()) return false;
    if (!target->assign(store_->last_string)) return false;
    // The conversion works on the target, after the assignment, and leaves the store's last_string
    // as it was read.
    target->convert_to_charset(kel_charset_win);
    return true;
}

bool kel_vxf_file::read_u16(std::uint16_t& value) {
    if (!store_->read_short()) return false;
    // A negative short turns into a large number, -1 into 65535, and so fails an upper limit such
    // as max_layer_value.
    value = static_cast<std::uint16_t>(store_->last_short);
    return true;
}

bool kel_vxf_file::read_i32(std::int32_t& value) {
    if (!store_->read_long()) return false;
    value = store_->last_long;
    return true;
}

bool kel_vxf_file::read_real(double& value) {
    // The width depends on the file's coordinate type, so read_file_info must have run before.
    if (double_coordinates) {
        if (!store_->read_double()) return false;
        value = store_->last_double;
    } else {
        if (!store_->read_float()) return false;
        value = store_->last_float;
    }
    return true;
}

bool kel_vxf_file::read_finite(double& value) {
    if (!store_->read_double()) return false;
    value = store_->last_double;
    // The value is written before the test; on false the caller must not use it.
    if (std::isfinite(value)) return true;
    add_detail_line("err_vxf_not_finite");
    return false;
}

bool kel_vxf_file::read_coordinates() {
    kel_vector p;
    if (!read_real(p.x) || !read_real(p.y)) return false;
    if (has_z && !read_real(p.z)) return false;
    if (!is_finite(p)) {
        add_detail_line("err_vxf_not_finite");
        return false;
    }
    // current_point changes only once all coordinates are read and finite.
    current_point = p;
    return true;
}

bool kel_vxf_file::read_point_run(std::uint32_t n) {
    const std::uint32_t width = double_coordinates ? 8 : 4;
    const std::uint32_t dims = has_z ? 3 : 2;
    const std::uint32_t point_size = width * dims;
    // The whole run must be in the file before anything is allocated.
    if (!bytes_available(std::int64_t(n) * point_size)) return false;
    try {
        points_.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Whole points per block, so that none is split between two reads. With blocks of 65,536 bytes
    // and 24-byte points (float64 with z) that is 2730 points, or 65,520 bytes.
    const std::uint32_t per_block = kel_binary_rw::max_block / point_size;
    unsigned char* buffer = work_buffer_.get();
    for (std::uint32_t done = 0; done < n;) {
        const std::uint32_t k = std::min(per_block, n - done);
        if (!read_raw(store_, buffer, k * point_size)) return false;
        const unsigned char* at = buffer;
        for (std::uint32_t i = 0; i < k; ++i, at += point_size) {
            kel_vector& p = points_[done + i];
            if (width == 8) {
                p.x = from_le<double>(at);
                p.y = from_le<double>(at + 8);
                p.z = dims == 3 ? from_le<double>(at + 16) : 0.0;
            } else {
                p.x = from_le<float>(at);
                p.y = from_le<float>(at + 4);
                p.z = dims == 3 ? from_le<float>(at + 8) : 0.0;
            }
            // One infinite or NaN coordinate fails the run. Points decoded before it stay in
            // points_, but read_poly does not use them after a failure.
            if (!is_finite(p)) {
                add_detail_line("err_vxf_not_finite");
                return false;
            }
        }
        done += k;
    }
    // An empty run leaves current_point unchanged and avoids index n - 1 with n of 0.
    if (n > 0) current_point = points_[n - 1];
    return true;
}

kel_vect_object* kel_vxf_file::read_point() {
    std::int32_t attributes = 0;
    kel_vpoint* point = nullptr;
    bool ok = read_i32(attributes) && read_coordinates();
    if (ok) {
        point = kel_create<kel_vpoint>();
        ok = point != nullptr;
    }
    if (ok) {
        // read_coordinates left the position in current_point.
        point->move_to(current_point);
        ok = read_attributes(point);
    }
    if (ok) return point;
    add_detail_line("err_vxf_read_point");
    if (point) kel_object::discard(point);
    return nullptr;
}

kel_vect_object* kel_vxf_file::read_image() {
    // The head: attribute count, the box corners, the sizes (their low 16
    // bits) and the alpha flag. The pixels must fit both the record's own
    // length and the bytes left before a picture is made for them.
    std::int32_t attributes = 0;
    std::int32_t width_field = 0;
    std::int32_t height_field = 0;
    double corners[4] = {};
    bool ok = read_i32(attributes);
    // After the first failed read the remaining ones are not attempted. The order is x and y of
    // one corner, then x and y of the other.
    for (double& c : corners) ok = ok && read_real(c);
    if (ok && !std::all_of(std::begin(corners), std::end(corners), [](double c) { return std::isfinite(c); })) {
        add_detail_line("err_vxf_not_finite");
        ok = false;
    }
    ok = ok && read_i32(width_field) && read_i32(height_field) && store_->read_short();
    const std::uint32_t width = static_cast<std::uint32_t>(width_field) & 0xFFFF;
    const std::uint32_t height = static_cast<std::uint32_t>(height_field) & 0xFFFF;
    const bool with_alpha = ok && store_->last_short > 0;
    if (ok) {
        const std::int64_t per_pixel = with_alpha ? 4 : 3;
        // Bytes of the record before the pixels: head 8, attribute count 4, four corners, two
        // sizes of 4 and the flag of 2. That is 54 with float64 corners and 38 with float32.
        const std::int64_t fixed = kel_vxf::head_size + 4 + 4 * (double_coordinates ? 8 : 4) + 4 + 4 + 2;
        // Computed in 64 bits, as two sides of 65535 overflow 32. A 10 by 10 picture with alpha
        // takes 400 bytes, so with float64 corners the record must be at least 454 long.
        const std::int64_t pixel_bytes = std::int64_t(width) * height * per_pixel;
        if (pixel_bytes > std::int64_t(entity_length_) - fixed) {
            add_detail_line("err_vxf_image_size", static_cast<std::int64_t>(width), static_cast<std::int64_t>(height),
                            static_cast<std::int64_t>(entity_length_));
            ok = false;
        } else {
            ok = bytes_available(pixel_bytes);
        }
    }

    // The picture, true colour and opaque, filled row by row from its
    // bottom row up; the alpha plane then makes the pixels of byte 0 fully
    // transparent.
    kel_owned<kel_image> picture = ok ? kel_make<kel_image>() : kel_owned<kel_image>();
    ok = ok && picture && picture->create(true, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // The division by width is reached only for a pixel to place; with a width of 0 there are none
    // and the loops do not run.
    const auto column_of = [width](std::uint64_t i) { return static_cast<std::uint16_t>(i % width); };
    // For width 4 and height 3, pixel 0 goes to column 0 of row 2, pixel 5 to column 1 of row 1,
    // and pixel 11 to column 3 of row 0.
    const auto row_of = [width, height](std::uint64_t i) { return static_cast<std::uint16_t>(height - 1 - i / width); };
    unsigned char* buffer = work_buffer_.get();
    constexpr std::uint32_t rgb_block = kel_binary_rw::max_block / 3;
    for (std::uint64_t done = 0; ok && done < pixels;) {
        // Blocks hold whole pixels of three bytes but may end in the middle of a row, which is why
        // positions come from the running pixel number.
        const std::uint32_t k = static_cast<std::uint32_t>(std::min<std::uint64_t>(rgb_block, pixels - done));
        ok = read_raw(store_, buffer, k * 3);
        for (std::uint32_t i = 0; ok && i < k; ++i, ++done)
            picture->set_pixel(column_of(done), row_of(done), buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]);
    }
    // The alpha plane, one byte per pixel, follows all the colour bytes, so it needs a second pass
    // over the same positions.
    for (std::uint64_t done = 0; ok && with_alpha && done < pixels;) {
        const std::uint32_t k =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kel_binary_rw::max_block, pixels - done));
        ok = read_raw(store_, buffer, k);
        for (std::uint32_t i = 0; ok && i < k; ++i, ++done) {
            // A byte of 1 leaves the pixel opaque; a value above 1 fails the image.
            if (buffer[i] > 1)
                ok = false;
            else if (buffer[i] == 0)
                picture->set_pixel_alpha(column_of(done), row_of(done), 127);
        }
    }

    // The object: its box from the corners, the picture (which rebuilds the
    // display copy), then its attributes.
    kel_vimage* image = nullptr;
    if (ok) {
        image = kel_create<kel_vimage>();
        ok = image != nullptr;
    }
    if (ok) {
        image->move_to({corners[0], corners[1]});
        // The size is the difference of the corners: corners (10, 20) and (110, 70) give a box of
        // 100 by 50 placed at (10, 20).
        image->set_size(corners[2] - corners[0], corners[3] - corners[1]);
        ok = image->set_picture(picture.get());
    }
    picture.reset();
    // Attributes come last in the file as well: the store stands behind the pixels, and this call
    // also reads the kind of the next entity.
    if (ok) ok = read_attributes(image);
    if (ok) return image;
    add_detail_line("err_vxf_read_image");
    if (image) kel_object::discard(image);
    return nullptr;
}
