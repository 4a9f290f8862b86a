// Grid cell renderers that draw a cell's text (cell_text.h) as the
// attribute it stands for: a colour swatch, a symbol picture, a font name.
// Parameter pages attach them per cell or per column; the font and symbol
// choosers show their pictures with the symbol renderer.
//
// Colour: the cell filled with the colour, no outline, no text.
// Symbol: the cell filled white, then the picture at the cell's top-left
// corner (never centred), its transparent pixels left out:
//   - without a fixed size, at its own size, cut at the cell's edges;
//   - with a fixed size (20 x 20 in parameter pages, 50 x 50 in the symbol
//     chooser), scaled to the fixed width across when it is wider than
//     high, else to the fixed height down, the other side in proportion;
//     a side that comes to 0 pixels draws nothing (1000 x 10 in 20 x 20).
// Both draw, over a cell that the grid counts as selected (the grid is
// asked, not the selected argument), a frame 5 pixels wide in the system's
// highlight colour.
// Font: the family and face of the descriptor ("Arial medium") in the
// cell's font, colours and alignment, 1 pixel inside the cell.
//
// The symbol renderer decodes the picture a cell names (PNG, GIF or JPEG
// by the name's ending, through kel_vimage) when the cell's path differs
// from the last one it drew, and keeps the picture's size and what it
// draws (the decoded pixels as a bitmap, scaled for a fixed size). A path with
// none of the four endings, or that cannot be decoded, draws the white
// cell alone. Cells sharing one renderer decode again whenever consecutive
// draws show different paths, so owners give each symbol cell its own.
//
// GUI thread only. Renderers live as long as the attributes holding them
// (the toolkit's reference counts).
#pragma once

#include <wx/bitmap.h>
#include <wx/grid.h>

#include <cstdint>

#include "base/system/object.h"

class kel_path;

class kel_wxwin_colorrenderer : public wxGridCellStringRenderer {
public:
    kel_wxwin_colorrenderer() = default;
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new kel_wxwin_colorrenderer; }
};

class kel_wxwin_symbolrenderer : public wxGridCellRenderer {
public:
    // No fixed size: pictures are drawn at their own size.
    kel_wxwin_symbolrenderer() = default;
    // A fixed size in pixels; either side 0 means no fixed size.
    kel_wxwin_symbolrenderer(std::uint16_t width, std::uint16_t height);
    ~kel_wxwin_symbolrenderer() override;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    // The fixed size when there is one, whatever the cell holds; else the
    // cell's picture's size, (0, 0) for an empty cell or a picture that
    // cannot be decoded.
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    // The same fixed size; the copy decodes its first cell again.
    wxGridCellRenderer* Clone() const override;

    bool has_fixed_size() const { return fixed_width_ != 0 && fixed_height_ != 0; }
    // The last cell's picture: whether it was decoded, and its size.
    bool is_loaded() const { return loaded_; }
    wxSize picture_size() const { return wxSize(picture_width_, picture_height_); }

private:
    // Decodes the cell's picture when its path differs from the last one;
    // true when the path changed.
    bool refresh(const wxString& text);

    std::uint16_t fixed_width_ = 0;
    std::uint16_t fixed_height_ = 0;
    wxString cached_text_;
    kel_owned<kel_path> cached_path_;
    bool loaded_ = false;
    int picture_width_ = 0;
    int picture_height_ = 0;
    wxImage raster_;         // the decoded pixels, mask colour where transparent
    wxBitmap drawn_;         // what Draw puts on the cell (scaled for a fixed size)
    bool drawn_ok_ = false;  // drawn_ holds the raster of the current picture
};

class kel_wxwin_fontrenderer : public wxGridCellStringRenderer {
public:
    kel_wxwin_fontrenderer() = default;
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override { return new kel_wxwin_fontrenderer; }
};

// The 5-pixel frame in the system's highlight colour around a cell the
// grid counts as selected; nothing for another cell.
void kel_wxwin_draw_selection_frame(const wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col);
