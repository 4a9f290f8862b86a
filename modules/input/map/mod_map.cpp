/*
 * Reads a base map from a file, or from the partner database by way of a temporary file, and
 * builds the map and its entities. A run of compute clears the former results, finds the file,
 * lets the import read it, then names the module, takes the statistics and builds the entities.
 * The import is lent to importer_ while it reads, so that progress, status and stop calls made
 * during the run reach it. Saving writes the source, the columns and the last statistics to a
 * tree; loading takes back the settings but leaves the statistics to the next run.
 */
#include "modules/input/map/mod_map.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/list.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "geometry/objects/object_walk.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoint.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/import/map_reader.h"
#include "modules/input/dat/dat_support.h"
#include "modules/input/partner/partner_link.h"

using namespace tq_dat;

namespace {

const char* const map_icon[] = {
    "24 24 3 1",
    ". c None",
    "# c #303030",
    "o c #9CC89C",
    "........................",
    "........................",
    "....#######.............",
    "...#ooooooo##...........",
    "..#oooooooooo#######....",
    "..#ooooooooooooooooo#...",
    "..#oooooooooooooooooo#..",
    "...#ooooooooooooooooo#..",
    "....#oooooooooooooooo#..",
    "....#ooooooooooooooo#...",
    "...#oooooooooooooooo#...",
    "...#ooooooooooooooo#....",
    "..#oooooooooooooooo#....",
    "..#ooooooooooooooo#.....",
    "..#oooooooooooooo#......",
    "...#oooooooooooo#.......",
    "....#ooooooooooo#.......",
    ".....#oooooooooo#.......",
    "......##oooooooo#.......",
    "........#oooooo#........",
    ".........######.........",
    "........................",
    "........................",
    "........................",
};

}  // namespace

// Starts with a relative-style location: the current directory as base, and the same directory
// plus one catalogue word as path. Running out of memory for either path, or failing to set the
// name, clears valid, which is how a constructor can report it here.
tq_mod_map::tq_mod_map(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::map, dg_module_type::none);
    map_owned = true;
    base_path_.reset(kel_get_current_directory());
    path_.reset(kel_new_copy(base_path_.get()));
    if (path_) (void)path_->append_component(catalogue_text("mod_map_key"));
    format_ = catalogue_text("unkown_format");
    // The module defines the entities: a data sheet shows them as rows.
    show_entities_in_sheet();
    if (!base_path_ || !path_) valid = false;
    // Named after its kind until a file or a source names it.
    if (!set_name(catalogue_text("mod_map_key"))) valid = false;
}

tq_mod_map::~tq_mod_map() = default;

void tq_mod_map::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    set_input_totals(0, 0);
}

const char* const* tq_mod_map::icon_picture() { return map_icon; }

void tq_mod_map::set_path(const kel_path* path, bool absolute, const kel_path* base) {
    set_located_path(path_, absolute_, base_path_, path, absolute, base);
}

void tq_mod_map::set_base_path(const kel_path* folder) {
    // The base folder only matters to a relative path, so an absolute one ignores the new folder;
    // a null folder keeps the former one.
    if (!absolute_ && folder) base_path_.reset(kel_new_copy(folder));
}

// ---- the work part

void tq_mod_map::request_stop(bool wait) {
    importer_.request_stop();
    stop_requested = true;
    // With wait, the state of the run is polled every 100 ms, so the call may return up to about a
    // tenth of a second after the run has ended.
    if (!wait) return;
    while (run_in_progress()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

double tq_mod_map::get_progress() const {
    // The callback gets null while no import is lent, and the module's own progress is answered
    // then; get_status chooses in the same way.
    return importer_.with_reader(
        [this](const kel_work* import) { return import ? import->get_progress() : kel_work::get_progress(); });
}

kel_owned<kel_string> tq_mod_map::get_status() const {
    return importer_.with_reader(
        [this](const kel_work* import) { return import ? import->get_status() : kel_work::get_status(); });
}

// ---- parameters

kel_data_tree* tq_mod_map::save_parameters() {
    kel_data_tree* root = tq_mod_gen::save_parameters();
    if (!root) return nullptr;
    // Stands in for texts that are null. It is tested first in the chain below, so nothing
    // dereferences or stores it when its allocation failed.
    kel_owned<kel_string> empty = kel_make<kel_string>();
    auto or_empty = [&](const kel_owned<kel_string>& s) { return s ? s.get() : empty.get(); };
    const bool ok =
        empty && root->set_child_path("path", path_.get()) && root->set_child_boolean("absolute", absolute_) &&
        root->set_child_path("base_path", base_path_.get()) && root->set_child_boolean("auto_name", auto_naming) &&
        root->set_child_integer("id_column", id_column) && root->set_child_integer("name_column", name_column) &&
        root->set_child_integer("entity_nb", entity_nb) && root->set_child_integer("pt_nb", pt_nb) &&
        root->set_child_integer("line_nb", line_nb) && root->set_child_integer("surf_nb", surf_nb) &&
        root->set_child_vector("bottom_left", bottom_left) && root->set_child_vector("top_right", top_right) &&
        root->set_child_string("format", format_ ? format_ : empty.get()) &&
        root->set_child_boolean("in_database", in_database) &&
        root->set_child_string("table_name", or_empty(table_name)) &&
        root->set_child_string("data_name", or_empty(data_name)) &&
        root->set_child_string("key_name", or_empty(key_name)) && root->set_child_string("key", or_empty(key));
    // One failed setter discards the whole tree, so the caller gets either a complete tree, which
    // it then owns, or null.
    if (!ok) {
        kel_object::discard(root);
        return nullptr;
    }
    return root;
}

bool tq_mod_map::load_parameters(kel_data_tree* tree) {
    // The four database texts are cleared before the tree is looked at: a null tree, or one
    // without these children, leaves them null, and compute then refuses a database source. The
    // other settings keep their values when their child is absent.
    table_name.reset();
    key_name.reset();
    data_name.reset();
    key.reset();
    if (!tree) return true;
    (void)tq_mod_gen::load_parameters(tree);
    kel_data_tree* p = child_of_type(tree, "path", kel_dt_path);
    kel_data_tree* a = child_of_type(tree, "absolute", kel_dt_boolean);
    kel_data_tree* b = child_of_type(tree, "base_path", kel_dt_path);
    const bool absolute = a && a->get_boolean();
    // A relative path without its base folder could not be located, so it is passed over and the
    // former path, flag and base stay together unchanged.
    if (p && (absolute || b)) set_path(p->path_value(), absolute, b ? b->path_value() : nullptr);
    if (kel_data_tree* c = child_of_type(tree, "auto_name", kel_dt_boolean)) auto_naming = c->get_boolean() != 0;
    if (kel_data_tree* c = child_of_type(tree, "in_database", kel_dt_boolean)) in_database = c->get_boolean() != 0;
    if (kel_data_tree* c = child_of_type(tree, "id_column", kel_dt_integer))
        id_column = static_cast<std::uint16_t>(c->get_integer());
    if (kel_data_tree* c = child_of_type(tree, "name_column", kel_dt_integer))
        name_column = static_cast<std::uint16_t>(c->get_integer());
    const std::pair<const char*, kel_owned<kel_string>*> texts[] = {
        {"table_name", &table_name}, {"key_name", &key_name}, {"data_name", &data_name}, {"key", &key}};
    for (const auto& [name, field] : texts)
        if (kel_data_tree* c = child_of_type(tree, name, kel_dt_string)) field->reset(kel_new_copy(c->get_string()));
    // Applies to a zero read from the tree and to one already held, so after loading a tree both
    // columns are at least 1.
    if (id_column == 0) id_column = 1;
    if (name_column == 0) name_column = 1;
    return true;
}

// ---- compute

kel_path* tq_mod_map::resolve_map_path() {
    return tq_resolve_located_path(path_.get(), absolute_, base_path_.get(), *this);
}

void tq_mod_map::reset_statistics() {
    entity_nb = pt_nb = line_nb = surf_nb = 0;
    bottom_left = top_right = kel_vector{0, 0, 0};
    format_ = catalogue_text("unkown_format");
}

void tq_mod_map::apply_auto_name() {
    // In database mode the key names the module; otherwise the last component of the stored path
    // does. Components count from 1, so with three of them get_component(3) is the last. Without a
    // key or a component the present name stays.
    if (!auto_naming) return;
    if (in_database) {
        if (key) (void)set_name(key.get());
        return;
    }
    if (path_ && path_->get_component_count() > 0) (void)set_name(path_->get_component(path_->get_component_count()));
}

namespace {

// Gives the object the decimal text of the counter, then counts on.
void number_object(kel_vect_object* o, std::int32_t& counter) {
    // The counter is taken by reference, so successive calls give 1000, 1001, 1002 from a start of
    // 1000.
    const std::string text = std::to_string(counter++);
    kel_string id(text.c_str(), kel_charset_win);
    o->set_id(&id);
}

}  // namespace

void tq_mod_map::number_unidentified(kel_vect_list* map) {
    if (!map) return;
    std::int32_t counter = 1000;
    // Objects that already have an identifier keep it and do not advance the counter: of four
    // objects with only the second identified, the others get 1000, 1001 and 1002.
    for (kel_vect_object* o : *map)
        if (o && !id_of(o)) number_object(o, counter);
}

// Counts the objects by kind, numbers those without identifier and recomputes the map's box in one
// walk. It leaves entity_nb at 0, because compute sets it once the entities are built.
void tq_mod_map::survey_map() {
    entity_nb = pt_nb = line_nb = surf_nb = 0;
    if (!output_map) return;
    std::int32_t counter = 1000;
    bool first = true;
    kel_bounds box;
    // One pass that asks for the objects ahead: on a large map a plain walk
    // waits for each object, its identifier and its last point in turn.
    (void)kel_walk_objects_ahead(*output_map, [&](kel_vect_object* o) {
        // Answering true goes on with the walk, so an empty place does not end the count.
        if (!o) return true;
        if (!id_of(o)) number_object(o, counter);
        // A closed polygon object counts as a surface and an open one as a line. An object that is
        // neither polygon nor point enters no count, yet it is still numbered and still widens the
        // box.
        if (auto* poly = dynamic_cast<kel_vpoly*>(o)) {
            if (poly->is_closed())
                ++surf_nb;
            else
                ++line_nb;
        } else if (dynamic_cast<kel_vpoint*>(o)) {
            ++pt_nb;
        }
        // The box starts as the first object's bounds, which keeps its initial content out of the
        // result. Bounds (2,3)-(5,6) followed by (4,1)-(9,2) give (2,1)-(9,6).
        if (first)
            box = o->bounds;
        else
            box.extend_to_bounds(o->bounds);
        first = false;
        return true;
    });
    // As kel_vect_list::update_bounds leaves the box of a map without object.
    if (first)
        output_map->bounds.min.x = output_map->bounds.min.y = output_map->bounds.max.x = output_map->bounds.max.y = 0.0;
    else
        output_map->bounds = box;
    bottom_left = output_map->bounds.min;
    top_right = output_map->bounds.max;
}

// Takes over the counts and box gathered during the import, which saves a second walk. It numbers
// nothing, so it fits only a survey that found no object without identifier; compute checks that
// before choosing it over survey_map.
void tq_mod_map::take_survey(const kel_map_survey& survey) {
    entity_nb = 0;
    pt_nb = survey.points;
    line_nb = survey.lines;
    surf_nb = survey.surfaces;
    if (!output_map) return;
    // As survey_map leaves the box.
    if (survey.objects == 0)
        output_map->bounds.min.x = output_map->bounds.min.y = output_map->bounds.max.x = output_map->bounds.max.y = 0.0;
    else
        output_map->bounds = survey.box;
    bottom_left = output_map->bounds.min;
    top_right = output_map->bounds.max;
}

namespace {

// Removes the temporary map file of a database fetch when the read is over.
struct temp_file_guard {
    // Stays empty for a map read from the user's own file, which must not be removed.
    std::string name;
    ~temp_file_guard() {
        if (!name.empty()) ::unlink(name.c_str());
    }
};

}  // namespace

// Fetches the map file held in the partner database into a temporary file
// of its own (a fetch never shares its file with another diagram's); its
// path, or null with the messages in the record.
kel_path* tq_mod_map::fetch_database_map(std::string& temp_name) {
    kel_owned<kel_4d_ipc> link = kel_make<kel_4d_ipc>();
    if (!link) return nullptr;
    (void)link->register_outgoing_message("4D_serves_Ostrel");
    link->set_timeout(partner_timeout_ms);
    link->set_string(4, utf8_of(table_name.get()));
    link->set_string(5, utf8_of(data_name.get()));
    link->set_string(6, utf8_of(key_name.get()));
    kel_string empty;
    // The key goes as a value with an empty text beside it, unlike the three names, which are sent
    // as UTF-8 strings.
    link->add_value(5, key.get(), &empty);
    if (!link->call("get_blob")) {
        add_detail_line("err_no_database");
        return nullptr;
    }
    // The call itself went through here; a status other than 0 is the partner's own refusal and is
    // put into the message.
    if (link->status() != 0) {
        add_detail_line("err_database_err", link->status());
        return nullptr;
    }
    kel_owned<kel_path> folder(kel_get_user_folder());
    const char* native = folder ? folder->get_native_text() : nullptr;
    // mkstemp replaces the six X characters in place, so after the call pattern holds the real
    // name of the file.
    std::string pattern = std::string(native && *native ? native : "/tmp") + "/mod_map_tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    // Handed out before anything is written, so the guard in compute removes the file even when
    // the write below fails.
    temp_name = pattern;
    const std::vector<unsigned char>& blob = link->blob();
    std::size_t done = 0;
    while (done < blob.size()) {
        // Blocks hold at most 65536 bytes: a map of 150000 bytes goes out as 65536, 65536 and
        // 18928. A short write advances done by what was really written, and the next turn resumes
        // there.
        const std::size_t block = std::min<std::size_t>(65536, blob.size() - done);
        const ssize_t n = ::write(fd, blob.data() + done, block);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Closed before the size is tested, so the descriptor is released on failure too. The result
    // of close counts because a write error may only show up there.
    const bool closed = ::close(fd) == 0;
    if (done != blob.size() || !closed) return nullptr;
    kel_owned<kel_path> file = kel_make<kel_path>();
    if (!file || !file->set_native_text(temp_name.c_str())) return nullptr;
    return file.release();
}

const kel_string* tq_mod_map::file_refusal() const { return refusal_.get(); }

// Runs the whole read and answers false on a failure or a stop. The output map, the format and the
// automatic name change to those of the new file only after the import has succeeded.
bool tq_mod_map::compute() {
    progress = 0;
    clear_results();
    // The refusal text belongs to one run, so that of an earlier file must not survive into this
    // one.
    refusal_.reset();
    // Lives until compute returns, on every path out, so the temporary file is still there while
    // the import reads it and gone afterwards.
    temp_file_guard temp;
    kel_owned<kel_path> file;
    if (in_database) {
        if (!table_name || !key_name || !data_name || !key) {
            add_detail_line("err_mod_param_not_set");
            add_error("err_database_getmap");
            return false;
        }
        file.reset(fetch_database_map(temp.name));
        if (!file) {
            add_error("err_database_getmap");
            return false;
        }
    } else {
        // An absolute path is enough by itself; a relative one also needs its base folder.
        if (!path_ || (!absolute_ && !base_path_)) {
            add_detail_line("err_mod_param_not_set");
            return false;
        }
        file.reset(resolve_map_path());
        if (!file) {
            add_detail_line("err_map_file_not_openable");
            return false;
        }
    }
    const char* native = file->get_native_text();
    const std::string shown = native ? native : "";
    // Shared ending of a failed or stopped run once the file is located. It answers false so that
    // callers can return its result directly.
    auto fail_located = [&]() {
        if (in_database) {
            add_error("err_database_getmap");
            return false;
        }
        reset_statistics();
        add_error("err_open_read_map", shown.c_str());
        return false;
    };
    // The database fetch above does not look at the stop request, so one made meanwhile takes
    // effect here, before the import is created.
    if (is_stop_requested()) return fail_located();

    kel_owned<kel_map_import> import = kel_make<kel_map_import>();
    if (!import) return fail_located();
    kel_map_file_result read;
    {
        // The inner block ends the loan as soon as the read is over, so importer_ no longer refers
        // to the import when it is destroyed at the end of compute.
        tq_reader_in_use::scope in_use(importer_, import.get());
        // A stop asked for between the check above and the hand-over.
        if (is_stop_requested()) import->request_stop(false);
        read = import->read_map_file(
            {.path = file.get(), .id_column = id_column, .name_column = name_column, .wanted_format = nullptr}, this);
    }
    progress = 100;
    // A stop discards even a map that was read completely. The refusal text is kept only when the
    // read itself failed and the import gave a reason, so it stays null after such a stop.
    if (!read.ok() || is_stop_requested()) {
        if (!read.ok() && import->refusal_text().length() > 0) refusal_.reset(kel_new_copy(&import->refusal_text()));
        return fail_located();
    }
    // The list leaves read here, so it outlives the import's result.
    output_map = read.list.release();
    format_ = catalogue_text(read.format->name_key);
    apply_auto_name();
    kel_error::clear();
    // What the import passed over is shown to the user, not counted as a
    // failure.
    notes().merge(&import->notes(), nullptr);
    // The import counted the objects already: a walk of its own only to
    // number objects without identifier.
    if (read.survey.unidentified == 0)
        take_survey(read.survey);
    else
        survey_map();
    build_entities_from_map();
    // The number of entities built, not the sum of points, lines and surfaces. Both ways of taking
    // the survey set it to 0, so this line must come after them.
    entity_nb = output_entities ? static_cast<std::int32_t>(output_entities->count()) : 0;
    return true;
}
