// The window identifiers of the page setup dialog and its tool bar.
#pragma once

namespace kel_page_setup_id {

// Numbers the windows of the page setup so that the tool bar can build controls under these ids.
// The enum is unscoped, so its names convert to int without a cast. The values have gaps and do
// not follow the bar's order: tool_zone_circle is 3218 but stands before tool_text, 3204.
enum : int {
    dialog = 3200,
    tool_bar = 3201,
    tool_select = 3202,
    tool_zone_rect = 3203,
    tool_text = 3204,
    tool_image = 3205,
    tool_line = 3206,
    tool_rect = 3207,
    tool_circle = 3208,
    tool_zoom_in = 3209,
    tool_zoom_out = 3210,
    tool_general_view = 3211,
    tool_properties = 3212,
    tool_help = 3213,
    page_view = 3214,
    splitter = 3215,
    layers_pane = 3216,
    tool_zone_free = 3217,
    tool_zone_circle = 3218,
    layer_panel = 3219,
    grid_check = 3221,
    tool_print_zone = 3222,
    controls_pane = 3225,
    heading = 3226,
    print_radio = 3227,
    printer_button = 3228,
    printer_text = 3229,
    image_radio = 3230,
    image_size_label = 3231,
    width_field = 3232,
    height_field = 3233,
    apply_size = 3234,
    recenter = 3235,
    scale_label = 3236,
    scale_field = 3237,
    apply_scale = 3238,
    run = 3239,
    close = 3240,
    properties_dialog = 3300,
};

}  // namespace kel_page_setup_id
