// The program's pictures: the icon bundle's four sizes, the splash picture
// and its XPM form, which the about box reads back to the same picture.
#include "app/frame/program_pictures.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>

TEST(ProgramPictures, IconsSplashAndItsXpmFormKeepTheirSizesAndColours) {
    const wxIconBundle bundle = tq_program_icons();
    ASSERT_EQ(bundle.GetIconCount(), 4u);
    for (int side : {16, 32, 48, 128}) {
        SCOPED_TRACE(side);
        const wxIcon icon = bundle.GetIcon(side, wxIconBundle::FALLBACK_NONE);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetWidth(), side);
        // A drawn picture: the corner is transparent, the middle is not.
        const wxImage image = tq_program_icon(side).ConvertToImage();
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_LT(image.GetAlpha(0, 0), 128);
        EXPECT_GT(image.GetAlpha(side / 2, side / 2), 200);
    }

    const wxImage splash = tq_splash_picture().ConvertToImage();
    ASSERT_EQ(splash.GetWidth(), tq_splash_width);
    ASSERT_EQ(splash.GetHeight(), tq_splash_height);
    const tq_xpm_picture xpm(splash);
    const wxImage read = wxBitmap(xpm.lines()).ConvertToImage();
    ASSERT_EQ(read.GetSize(), splash.GetSize());
    int far_off = 0;
    for (int y = 0; y < splash.GetHeight(); ++y)
        for (int x = 0; x < splash.GetWidth(); ++x) {
            const int d = std::abs(read.GetRed(x, y) - splash.GetRed(x, y)) +
                          std::abs(read.GetGreen(x, y) - splash.GetGreen(x, y)) +
                          std::abs(read.GetBlue(x, y) - splash.GetBlue(x, y));
            if (d > 3 * 16) ++far_off;
        }
    EXPECT_EQ(far_off, 0);
}
