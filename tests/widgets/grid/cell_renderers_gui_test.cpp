// The grid cell renderers in a shown grid, read back from a screenshot:
// colour texts as swatches (and the selection frame), pictures scaled into
// fixed cells from the top-left corner (wide, tall, too flat to draw, a
// JPEG, transparent pixels, names that are no picture), pictures at their
// own size, font descriptors as names; GetBestSize as a table.
#include "widgets/grid/cell_renderers.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <string>
#include <vector>

#include "base/io/path.h"
#include "tests/widgets/gui_support.h"
#include "tests/widgets/symbols/test_pictures.h"
#include "widgets/grid/cell_text.h"

namespace {

using namespace widgets_test;

constexpr int colour_col = 0, fixed_col = 1, font_col = 2, free_col = 3;

struct renderer_fixture : ::testing::Test {
    scratch_folder pictures;
    shown_frame shown{wxSize(560, 420), "cells"};
    wxGrid* grid = nullptr;

    std::string cell_text_of(const std::string& native) {
        kel_owned<kel_path> path = kel_make<kel_path>();
        EXPECT_TRUE(path && path->set_native_text(native.c_str()));
        return kel_symbol_cell_text(path.get());
    }
    void SetUp() override {
        ASSERT_TRUE(write_picture(pictures / "wide.png", 100, 50, *wxBLUE));
        ASSERT_TRUE(write_picture(pictures / "tall.png", 50, 100, wxColour(0, 160, 0)));
        ASSERT_TRUE(write_picture(pictures / "flat.png", 1000, 10, *wxRED));
        ASSERT_TRUE(write_picture(pictures / "photo.JPG", 40, 40, wxColour(255, 0, 255), wxBITMAP_TYPE_JPEG));
        ASSERT_TRUE(write_picture(pictures / "half.png", 40, 40, wxColour(0, 0, 128), wxBITMAP_TYPE_PNG, true));
        ASSERT_TRUE(write_picture(pictures / "bitmap.bmp", 40, 40, *wxBLACK, wxBITMAP_TYPE_BMP));
        ASSERT_TRUE(write_picture(pictures / "small.gif", 30, 15, wxColour(200, 100, 0), wxBITMAP_TYPE_GIF));

        grid = new wxGrid(shown.frame, wxID_ANY, wxPoint(0, 0), shown.frame->GetClientSize());
        grid->CreateGrid(7, 4, wxGrid::wxGridSelectCells);
        grid->SetRowLabelSize(0);
        grid->SetColLabelSize(0);
        grid->SetDefaultRowSize(30);
        grid->SetColSize(colour_col, 40);
        grid->SetColSize(fixed_col, 40);
        grid->SetColSize(font_col, 180);
        grid->SetColSize(free_col, 60);
        grid->EnableGridLines(false);
        grid->SetCellHighlightPenWidth(0);
        const std::vector<std::string> colours = {"ff8000", "FF8000", "ff80", "zz8000"};
        for (int row = 0; row < 4; ++row) {
            grid->SetCellValue(row, colour_col, colours[row]);
            grid->SetCellRenderer(row, colour_col, new kel_wxwin_colorrenderer);
        }
        const std::vector<std::string> symbols = {"wide.png", "tall.png",   "flat.png", "photo.JPG",
                                                  "half.png", "bitmap.bmp", ""};
        for (int row = 0; row < 7; ++row) {
            if (!symbols[row].empty())
                grid->SetCellValue(row, fixed_col, wxString::FromUTF8(cell_text_of(pictures / symbols[row])));
            grid->SetCellRenderer(row, fixed_col, new kel_wxwin_symbolrenderer(20, 20));
        }
        grid->SetCellValue(0, font_col, "family:Arial-face:medium-size:12");
        grid->SetCellValue(1, font_col, "Arial");
        for (int row = 0; row < 2; ++row) grid->SetCellRenderer(row, font_col, new kel_wxwin_fontrenderer);
        grid->SetCellValue(0, free_col, wxString::FromUTF8(cell_text_of(pictures / "small.gif")));
        grid->SetCellRenderer(0, free_col, new kel_wxwin_symbolrenderer());
        shown.show();
    }
    // The colour of a cell's pixel, from the cell's top-left corner.
    std::string at(const screenshot& shot, int row, int col, int dx, int dy) const {
        const wxRect r = grid->CellToRect(row, col);
        return rgb(shot.at(grid->GetGridWindow(), wxPoint(r.x + dx, r.y + dy)));
    }
};

const std::string white = "255,255,255";

}  // namespace

TEST_F(renderer_fixture, colour_texts_are_swatches_and_a_selected_cell_is_framed) {
    grid->SelectBlock(3, colour_col, 3, colour_col);
    const screenshot shot("cell_renderers");
    EXPECT_EQ(at(shot, 0, colour_col, 20, 15), "255,128,0");
    EXPECT_EQ(at(shot, 1, colour_col, 20, 15), "255,128,0");
    EXPECT_EQ(at(shot, 2, colour_col, 20, 15), "0,0,0");
    EXPECT_EQ(at(shot, 3, colour_col, 20, 15), "0,128,0");
    // The frame, 5 pixels wide over the cell's edge, in the highlight
    // colour; an unselected cell has none.
    const std::string highlight = rgb(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(at(shot, 3, colour_col, 1, 15), highlight);
    EXPECT_EQ(at(shot, 3, colour_col, 20, 1), highlight);
    EXPECT_EQ(at(shot, 3, colour_col, 20, 15), "0,128,0");
    EXPECT_EQ(at(shot, 2, colour_col, 1, 15), "0,0,0");
}

TEST_F(renderer_fixture, pictures_fit_fixed_cells_from_the_top_left_corner) {
    const screenshot shot("cell_renderers_pictures");
    struct probe {
        int row, dx, dy;
        std::string colour;
    };
    const std::vector<probe> probes = {
        // 100 x 50 drawn 20 x 10.
        {0, 1, 1, "0,0,255"},
        {0, 19, 9, "0,0,255"},
        {0, 19, 11, white},
        {0, 21, 5, white},
        // 50 x 100 drawn 10 x 20.
        {1, 1, 1, "0,160,0"},
        {1, 9, 19, "0,160,0"},
        {1, 11, 10, white},
        {1, 5, 21, white},
        // 1000 x 10: a height of 0, nothing drawn.
        {2, 1, 0, white},
        {2, 10, 0, white},
        // Transparent pixels are left out: the white cell shows.
        {4, 3, 10, white},
        {4, 15, 10, "0,0,128"},
        // A name that is no picture, and an empty cell: white.
        {5, 10, 10, white},
        {6, 10, 10, white},
    };
    for (const probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.row) + ": " + std::to_string(p.dx) + "," + std::to_string(p.dy));
        EXPECT_EQ(at(shot, p.row, fixed_col, p.dx, p.dy), p.colour);
    }
    // The JPEG, 20 x 20, near its magenta (the format is lossy).
    const wxRect r = grid->CellToRect(3, fixed_col);
    const wxColour jpeg = shot.at(grid->GetGridWindow(), wxPoint(r.x + 10, r.y + 10));
    EXPECT_NEAR(jpeg.Red(), 255, 6);
    EXPECT_NEAR(jpeg.Green(), 0, 6);
    EXPECT_NEAR(jpeg.Blue(), 255, 6);
    EXPECT_EQ(at(shot, 3, fixed_col, 10, 22), white);
    // Without a fixed size: 30 x 15 at its own size.
    EXPECT_EQ(at(shot, 0, free_col, 29, 14), "200,100,0");
    EXPECT_EQ(at(shot, 0, free_col, 31, 5), white);
    EXPECT_EQ(at(shot, 0, free_col, 5, 16), white);
}

TEST_F(renderer_fixture, best_sizes_and_font_names) {
    wxClientDC dc(grid->GetGridWindow());
    wxGridCellAttr* attr = grid->GetOrCreateCellAttr(0, 0);
    struct row {
        int fixed_w, fixed_h;
        int grid_row, grid_col;
        wxSize best;
    };
    const std::vector<row> rows = {
        {50, 50, 0, fixed_col, wxSize(50, 50)},  // whatever the cell holds
        {50, 50, 6, fixed_col, wxSize(50, 50)},  // even empty
        {0, 0, 0, fixed_col, wxSize(100, 50)},   // the picture's own size
        {0, 0, 3, fixed_col, wxSize(40, 40)},    // a JPEG
        {0, 0, 6, fixed_col, wxSize(0, 0)},      // an empty cell
        {0, 0, 5, fixed_col, wxSize(0, 0)},      // no picture
        {20, 0, 0, fixed_col, wxSize(100, 50)},  // one side 0: no fixed size
        {0, 0, 0, free_col, wxSize(30, 15)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.fixed_w) + "x" + std::to_string(r.fixed_h) + " row " +
                     std::to_string(r.grid_row));
        kel_wxwin_symbolrenderer renderer(r.fixed_w, r.fixed_h);
        EXPECT_EQ(renderer.GetBestSize(*grid, *attr, dc, r.grid_row, r.grid_col), r.best);
        wxGridCellRenderer* copy = renderer.Clone();
        EXPECT_EQ(copy->GetBestSize(*grid, *attr, dc, r.grid_row, r.grid_col), r.best);
        copy->DecRef();
    }
    attr->DecRef();

    // The font cells show family and face.
    const screenshot shot("cell_renderers_fonts");
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const wxString label = wxString::FromUTF8(kel_font_cell_label(grid->GetCellValue(row, font_col).utf8_string()));
        EXPECT_EQ(label, row == 0 ? "Arial medium" : "Arial Arial");
        dc.SetFont(grid->GetDefaultCellFont());
        const int extent = dc.GetTextExtent(label).x;
        const wxRect r = grid->CellToRect(row, font_col);
        int left = -1, right = -1;
        for (int x = 0; x < r.width; ++x)
            for (int y = 0; y < r.height; ++y) {
                const wxColour c = shot.at(grid->GetGridWindow(), wxPoint(r.x + x, r.y + y));
                if (c.Red() + c.Green() + c.Blue() < 300) {
                    if (left < 0) left = x;
                    right = x;
                }
            }
        EXPECT_GE(left, 1);
        EXPECT_NEAR(right - left + 1, extent, 4);
    }
}
