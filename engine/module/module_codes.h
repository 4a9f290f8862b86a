// The codes that say what a module is and what modules hand each other:
// port data types, module families and the module types within a family.
//
// Each is an enum class whose values are the numbers documents, module
// libraries and parameter trees store ("mod_type", "mod_subtype",
// "output_type"), so nothing written changes. Code inside the program uses
// the enumerators; a number becomes a code only where it is read from a
// file or a tree (a static_cast, after whatever range check the reader
// owes), and a code becomes a number (dg_code) only where it is written or
// indexes a table. A code read from a file may be one no enumerator names:
// such a value passes through untouched and is refused where it matters
// (the factory knows no module for it, the port counts ignore it).
#pragma once

#include <cstdint>

// Port data types: what a module produces and what its parents must
// produce. The codes index the port count arrays, so each is below
// dg_type_slots.
enum class dg_data_type : std::uint16_t {
    none = 0,                 // the module produces nothing a child can use
    numeric = 2,              // a number per entity
    text = 5,                 // a text per entity
    drawing = 6,              // a page composition
    map = 7,                  // a vector map
    quantified = 9,           // classes with thresholds
    qualitative = 10,         // named classes
    numeric_matrix = 11,      // a number per pair of entities
    quantified_matrix = 12,   // classes with thresholds per pair
    qualitative_matrix = 13,  // named classes per pair
    image = 14,               // one object per entity: image, video, sound or file
    video = 15,
    sound = 16,
    file = 17,
    // The coordinates of the individuals of a factor analysis on its axes:
    // one row per entity that had a value in every input, in entity-list
    // order (read through tq_rows_view, results_view.h).
    factor_coordinates = 19,
};
inline constexpr int dg_type_slots = 26;

// Module families.
enum class dg_family : std::uint16_t {
    none = 0,
    map = 101,              // base map
    data = 102,             // statistical data
    processing = 103,       // the types 501 to 533
    representation = 104,   // the types 601 to 617
    page = 105,             // page composition ("Displaying")
    projection_test = 108,  // families 108 to 110 only name their module
    map_archive = 109,
    data_archive = 110,
    partner_map = 111,
    partner_data = 112,
};

// Module types: within the processing and representation families, which
// module; 0 in the other families (where any type stands for the family's
// one module). The class each type stands for is in the comment.
enum class dg_module_type : std::uint16_t {
    none = 0,
    // processing (103)
    calculator = 501,               // tq_mod_calc
    quantization = 502,             // tq_mod_quant
    regression = 503,               // tq_mod_regress
    square_grid = 504,              // tq_mod_square
    length = 505,                   // tq_mod_length
    surface = 506,                  // tq_mod_surface
    minimum_distance = 507,         // tq_mod_mindist
    polarisation = 508,             // tq_mod_polar
    isolines = 510,                 // tq_mod_isolin
    intersection = 511,             // tq_mod_inters
    bertin_matrix = 512,            // tq_mod_bertin
    box_whiskers = 513,             // tq_mod_bw
    filter = 514,                   // tq_mod_filter
    zone_union = 515,               // tq_mod_union
    aggregation = 517,              // tq_mod_agreg
    correspondence_analysis = 518,  // tq_mod_afc
    inclusion = 519,                // tq_mod_inclus
    principal_components = 520,     // tq_mod_acp
    surface_grouping = 521,         // tq_mod_groupsurf
    triangle_diagram = 522,         // tq_mod_triangle
    matrix_operations = 526,        // tq_mod_matope
    clustering = 527,               // tq_mod_cah
    colouring = 528,                // tq_mod_color
    sector_grouping = 529,          // tq_mod_weight
    pole_selection = 530,           // tq_mod_select
    flying_distance = 531,          // tq_mod_flydist
    winner = 532,                   // tq_mod_winner
    trade_areas = 533,              // tq_mod_tradearea
    // representation (104)
    symbols = 601,              // tq_mod_symb
    fill = 602,                 // tq_mod_fill
    outlines = 603,             // tq_mod_dress
    background_image = 604,     // tq_mod_bkimage
    portions = 605,             // tq_mod_port
    histograms = 606,           // tq_mod_hist
    flows = 607,                // tq_mod_flow
    values = 608,               // tq_mod_value
    pies = 609,                 // tq_mod_pie
    vectors = 610,              // tq_mod_vect
    elevation = 611,            // tq_mod_3d
    clouds = 612,               // tq_mod_cloud
    qualitative_symbols = 613,  // tq_mod_symbqual
    cartogram = 614,            // tq_mod_cartog
    sea_urchins = 615,          // tq_mod_surch
    potential_analysis = 616,   // tq_mod_agbef
    site_simulation = 617,      // tq_mod_agaft
};

// A data type that holds one item per pair of entities.
constexpr bool dg_is_matrix_type(dg_data_type type) {
    return type == dg_data_type::numeric_matrix || type == dg_data_type::quantified_matrix ||
           type == dg_data_type::qualitative_matrix;
}

// The number behind a code, for files, trees and tables indexed by code.
constexpr std::uint16_t dg_code(dg_data_type code) { return static_cast<std::uint16_t>(code); }
constexpr std::uint16_t dg_code(dg_family code) { return static_cast<std::uint16_t>(code); }
constexpr std::uint16_t dg_code(dg_module_type code) { return static_cast<std::uint16_t>(code); }
