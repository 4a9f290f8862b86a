/*
 * Opens a shared library with dlopen, fills a table of function pointers by symbol name and keeps
 * that table for the process, so that other code reaches the library through pointers instead of
 * link-time symbols. kel_gdal() runs the load once and registers the drivers only if every symbol
 * was found; later calls return the stored pointer. The table and the failure text live in one
 * static object. kel_gdal_open_mapinfo works on the table it is given and does not start the load
 * itself.
 */
#include "base/system/gdal_calls.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The function of that name in the library into the slot; false, with the
// loader's reason, when it is missing.
template <class F>
bool take(void* library, const char* name, F& slot, std::string& why) {
    // Clears an error left by an earlier call, so that the text read after a failed lookup belongs
    // to this dlsym.
    dlerror();
    void* found = dlsym(library, name);
    if (!found) {
        const char* reason = dlerror();
        why = reason ? reason : std::string("no function ") + name;
        return false;
    }
    slot = reinterpret_cast<F>(found);
    return true;
}

struct loaded {
    std::unique_ptr<kel_gdal_calls> calls;
    std::string failure;
};

loaded& process_library() {
    static loaded library;
    return library;
}

}  // namespace

namespace kel_gdal_testing {

std::unique_ptr<kel_gdal_calls> load(const char* library, std::string& why) {
    why.clear();
    // A null name must not reach dlopen, which would take it as the main program and succeed.
    void* handle = library ? dlopen(library, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle) {
        const char* reason = library ? dlerror() : nullptr;
        why = reason ? reason : "no library named";
        return nullptr;
    }
    auto calls = std::make_unique<kel_gdal_calls>();
    kel_gdal_calls& c = *calls;
    // Once ok is false the remaining lookups are skipped, so why keeps the reason of the first
    // missing symbol.
    bool ok = true;
#define OSTREL_TAKE(f) ok = ok && take(handle, #f, c.f, why)
    OSTREL_TAKE(GDALAllRegister);
    OSTREL_TAKE(GDALOpenEx);
    OSTREL_TAKE(GDALClose);
    OSTREL_TAKE(GDALDatasetGetLayerCount);
    OSTREL_TAKE(GDALDatasetGetLayer);
    OSTREL_TAKE(OGR_L_GetLayerDefn);
    OSTREL_TAKE(OGR_L_GetFeatureCount);
    OSTREL_TAKE(OGR_L_ResetReading);
    OSTREL_TAKE(OGR_L_GetNextFeature);
    OSTREL_TAKE(OGR_L_TestCapability);
    OSTREL_TAKE(OGR_FD_GetFieldCount);
    OSTREL_TAKE(OGR_FD_GetFieldDefn);
    OSTREL_TAKE(OGR_Fld_GetNameRef);
    OSTREL_TAKE(OGR_F_Destroy);
    OSTREL_TAKE(OGR_F_GetFID);
    OSTREL_TAKE(OGR_F_GetFieldCount);
    OSTREL_TAKE(OGR_F_IsFieldSetAndNotNull);
    OSTREL_TAKE(OGR_F_GetFieldAsString);
    OSTREL_TAKE(OGR_F_GetGeometryRef);
    OSTREL_TAKE(OGR_F_GetStyleString);
    OSTREL_TAKE(OGR_G_GetGeometryType);
    OSTREL_TAKE(OGR_GT_Flatten);
    OSTREL_TAKE(OGR_G_GetGeometryCount);
    OSTREL_TAKE(OGR_G_GetGeometryRef);
    OSTREL_TAKE(OGR_G_GetPointCount);
    OSTREL_TAKE(OGR_G_GetPoints);
    OSTREL_TAKE(CPLPushErrorHandler);
    OSTREL_TAKE(CPLPushErrorHandlerEx);
    OSTREL_TAKE(CPLPopErrorHandler);
    OSTREL_TAKE(CPLGetErrorHandlerUserData);
    OSTREL_TAKE(CPLQuietErrorHandler);
#undef OSTREL_TAKE
    // The library stays open either way: a caller may hold its calls.
    if (!ok) return nullptr;
    return calls;
}

}  // namespace kel_gdal_testing

const kel_gdal_calls* kel_gdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        loaded& library = process_library();
        library.calls = kel_gdal_testing::load(OSTREL_GDAL_LIBRARY, library.failure);
        if (library.calls) library.calls->GDALAllRegister();
    });
    return process_library().calls.get();
}

const std::string& kel_gdal_failure() { return process_library().failure; }

GDALDatasetH kel_gdal_open_mapinfo(const kel_gdal_calls& gdal, const char* native) {
    if (!native) return nullptr;
    const char* const drivers[] = {"MapInfo File", nullptr};
    GDALDatasetH dataset = gdal.GDALOpenEx(native, GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    // Closed here because the caller gets null and would have nothing left to close.
    if (dataset && gdal.GDALDatasetGetLayerCount(dataset) < 1) {
        gdal.GDALClose(dataset);
        dataset = nullptr;
    }
    return dataset;
}
