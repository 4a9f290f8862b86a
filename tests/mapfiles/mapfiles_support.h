// Helpers of the map file tests: owned lists, objects made in one line,
// reports as plain text, reading and writing VXF bytes in memory.
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/io/store.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/vxf/vxf_file.h"
#include "tests/view/view_test_support.h"

namespace mapfiles_test {

// A list that owns its objects.
using owned_list = kel_owned_vect_list;

inline owned_list new_list() { return owned_list(kel_create<kel_vect_list>()); }

// A text as UTF-8 ("" for none) and an object's identifier ("" for none):
// the view tests' own, so that tests using both helper sets meet one.
using view_test::id_of;
using view_test::utf8;

// A text in charset 3 (8-bit Windows text), the charset of the files.
struct text {
    explicit text(const char* s) { (void)value.set_text(s, kel_charset_win); }
    kel_string* operator&() { return &value; }
    kel_string value;
};

// The messages of an error list, in order, and its details text.
inline std::vector<std::string> messages(const kel_error& e) {
    std::vector<std::string> out;
    if (!e.messages) return out;
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) out.push_back(utf8(message));
    return out;
}
inline std::string details(const kel_error& e) { return utf8(e.details); }

inline std::string name_of(const kel_vect_object* o) {
    return o && o->get_name() ? utf8(o->get_name()->text) : "<none>";
}

inline kel_vpoly* new_poly(const std::vector<kel_vector>& points, const char* id = nullptr,
                           const char* name = nullptr) {
    kel_vpoly* p = kel_create<kel_vpoly>();
    if (!p || !p->add_points(points.data(), static_cast<std::uint32_t>(points.size()))) std::abort();
    if (id) {
        text t(id);
        p->set_id(&t);
    }
    if (name) {
        text t(name);
        p->set_name(&t);
    }
    return p;
}

inline kel_vlayer* new_layer(const char* name = nullptr) {
    kel_vlayer* l = kel_create<kel_vlayer>();
    if (!l) std::abort();
    if (name) {
        text t(name);
        l->set_name(&t);
    } else {
        l->remove_name();
    }
    return l;
}

inline void set_data(kel_vect_object* o, const std::vector<std::string>& values) {
    kel_owned<kel_array> a = kel_make<kel_array>(false);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!a->set_text(static_cast<std::uint32_t>(i + 1), values[i].c_str(), kel_charset_win)) std::abort();
    o->set_data(a.get());
}

inline std::vector<std::string> data_of(const kel_vect_object* o) {
    std::vector<std::string> out;
    const kel_gdata* d = o ? o->get_data() : nullptr;
    if (!d) return out;
    for (std::uint32_t i = 1; i <= d->get_count(); ++i) out.push_back(utf8(d->get_item(i)));
    return out;
}

// The objects of a list, in order.
inline std::vector<kel_vect_object*> objects(const kel_vect_list* list) {
    std::vector<kel_vect_object*> out;
    if (list)
        for (kel_vect_object* o : *list) out.push_back(o);
    return out;
}

// A pixel as red, green, blue and GD alpha (0 opaque to 127 transparent).
using pixel = std::array<int, 4>;

// The pixels of a picture, row by row from the top.
inline std::vector<pixel> pixels_of(const kel_image* picture) {
    std::vector<pixel> out;
    if (!picture) return out;
    for (std::uint16_t y = 0; y < picture->get_height(); ++y)
        for (std::uint16_t x = 0; x < picture->get_width(); ++x) {
            std::uint8_t r = 0, g = 0, b = 0;
            picture->get_pixel(x, y, &r, &g, &b);
            out.push_back({r, g, b, picture->get_pixel_alpha(x, y)});
        }
    return out;
}

enum class read_mode { map, drawing, background_image };

// Reads the bytes with a fresh reader (kept for its report).
struct read_result {
    owned_list list;
    kel_owned<kel_vxf_file> reader;
    std::vector<std::string> messages;
    std::string details;
};

inline read_result read_vxf(const std::string& bytes, read_mode mode = read_mode::map, kel_vxf_file* reuse = nullptr) {
    read_result r;
    kel_vxf_file* reader = reuse;
    if (!reader) {
        r.reader = kel_make<kel_vxf_file>();
        reader = r.reader.get();
    }
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    // A memory store needs a block even for no bytes.
    static const char none = 0;
    if (!store->open_read_memory(bytes.empty() ? &none : bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        std::abort();
    kel_vect_list* list = mode == read_mode::map       ? reader->read_map(store.get())
                          : mode == read_mode::drawing ? reader->read_drawing(store.get())
                                                       : reader->read_background_image(store.get());
    r.list.reset(list);
    r.messages = messages(*reader);
    r.details = details(*reader);
    (void)store->close();
    return r;
}

struct write_result {
    bool ok = false;
    std::string bytes;
    std::vector<std::string> messages;
    std::string details;
};

// Writes the list into memory; layered with a layer value, else as
// write_list does.
inline write_result write_vxf(kel_vect_list* list, bool layered = false, std::uint16_t layer_value = 1,
                              kel_vxf_file* reuse = nullptr) {
    write_result r;
    kel_owned<kel_vxf_file> own;
    kel_vxf_file* writer = reuse;
    if (!writer) {
        own = kel_make<kel_vxf_file>();
        writer = own.get();
    }
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    if (!store->open_write_memory(&buffer, &length)) std::abort();
    r.ok = layered ? writer->write_layered_list(list, layer_value, store.get()) : writer->write_list(list, store.get());
    (void)store->close();
    if (buffer) r.bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    std::free(buffer);
    r.messages = messages(*writer);
    r.details = details(*writer);
    return r;
}

}  // namespace mapfiles_test
