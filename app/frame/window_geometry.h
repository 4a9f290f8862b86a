// The geometry text of a window as the preferences keep it:
// "posx=%d,posy=%d,width=%d,height=%d,max=%d" (screen pixels; max 1 when
// the window is maximized). Reading takes the items in any order,
// separated by ","; each is a name, "=" and a signed decimal value; other
// names are ignored, and an item whose value is not a whole number keeps
// the value it replaces. max counts as set only for the text "1".
#pragma once

#include <string>

struct tq_window_geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    std::string format() const;
    // The geometry with the items of the text laid over it.
    tq_window_geometry read_over(const std::string& text) const;
};
