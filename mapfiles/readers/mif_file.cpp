#include "mapfiles/readers/mif_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/charsets/utf8_text.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/system/gdal_calls.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/name_records.h"
#include "mapfiles/readers/feature_objects.h"

namespace {

kel_map_reader* make_mif_reader() { return kel_create<kel_mif_file>(); }

// ---------------------------------------------------------------- GDAL

// The library's complaints during a read. GDAL keeps its handlers per
// thread, so readers on other threads keep their own.
struct library_messages {
    std::string last;
    bool failed = false;

    void clear() {
        last.clear();
        failed = false;
    }
};

void CPL_STDCALL keep_message(CPLErr kind, CPLErrorNum, const char* message) {
    auto* messages = static_cast<library_messages*>(kel_gdal()->CPLGetErrorHandlerUserData());
    if (!messages || kind < CE_Failure) return;
    messages->failed = true;
    try {
        messages->last = message ? message : "";
    } catch (const std::bad_alloc&) {
    }
}

// The library's handler on this thread while the scope lasts; none without
// the library.
class message_scope {
public:
    message_scope(const kel_gdal_calls* gdal, library_messages& messages) : gdal_(gdal) {
        if (gdal_) gdal_->CPLPushErrorHandlerEx(&keep_message, &messages);
    }
    ~message_scope() {
        if (gdal_) gdal_->CPLPopErrorHandler();
    }
    message_scope(const message_scope&) = delete;
    message_scope& operator=(const message_scope&) = delete;

private:
    const kel_gdal_calls* gdal_;
};

// Handles closed through the calls that opened them.
struct dataset_closer {
    const kel_gdal_calls* gdal = nullptr;
    void operator()(void* dataset) const { gdal->GDALClose(dataset); }
};
struct feature_deleter {
    const kel_gdal_calls* gdal = nullptr;
    void operator()(void* feature) const { gdal->OGR_F_Destroy(static_cast<OGRFeatureH>(feature)); }
};
using dataset_handle = std::unique_ptr<void, dataset_closer>;
using feature_handle = std::unique_ptr<void, feature_deleter>;

// Whether the driver would look at the file at all: it takes only names
// ending in ".tab", ".mif" or ".mid", in any case.
bool named_as_mapinfo(const char* native) {
    const std::size_t n = std::strlen(native);
    if (n < 4 || native[n - 4] != '.') return false;
    char extension[4] = {};
    for (int i = 0; i < 3; ++i)
        extension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(native[n - 3 + i])));
    return std::strcmp(extension, "tab") == 0 || std::strcmp(extension, "mif") == 0 ||
           std::strcmp(extension, "mid") == 0;
}

// The native name of a path the MapInfo driver would look at; null for
// another name. Other files are refused before the library is loaded, as the
// driver would refuse them: trying every map of another format as MapInfo
// costs nothing.
const char* mapinfo_name(kel_path* path) {
    const char* native = path ? path->get_native_text() : nullptr;
    return native && named_as_mapinfo(native) ? native : nullptr;
}

// The file opened by the MapInfo driver alone; null when it does not open.
dataset_handle open_table(const kel_gdal_calls& gdal, const char* native) {
    return dataset_handle(kel_gdal_open_mapinfo(gdal, native), dataset_closer{&gdal});
}

// The next feature of the layer; null at the end or when it cannot be read.
feature_handle next_feature(const kel_gdal_calls& gdal, OGRLayerH layer) {
    return feature_handle(gdal.OGR_L_GetNextFeature(layer), feature_deleter{&gdal});
}

// A field of the feature as a string; empty when unset or null.
bool field_text(const kel_gdal_calls& gdal, OGRFeatureH feature, int field, kel_string* target) {
    const char* value =
        gdal.OGR_F_IsFieldSetAndNotNull(feature, field) ? gdal.OGR_F_GetFieldAsString(feature, field) : "";
    if (!value) value = "";
    return kel_string_from_utf8_bytes(value, std::strlen(value), target);
}

// The MapInfo kinds of object (the numbers of the MapInfo library's own
// feature classes).
enum class mapinfo_kind {
    none = 0,
    point = 1,
    font_point = 2,
    custom_point = 3,
    text = 4,
    polyline = 5,
    region = 7,
    multipoint = 10,
};

mapinfo_kind kind_of(const kel_gdal_calls& gdal, OGRFeatureH feature, OGRGeometryH geometry) {
    if (!geometry) return mapinfo_kind::none;
    switch (gdal.OGR_GT_Flatten(gdal.OGR_G_GetGeometryType(geometry))) {
        case wkbPoint: {
            const char* style = gdal.OGR_F_GetStyleString(feature);
            if (!style) return mapinfo_kind::point;
            if (std::strncmp(style, "LABEL(", 6) == 0) return mapinfo_kind::text;
            if (std::strstr(style, "id:\"font-sym-")) return mapinfo_kind::font_point;
            if (std::strstr(style, "id:\"mapinfo-custom-sym-")) return mapinfo_kind::custom_point;
            return mapinfo_kind::point;
        }
        case wkbMultiPoint:
            return mapinfo_kind::multipoint;
        case wkbLineString:
        case wkbMultiLineString:
            return mapinfo_kind::polyline;
        case wkbPolygon:
        case wkbMultiPolygon:
            return mapinfo_kind::region;
        default:
            return mapinfo_kind::none;
    }
}

// The objects of each feature, appended to the list with the identifier and
// the name (the strings hold those of the feature being added).
class feature_builder {
public:
    feature_builder(const kel_gdal_calls& gdal, kel_vect_list* list, const kel_string* id, const kel_string* name)
        : gdal_(gdal), objects_(list, id, name, &names_) {}

    // False when an object cannot be made (memory) or a coordinate is not
    // finite (not_finite() then tells).
    bool add(mapinfo_kind kind, OGRGeometryH geometry) {
        objects_.next_feature();
        switch (kind) {
            case mapinfo_kind::point:
                return points(geometry);
            case mapinfo_kind::multipoint:
                return each_part(geometry, &feature_builder::points);
            case mapinfo_kind::polyline:
                return gdal_.OGR_GT_Flatten(gdal_.OGR_G_GetGeometryType(geometry)) == wkbLineString
                           ? line(geometry)
                           : each_part(geometry, &feature_builder::line);
            case mapinfo_kind::region:
                return gdal_.OGR_GT_Flatten(gdal_.OGR_G_GetGeometryType(geometry)) == wkbPolygon
                           ? each_part(geometry, &feature_builder::line)
                           : each_part(geometry, &feature_builder::rings);
            default:
                return true;
        }
    }
    bool not_finite() const { return objects_.not_finite(); }

private:
    using part_reader = bool (feature_builder::*)(OGRGeometryH);

    bool each_part(OGRGeometryH geometry, part_reader read_part) {
        const int n = gdal_.OGR_G_GetGeometryCount(geometry);
        for (int i = 0; i < n; ++i)
            if (!(this->*read_part)(gdal_.OGR_G_GetGeometryRef(geometry, i))) return false;
        return true;
    }
    bool rings(OGRGeometryH polygon) { return each_part(polygon, &feature_builder::line); }

    // The vertices of a point, line or ring into xs_ and ys_.
    bool vertices(OGRGeometryH geometry) {
        const int n = geometry ? gdal_.OGR_G_GetPointCount(geometry) : 0;
        try {
            xs_.resize(static_cast<std::size_t>(std::max(n, 0)));
            ys_.resize(xs_.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (n > 0) gdal_.OGR_G_GetPoints(geometry, xs_.data(), sizeof(double), ys_.data(), sizeof(double), nullptr, 0);
        return true;
    }

    bool points(OGRGeometryH geometry) { return vertices(geometry) && objects_.points(xs_, ys_); }
    bool line(OGRGeometryH geometry) { return vertices(geometry) && objects_.line(xs_, ys_); }

    const kel_gdal_calls& gdal_;
    // A name met before is not made again (declared before the objects'
    // builder, which borrows it).
    kel_name_records names_;
    kel_feature_objects objects_;
    std::vector<double> xs_, ys_;
};

}  // namespace

kel_mif_file::~kel_mif_file() = default;

kel_map_format kel_mif_file::format() {
    return {.order = 9,
            .pattern_key = "filtool_ext_tab",
            .other_pattern_key = "filtool_ext_mif",
            .format_key = "filtool_ext_tab",
            .name_key = "filtool_ext_tab_name",
            .make = &make_mif_reader};
}

kel_map_identity kel_mif_file::identify(const kel_map_probe& probe) {
    // An unreadable file is passed over by open_file, as without the check.
    if (!probe.readable || named_as_mapinfo(probe.native_name.c_str())) return kel_map_identity::may_be_mine;
    // The read refuses any other name before the driver runs, with the
    // format's error alone.
    return refuse("err_mif_not_mif", nullptr, 0);
}

bool kel_mif_file::open_file(kel_map_request& request) {
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    if (!store || !store->open_read(request.path)) return false;
    (void)store->close();
    return true;
}

kel_vect_list* kel_mif_file::read_file(kel_map_request& request) {
    const auto column = [](std::int32_t c) {
        return static_cast<std::uint16_t>(std::clamp<std::int32_t>(c, 0, UINT16_MAX));
    };
    return read(request.path, column(request.id_column), column(request.name_column));
}

kel_vect_list* kel_mif_file::read(kel_path* path, std::uint16_t id_column, std::uint16_t name_column) {
    begin_read();
    const char* native = mapinfo_name(path);
    const kel_gdal_calls* gdal = native ? kel_gdal() : nullptr;
    if (native && !gdal) add_detail_line("err_mif_reason", kel_gdal_failure().c_str());
    library_messages messages;
    const message_scope scope(gdal, messages);
    kel_vect_list* list = nullptr;
    dataset_handle dataset = gdal ? open_table(*gdal, native) : nullptr;
    bool ok = dataset != nullptr;
    if (!ok && messages.failed && !messages.last.empty()) add_detail_line("err_mif_reason", messages.last.c_str());
    if (ok) {
        list = kel_create<kel_vect_list>();
        ok = list != nullptr;
    }
    if (ok) {
        OGRLayerH layer = gdal->GDALDatasetGetLayer(dataset.get(), 0);
        const int columns = gdal->OGR_FD_GetFieldCount(gdal->OGR_L_GetLayerDefn(layer));
        const int id_field = id_column >= 1 && id_column <= columns ? id_column - 1 : -1;
        const int name_field = name_column >= 1 && name_column <= columns ? name_column - 1 : -1;
        const GIntBig total = std::max<GIntBig>(gdal->OGR_L_GetFeatureCount(layer, TRUE), 0);
        GIntBig done = 0;
        kel_string id, name;
        (void)id.set_text("", kel_charset_win);
        (void)name.set_text("", kel_charset_win);
        feature_builder build(*gdal, list, &id, &name);
        gdal->OGR_L_ResetReading(layer);
        for (;;) {
            if (is_stop_requested()) {
                ok = false;
                break;
            }
            if (done > total) done = 0;
            set_progress_at(done, total);
            messages.clear();
            const feature_handle feature = next_feature(*gdal, layer);
            if (!feature) {
                // The end of the features, or one the driver could not read,
                // which ends the walk.
                if (messages.failed) {
                    if (!messages.last.empty()) add_detail_line("err_mif_reason", messages.last.c_str());
                    ok = false;
                }
                break;
            }
            ++done;
            OGRFeatureH f = static_cast<OGRFeatureH>(feature.get());
            if ((id_field >= 0 && !field_text(*gdal, f, id_field, &id)) ||
                (name_field >= 0 && !field_text(*gdal, f, name_field, &name))) {
                ok = false;
                break;
            }
            OGRGeometryH geometry = gdal->OGR_F_GetGeometryRef(f);
            if (!build.add(kind_of(*gdal, f, geometry), geometry)) {
                if (build.not_finite())
                    add_detail_line("err_mif_not_finite", static_cast<std::int64_t>(gdal->OGR_F_GetFID(f)));
                ok = false;
                break;
            }
        }
    }
    dataset.reset();
    return end_read(list, ok, "err_mif_not_mif", nullptr, 0);
}

kel_list* kel_mif_file::read_column_table(kel_path* path, std::uint16_t row_limit, std::uint16_t* column_count) {
    kel_owned<kel_list> result = kel_make<kel_list>();
    if (!result) return nullptr;
    if (!path) {
        if (column_count) *column_count = 0;
        return result.release();
    }
    const char* native = mapinfo_name(path);
    const kel_gdal_calls* gdal = native ? kel_gdal() : nullptr;
    library_messages messages;
    const message_scope scope(gdal, messages);
    const dataset_handle dataset = gdal ? open_table(*gdal, native) : nullptr;
    if (!dataset) return result.release();
    OGRLayerH layer = gdal->GDALDatasetGetLayer(dataset.get(), 0);
    OGRFeatureDefnH definition = gdal->OGR_L_GetLayerDefn(layer);
    const int columns = gdal->OGR_FD_GetFieldCount(definition);
    if (column_count) *column_count = static_cast<std::uint16_t>(std::clamp(columns, 0, int(UINT16_MAX)));

    const auto append_text = [&](const char* bytes) {
        kel_owned<kel_string> text = kel_make<kel_string>();
        if (!bytes) bytes = "";
        if (!text || !kel_string_from_utf8_bytes(bytes, std::strlen(bytes), text.get()) || !result->append(text.get()))
            return false;
        (void)text.release();
        return true;
    };
    bool ok = true;
    for (int c = 0; ok && c < columns; ++c)
        ok = append_text(gdal->OGR_Fld_GetNameRef(gdal->OGR_FD_GetFieldDefn(definition, c)));
    gdal->OGR_L_ResetReading(layer);
    while (ok) {
        const feature_handle feature = next_feature(*gdal, layer);
        if (!feature) break;
        OGRFeatureH f = static_cast<OGRFeatureH>(feature.get());
        // Feature ids start at 1: at most row_limit - 1 rows.
        if (gdal->OGR_F_GetFID(f) >= row_limit) break;
        for (int c = 0; ok && c < columns; ++c)
            ok = append_text(gdal->OGR_F_IsFieldSetAndNotNull(f, c) ? gdal->OGR_F_GetFieldAsString(f, c) : "");
    }
    if (!ok) {
        kel_discard_items<kel_string>(result.get());
    }
    return result.release();
}
