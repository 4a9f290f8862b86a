// Pictures drawn in code for buttons, strips and headers: a picture of a
// given size on a fully transparent ground, painted through an antialiased
// graphics context over a memory device, on a grid scaled to the picture
// (`scale` picture pixels a drawing unit).
//
// GUI thread only (the toolkit's drawing). Nothing fails: without a
// graphics context, or without a painter, the picture is the bare
// transparent ground.
#pragma once

#include <wx/bitmap.h>

#include <functional>

class wxGraphicsContext;

using kel_picture_painter = std::function<void(wxGraphicsContext&)>;

// A width x height picture (32 bits, with alpha) painted by `paint`.
wxBitmap kel_painted_picture(int width, int height, const kel_picture_painter& paint, double scale = 1.0);
