// SVG drawings read as maps: the outlines of rect, line, polygon, polyline
// and path elements become polygons (kel_vpoly) of one object list, in
// document order, each with its element's id as identifier and mapped
// through its own transform and those of the g and svg elements around it
// (the root element's own attributes are not used). Curves and arcs keep
// only their end points (svg_geometry.h). Circles, ellipses, text, images
// and styles are not read. The drawing is mirrored so that y points up
// (y becomes -y) and every point has z = 0.
//
// Shapes. A rect needs width and height (x and y default to 0) and gives
// the closed polygon of its corners; a line needs x1, y1, x2 and y2 and
// gives an open two-point polygon; polygon and polyline take the numbers
// of their points attribute in pairs (separated by blanks, commas or
// both), closed for a polygon. A number attribute is read from its leading
// number (a unit after it is ignored); a shape without what it needs, or
// without points, is passed over.
//
// The document is parsed with the Xerces-C DOM parser, through the XML
// module (xml_calls.h) loaded when the first document is parsed; it never
// validates, never loads a DTD or external entity (no file outside the
// document and no network is ever touched: every external entity reads as
// empty) and bounds entity expansion, so that an entity bomb fails the
// parse at once. A document that is not well-formed fails the read: null,
// with no message, as for a missing file.
//
// Threads. A read runs on the caller's thread; one reader reads one file at
// a time. The XML library is loaded and started once per process, by the
// first read (xml_library.h).
#pragma once

#include <cstddef>
#include <memory>

#include "mapfiles/import/map_reader.h"

class kel_path;
class kel_vect_list;

class kel_svg_file : public kel_map_reader {
public:
    // Invalid only when memory ran out; the XML library is not loaded
    // until the first read.
    kel_svg_file();
    ~kel_svg_file() override;

    // The import's entry of the format (third in the trying order).
    static kel_map_format format();

    // The file's outlines: a new list (the caller owns it; empty when the
    // document holds no shape that is read) or null when there is no path,
    // the file does not parse, the XML library cannot be loaded or the
    // reader is invalid.
    [[nodiscard]] kel_vect_list* read(kel_path* path);
    // The same on a document held in memory.
    [[nodiscard]] kel_vect_list* read_memory(const void* bytes, std::size_t size);

    // ---- the map reader contract: not mine when the first character is
    // not the "<" every XML document begins with (after a byte-order mark
    // and blanks; the other encodings the parser knows are left to it); the
    // file is only tested for opening; the read parses it by its path. A
    // document without any shape read fails with "err_no_entity", an XML
    // library that cannot be loaded with "err_mif_reason" and the loader's
    // reason; nothing else adds a message.
    [[nodiscard]] kel_map_identity identify(const kel_map_probe& probe) override;
    [[nodiscard]] bool open_file(kel_map_request& request) override;
    [[nodiscard]] kel_vect_list* read_file(kel_map_request& request) override;
    void close_file() override {}

private:
    struct parts;
    std::unique_ptr<parts> parts_;
};
