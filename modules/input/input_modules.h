// The input modules of families 101 (base map), 102 (statistical data),
// 111 (STAR map) and 112 (STAR data) this library builds, registered with the application's module factory
// at start-up.
#pragma once

class tq_mod_builder;

// Registers the base-map and data modules and their parameter panels;
// false when the factory refuses one (its code is missing from the
// factory's table).
[[nodiscard]] bool tq_register_input_modules(tq_mod_builder& builder);
