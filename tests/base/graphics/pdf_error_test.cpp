#include <gtest/gtest.h>

#include <hpdf.h>

#include <unistd.h>
#include <filesystem>

#include "base/graphics/pdf_error.h"

namespace fs = std::filesystem;

TEST(PdfErrorHook, EveryLibharuErrorSetsTheFlag) {
    unsigned char failed = 0;
    HPDF_Doc pdf = HPDF_New(kel_pdf_error_hook, &failed);
    ASSERT_NE(pdf, nullptr);
    HPDF_Page page = HPDF_AddPage(pdf);
    ASSERT_NE(page, nullptr);
    HPDF_Page_SetLineWidth(page, 2);
    EXPECT_EQ(failed, 0);

    // A forced error: an unknown page mode.
    EXPECT_NE(HPDF_SetPageMode(pdf, static_cast<HPDF_PageMode>(999)), HPDF_OK);
    EXPECT_EQ(failed, 1);

    // libharu keeps the error and refuses to save the document, reporting
    // the refusal through the hook again.
    failed = 0;
    const fs::path file = fs::temp_directory_path() / ("pdf_hook_" + std::to_string(::getpid()) + ".pdf");
    EXPECT_NE(HPDF_SaveToFile(pdf, file.c_str()), HPDF_OK);
    EXPECT_EQ(failed, 1);
    HPDF_Free(pdf);
    fs::remove(file);

    // Without user data the hook does nothing.
    kel_pdf_error_hook(1, 2, nullptr);
}
