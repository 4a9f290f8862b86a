// Text on the metafile device: the lines of a laid-out text written as
// text records in a font of the metafile, the size fitted as on the raster
// device (text_fit.h: the first line's extent, as the metafile measures
// it, matched to its laid-out box; never below 1).
//
// The font is a logical font of the metafile named by the family in lower
// case: the family the text's description names when the font catalogue
// knows it (documents keep that name, e.g. "arial"), else the family of
// the face the layout measured with, so a description whose family is not
// installed still writes its text, in the default face. Bold and italic
// come from that face. Every line starts at its baseline, the point of the
// box's left side at the line's descent share, turned with the text; the
// previous font is selected back and the new one deleted afterwards.
// Nothing is written for a text without any face; a metafile that refuses
// a record keeps what was written. Device points land at x = trunc(x),
// y = trunc(page_height - y).
#pragma once

#include <cstdint>

#include "geometry/devices/emf/emf_writer.h"

struct kel_text_block;

// The metafile font of a text at a cell height in device units and an
// angle in degrees (counter-clockwise).
kel_emf_log_font kel_emf_text_font(const kel_text_block& text, double height, double angle);

// Writes the lines of the text (not its background box) into a metafile
// whose device y points up from a page of the height.
void kel_emf_draw_text(kel_emf_writer& metafile, std::int32_t page_height, const kel_text_block& text);
