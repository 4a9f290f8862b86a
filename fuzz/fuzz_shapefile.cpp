// The shapefile reader on arbitrary bytes. An input packs the three files
// of a shapefile and a code page file:
//
//   uint32 LE  length of the ".shp"
//   uint32 LE  length of the ".shx"
//   uint32 LE  length of the ".dbf"
//   then the three files' bytes in that order; what follows is the ".cpg"
//   (absent when nothing follows)
//
// (lengths beyond the bytes left are cut to them). The files are written
// into a private temporary folder and read the way the import reads them,
// then through the column table. A read either hands back a non-empty
// list of objects that all carry an identifier and finite coordinates, or
// fails with its error; the same files read twice give the same objects.
//
// seeds/shapefile holds the test fixtures packed this way
// (pack_shapefile_seeds.py).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "fuzz/map_fuzz_support.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/readers/shp_file.h"

namespace {

// A folder of this process, removed at exit.
struct folder {
    std::string path;
    folder() {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/ostrel-fuzz-shp-XXXXXX";
        check(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        path = pattern;
    }
    ~folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    check(out != nullptr, "cannot write a file");
    if (size) check(std::fwrite(data, 1, size, out) == size, "cannot write a file");
    std::fclose(out);
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The kinds, identifiers and point counts of the objects in order.
std::string shape(const kel_vect_list* list) {
    std::string out;
    for (const kel_vect_object* o : *list) {
        check(o->get_id() != nullptr, "an object without identifier");
        if (o->is_poly()) {
            const auto* poly = static_cast<const kel_vpoly*>(o);
            check(poly->count() > 0, "a polygon without points");
            out += "P" + std::to_string(poly->count());
            for (const kel_vector& p : poly->stored_points())
                check(std::isfinite(p.x) && std::isfinite(p.y) && p.z == 0.0, "a coordinate that is not finite");
        } else {
            check(o->is_point(), "an object that is neither polygon nor point");
            const kel_vector at = o->get_anchor_point();
            check(std::isfinite(at.x) && std::isfinite(at.y), "a point that is not finite");
            out += "p";
        }
        kel_string id;
        (void)id.assign(o->get_id()->text);
        out += ":";
        out += id.get_utf8();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = fuzz_set_up_tables();
    static folder files;
    if (!ready) std::abort();
    if (size < 12 || size > 4000000) return 0;

    std::size_t lengths[3];
    std::size_t at = 12;
    for (int k = 0; k < 3; ++k) {
        lengths[k] = std::min<std::size_t>(le32(data + 4 * k), size - at);
        at += lengths[k];
    }
    const std::string shp = files.path + "/map.shp";
    const std::string shx = files.path + "/map.shx";
    const std::string dbf = files.path + "/map.dbf";
    const std::string cpg = files.path + "/map.cpg";
    const std::uint8_t* p = data + 12;
    write_file(shp, p, lengths[0]);
    write_file(shx, p + lengths[0], lengths[1]);
    write_file(dbf, p + lengths[0] + lengths[1], lengths[2]);
    if (at < size)
        write_file(cpg, data + at, size - at);
    else
        std::remove(cpg.c_str());

    kel_owned<kel_path> shp_path = kel_make<kel_path>();
    kel_owned<kel_path> dbf_path = kel_make<kel_path>();
    check(shp_path && dbf_path && shp_path->set_native_text(shp.c_str()) && dbf_path->set_native_text(dbf.c_str()),
          "no paths");
    kel_owned<kel_shp_file> reader = kel_make<kel_shp_file>();
    check(reader != nullptr, "no reader");
    owned_list first(reader->read(shp_path.get(), dbf_path.get(), 1, 2));
    if (!first.list) {
        check(reader->has_error, "a failed read without its error");
    } else {
        check(first.list->count() > 0, "an empty list handed back");
        const std::string objects = shape(first.list);
        owned_list second(reader->read(shp_path.get(), dbf_path.get(), 1, 2));
        check(second.list != nullptr && shape(second.list) == objects, "a second read differs");
    }

    std::uint16_t columns = 0;
    kel_list* table = reader->read_column_table(shp_path.get(), 3, &columns);
    check(table != nullptr, "no column table");
    if (table->count() > 0) check(columns > 0 && table->count() % columns == 0, "a ragged column table");
    kel_discard_items<kel_string>(table);
    kel_object::discard(table);
    return 0;
}
