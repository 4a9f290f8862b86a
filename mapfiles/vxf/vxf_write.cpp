// Writing an object list as a VXF file: the signature and the three header
// records, one entity record with its attribute records per object, the
// end record.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/vxf/vxf_file.h"
#include "mapfiles/vxf/vxf_format.h"

namespace {

// Puts a double into out as eight bytes, lowest byte first, whatever the machine's own order. On a
// big-endian machine 1.0 lies in memory as 3F F0 and six zero bytes, and the loop turns that into
// six zero bytes, F0, 3F.
void to_le(double value, unsigned char* out) {
    unsigned char bytes[8];
    std::memcpy(bytes, &value, 8);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, bytes, 8);
    } else {
        for (int i = 0; i < 8; ++i) out[i] = bytes[7 - i];
    }
}

// The 8-bit form of a text as it is written (charset 3, up to a NUL).
const char* text_bytes(kel_string* text) { return text ? text->get_text(kel_charset_win) : ""; }

std::int32_t attribute_count(const kel_vect_object* object) {
    return (object->get_id() ? 1 : 0) + (object->get_name() ? 1 : 0) + (object->get_fill_color() ? 1 : 0) +
           (object->get_stroke_color() ? 1 : 0) + (object->get_thickness() ? 1 : 0) + (object->get_state() ? 1 : 0) +
           (object->get_data() ? 1 : 0);
}

}  // namespace

// Layer objects are left out here, and the file information carries 0 where write_layered_list
// puts its value.
bool kel_vxf_file::write_list(kel_vect_list* list, kel_bstore* store) { return write_whole(list, 0, false, store); }

bool kel_vxf_file::write_layered_list(kel_vect_list* list, std::uint16_t value, kel_bstore* store) {
    return write_whole(list, value, true, store);
}

// A failing step only clears ok, so control reaches the bottom in each case: the summary error is
// added there, store_ is dropped and finish is called to match start. A new step should do the
// same rather than return early.
bool kel_vxf_file::write_whole(kel_vect_list* list, std::uint16_t value, bool with_layers, kel_bstore* store) {
    // Coordinates go out as x and y only. write_coordinates and the projection length read this
    // flag, while the fixed lengths of the point and image records count on it being 0.
    has_z = 0;
    kel_error::clear();
    start();
    store_ = store;
    bool ok = store && store->writing && list && valid;
    if (ok) {
        store->set_byte_order(kel_store_machine_order);
        store->set_charset(kel_charset_win);
        // The header flag is the list's own, whatever an earlier read or
        // write of this object left.
        header_flag = list->header_flag;
        if (list->projection_key) projection_key = list->projection_key;
        // write_header reads these tables and the bounds from this object and not from the list,
        // so they have to be filled before it runs.
        ok = real_table->assign(*list->parameters) && code_table->assign(*list->info_codes) &&
             text_table->assign(*list->info_texts);
        bounds = list->bounds;
    }
    if (ok) ok = write_header(value);

    if (ok) {
        const std::uint32_t total = list->count();
        std::uint32_t position = 0;
        for (kel_vect_object* object : *list) {
            // Skipped objects are counted too, so the error names the 1-based place in the list.
            // If a layer comes first and is left out, a failure of the object after it is reported
            // as 2.
            ++position;
            if (!object || (!with_layers && object->is_layer())) continue;
            if (!write_entity(object)) {
                add_detail_line("err_vxf_write_entity", static_cast<std::int32_t>(position));
                ok = false;
                break;
            }
            // The division cannot meet a total of 0, since the loop body runs only for a list that
            // holds something.
            progress.store(static_cast<double>(position) / total * 100.0);
            if (is_stop_requested()) {
                ok = false;
                break;
            }
        }
    }
    // The end record is a head without a body, so its length is just the head's size. It is not
    // written after a failure or a stop.
    if (ok && !write_head(kel_vxf::end, kel_vxf::head_size)) {
        add_detail_line("err_vxf_write_end");
        ok = false;
    }
    if (!ok) add_error("err_vxf_write");
    store_ = nullptr;
    finish(ok ? 1 : 0);
    return ok;
}

// ------------------------------------------------------------ the header

bool kel_vxf_file::write_header(std::uint16_t value) {
    static constexpr unsigned char signature[6] = {'V', 'X', 'F', 1, 0, 0};
    store_->set_swap_bytes(false);
    bool ok =
        store_->write_block(signature, 6) && store_->write_long(kel_vxf::byte_order_mark) && store_->write_short(0);

    // File information.
    ok = ok && write_head(kel_vxf::file_info, kel_vxf::file_info_size) && store_->write_float(0.0f) &&
         store_->write_float(0.0f) && store_->write_short(0) && store_->write_short(static_cast<std::int16_t>(value)) &&
         store_->write_byte(0) && store_->write_byte(kel_vxf::written_type) && store_->write_byte(header_flag) &&
         store_->write_byte(0);

    // Projection: the key, the parameters, the box.
    const std::int64_t reals = real_table->count();
    // Tested before the record's head goes out, because the count is narrowed to 32 bits below and
    // the head already states the full length.
    if (ok && reals > kel_vxf::max_reals) {
        add_detail_line("err_vxf_table_size", reals, static_cast<std::int64_t>(kel_vxf::max_reals));
        ok = false;
    }
    if (ok) {
        const std::int64_t key_length = static_cast<std::int64_t>(std::strlen(text_bytes(projection_key)));
        // The 45 fixed bytes are 8 of head, 1 for the NUL after the key, 4 for the count of
        // parameters and 32 for the two corners of the box. A key of 10 characters with 3
        // parameters gives 10 + 45 + 24 = 79.
        ok = write_head(kel_vxf::projection, key_length + 45 + 8 * (reals + (has_z ? 2 : 0))) &&
             store_->write_string(projection_key) && store_->write_long(static_cast<std::int32_t>(reals));
        for (std::uint32_t i = 1; ok && i <= reals; ++i) ok = store_->write_double(real_table->get_double(i));
        ok = ok && write_coordinates(bounds.min) && write_coordinates(bounds.max);
    }

    // Code table: the information entries as code and text pairs.
    const std::int64_t pairs = code_table->count();
    // The two tables run in parallel: entry i of one belongs to entry i of the other, so unequal
    // counts cannot be written as pairs.
    if (ok && pairs != text_table->count()) ok = false;
    if (ok && pairs > kel_vxf::max_code_pairs) {
        add_detail_line("err_vxf_table_size", pairs, static_cast<std::int64_t>(kel_vxf::max_code_pairs));
        ok = false;
    }
    // The head comes before the body and needs the whole length, so this first pass adds up the
    // texts and the second one writes them. 12 is the head and the pair count, and each pair adds
    // 2 bytes of code, its text and a NUL. Two pairs with the texts "ab" and none give 12 + 4 + 3
    // + 1 = 20.
    std::int64_t length = 12 + 2 * pairs;
    for (std::uint32_t i = 1; ok && i <= pairs; ++i) {
        // A code is written whole or not at all.
        const std::int32_t code = code_table->get_int(i);
        if (code < INT16_MIN || code > INT16_MAX) {
            add_detail_line("err_vxf_code_size", code);
            ok = false;
        }
        length += static_cast<std::int64_t>(std::strlen(text_bytes(text_table->get_string(i)))) + 1;
    }
    // Stands in for a missing text, which was counted above as a single NUL byte and so must still
    // be written as one.
    kel_string empty;
    ok = ok && write_head(kel_vxf::code_table, length) && store_->write_long(static_cast<std::int32_t>(pairs));
    for (std::uint32_t i = 1; ok && i <= pairs; ++i) {
        kel_string* text = text_table->get_string(i);
        ok = store_->write_short(static_cast<std::int16_t>(code_table->get_int(i))) &&
             store_->write_string(text ? text : &empty);
    }
    if (!ok) add_detail_line("err_vxf_write_header");
    return ok;
}

// ------------------------------------------------------------ entities

bool kel_vxf_file::write_entity(kel_vect_object* object) {
    const std::int32_t count = attribute_count(object);
    bool ok = true;
    // Arrows are tested first, so one is dropped even if it also answers to a later kind. Dropping
    // an object counts as success and the rest of the list is still written.
    if (object->is_arrow()) return true;
    if (object->is_layer()) {
        // Colours, thickness and state are written for layers only. The drawn kinds below are
        // followed by identifier, name and data.
        return write_layer_record(object, count) && write_name(object) && write_fill_colour(object) &&
               write_stroke_colour(object) && write_thickness(object) && write_state(object) && write_data(object);
    }
    if (object->is_point())
        ok = write_point(object, count);
    else if (object->is_poly())
        ok = write_poly(object, count);
    else if (object->is_rect())
        ok = write_rect(object, count);
    else if (object->is_image())
        ok = write_image(object, count);
    else
        return true;  // arcs, texts, groups, references: not in the format
    return ok && write_id(object) && write_name(object) && write_data(object);
}

bool kel_vxf_file::write_poly(kel_vect_object* object, std::int32_t count) {
    const kel_vpoly* poly = dynamic_cast<const kel_vpoly*>(object);
    if (!poly) return true;
    const std::uint32_t n = poly->count();
    // Refused before anything of the record is written, with both the actual count and the limit
    // in the message.
    if (n > kel_vxf::max_poly_points) {
        add_detail_line("err_vxf_poly_size", static_cast<std::int64_t>(n),
                        static_cast<std::int64_t>(kel_vxf::max_poly_points));
        return false;
    }
    // One unit of 16 covers the 8-byte head, the attribute count and the point count, and each
    // point adds 16 for x and y. Five points give 6 * 16 = 96.
    if (!write_head(kel_vxf::polyline, (std::int64_t(n) + 1) * 16) || !store_->write_long(count) ||
        !store_->write_long(static_cast<std::int32_t>(n)))
        return false;
    // World positions, in blocks through the work buffer.
    const kel_vector* stored = poly->points();
    // Whole points per block, so that no point is split between two writes.
    const std::uint32_t per_block = kel_binary_rw::max_block / 16;
    unsigned char* buffer = work_buffer_.get();
    // to_le has already put the bytes in file order, and a swap by the store would undo that.
    store_->set_swap_bytes(false);
    for (std::uint32_t done = 0; done < n;) {
        const std::uint32_t k = std::min(per_block, n - done);
        for (std::uint32_t i = 0; i < k; ++i) {
            const std::uint32_t index = done + i;
            // Points after the first are stored as offsets from the first. With a first point of
            // (100, 200), a stored (5, -3) is written as (105, 197).
            const kel_vector p = index == 0 ? stored[0] : stored[0].plus(stored[index]);
            to_le(p.x, buffer + 16 * i);
            to_le(p.y, buffer + 16 * i + 8);
        }
        if (!store_->write_block(buffer, k * 16)) return false;
        done += k;
    }
    return true;
}

bool kel_vxf_file::write_rect(kel_vect_object* object, std::int32_t count) {
    // A rectangle is its box: written as the closed polygon of the box's
    // corners, without the stroke margin.
    kel_bounds box = object->bounds;
    // The box reaches half the stroke width beyond the rectangle on each side. A box from 0 to 10
    // with a width of 2 shrinks by 1 per side and is written as 1 to 9.
    if (const kel_gthickness* thickness = object->get_thickness(); thickness && thickness->width > 0)
        box.inflate_2d(-thickness->width / 2);
    // A temporary polygon that lives only for this call. write_entity still takes the identifier,
    // name and data from the rectangle itself.
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly) return false;
    // The first corner is repeated at the end, which is what closes the outline; the record has no
    // closing mark of its own.
    const kel_vector corners[5] = {{box.min.x, box.min.y},
                                   {box.min.x, box.max.y},
                                   {box.max.x, box.max.y},
                                   {box.max.x, box.min.y},
                                   {box.min.x, box.min.y}};
    return poly->add_points(corners, 5) && write_poly(poly.get(), count);
}

bool kel_vxf_file::write_layer_record(kel_vect_object*, std::int32_t count) {
    // The body is the attribute count alone, 8 + 4 = 12 bytes. What the layer holds follows as
    // attribute records.
    return write_head(kel_vxf::layer, 12) && store_->write_long(count);
}

// ------------------------------------------------------------ attributes

bool kel_vxf_file::write_head(std::int16_t kind, std::int64_t length) {
    // The length includes the 8 bytes of the head written here, so a layer with a 4-byte body
    // passes 12. Nothing goes back to correct it later: callers must know the full size first, and
    // anything beyond 32 bits is refused rather than cut.
    if (length < kel_vxf::head_size || length > INT32_MAX) return false;
    return store_->write_short(kind) && store_->write_short(0) && store_->write_long(static_cast<std::int32_t>(length));
}

bool kel_vxf_file::write_text_record(std::int16_t kind, const kel_string* text) {
    // The bytes are read through the string's own 8-bit copy: a copy of the
    // text, since record texts are never written.
    kel_string copy;
    // A null text leaves the copy empty, and the record is then written with an empty string.
    if (text && !copy.assign(text)) return false;
    const std::int64_t length = static_cast<std::int64_t>(std::strlen(text_bytes(&copy)));
    // 9 is the head plus the closing NUL, so "road" makes a record of 13 bytes.
    return write_head(kind, 9 + length) && store_->write_string(&copy);
}

bool kel_vxf_file::write_id(kel_vect_object* object) {
    if (const kel_gid* id = object->get_id()) return write_text_record(kel_vxf::identifier, id->text);
    kel_string unknown;
    return unknown.set_text("?", kel_charset_win) && write_text_record(kel_vxf::identifier, &unknown);
}

bool kel_vxf_file::write_name(kel_vect_object* object) {
    const kel_gname* name = object->get_name();
    // An object without a name gets no record, and that is success, not failure.
    return !name || write_text_record(kel_vxf::name, name->text);
}

bool kel_vxf_file::write_fill_colour(kel_vect_object* object) {
    const kel_gfill_color* fill = object->get_fill_color();
    if (!fill || !fill->color) return true;
    // 8 bytes of head and one byte each for red, green and blue; write_stroke_colour uses the same
    // layout.
    return write_head(kel_vxf::fill_colour, 11) && store_->write_byte(fill->color->red) &&
           store_->write_byte(fill->color->green) && store_->write_byte(fill->color->blue);
}

bool kel_vxf_file::write_stroke_colour(kel_vect_object* object) {
    const kel_gstroke_color* stroke = object->get_stroke_color();
    if (!stroke || !stroke->color) return true;
    return write_head(kel_vxf::stroke_colour, 11) && store_->write_byte(stroke->color->red) &&
           store_->write_byte(stroke->color->green) && store_->write_byte(stroke->color->blue);
}

bool kel_vxf_file::write_thickness(kel_vect_object* object) {
    const kel_gthickness* thickness = object->get_thickness();
    // The width is one double, so the record is 8 + 8 = 16 bytes.
    return !thickness || (write_head(kel_vxf::thickness, 16) && store_->write_double(thickness->width));
}

bool kel_vxf_file::write_state(kel_vect_object* object) {
    const kel_gstate* state = object->get_state();
    // Four one-byte flags after the head; their order is part of the record's layout.
    return !state || (write_head(kel_vxf::state, 12) && store_->write_byte(state->locked) &&
                      store_->write_byte(state->selectable) && store_->write_byte(state->html) &&
                      store_->write_byte(state->visible));
}

bool kel_vxf_file::write_data(kel_vect_object* object) {
    const kel_gdata* data = object->get_data();
    if (!data) return true;
    const std::uint32_t n = data->get_count();
    if (n > static_cast<std::uint32_t>(kel_vxf::max_data_texts)) {
        add_detail_line("err_vxf_data_size", static_cast<std::int64_t>(n),
                        static_cast<std::int64_t>(kel_vxf::max_data_texts));
        return false;
    }
    // As with the code table, the length is summed before the head is written. Head and count take
    // 12 bytes, and each text its length plus a NUL, so "a" and "bc" give 12 + 2 + 3 = 17. A
    // missing text counts 1 and is written as an empty string.
    std::int64_t length = 12;
    for (std::uint32_t i = 1; i <= n; ++i)
        length += static_cast<std::int64_t>(std::strlen(text_bytes(data->get_item(i)))) + 1;
    if (!write_head(kel_vxf::data, length) || !store_->write_long(static_cast<std::int32_t>(n))) return false;
    kel_string empty;
    for (std::uint32_t i = 1; i <= n; ++i) {
        kel_string* text = data->get_item(i);
        if (!store_->write_string(text ? text : &empty)) return false;
    }
    return true;
}

// Writes 16 bytes, or 24 with has_z set. Only the projection record works out its length from
// has_z.
bool kel_vxf_file::write_coordinates(const kel_vector& point) {
    return store_->write_double(point.x) && store_->write_double(point.y) && (!has_z || store_->write_double(point.z));
}

// 28 is the head, the 4-byte attribute count and two doubles.
bool kel_vxf_file::write_point(kel_vect_object* object, std::int32_t count) {
    // A point's anchor is its position.
    return write_head(kel_vxf::point, 28) && store_->write_long(count) && write_coordinates(object->get_anchor_point());
}

bool kel_vxf_file::write_image(kel_vect_object* object, std::int32_t count) {
    // An image object without picture is written as 0 by 0 pixels.
    const kel_vimage* image = dynamic_cast<const kel_vimage*>(object);
    const kel_image* picture = image ? image->get_picture() : nullptr;
    // With no pixels both sizes stay 0, so none of the loops below touches the picture, which may
    // be null.
    const bool has_pixels = picture && picture->gd_image;
    const std::uint32_t width = has_pixels ? image->picture_width() : 0;
    const std::uint32_t height = has_pixels ? image->picture_height() : 0;
    // Readers take only the low 16 bits of each size.
    if (width > kel_vxf::max_image_side || height > kel_vxf::max_image_side) {
        add_detail_line("err_vxf_write_image_size", static_cast<std::int64_t>(width),
                        static_cast<std::int64_t>(height));
        return false;
    }
    // These two turn a running pixel number into a position, bottom row first. In a picture 4 wide
    // and 3 high, pixel 0 is column 0 of row 2, pixel 5 is column 1 of row 1 and pixel 11 is
    // column 3 of row 0. They divide by the width, so they may be called only when there are
    // pixels.
    const auto column_of = [width](std::uint64_t i) { return static_cast<std::uint16_t>(i % width); };
    const auto row_of = [width, height](std::uint64_t i) { return static_cast<std::uint16_t>(height - 1 - i / width); };
    const std::uint64_t pixels = std::uint64_t(width) * height;

    // The alpha plane is written only when some pixel is not opaque; any
    // transparency then counts as fully transparent.
    std::int16_t alpha_flag = 0;
    // The break leaves only the inner loop; the test of alpha_flag here ends the outer one.
    for (std::uint32_t y = 0; y < height && alpha_flag == 0; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            if (picture->get_pixel_alpha(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)) != 0) {
                alpha_flag = 1;
                break;
            }

    // Three bytes per pixel, or four with the alpha plane. The fixed 54 are 8 of head, 4 of
    // attribute count, 32 for the corners, 8 for the sizes and 2 for the flag. A 10 by 10 picture
    // takes 354 bytes when opaque and 454 otherwise.
    const std::int64_t length = std::int64_t(3 + alpha_flag) * std::int64_t(pixels) + 54;
    if (!write_head(kel_vxf::image, length) || !store_->write_long(count) || !write_coordinates(object->bounds.min) ||
        !write_coordinates(object->bounds.max) || !store_->write_long(static_cast<std::int32_t>(width)) ||
        !store_->write_long(static_cast<std::int32_t>(height)) || !store_->write_short(alpha_flag))
        return false;

    // Rows from the bottom of the picture up, in blocks through the work
    // buffer: red, green and blue, then the alpha bytes (1 opaque).
    unsigned char* buffer = work_buffer_.get();
    store_->set_swap_bytes(false);
    // Rounded down to whole pixels, so the three bytes of one pixel stay in the same block.
    constexpr std::uint32_t rgb_block = kel_binary_rw::max_block / 3;
    for (std::uint64_t done = 0; done < pixels;) {
        const std::uint32_t k = static_cast<std::uint32_t>(std::min<std::uint64_t>(rgb_block, pixels - done));
        // done moves on inside this loop, so the outer loop has no step of its own.
        for (std::uint32_t i = 0; i < k; ++i, ++done)
            picture->get_pixel(column_of(done), row_of(done), buffer + 3 * i, buffer + 3 * i + 1, buffer + 3 * i + 2);
        if (!store_->write_block(buffer, k * 3)) return false;
    }
    for (std::uint64_t done = 0; alpha_flag && done < pixels;) {
        const std::uint32_t k =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kel_binary_rw::max_block, pixels - done));
        // The picture's alpha is 0 for an opaque pixel, the reverse of the file's byte.
        for (std::uint32_t i = 0; i < k; ++i, ++done)
            buffer[i] = picture->get_pixel_alpha(column_of(done), row_of(done)) == 0 ? 1 : 0;
        if (!store_->write_block(buffer, k)) return false;
    }
    return true;
}
