// The first start's font step: the catalogue is built on its own thread
// behind the wait dialog only while the cache file is missing.
#include "app/frame/font_loading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/graphics/font_catalogue.h"
#include "tests/support/scratch_folder.h"

TEST(FontLoading, TheCatalogueIsBuiltOnlyWhileItsCacheIsMissing) {
    scratch_folder folder;
    // An empty folder: the cache cannot load, so it is missing.
    EXPECT_FALSE(kel_font_catalogue_set_cache_folder(folder.path()));
    ASSERT_TRUE(kel_font_cache_missing());

    EXPECT_TRUE(tq_build_font_catalogue_when_missing(nullptr));
    EXPECT_TRUE(std::filesystem::exists(folder / "venmark.fonts"));
    EXPECT_FALSE(kel_font_cache_missing());
    EXPECT_GT(std::filesystem::file_size(folder / "venmark.fonts"), 0u);

    // A later start finds the cache: no thread, no wait.
    ASSERT_TRUE(kel_font_catalogue_set_cache_folder(folder.path()));
    EXPECT_FALSE(tq_build_font_catalogue_when_missing(nullptr));

    // The thread's own account of its phases.
    tq_loadfont fonts;
    EXPECT_EQ(fonts.get_progress(), 10);
    ASSERT_TRUE(fonts.launch());
    fonts.wait_for_end();
    EXPECT_EQ(fonts.phase(), tq_loadfont::phase_id::done);
    EXPECT_EQ(fonts.get_progress(), 100);
    EXPECT_EQ(fonts.get_result(), 1);
    kel_owned<kel_string> status = fonts.get_status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->length(), 0u);
}
