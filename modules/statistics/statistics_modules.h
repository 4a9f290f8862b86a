// The statistical analysis modules of family 103 this library builds
// (factor analyses, classifications, their charts), registered with the application's module factory at
// start-up.
#pragma once

class tq_mod_builder;

// Registers every module class of the family with its parameter panel;
// false when the factory refuses one (its code is missing from the
// factory's table).
[[nodiscard]] bool tq_register_statistics_modules(tq_mod_builder& builder);
