#include "mapfiles/readers/shp_file.h"

#include <shapefil.h>

#include <locale.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/charsets/dbf_code_page.h"
#include "base/charsets/utf8_text.h"
#include "base/containers/list_view.h"
#include "base/io/binary_rw.h"
#include "base/io/path.h"
#include "base/system/thread.h"
#include "base/text/charset_tables.h"
#include "base/text/count_key.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/import/companion_files.h"
#include "mapfiles/import/name_records.h"
#include "mapfiles/readers/feature_objects.h"

namespace {

kel_map_reader* make_shp_reader() { return kel_create<kel_shp_file>(); }

// ---------------------------------------------------------------- shapelib
//
// shapelib opens its files by names it makes from the one it is given
// (".shp" or ".SHP", then ".shx", ".dbf", ".cpg" likewise). Its open hook
// hands it the companions found here instead, so that the case rules of
// companion_files.h hold and nothing else is ever opened; its error hook
// keeps the last message for the reader's report. The hooks carry no user
// pointer, so the files of the read under way are a per-thread value set
// around every use of shapelib.

struct shapelib_files {
    std::string shp, shx, dbf, cpg;
    std::string message;  // the library's last complaint
};

thread_local shapelib_files* current_files = nullptr;

class shapelib_scope {
public:
    explicit shapelib_scope(shapelib_files& files) : previous_(current_files) { current_files = &files; }
    ~shapelib_scope() { current_files = previous_; }
    shapelib_scope(const shapelib_scope&) = delete;
    shapelib_scope& operator=(const shapelib_scope&) = delete;

private:
    shapelib_files* previous_;
};

// A file of shapelib's, read through a window of it kept in memory.
// shapelib seeks before every shape and every table record it reads; over
// the C library's streams each of those seeks was a call to the system
// that threw the stream's buffer away, and the read after it another call
// that filled the buffer again: four calls of the system per map object, a
// fifth of the map's reading time. Here a seek only moves the position, a
// read inside the window is a copy, and the window moves by reads of
// 256 KiB; a read larger than the window goes straight to the file.
class window_file {
public:
    // False when the file cannot be opened or is not a regular file.
    bool open(const char* name) { return source_.open(name); }
    // Bytes copied: fewer than asked at the end of the file, on a read
    // error, or when the window cannot be had.
    std::size_t read(void* destination, std::size_t size);
    // As fseek: whence is SEEK_SET, SEEK_CUR or SEEK_END; false for a
    // position before the start.
    bool seek(std::int64_t offset, int whence);
    std::uint64_t position() const { return position_; }

private:
    static constexpr std::size_t window_size = 256 * 1024;
    kel_file_source source_;
    std::unique_ptr<unsigned char[]> window_;
    std::uint64_t window_at_ = 0;   // the file position of the window's first byte
    std::size_t window_bytes_ = 0;  // bytes of the file in the window
    std::uint64_t position_ = 0;
};

std::size_t window_file::read(void* destination, std::size_t size) {
    auto* to = static_cast<unsigned char*>(destination);
    std::size_t got = 0;
    while (got < size) {
        if (position_ >= window_at_ && position_ - window_at_ < window_bytes_) {
            const auto offset = static_cast<std::size_t>(position_ - window_at_);
            const std::size_t take = std::min(size - got, window_bytes_ - offset);
            std::memcpy(to + got, window_.get() + offset, take);
            got += take;
            position_ += take;
            continue;
        }
        if (!source_.seek(position_)) break;
        if (size - got >= window_size) {
            const std::size_t read = source_.read(to + got, size - got);
            got += read;
            position_ += read;
            break;
        }
        if (!window_) window_.reset(new (std::nothrow) unsigned char[window_size]);
        if (!window_) break;
        window_at_ = position_;
        window_bytes_ = source_.read(window_.get(), window_size);
        if (window_bytes_ == 0) break;
    }
    return got;
}

bool window_file::seek(std::int64_t offset, int whence) {
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(position_);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(source_.size());
    else if (whence != SEEK_SET)
        return false;
    if (offset < -base) return false;
    position_ = static_cast<std::uint64_t>(base + offset);
    return true;
}

SAFile open_hook(const char* name, const char* access) {
    shapelib_files* files = current_files;
    if (!files || !name || !access || access[0] != 'r' || std::strchr(access, '+')) return nullptr;
    const std::size_t n = std::strlen(name);
    if (n < 4) return nullptr;
    char extension[5] = {};
    for (std::size_t i = 0; i < 4; ++i)
        extension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n - 4 + i])));
    const std::string* target = nullptr;
    if (std::strcmp(extension, ".shp") == 0)
        target = &files->shp;
    else if (std::strcmp(extension, ".shx") == 0)
        target = &files->shx;
    else if (std::strcmp(extension, ".dbf") == 0)
        target = &files->dbf;
    else if (std::strcmp(extension, ".cpg") == 0)
        target = &files->cpg;
    if (!target || target->empty()) return nullptr;
    auto* file = new (std::nothrow) window_file;
    if (file && !file->open(target->c_str())) {
        delete file;
        file = nullptr;
    }
    return reinterpret_cast<SAFile>(file);
}

window_file* window_of(SAFile file) { return reinterpret_cast<window_file*>(file); }

SAOffset read_hook(void* destination, SAOffset size, SAOffset count, SAFile file) {
    if (!file || size == 0 || count == 0 || count > SIZE_MAX / size) return 0;
    return window_of(file)->read(destination, size * count) / size;
}

SAOffset write_hook(void*, SAOffset, SAOffset, SAFile) { return 0; }  // the files are only read

SAOffset seek_hook(SAFile file, SAOffset offset, int whence) {
    return file && window_of(file)->seek(static_cast<std::int64_t>(offset), whence) ? 0 : static_cast<SAOffset>(-1);
}

SAOffset tell_hook(SAFile file) { return file ? window_of(file)->position() : 0; }

int flush_hook(SAFile) { return 0; }

int close_hook(SAFile file) {
    delete window_of(file);
    return 0;
}

void error_hook(const char* message) {
    if (!current_files || !message) return;
    try {
        current_files->message = message;
    } catch (const std::bad_alloc&) {
    }
}

// Numbers of the files never depend on the user's locale.
double atof_hook(const char* text) {
    static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!text) return 0.0;
    return c_numbers ? strtod_l(text, nullptr, c_numbers) : std::strtod(text, nullptr);
}

SAHooks make_hooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = &open_hook;
    hooks.FRead = &read_hook;
    hooks.FWrite = &write_hook;
    hooks.FSeek = &seek_hook;
    hooks.FTell = &tell_hook;
    hooks.FFlush = &flush_hook;
    hooks.FClose = &close_hook;
    hooks.Error = &error_hook;
    hooks.Atof = &atof_hook;
    return hooks;
}

struct shapes_closer {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct table_closer {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct shape_deleter {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using shapes_handle = std::unique_ptr<SHPInfo, shapes_closer>;
using table_handle = std::unique_ptr<DBFInfo, table_closer>;
using shape_handle = std::unique_ptr<SHPObject, shape_deleter>;

// The code page the table names: its ".cpg" text (shapelib gives it as it
// is) or its language driver byte ("LDID/<n>"); 1252 when it names none.
int code_page_of(DBFHandle table) {
    int code_page = 0;
    if (const char* named = DBFGetCodePage(table)) {
        if (std::strncmp(named, "LDID/", 5) == 0)
            code_page = kel_dbf_code_page_of_driver(static_cast<std::uint8_t>(std::atoi(named + 5)));
        else
            code_page = kel_dbf_code_page_of_cpg(named, std::strlen(named));
    }
    return code_page != 0 ? code_page : kel_code_page_default;
}

// A text of the table as a string: code page 1252 when nothing is lost,
// Unicode otherwise; a number field's text in its shortest form.
bool decode_text(kel_dbf_codec& codec, const char* bytes, kel_string* target, bool number = false) {
    if (!bytes) bytes = "";
    std::string shortest;
    if (number) {
        shortest = kel_dbf_number_text(bytes);
        bytes = shortest.c_str();
    }
    const std::size_t n = std::strlen(bytes);
    if (!codec.decode(reinterpret_cast<const unsigned char*>(bytes), n, kel_charset_unicode, target)) return false;
    kel_prefer_system_charset(target);
    return true;
}

std::string native_name(kel_path* path) {
    const char* native = path ? path->get_native_text() : nullptr;
    return native ? native : "";
}

// The last component of the path, for messages.
const kel_string* file_name_of(const kel_path* path) {
    return path && path->get_component_count() > 0 ? path->get_component(path->get_component_count()) : nullptr;
}

// What the shape types mean here.
enum class shape_kind { null, point, polyline, polygon, multipoint, multipatch, unknown };

struct shape_type {
    shape_kind kind;
    bool z_or_m;  // a Z or M form, read as its plain form
};

shape_type type_of(int type) {
    switch (type) {
        case SHPT_NULL:
            return {shape_kind::null, false};
        case SHPT_POINT:
            return {shape_kind::point, false};
        case SHPT_ARC:
            return {shape_kind::polyline, false};
        case SHPT_POLYGON:
            return {shape_kind::polygon, false};
        case SHPT_MULTIPOINT:
            return {shape_kind::multipoint, false};
        case SHPT_POINTZ:
        case SHPT_POINTM:
            return {shape_kind::point, true};
        case SHPT_ARCZ:
        case SHPT_ARCM:
            return {shape_kind::polyline, true};
        case SHPT_POLYGONZ:
        case SHPT_POLYGONM:
            return {shape_kind::polygon, true};
        case SHPT_MULTIPOINTZ:
        case SHPT_MULTIPOINTM:
            return {shape_kind::multipoint, true};
        case SHPT_MULTIPATCH:
            return {shape_kind::multipatch, false};
        default:
            return {shape_kind::unknown, false};
    }
}

// What a read passed over, for the notes of a successful read.
struct passed_over {
    std::int32_t null_shapes = 0;
    std::int32_t z_or_m_shapes = 0;
    std::int32_t patch_parts = 0;
    std::int32_t unknown_shapes = 0;

    void add(const passed_over& other) {
        null_shapes += other.null_shapes;
        z_or_m_shapes += other.z_or_m_shapes;
        patch_parts += other.patch_parts;
        unknown_shapes += other.unknown_shapes;
    }
};

// The x and y of the vertices first .. end - 1 of a shape.
std::span<const double> xs_of(const SHPObject* shape, int first, int end) {
    return {shape->padfX + first, static_cast<std::size_t>(std::max(end - first, 0))};
}
std::span<const double> ys_of(const SHPObject* shape, int first, int end) {
    return {shape->padfY + first, static_cast<std::size_t>(std::max(end - first, 0))};
}

// The start and end of part k, within the vertices.
void part_range(const SHPObject* shape, int k, int* first, int* end) {
    const int n = std::max(shape->nVertices, 0);
    *first = std::clamp(shape->panPartStart[k], 0, n);
    *end = k + 1 < shape->nParts ? std::clamp(shape->panPartStart[k + 1], *first, n) : n;
}

// ---------------------------------------------------------------- reading

// A large map is read by several threads, each reading runs of shapes
// through files of its own (shapelib's handles keep a read position and
// buffers, so they serve one thread): runs are taken in order, each run's
// objects go to a list of its own, and the lists are joined in run order,
// so the map holds its objects in shape order whatever thread read them.
// The first failure in shape order is the one reported: the runs before a
// failed run are read to their end, those after it are left.

// The threads at most, the calling thread's included.
constexpr std::uint32_t most_threads = 8;
// The fewest shapes of a run: below two runs a map is read by one thread.
constexpr int smallest_run = 2048;

// Why a run of shapes ended before its last shape.
enum class run_failure { none, stopped, bad_shape, bad_record, not_finite, no_memory };

// The shapes first .. end - 1 and what they gave.
struct shape_run {
    int first = 0;
    int end = 0;
    kel_vect_list* list = nullptr;  // the objects made, in shape order
    kel_owned<kel_vect_list> own;   // the list, when it is not the map's
    passed_over skipped;
    run_failure failure = run_failure::none;
    int failed_at = 0;   // the shape of the failure (0-based)
    std::string reason;  // the library's complaint about it
};

// What every run of one read shares.
struct shape_job {
    const kel_shp_file* reader = nullptr;   // asked for the stop request
    const shapelib_files* files = nullptr;  // the files found, opened again by each thread
    int shape_count = 0;
    int id_field = 0;  // 0-based
    int name_field = 0;
    int code_page = 0;
    bool id_number = false;
    bool name_number = false;
};

std::uint32_t reading_threads(std::uint32_t asked, int shape_count) {
    if (asked != 0) return asked;
    // A small map is read before the threads would have started.
    if (shape_count < 2 * smallest_run) return 1;
    return std::clamp(kel_usable_cores(), 1u, most_threads);
}

int shapes_per_run(std::uint32_t asked, int shape_count, std::uint32_t threads) {
    if (asked != 0) return static_cast<int>(std::min<std::uint32_t>(asked, INT32_MAX));
    // Four runs a thread, so that a thread slowed by others hands its last
    // runs over.
    const std::int64_t even = (std::int64_t{shape_count} + 4 * std::int64_t{threads} - 1) / (4 * std::int64_t{threads});
    return static_cast<int>(std::max<std::int64_t>(even, smallest_run));
}

// The runs of `size` shapes covering 0 .. shape_count - 1 (at least one).
std::vector<shape_run> plan_runs(int shape_count, int size) {
    std::vector<shape_run> runs;
    size = std::max(size, 1);
    for (int first = 0; first < shape_count || runs.empty(); first += size) {
        shape_run& run = runs.emplace_back();
        run.first = first;
        run.end = static_cast<int>(std::min<std::int64_t>(std::int64_t{first} + size, shape_count));
    }
    return runs;
}

// Reads the run's shapes into its list; `at_shape(i)` is called before
// shape i is read. The stop request is polled before every shape.
template <class At_shape>
void read_run(const shape_job& job, SHPInfo* shapes, DBFInfo* table, kel_dbf_codec& codec, shape_run& run,
              At_shape&& at_shape) {
    shapelib_files& files = *current_files;
    kel_string id, name;
    // The run's names: a name met before in the run is not made again.
    kel_name_records names;
    const auto fail = [&](run_failure why, int i) {
        run.failure = why;
        run.failed_at = i;
        // The message is moved, never copied: no allocation on the way out.
        if (why == run_failure::bad_shape || why == run_failure::bad_record) run.reason.swap(files.message);
    };
    for (int i = run.first; i < run.end; ++i) {
        if (job.reader->is_stop_requested()) return fail(run_failure::stopped, i);
        at_shape(i);
        files.message.clear();
        const shape_handle shape(SHPReadObject(shapes, i));
        if (!shape) return fail(run_failure::bad_shape, i);
        // The library answers every text in one buffer of its own: the
        // identifier is taken before the name is asked for.
        const char* id_text = DBFReadStringAttribute(table, i, job.id_field);
        const bool id_read = id_text != nullptr;
        if (id_read && !decode_text(codec, id_text, &id, job.id_number)) return fail(run_failure::no_memory, i);
        const char* name_text = id_read ? DBFReadStringAttribute(table, i, job.name_field) : nullptr;
        if (!name_text) return fail(run_failure::bad_record, i);
        if (!decode_text(codec, name_text, &name, job.name_number)) return fail(run_failure::no_memory, i);

        const shape_type type = type_of(shape->nSHPType);
        if (type.z_or_m) ++run.skipped.z_or_m_shapes;
        kel_feature_objects build(run.list, &id, &name, &names);
        const auto points = [&](int first, int end) {
            return build.points(xs_of(shape.get(), first, end), ys_of(shape.get(), first, end));
        };
        const auto line = [&](int first, int end) {
            return build.line(xs_of(shape.get(), first, end), ys_of(shape.get(), first, end));
        };
        bool made = true;
        switch (type.kind) {
            case shape_kind::null:
                ++run.skipped.null_shapes;
                break;
            case shape_kind::unknown:
                ++run.skipped.unknown_shapes;
                break;
            case shape_kind::point:
                made = points(0, std::min(shape->nVertices, 1));
                break;
            case shape_kind::multipoint:
                made = points(0, shape->nVertices);
                break;
            case shape_kind::polyline:
            case shape_kind::polygon:
            case shape_kind::multipatch:
                if (shape->nParts <= 0) {
                    if (type.kind != shape_kind::multipatch) made = line(0, shape->nVertices);
                    break;
                }
                for (int k = 0; made && k < shape->nParts; ++k) {
                    if (type.kind == shape_kind::multipatch && shape->panPartType &&
                        (shape->panPartType[k] == SHPP_TRISTRIP || shape->panPartType[k] == SHPP_TRIFAN)) {
                        ++run.skipped.patch_parts;
                        continue;
                    }
                    int first = 0, end = 0;
                    part_range(shape.get(), k, &first, &end);
                    made = line(first, end);
                }
                break;
        }
        if (!made) return fail(build.not_finite() ? run_failure::not_finite : run_failure::no_memory, i);
    }
}

// The runs of a read shared by its threads.
struct shared_runs {
    std::vector<shape_run>& runs;
    std::atomic<int> next{0};                  // the next run to take
    std::atomic<int> last;                     // no run after it is taken (lowered by a failure)
    std::atomic<std::int64_t> shapes_done{0};  // shapes of the runs read to their end
};

// Takes runs in order and reads them, until none is left to take.
template <class At_shape>
void take_runs(const shape_job& job, SHPInfo* shapes, DBFInfo* table, kel_dbf_codec& codec, shared_runs& shared,
               At_shape&& at_shape) {
    for (;;) {
        const int r = shared.next.fetch_add(1, std::memory_order_relaxed);
        if (r > shared.last.load(std::memory_order_acquire)) return;
        shape_run& run = shared.runs[static_cast<std::size_t>(r)];
        try {
            read_run(job, shapes, table, codec, run, [&](int i) { at_shape(i, run); });
        } catch (const std::bad_alloc&) {
            // Memory ran out within the run (a text of the table): the run
            // fails, and nothing leaves the thread.
            if (run.failure == run_failure::none) {
                run.failure = run_failure::no_memory;
                run.failed_at = run.first;
            }
        }
        if (run.failure != run_failure::none) {
            // The runs after this one need not be read.
            int last = shared.last.load(std::memory_order_relaxed);
            while (r < last && !shared.last.compare_exchange_weak(last, r, std::memory_order_acq_rel)) {
            }
        } else {
            shared.shapes_done.fetch_add(run.end - run.first, std::memory_order_relaxed);
        }
    }
}

// A helper thread's part: the files opened again for this thread, then
// runs taken as the calling thread takes them. A thread whose files do not
// open takes none, and the others read its share.
void read_runs_with_own_files(const shape_job& job, shared_runs& shared) {
    shapelib_files files;
    try {
        files.shp = job.files->shp;
        files.shx = job.files->shx;
        files.dbf = job.files->dbf;
        files.cpg = job.files->cpg;
    } catch (const std::bad_alloc&) {
        return;
    }
    const shapelib_scope scope(files);
    SAHooks hooks = make_hooks();
    const shapes_handle shapes(SHPOpenLL(files.shp.c_str(), "rb", &hooks));
    const table_handle table(shapes ? DBFOpenLL(files.dbf.c_str(), "rb", &hooks) : nullptr);
    if (!shapes || !table) return;
    kel_dbf_codec codec(job.code_page);
    take_runs(job, shapes.get(), table.get(), codec, shared, [](int, const shape_run&) {});
}

// Reads the runs on `threads` threads, the calling one among them; every
// run up to the first that failed is read. `progress(done)` is called on
// the calling thread before each shape it reads, with the shapes read so
// far (roughly: the other threads' runs count once finished).
template <class Progress>
void read_runs_together(const shape_job& job, SHPInfo* shapes, DBFInfo* table, std::vector<shape_run>& runs,
                        std::uint32_t threads, Progress&& progress) {
    shared_runs shared{.runs = runs, .last = static_cast<int>(runs.size()) - 1};
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads);
        for (std::uint32_t t = 1; t < threads; ++t)
            helpers.emplace_back([&job, &shared] { read_runs_with_own_files(job, shared); });
    } catch (const std::exception&) {
        // Fewer threads: the calling thread reads what they leave.
    }
    kel_dbf_codec codec(job.code_page);
    take_runs(job, shapes, table, codec, shared, [&](int i, const shape_run& run) {
        progress(shared.shapes_done.load(std::memory_order_relaxed) + (i - run.first));
    });
    for (std::thread& helper : helpers) helper.join();
}

// The reader's detail lines for a failed run, as a read by one thread
// gives them.
void report_failure(kel_shp_file& reader, const shape_run& run, int shape_count) {
    const auto shape = static_cast<std::int32_t>(run.failed_at + 1);
    switch (run.failure) {
        case run_failure::none:
        case run_failure::stopped:
        case run_failure::no_memory:
            break;
        case run_failure::bad_shape:
            reader.add_detail_line("err_shx_bad_shape", shape, static_cast<std::int32_t>(shape_count));
            if (!run.reason.empty()) reader.add_detail_line("err_shx_reason", run.reason.c_str());
            break;
        case run_failure::bad_record:
            reader.add_detail_line("err_shx_bad_record", shape);
            if (!run.reason.empty()) reader.add_detail_line("err_shx_reason", run.reason.c_str());
            break;
        case run_failure::not_finite:
            reader.add_detail_line("err_shx_not_finite", shape);
            break;
    }
}

}  // namespace

kel_shp_file::~kel_shp_file() = default;

kel_map_format kel_shp_file::format() {
    return kel_map_format::of(10, "filtool_ext_shp", "filtool_ext_shp_name", &make_shp_reader);
}

kel_map_identity kel_shp_file::identify(const kel_map_probe& probe) {
    const kel_owned<kel_path> dbf(kel_find_companion(probe.path, ".dbf"));
    const kel_owned<kel_path> shx(kel_find_companion(probe.path, ".shx"));
    if (dbf && shx) return kel_map_identity::may_be_mine;
    refuse_missing_companions();
    return kel_map_identity::not_mine;
}

bool kel_shp_file::recognises(const kel_map_probe& probe) const {
    const std::span<const unsigned char> head = probe.first_bytes();
    return head.size() >= 4 && head[0] == 0x00 && head[1] == 0x00 && head[2] == 0x27 && head[3] == 0x0A;
}

bool kel_shp_file::open_file(kel_map_request&) { return true; }

void kel_shp_file::refuse_missing_companions() {
    begin_read();
    add_error("err_shx_not_shx");
    add_detail("err_shx_missingfiles");
    finish(0);
}

kel_vect_list* kel_shp_file::read_file(kel_map_request& request) {
    kel_owned<kel_path> dbf(kel_find_companion(request.path, ".dbf"));
    kel_owned<kel_path> shx(kel_find_companion(request.path, ".shx"));
    if (!dbf || !shx) {
        refuse_missing_companions();
        return nullptr;
    }
    const auto column = [](std::int32_t c) {
        return static_cast<std::uint16_t>(std::clamp<std::int32_t>(c, 0, UINT16_MAX));
    };
    return read(request.path, dbf.get(), column(request.id_column), column(request.name_column));
}

kel_vect_list* kel_shp_file::read(kel_path* shp_path, kel_path* dbf_path, std::uint16_t id_column,
                                  std::uint16_t name_column) {
    begin_read();
    shapelib_files files;
    kel_vect_list* list = nullptr;
    bool ok = shp_path && dbf_path && id_column != 0 && name_column != 0;
    try {
        if (ok) {
            files.shp = native_name(shp_path);
            files.dbf = native_name(dbf_path);
            files.shx = kel_find_companion_name(files.shp, ".shx");
            files.cpg = kel_find_companion_name(files.dbf, ".cpg");
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // The hooks' files are set until both handles are closed.
    const shapelib_scope scope(files);
    SAHooks hooks = make_hooks();
    shapes_handle shapes;
    table_handle table;
    if (ok) {
        list = kel_create<kel_vect_list>();
        ok = list != nullptr;
    }
    if (ok) {
        files.message.clear();
        shapes.reset(SHPOpenLL(files.shp.c_str(), "rb", &hooks));
        if (!shapes) {
            add_detail_line("err_shx_open", file_name_of(shp_path));
            if (files.shx.empty())
                add_detail_line("err_shx_missingfiles");
            else if (!files.message.empty())
                add_detail_line("err_shx_reason", files.message.c_str());
            ok = false;
        }
    }
    if (ok) {
        files.message.clear();
        table.reset(DBFOpenLL(files.dbf.c_str(), "rb", &hooks));
        if (!table) {
            add_detail_line("err_shx_open", file_name_of(dbf_path));
            if (!files.message.empty()) add_detail_line("err_shx_reason", files.message.c_str());
            ok = false;
        }
    }

    int shape_count = 0, file_type = 0;
    int field_count = 0, record_count = 0;
    bool columns_missing = false;
    if (ok) {
        SHPGetInfo(shapes.get(), &shape_count, &file_type, nullptr, nullptr);
        field_count = DBFGetFieldCount(table.get());
        record_count = DBFGetRecordCount(table.get());
        if (shape_count < 1 || field_count < 1 || record_count != shape_count) {
            add_detail_line("err_shx_empty_or_dbf");
            ok = false;
        }
    }
    if (ok) {
        // A table of one column has no column of names: the identifiers
        // name the objects, unless the user chose a column of names.
        if (name_column > field_count && name_column == kel_default_name_column && id_column <= field_count)
            name_column = id_column;
        if (id_column > field_count)
            add_detail_line("err_shx_no_id_column", std::int32_t{id_column}, std::int32_t{field_count});
        if (name_column > field_count)
            add_detail_line("err_shx_no_name_column", std::int32_t{name_column}, std::int32_t{field_count});
        columns_missing = id_column > field_count || name_column > field_count;
        ok = !columns_missing;
    }

    passed_over skipped;
    if (ok) {
        const shape_job job{
            .reader = this,
            .files = &files,
            .shape_count = shape_count,
            .id_field = id_column - 1,
            .name_field = name_column - 1,
            .code_page = code_page_of(table.get()),
            .id_number = kel_dbf_is_number_type(DBFGetNativeFieldType(table.get(), id_column - 1)),
            .name_number = kel_dbf_is_number_type(DBFGetNativeFieldType(table.get(), name_column - 1)),
        };
        const std::uint32_t threads = reading_threads(threads_, shape_count);
        std::vector<shape_run> runs;
        try {
            runs =
                plan_runs(shape_count, threads <= 1 ? shape_count : shapes_per_run(run_shapes_, shape_count, threads));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok) {
            // The first run goes straight into the map, the others into
            // lists of their own, moved behind it in order.
            runs[0].list = list;
            for (std::size_t r = 1; ok && r < runs.size(); ++r) {
                runs[r].own.reset(kel_create<kel_vect_list>());
                runs[r].list = runs[r].own.get();
                ok = runs[r].list != nullptr;
            }
        }
        if (ok) {
            if (runs.size() == 1) {
                kel_dbf_codec codec(job.code_page);
                read_run(job, shapes.get(), table.get(), codec, runs[0],
                         [&](int i) { set_progress_at(i, shape_count); });
            } else {
                read_runs_together(job, shapes.get(), table.get(), runs, threads,
                                   [&](std::int64_t done) { set_progress_at(done, shape_count); });
            }
            // The first run that failed, all before it read in full.
            const shape_run* failed = nullptr;
            for (shape_run& run : runs) {
                if (!failed && run.failure != run_failure::none) failed = &run;
                skipped.add(run.skipped);
                if (run.list != list)
                    while (kel_list_node* node = run.list->take_first_node()) (void)list->append_node(node);
            }
            if (failed) {
                report_failure(*this, *failed, shape_count);
                ok = false;
            }
        }
    }
    table.reset();
    shapes.reset();

    if (ok && list && list->count() > 0) {
        if (skipped.null_shapes)
            add_detail_line(kel_count_key(skipped.null_shapes, "err_shx_null_shapes_one", "err_shx_null_shapes"),
                            skipped.null_shapes);
        if (skipped.z_or_m_shapes)
            add_detail_line(kel_count_key(skipped.z_or_m_shapes, "err_shx_zm_values_one", "err_shx_zm_values"),
                            skipped.z_or_m_shapes);
        if (skipped.patch_parts)
            add_detail_line(kel_count_key(skipped.patch_parts, "err_shx_patch_parts_one", "err_shx_patch_parts"),
                            skipped.patch_parts);
        if (skipped.unknown_shapes)
            add_detail_line(
                kel_count_key(skipped.unknown_shapes, "err_shx_unknown_shapes_one", "err_shx_unknown_shapes"),
                skipped.unknown_shapes);
    }
    // A sound file read with columns its table lacks is no damaged
    // shapefile: the headline says what to change.
    return end_read(list, ok, columns_missing ? "err_shx_columns" : "err_shx_not_shx", nullptr, 0);
}

void kel_shp_file::set_reading_threads(std::uint32_t threads, std::uint32_t run_shapes) {
    threads_ = threads;
    run_shapes_ = run_shapes;
}

kel_list* kel_shp_file::read_column_table(kel_path* shp_path, std::uint16_t row_limit, std::uint16_t* column_count) {
    kel_owned<kel_list> result = kel_make<kel_list>();
    if (!result) return nullptr;
    shapelib_files files;
    try {
        if (shp_path) {
            files.shp = native_name(shp_path);
            files.shx = kel_find_companion_name(files.shp, ".shx");
            files.dbf = kel_find_companion_name(files.shp, ".dbf");
            files.cpg = kel_find_companion_name(files.dbf.empty() ? files.shp : files.dbf, ".cpg");
        }
    } catch (const std::bad_alloc&) {
        return result.release();
    }
    if (files.shp.empty() || files.dbf.empty()) return result.release();
    const shapelib_scope scope(files);
    SAHooks hooks = make_hooks();
    const shapes_handle shapes(SHPOpenLL(files.shp.c_str(), "rb", &hooks));
    const table_handle table(shapes ? DBFOpenLL(files.dbf.c_str(), "rb", &hooks) : nullptr);
    if (!shapes || !table) return result.release();

    const int fields = DBFGetFieldCount(table.get());
    const int records = DBFGetRecordCount(table.get());
    int shape_count = 0;
    SHPGetInfo(shapes.get(), &shape_count, nullptr, nullptr, nullptr);
    if (column_count) *column_count = static_cast<std::uint16_t>(std::clamp(fields, 0, int(UINT16_MAX)));
    if (fields <= 0 || shape_count <= 0 || records != shape_count) return result.release();

    kel_dbf_codec codec(code_page_of(table.get()));
    // Appends a new string of the bytes; false when memory runs out.
    const auto append_text = [&](const char* bytes, bool number) {
        kel_owned<kel_string> text = kel_make<kel_string>();
        if (!text || !decode_text(codec, bytes, text.get(), number) || !result->append(text.get())) return false;
        (void)text.release();
        return true;
    };
    bool ok = true;
    for (int f = 0; ok && f < fields; ++f) {
        char field_name[XBASE_FLDNAME_LEN_READ + 1] = {};
        (void)DBFGetFieldInfo(table.get(), f, field_name, nullptr, nullptr);
        ok = append_text(field_name, false);
    }
    const int rows = std::min<int>(row_limit, records);
    for (int r = 0; ok && r < rows; ++r)
        for (int f = 0; ok && f < fields; ++f)
            ok = append_text(DBFReadStringAttribute(table.get(), r, f),
                             kel_dbf_is_number_type(DBFGetNativeFieldType(table.get(), f)));
    if (!ok) {
        kel_discard_items<kel_string>(result.get());
    }
    return result.release();
}
