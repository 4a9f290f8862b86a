// What the graphic properties dialog shows of a selection, without windows:
// each attribute summarised over the objects that concern it as one state
// (0 no object has it, 1 all have it with one value, which is kept, 2
// mixed), and the crossing between the colour page and the text page that
// keeps the two pages in agreement (a text's colour is the shapes' stroke
// colour, its background their fill, its size their thickness).
//
// Objects are considered one by one in the selection's order. Pictures
// are not considered (the dialog handles them itself). Every state starts
// at 2 with its first marker set, so an attribute that no object concerns
// stays mixed.
//
// Reads the objects, changes nothing. Not thread-safe; the caller holds
// the view's layer lock.
#pragma once

#include <cstdint>

#include "base/graphics/graphic_attributes.h"
#include "base/system/object.h"

class kel_color;
class kel_font_info;
class kel_vect_object;

enum class kel_shared_state : std::uint8_t {
    none = 0,   // no object considered has it
    one = 1,    // every object considered has it, with one value
    mixed = 2,  // some have it and some not, or with other values
};

struct kel_tristate {
    kel_shared_state state = kel_shared_state::mixed;
    bool first = true;  // no object considered yet
};

class kel_properties_summary {
public:
    // The hatch comparison's scale: the width plus the height of the
    // view's map extent.
    explicit kel_properties_summary(double hatch_scale);

    // One object of the selection (pictures are skipped): a text counts
    // for the text page's states and, like every other object, for the
    // colour page's; then the pages are crossed.
    void consider(const kel_vect_object* object);

    kel_tristate curve;
    double curve_value = 0.0;
    bool arrow_seen = false;

    kel_tristate fill_presence, fill_value;
    const kel_color* fill_colour = nullptr;
    kel_tristate hatch;
    kel_ghatch hatch_value;
    kel_tristate thickness_presence, thickness_value;
    double thickness = 0.0;
    kel_tristate stroke;
    const kel_color* stroke_colour = nullptr;

    kel_tristate font;
    kel_font_info* face = nullptr;
    kel_tristate text_colour;
    const kel_color* text_colour_value = nullptr;
    kel_tristate text_background;
    const kel_color* background_colour = nullptr;
    kel_tristate text_size;
    double size = 0.0;

    std::uint32_t texts_seen = 0;

private:
    void consider_shape(const kel_vect_object* object);
    void consider_text(const kel_vect_object* object);
    void cross_after_text();
    void cross_after_shape();

    double hatch_scale_;
};
