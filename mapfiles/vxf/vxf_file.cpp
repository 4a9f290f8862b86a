/*
 * Ties the VXF reader to the map import. Identification compares the probe's first bytes with the
 * signature and, when they lack it, runs read_map on a store of the head to get the refusal a real
 * read would report. read_file then picks read_map or read_drawing and passes on the layer value
 * left in this object.
 */
#include "mapfiles/vxf/vxf_file.h"

#include <cstring>
#include <new>
#include <span>

#include "base/containers/typed_array.h"
#include "base/io/store.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/vxf/vxf_format.h"

namespace {

kel_map_reader* make_vxf_reader() { return kel_create<kel_vxf_file>(); }

}  // namespace

kel_vxf_file::kel_vxf_file() {
    work_buffer_.reset(new (std::nothrow) unsigned char[kel_vxf::work_buffer_size]);
    projection_key = kel_intern_string("pj_not_specified");
    real_table = kel_create<kel_array>(false);
    code_table = kel_create<kel_array>(false);
    text_table = kel_create<kel_array>(false);
    // A part that could not be made does not stop construction; it only clears valid, so that must
    // be checked before use.
    if (!work_buffer_ || !projection_key || !real_table || !code_table || !text_table) valid = false;
}

kel_vxf_file::~kel_vxf_file() {
    // Each table may be null here when construction failed part way.
    if (real_table) kel_object::discard(real_table);
    if (code_table) kel_object::discard(code_table);
    if (text_table) kel_object::discard(text_table);
}

kel_map_format kel_vxf_file::format() {
    return kel_map_format::of(1, "filtool_ext_vxf", "filtool_ext_vxf_name", &make_vxf_reader);
}

kel_map_identity kel_vxf_file::identify(const kel_map_probe& probe) {
    const std::span<const unsigned char> head = probe.first_bytes();
    const bool signed_vxf = head.size() >= 3 && std::memcmp(head.data(), "VXF", 3) == 0;
    // Two bytes of a longer file prove nothing, so the answer stays open; a whole file of two
    // bytes goes on to the read.
    if (!probe.readable || signed_vxf || (head.size() < 3 && !probe.whole())) return kel_map_identity::may_be_mine;
    // The read refuses the file at its signature: reading the head from
    // memory leaves the same report.
    kel_owned<kel_bstore> store = head_store(probe);
    return store ? answer_from_head_read(read_map(store.get())) : kel_map_identity::may_be_mine;
}

bool kel_vxf_file::recognises(const kel_map_probe& probe) const {
    const std::span<const unsigned char> head = probe.first_bytes();
    return head.size() >= 3 && std::memcmp(head.data(), "VXF", 3) == 0;
}

kel_vect_list* kel_vxf_file::read_file(kel_map_request& request) {
    kel_vect_list* list = request.wants_layer_value ? read_drawing(opened_store()) : read_map(opened_store());
    // After a failed read the request keeps its former layer value.
    if (list) request.layer_value = layer_value;
    return list;
}
