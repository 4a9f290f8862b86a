// VXF, the program's own vector map file: reading it into an object list,
// and writing an object list into it.
//
// Layout. Little-endian throughout (int16, int32, IEEE float32 and float64);
// texts are 8-bit text in charset 3 ended by a NUL. A 12-byte signature
// ("VXF", version bytes 1 0 0, the byte-order mark 0x12345678, int16 0) is
// followed by records, each with the head kind (int16), reserved (int16, 0)
// and length (int32, the whole record, head included):
//
//   kind    record            payload
//   1       file information  float32 0, float32 0, int16 0, uint16 layer
//                             value, byte z flag, byte coordinate type t,
//                             byte header flag, byte 0 (length 24)
//   2       projection        key text, int32 number of reals (0..100), the
//                             reals (float64), the list's box min and max
//                             (float64 x, y and z with the z flag); t >= 5
//   3       code table        int32 number of pairs (0..1000), per pair an
//                             int16 code and a text; t >= 5
//   0x1001  point             int32 attribute count, x, y (z)
//   0x1002  polyline          int32 attribute count, int32 n (0..100,000),
//                             n points
//   0x1007  image             int32 attribute count, x1, y1, x2, y2 (min and
//                             max corner), int32 width, int32 height (low 16
//                             bits), int16 alpha flag, RGB rows from the
//                             bottom row up, then with the flag an alpha
//                             plane (1 opaque, 0 transparent)
//   0x1502  layer             int32 attribute count
//   0x2001  stroke colour     red, green, blue
//   0x2002  fill colour       red, green, blue
//   0x2005  thickness         float64
//   0x200b  state             locked, selectable, html, visible bytes
//   0x200c  data              int32 number of texts (0..1000), the texts
//   0x2031  name              text
//   0x2032  identifier        text
//   -1      end               none (length 8)
//
// Coordinates are float32 for t < 5 and float64 from 5 on; files are
// written with t = 6 and without z. Attribute records follow the entity
// they belong to. A layer read from a file with t < 4 takes its fill colour
// as its stroke colour. Records of other kinds are skipped by their length.
//
// Reading. read_map, read_drawing and read_background_image read a whole
// file and differ in the objects they keep (the layer value L of the file
// and the layer records met so far decide):
//   read_map: L = 0 every object; L > 0 the objects before the first layer
//     record and those of layer L, without the layer objects;
//   read_drawing: L = 0 every object but the layer objects; L > 0 every
//     object;
//   read_background_image: the images of visible layers only (a layer
//     without state counts as visible).
// Every count and length read from the file is checked against what the
// record and the file can hold before anything is allocated (an image's
// pixels against its record's length and the bytes left), and every number
// read must be finite. Points become kel_vpoint objects at their position;
// images kel_vimage objects with a true-colour picture of the stored size
// (rows from the bottom up; alpha bytes 1 opaque, 0 fully transparent, any
// other byte damages the file) whose box runs from (x1, y1) to (x2, y2),
// their display copy built from the picture. A damaged file fails with
// detail lines saying
// what was wrong, the error "err_vxf_not_vxf" ("err_vxf_not_vxfim" for the
// background image) and the byte position where reading stopped; no part of
// the map is handed back.
//
// Writing. write_list writes every object but the layer objects with the
// layer value 0 (module maps), write_layered_list every object with the
// caller's layer value (page exports). Points, polylines and polygons,
// rectangles (as closed polygons of their box) and images (their box and
// picture; the alpha plane only when some pixel is not opaque, every
// non-opaque pixel then written as transparent) are written with their
// identifier ("?" when they have none), name and data; layers with
// their name, colours, thickness, state and data; other kinds are left out.
// The writer refuses, with a detail line and "err_vxf_write", what a reader
// could not take back: images over 65,535 pixels a side, lines of more than
// 100,000 points, more than 1,000 data values, more than 100 parameters or
// 1,000 information entries, codes outside 16 bits. The caller opens the
// store (kel_bstore::open_write writes a temporary file that close renames
// over the target) and abandons it when the write failed, so that a failed
// write never replaces a file (export_vect_list_as_vxf does both).
//
// One object reads and writes any number of files in turn; it keeps the
// projection key and the side tables of the last file read or list written.
//
// Threads. A read or write runs on the caller's thread; another thread may
// ask for progress and request a stop (polled after every record and every
// object).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "mapfiles/readers/binary_map_reader.h"

class kel_array;
class kel_bstore;
class kel_string;
class kel_vect_list;
class kel_vect_object;

class kel_vxf_file : public kel_binary_map_reader {
public:
    // Valid when the work buffer and the three tables were made.
    kel_vxf_file();
    ~kel_vxf_file() override;

    // The import's entry of the format: first in the trying order.
    static kel_map_format format();

    // ---- reading an opened store (not closed here). A new list (the
    // caller owns it) or null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read_map(kel_bstore* store);
    [[nodiscard]] kel_vect_list* read_drawing(kel_bstore* store);
    [[nodiscard]] kel_vect_list* read_background_image(kel_bstore* store);

    // ---- writing into a store opened for writing (not closed here). True
    // when the whole file was written.
    [[nodiscard]] bool write_list(kel_vect_list* list, kel_bstore* store);
    [[nodiscard]] bool write_layered_list(kel_vect_list* list, std::uint16_t layer_value, kel_bstore* store);

    // ---- the map reader contract: not mine when the file does not begin
    // with "VXF" (the read refuses it at its third byte); the file opened
    // in a binary store, read as a drawing when the caller wants the layer
    // value (which then receives the file's), else as a map. A file that
    // begins with "VXF" bears the format's mark.
    [[nodiscard]] kel_map_identity identify(const kel_map_probe& probe) override;
    bool recognises(const kel_map_probe& probe) const override;
    [[nodiscard]] kel_vect_list* read_file(kel_map_request& request) override;

    // ---- state of the last read or write
    std::int16_t record_kind = -1;       // kind of the record read last
    std::uint16_t layer_count = 0;       // layer records read so far
    kel_vector current_point;            // the point read last
    std::uint8_t has_z = 0;              // coordinates carry z
    std::uint8_t header_flag = 0;        // of the file read or the list written
    std::uint8_t old_layer_colours = 0;  // coordinate type below 4
    std::uint8_t double_coordinates = 0;
    std::uint16_t layer_value = 0;  // of the file read
    std::uint8_t has_projection_record = 0;
    std::uint8_t has_code_table = 0;
    kel_bounds bounds;                     // written into the projection record
    kel_string* projection_key = nullptr;  // interned
    kel_array* real_table = nullptr;       // owned, doubles
    kel_array* code_table = nullptr;       // owned, 32-bit integers
    kel_array* text_table = nullptr;       // owned, owned texts

private:
    enum class keep_rule { map, drawing, background_image };

    // ---- reading (vxf_read.cpp)
    kel_vect_list* read_whole(kel_bstore* store, keep_rule rule);
    bool read_signature();
    bool read_file_info();
    bool read_projection_record();
    bool read_code_table();
    bool find_header_record(std::int16_t kind);
    bool find_first_entity();
    kel_vect_object* read_entity();
    kel_vect_object* read_point();
    kel_vect_object* read_poly();
    kel_vect_object* read_image();
    kel_vect_object* read_layer();
    bool read_attributes(kel_vect_object* object);
    bool read_attribute(kel_vect_object* object);
    bool read_coordinates();
    // Skips the rest of a record whose kind was read (named in messages).
    bool skip_record(std::int16_t kind);
    bool skip_bytes(std::int64_t count);
    // Bytes between the store's position and the end of the data.
    std::int64_t bytes_left() const;
    // False, with the detail "err_vxf_past_end", when fewer than `count`
    // bytes are left.
    bool bytes_available(std::int64_t count);
    bool read_text(kel_string* target);
    bool read_u16(std::uint16_t& value);
    bool read_i32(std::int32_t& value);
    bool read_real(double& value);
    bool read_finite(double& value);
    // Reads n coordinates (x, y and z with the z flag) into points_.
    bool read_point_run(std::uint32_t n);
    // Applies the keep rule to an entity just read: appends it to the list
    // or deletes it. False when it could not be appended.
    bool keep_or_delete(kel_vect_object* object, keep_rule rule, std::uint16_t layers_before, kel_vect_list* list);

    // ---- writing (vxf_write.cpp)
    bool write_whole(kel_vect_list* list, std::uint16_t value, bool with_layers, kel_bstore* store);
    bool write_header(std::uint16_t value);
    bool write_entity(kel_vect_object* object);
    bool write_point(kel_vect_object* object, std::int32_t attribute_count);
    bool write_poly(kel_vect_object* object, std::int32_t attribute_count);
    bool write_rect(kel_vect_object* object, std::int32_t attribute_count);
    bool write_image(kel_vect_object* object, std::int32_t attribute_count);
    bool write_layer_record(kel_vect_object* object, std::int32_t attribute_count);
    bool write_head(std::int16_t kind, std::int64_t length);
    bool write_text_record(std::int16_t kind, const kel_string* text);
    bool write_id(kel_vect_object* object);
    bool write_name(kel_vect_object* object);
    bool write_fill_colour(kel_vect_object* object);
    bool write_stroke_colour(kel_vect_object* object);
    bool write_thickness(kel_vect_object* object);
    bool write_state(kel_vect_object* object);
    bool write_data(kel_vect_object* object);
    bool write_coordinates(const kel_vector& point);

    std::unique_ptr<unsigned char[]> work_buffer_;
    std::vector<kel_vector> points_;
    kel_bstore* store_ = nullptr;     // borrowed for one read or write
    bool data_ended_ = false;         // the attributes of the last entity ran to the end
    std::int32_t entity_length_ = 0;  // length of the entity record being read
    bool visible_ = true;             // background image: the current layer is visible
};
