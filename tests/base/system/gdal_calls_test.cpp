#include <gtest/gtest.h>

#include <string>

#include "base/system/gdal_calls.h"

TEST(GdalCalls, LoadOnceAndReachTheLibrary) {
    const kel_gdal_calls* gdal = kel_gdal();
    ASSERT_NE(gdal, nullptr) << kel_gdal_failure();
    EXPECT_EQ(kel_gdal(), gdal);
    EXPECT_TRUE(kel_gdal_failure().empty());
    // The drivers are registered: the MapInfo opener answers a file that
    // is not there with null, its complaint kept quiet.
    gdal->CPLPushErrorHandler(gdal->CPLQuietErrorHandler);
    EXPECT_EQ(kel_gdal_open_mapinfo(*gdal, "/nonexistent/ostrel/table.tab"), nullptr);
    EXPECT_EQ(kel_gdal_open_mapinfo(*gdal, nullptr), nullptr);
    gdal->CPLPopErrorHandler();
    EXPECT_EQ(gdal->OGR_GT_Flatten(wkbPolygon25D), wkbPolygon);
}

TEST(GdalCalls, AMissingLibraryOrCallLoadsNothingAndSaysWhy) {
    struct refused {
        const char* library;
        const char* reason;  // part of the loader's text
    };
    const refused cases[] = {
        {"libostrel-no-such-gdal.so.0", "libostrel-no-such-gdal.so.0"},
        // A library that is there but has none of the calls.
        {"libz.so.1", "GDALAllRegister"},
        {nullptr, "no library"},
    };
    for (const refused& c : cases) {
        std::string why = "left over";
        EXPECT_EQ(kel_gdal_testing::load(c.library, why), nullptr) << (c.library ? c.library : "null");
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}
