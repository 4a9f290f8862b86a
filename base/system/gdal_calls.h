// The calls of the GDAL library that the MapInfo readers make, loaded the
// first time a reader asks for them.
//
// Model. The library and the several dozen libraries it needs are mapped
// into the process only when a MapInfo table is first read: a session that
// never reads one pays neither their memory (about 25 MB of a process's
// resident size) nor their loading at start. kel_gdal() opens the library
// by its installed name once for the process (the first caller on any
// thread does it, the others wait), finds every call of kel_gdal_calls and
// registers the library's drivers. Each member is the library's function
// of the same name, called as gdal->OGR_L_GetNextFeature(layer).
//
// Failures. When the library or one of its calls cannot be found, nothing
// is registered, kel_gdal() answers null for the rest of the process and
// kel_gdal_failure() holds the loader's reason; the library, if it was
// opened, stays open. A loaded library is never closed.
//
// Builds. Only the library's headers are compiled against (the folders
// using this link ostrel::gdal_headers); the library's name comes from the
// build (OSTREL_GDAL_LIBRARY).
#pragma once

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <memory>
#include <string>

struct kel_gdal_calls {
    decltype(&::GDALAllRegister) GDALAllRegister;
    decltype(&::GDALOpenEx) GDALOpenEx;
    decltype(&::GDALClose) GDALClose;
    decltype(&::GDALDatasetGetLayerCount) GDALDatasetGetLayerCount;
    decltype(&::GDALDatasetGetLayer) GDALDatasetGetLayer;

    decltype(&::OGR_L_GetLayerDefn) OGR_L_GetLayerDefn;
    decltype(&::OGR_L_GetFeatureCount) OGR_L_GetFeatureCount;
    decltype(&::OGR_L_ResetReading) OGR_L_ResetReading;
    decltype(&::OGR_L_GetNextFeature) OGR_L_GetNextFeature;
    decltype(&::OGR_L_TestCapability) OGR_L_TestCapability;

    decltype(&::OGR_FD_GetFieldCount) OGR_FD_GetFieldCount;
    decltype(&::OGR_FD_GetFieldDefn) OGR_FD_GetFieldDefn;
    decltype(&::OGR_Fld_GetNameRef) OGR_Fld_GetNameRef;

    decltype(&::OGR_F_Destroy) OGR_F_Destroy;
    decltype(&::OGR_F_GetFID) OGR_F_GetFID;
    decltype(&::OGR_F_GetFieldCount) OGR_F_GetFieldCount;
    decltype(&::OGR_F_IsFieldSetAndNotNull) OGR_F_IsFieldSetAndNotNull;
    decltype(&::OGR_F_GetFieldAsString) OGR_F_GetFieldAsString;
    decltype(&::OGR_F_GetGeometryRef) OGR_F_GetGeometryRef;
    decltype(&::OGR_F_GetStyleString) OGR_F_GetStyleString;

    decltype(&::OGR_G_GetGeometryType) OGR_G_GetGeometryType;
    decltype(&::OGR_GT_Flatten) OGR_GT_Flatten;
    decltype(&::OGR_G_GetGeometryCount) OGR_G_GetGeometryCount;
    decltype(&::OGR_G_GetGeometryRef) OGR_G_GetGeometryRef;
    decltype(&::OGR_G_GetPointCount) OGR_G_GetPointCount;
    decltype(&::OGR_G_GetPoints) OGR_G_GetPoints;

    decltype(&::CPLPushErrorHandler) CPLPushErrorHandler;
    decltype(&::CPLPushErrorHandlerEx) CPLPushErrorHandlerEx;
    decltype(&::CPLPopErrorHandler) CPLPopErrorHandler;
    decltype(&::CPLGetErrorHandlerUserData) CPLGetErrorHandlerUserData;
    decltype(&::CPLQuietErrorHandler) CPLQuietErrorHandler;
};

// The calls, the library loaded and its drivers registered on the first
// call; null when it cannot be loaded.
[[nodiscard]] const kel_gdal_calls* kel_gdal();
// Why kel_gdal() answers null, to be read after it did (empty until then).
[[nodiscard]] const std::string& kel_gdal_failure();

// The file of that native name opened by the MapInfo driver alone, read
// only; null when it does not open or has no layer (closed again then). The
// library's complaints go to the handler the caller has pushed. The caller
// closes what it gets (GDALClose).
[[nodiscard]] GDALDatasetH kel_gdal_open_mapinfo(const kel_gdal_calls& gdal, const char* native);

namespace kel_gdal_testing {
// The calls of the library of that file name, which is opened (and stays
// open) but registers nothing: null, with the loader's reason in why, when
// the library or a call is missing.
[[nodiscard]] std::unique_ptr<kel_gdal_calls> load(const char* library, std::string& why);
}  // namespace kel_gdal_testing
