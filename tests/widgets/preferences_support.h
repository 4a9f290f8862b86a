// The preferred colours as the sqlite3 tool reads them from a preferences
// file, for the tests of every colour dialog user.
#pragma once

#include <wx/colour.h>

#include <cstdio>
#include <string>

#include "widgets/colour/color_dialog.h"

namespace widgets_test {

// A command's standard output.
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// The cell of the preference tag as the record store writes it (a text
// cell: version 10, big-endian, type 5, charset 1, the length, 32-bit
// units, flag 0), in the hexadecimal the sqlite3 tool prints.
inline std::string tag_cell_hex(const std::string& tag) {
    char head[32];
    std::snprintf(head, sizeof head, "0A0100050001%08X", static_cast<unsigned>(tag.size()));
    std::string hex = head;
    for (unsigned char c : tag) {
        char unit[9];
        std::snprintf(unit, sizeof unit, "%08X", c);
        hex += unit;
    }
    return hex + "00";
}

// A colour cell: version 10, big-endian, type 22, red, green, blue, flag 0.
inline std::string colour_cell_hex(const wxColour& c) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0A010016%02X%02X%02X00", c.Red(), c.Green(), c.Blue());
    return hex;
}

// Preferred colour i (0..15) as stored in the file, read by the sqlite3
// tool: its cell's hexadecimal and a line end, empty when absent.
inline std::string stored_preferred_colour(const std::string& prefdb, int slot) {
    const std::string tag = kel_color_dialog::preference_tag(slot).data();
    return run("sqlite3 -readonly " + prefdb + " \"SELECT hex(value) FROM prefs WHERE hex(tag) = '" +
               tag_cell_hex(tag) + "'\"");
}

}  // namespace widgets_test
