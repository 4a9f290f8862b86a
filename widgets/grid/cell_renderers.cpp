/*
 * Draws the texts of grid cells as colour swatches, pictures and font names. The symbol renderer
 * works in stages: refresh decodes a picture when the cell's path changes, GetBestSize reports the
 * size kept from that, and Draw makes a bitmap from the decoded pixels once and then drops them.
 * GetBestSize and Draw both go through refresh, so either may come first. Swatches and pictures
 * get their selection frame last, on top of what was painted.
 */
#include "widgets/grid/cell_renderers.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "base/io/path.h"
#include "geometry/objects/vimage.h"
#include "geometry/screen/wx_display_image.h"
#include "geometry/screen/wx_text.h"
#include "widgets/grid/cell_text.h"

namespace {

constexpr int frame_width = 5;

// The picture decoded into a loader of its own; the toolkit image of its
// screen copy (transparent pixels in the mask colour). Not valid when the
// name has none of the four endings or the file cannot be decoded.
wxImage decode_raster(const kel_path* path) {
    const kel_picture_kind kind = kel_picture_kind_of(path);
    // Settled by the name alone, before a loader is made, so a file with another ending is not
    // opened here.
    if (kind == kel_picture_kind::none) return wxImage();
    kel_owned<kel_vimage> loader = kel_make<kel_vimage>();
    if (!loader) return wxImage();
    bool decoded = false;
    switch (kind) {
        case kel_picture_kind::png:
            decoded = loader->load_png(path);
            break;
        case kel_picture_kind::gif:
            decoded = loader->load_gif(path);
            break;
        case kel_picture_kind::jpeg:
            decoded = loader->load_jpeg(path);
            break;
        case kel_picture_kind::none:
            break;
    }
    // A picture without a screen copy counts as not decoded too; refresh recognises the invalid
    // image through IsOk.
    if (!decoded || !loader->get_display_image()) return wxImage();
    return kel_wx_image_of(*loader->get_display_image());
}

}  // namespace

void kel_wxwin_draw_selection_frame(const wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col) {
    if (!grid.IsInSelection(row, col)) return;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), frame_width, wxPENSTYLE_SOLID));
    // A transparent brush keeps the swatch or picture visible inside the frame, which therefore
    // has to be drawn after it.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

// ------------------------------------------------------------------ colour

void kel_wxwin_colorrenderer::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                   bool) {
    const kel_cell_rgb c = kel_cell_color_of_text(kel_utf8_of(grid.GetCellValue(row, col)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(c.red, c.green, c.blue), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(rect);
    kel_wxwin_draw_selection_frame(grid, dc, rect, row, col);
}

// ------------------------------------------------------------------ symbol

kel_wxwin_symbolrenderer::kel_wxwin_symbolrenderer(std::uint16_t width, std::uint16_t height)
    : fixed_width_(width), fixed_height_(height) {}

// Defined here, where kel_path is a complete type.
kel_wxwin_symbolrenderer::~kel_wxwin_symbolrenderer() = default;

wxGridCellRenderer* kel_wxwin_symbolrenderer::Clone() const {
    return new kel_wxwin_symbolrenderer(fixed_width_, fixed_height_);
}

bool kel_wxwin_symbolrenderer::refresh(const wxString& text) {
    // An unchanged text returns before a path is built. An empty one leaves the last picture's
    // state in place, so callers must test for it themselves. After a text that made no path,
    // cached_path_ is null and the same text is tried again.
    if (text.empty() || (cached_path_ && text == cached_text_)) return false;
    kel_owned<kel_path> path = kel_symbol_cell_path(kel_utf8_of(text));
    cached_text_ = text;
    // Two spellings can name one file, with or without the leading backslash; the decoded picture
    // is then kept. The new text is already cached, so the next call takes the quick exit above.
    if (path && cached_path_ && cached_path_->equals(path.get())) return false;
    // A text that makes no path draws as a picture that cannot be decoded.
    cached_path_ = std::move(path);
    raster_ = cached_path_ ? decode_raster(cached_path_.get()) : wxImage();
    // The outcome and the size are kept apart from raster_, because Draw destroys the pixels while
    // GetBestSize still needs these values.
    loaded_ = raster_.IsOk();
    picture_width_ = loaded_ ? raster_.GetWidth() : 0;
    picture_height_ = loaded_ ? raster_.GetHeight() : 0;
    // Without this reset Draw would go on showing the previous picture for the new path.
    drawn_ = wxBitmap();
    drawn_ok_ = false;
    return true;
}

wxSize kel_wxwin_symbolrenderer::GetBestSize(wxGrid& grid, wxGridCellAttr&, wxDC&, int row, int col) {
    // Returns before refresh, so measuring a cell of fixed size decodes nothing.
    if (has_fixed_size()) return wxSize(fixed_width_, fixed_height_);
    const wxString text = grid.GetCellValue(row, col);
    if (text.empty()) return wxSize(0, 0);
    refresh(text);
    if (!loaded_) return wxSize(0, 0);
    // Sizes as 16-bit values.
    return wxSize(static_cast<std::uint16_t>(picture_width_), static_cast<std::uint16_t>(picture_height_));
}

void kel_wxwin_symbolrenderer::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                    bool) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
    const wxString text = grid.GetCellValue(row, col);
    if (!text.empty()) refresh(text);
    // loaded_ alone is not enough: for an empty text refresh was skipped, and loaded_ may still
    // describe an earlier picture.
    if (!text.empty() && loaded_) {
        if (!drawn_ok_) {
            // Set before the bitmap is made, so that a picture scaled to nothing also counts as
            // done; its pixels are gone afterwards and could not be scaled again.
            drawn_ok_ = true;
            if (!has_fixed_size()) {
                drawn_ = wxBitmap(raster_);
            } else {
                const kel_cell_size size =
                    kel_symbol_drawn_size({fixed_width_, fixed_height_}, {picture_width_, picture_height_});
                // wxImage cannot scale to a side of 0. drawn_ then stays invalid and the test
                // below leaves the cell white.
                if (size.width > 0 && size.height > 0)
                    drawn_ = wxBitmap(raster_.Scale(size.width, size.height, wxIMAGE_QUALITY_NORMAL));
            }
            // What is drawn is kept; the decoded pixels are needed again only
            // for another picture.
            raster_.Destroy();
        }
        if (drawn_.IsOk()) {
            // The clipper ends with this block, so the selection frame below is not clipped by it.
            wxDCClipper clip(dc, rect);
            dc.DrawBitmap(drawn_, rect.GetTopLeft(), true);
        }
    }
    kel_wxwin_draw_selection_frame(grid, dc, rect, row, col);
}

// -------------------------------------------------------------------- font

void kel_wxwin_fontrenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                                  bool isSelected) {
    // The string renderer's own Draw would print the raw descriptor, so this one goes past it to
    // wxGridCellRenderer for the background and writes the label itself.
    const wxString label = wxString::FromUTF8(kel_font_cell_label(kel_utf8_of(grid.GetCellValue(row, col))));
    // The background as the base renderer paints it.
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    // Selection shows in the colours chosen here from isSelected, so this renderer adds no frame.
    SetTextColoursAndFont(grid, attr, dc, isSelected);
    int horizontal = wxALIGN_LEFT, vertical = wxALIGN_TOP;
    attr.GetAlignment(&horizontal, &vertical);
    wxRect inside = rect;
    inside.Deflate(1);
    grid.DrawTextRectangle(dc, label, inside, horizontal, vertical, wxHORIZONTAL);
}
