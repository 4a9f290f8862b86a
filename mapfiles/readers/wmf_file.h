// Windows metafiles (16-bit records) read as maps: rectangles and polygons
// become closed polygons, polylines open ones, ellipses points at their
// centres. Every other record is passed over.
//
// Layout. Little-endian. A header, either the 22-byte placeable header
// (its first int32 is 0x9AC6CDD7) followed by the 18-byte standard header,
// or the standard header alone; of it only the standard header's type
// (1 or 2) and size (9 words) are checked, so that files of other formats
// are not taken for metafiles. Then records: uint32 size in 16-bit words
// (the 6-byte head included, 3 to 500,000), uint16 function, parameters:
//
//   0x041B rectangle   bottom, right, top, left     closed polygon
//   0x0324 polygon     count, count x y pairs       closed polygon
//   0x0325 polyline    count, count x y pairs       open polygon
//   0x0418 ellipse     bottom, right, top, left     point at the centre
//
// All parameters are signed 16-bit; a count lies between 1 and 10,000.
// Coordinates are the metafile's logical units with y turned upwards
// (negated); mapping modes, window origins and extents are not applied.
//
// Records are found from their declared sizes: whatever a record holds, the
// next one starts 2 x size bytes after it, so an unknown or odd record
// never puts the rest of the file out of step. A record whose size runs
// past the end of the file, a known record whose parameters do not fit in
// it, and an unknown record with more than 65,536 parameter bytes fail the
// file. A failed read hands back nothing: detail lines ("err_wmf_..."),
// the error "err_wmf_not_wmf" and the byte position.
//
// Threads. A read runs on the caller's thread; progress and the stop
// request (polled after every record) may be touched from another.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "mapfiles/readers/binary_map_reader.h"

class kel_bstore;
class kel_vect_list;
class kel_vpoly;
class kel_vpoint;

namespace kel_wmf {
inline constexpr std::uint32_t placeable_key = 0x9AC6CDD7u;
inline constexpr std::uint16_t rectangle = 0x041B;
inline constexpr std::uint16_t polygon = 0x0324;
inline constexpr std::uint16_t polyline = 0x0325;
inline constexpr std::uint16_t ellipse = 0x0418;
inline constexpr std::uint32_t min_record_words = 3;
inline constexpr std::uint32_t max_record_words = 500000;
inline constexpr std::int32_t max_points = 10000;
inline constexpr std::uint32_t work_buffer_size = 65536;
}  // namespace kel_wmf

class kel_wmf_file : public kel_binary_map_reader {
public:
    // Valid when the work buffer was made.
    kel_wmf_file();
    ~kel_wmf_file() override;

    // The import's entry of the format (eighth in the trying order).
    static kel_map_format format();

    // Reads an opened store (not closed here): a new list (the caller owns
    // it) or null with the reasons in the error list.
    [[nodiscard]] kel_vect_list* read(kel_bstore* store);

    // True when the bytes begin with a metafile header: a standard header
    // of type 1 (in memory) or 2 (on disk) and 9 words, alone or after a
    // placeable header.
    static bool begins_with_header(std::span<const unsigned char> bytes);

    // ---- the map reader contract: not mine when the first bytes hold no
    // metafile header (the read refuses the file there); the file in a
    // binary store. The placeable key, or a standard header at the start,
    // is the format's mark.
    [[nodiscard]] kel_map_identity identify(const kel_map_probe& probe) override;
    bool recognises(const kel_map_probe& probe) const override;
    [[nodiscard]] kel_vect_list* read_file(kel_map_request& request) override;

    // The corner or point read last.
    kel_vector current_point;

private:
    // The steps of a read, on the store being read; the object readers
    // answer a new object (the caller owns it) or null with a detail line.
    [[nodiscard]] bool read_header();
    [[nodiscard]] kel_vpoly* read_rectangle();
    [[nodiscard]] kel_vpoly* read_poly(bool closed);
    [[nodiscard]] kel_vpoint* read_ellipse();
    [[nodiscard]] bool read_i16(std::int16_t& value);
    [[nodiscard]] bool skip_to(std::int64_t position);

    std::unique_ptr<unsigned char[]> work_buffer_;
    kel_bstore* store_ = nullptr;  // borrowed during a read
    std::int64_t record_end_ = 0;  // byte after the record being read
};
