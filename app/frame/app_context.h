// What the application's windows share with the rest of the program: the
// module factory, the preferences and the help-topic table. The start-up
// fills it once before the first frame is made; a window finds an entry
// missing (null) in tests and in runs without preferences, and then does
// without it: no working folder, no remembered window positions, no help.
// GUI thread only.
#pragma once

#include "base/graphics/color.h"

class dg_mod_builder;
class kel_hash_table;
class kel_prefman;

struct tq_app_context {
    dg_mod_builder* builder = nullptr;            // not owned
    kel_prefman* prefs = nullptr;                 // not owned
    const kel_hash_table* help_topics = nullptr;  // keys kel_string, values kel_path; not owned
};

// The one context of the program.
tq_app_context& tq_app();

// The tint of a diagram from the hue stored under key: hue, saturation 0,
// lightness 80; black for "no hue" (361), a value out of 0..360 or no
// stored value.
kel_color tq_hue_tint(const char* key);
