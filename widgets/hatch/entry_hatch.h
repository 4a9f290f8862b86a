// The hatch chooser of one class of a palette strip: what a right click on
// an entry opens. The strip hands over the entry's fill and its scale
// (map units per strip pixel) and writes back what comes out.
//
// The editor (kel_hatch_panel, id 2900, 500 x 700, caption, system menu
// and close box) opens over the strip's top-level window, centred on it,
// without Apply and with "Use hatches" shown. Its scale is one strip pixel
// (1 / scale pixels per map unit, bars on) and its preview colour the
// entry's colour. An entry with a hatch loads it with hatching on; one
// without loads the default line hatch, a 5-pixel gap and a 5-pixel line
// in both directions at angle 0, with hatching off.
//
// GUI thread only; the caller holds no layer lock while the editor runs.
#pragma once

#include "base/graphics/graphic_attributes.h"

class wxWindow;

// The default hatch of an entry without one, for a strip scale (map units
// per pixel): is_weft 0, angles 0 and 0, both descriptions [5 scale,
// 5 scale].
void kel_default_entry_hatch(double scale, kel_ghatch& into);

// Runs the editor for the entry's fill. After OK (true): with "Use hatches"
// ticked, `chosen` is the entry's colour with the editor's hatch (has_hatch
// set); unticked, the editor's preview colour without a hatch. After
// Cancel (false) `chosen` is untouched.
[[nodiscard]] bool kel_choose_entry_hatch(wxWindow* strip, const kel_gfill& entry, double scale, kel_gfill& chosen);
