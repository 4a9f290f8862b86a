// The spatial analysis modules this library builds (overlays, gridding,
// poles, potentials, measures), registered with the application's module factory at
// start-up.
#pragma once

class tq_mod_builder;

// Registers every module class of the family with its parameter panel;
// false when the factory refuses one (its code is missing from the
// factory's table).
[[nodiscard]] bool tq_register_spatial_modules(tq_mod_builder& builder);
