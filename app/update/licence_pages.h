// The pages of the licences box, in the order the book shows them: the
// program's own licence agreement first, then one page per library the
// program is built with. Each page shows the catalogue text of its key.
#pragma once

#include <array>

struct tq_licence_page {
    const char* label;  // the page's label in the book's tree
    int panel_id;       // the page's panel
    int text_id;        // its read-only text
    const char* key;    // catalogue key of the text
};

inline constexpr std::array<tq_licence_page, 14> tq_licence_pages{{
    {"Venmark", 3103, 3104, "lic_venmark"},
    {"WxWidgets", 3125, 3126, "lic_wxwidgets"},
    {"Zlib", 3105, 3106, "lic_zlib"},
    {"Zip", 3107, 3108, "lic_zip"},
    {"Jpeg", 3109, 3110, "lic_jpeg"},
    {"Png", 3111, 3112, "lic_png"},
    {"GD", 3113, 3114, "lic_gd"},
    {"Freetype", 3115, 3116, "lic_freetype"},
    {"GDAL/OGR", 3117, 3118, "lic_mitab"},
    {"Shp", 3119, 3120, "lic_shp"},
    {"SQLite", 3121, 3122, "lic_metakit"},
    {"Haru", 3123, 3124, "lic_haru"},
    {"Xerces", 3127, 3128, "lic_xerces"},
    {"unixODBC", 3129, 3130, "lic_unixodbc"},
}};
