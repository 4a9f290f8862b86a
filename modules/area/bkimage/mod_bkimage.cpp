/*
 * Reads a VXF file as a background drawing for the map. The parameters are a path, a flag telling
 * whether it is absolute, and the base folder for a relative one; compute resolves them, reads the
 * file and moves its objects into the drawing, with one rectangle per object in the output map.
 * While the read runs, reader_ gives stop requests, progress and status queries access to the
 * reader.
 */
#include "modules/area/bkimage/mod_bkimage.h"

#include <chrono>
#include <string>
#include <thread>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vrect.h"
#include "mapfiles/vxf/vxf_file.h"

namespace {

// An XPM picture: the first string gives 24 columns, 24 rows, 5 colours and 1 character per pixel,
// and the colour lines and rows that follow must keep to it.
const char* const bkimage_icon[] = {
    "24 24 5 1",
    ". c None",
    "# c #303030",
    "s c #9CC3E6",
    "g c #7DB06B",
    "y c #E8D27A",
    "........................",
    "........................",
    "..####################..",
    "..#ssssssssssssssssss#..",
    "..#ssssssssssssssssss#..",
    "..#sssssssssssyyysss#...",
    "..#ssssssssssyyyyyss#...",
    "..#sssssssssssyyysss#...",
    "..#ssssssssssssssssss#..",
    "..#ssssssgsssssssssss#..",
    "..#sssssgggssssssssss#..",
    "..#ssssgggggsssssgsss#..",
    "..#sssgggggggsssgggss#..",
    "..#ssgggggggggsgggggs#..",
    "..#sgggggggggggggggggg#.",
    "..#ggggggggggggggggggg#.",
    "..#ggggggggggggggggggg#.",
    "..#ggggggggggggggggggg#.",
    "..####################..",
    "........................",
    "........................",
    "........................",
    "........................",
    "........................",
};

// A rectangle over the object's box, with its identifier; null when memory
// runs out.
kel_vrect* box_of(const kel_vect_object& object) {
    kel_owned<kel_vrect> rect = kel_make<kel_vrect>();
    if (!rect) return nullptr;
    const kel_bounds& box = object.bounds;
    rect->move_to(box.min);
    rect->set_size(box.max.x - box.min.x, box.max.y - box.min.y);
    if (const kel_gid* id = object.get_id()) rect->set_id(id->text);
    // The caller becomes the owner; until here an early return would free the rectangle.
    return rect.release();
}

}  // namespace

tq_mod_bkimage::tq_mod_bkimage(dg_mod_group* group) : tq_mod_prj(group) {
    // The same pair under which tq_register_area_modules enters this class and its panel.
    set_codes(dg_family::representation, dg_module_type::background_image);
    map_owned = true;
    // The base folder comes first because the default path is built as a copy of it with one
    // component added.
    base_path_.reset(kel_get_current_directory());
    path_.reset(kel_new_copy(base_path_.get()));
    if (!path_ || !base_path_ || !path_->append_component(kel_message_text("mod_bkimage_key")) ||
        !set_name(kel_message_text("mod_bkimage_key")))
        valid = false;
}

tq_mod_bkimage::~tq_mod_bkimage() = default;

void tq_mod_bkimage::declare_ports() {
    tq_mod_prj::declare_ports();
    // Set after the base class has declared its ports, so that these zero totals are the ones that
    // stay.
    set_input_totals(0, 0);
}

const char* const* tq_mod_bkimage::icon_picture() { return bkimage_icon; }

void tq_mod_bkimage::set_path(const kel_path* path, bool absolute, const kel_path* base) {
    set_located_path(path_, absolute_, base_path_, path, absolute, base);
}

void tq_mod_bkimage::set_base_path(const kel_path* folder) {
    // An absolute path does not depend on a folder, so its base is left alone; a null folder
    // changes nothing either.
    if (!absolute_ && folder) base_path_.reset(kel_new_copy(folder));
}

kel_path* tq_mod_bkimage::full_path() {
    return tq_resolve_located_path(path_.get(), absolute_, base_path_.get(), *this);
}

// ---- the work part

void tq_mod_bkimage::request_stop(bool wait) {
    // The reader is told first, as it is the one doing the long work. The flag also covers the
    // time when no reader is registered, and compute looks at it after the read.
    reader_.request_stop();
    stop_requested = true;
    if (!wait) return;
    while (run_in_progress()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

double tq_mod_bkimage::get_progress() const {
    // Outside a read the callback gets null, and the progress is then 0.
    return reader_.with_reader([](const kel_work* reader) { return reader ? reader->get_progress() : 0.0; });
}

kel_owned<kel_string> tq_mod_bkimage::get_status() const {
    return reader_.with_reader(
        [this](const kel_work* reader) { return reader ? reader->get_status() : kel_work::get_status(); });
}

// ---- parameters

kel_data_tree* tq_mod_bkimage::save_parameters() {
    kel_data_tree* root = tq_mod_prj::save_parameters();
    if (!root) return nullptr;
    // The caller gets a complete tree or none: a half-filled one is discarded.
    if (!root->set_child_path("path", path_.get()) || !root->set_child_boolean("absolute", absolute_) ||
        !root->set_child_path("base_path", base_path_.get())) {
        kel_object::discard(root);
        return nullptr;
    }
    return root;
}

bool tq_mod_bkimage::load_parameters(kel_data_tree* tree) {
    if (!tree) return true;
    (void)tq_mod_prj::load_parameters(tree);
    kel_data_tree* p = kel_dt_typed_child(tree, "path", kel_dt_path);
    kel_data_tree* a = kel_dt_typed_child(tree, "absolute", kel_dt_boolean);
    kel_data_tree* b = kel_dt_typed_child(tree, "base_path", kel_dt_path);
    const bool absolute = a && a->get_boolean();
    // A relative path is accepted only together with its base folder. With "absolute" false or
    // missing and no "base_path", the stored path is ignored and the present one stays.
    if (p && (absolute || b)) set_path(p->path_value(), absolute, b ? b->path_value() : nullptr);
    return true;
}

// ---- compute

bool tq_mod_bkimage::compute() {
    progress = 0;
    clear_results();
    // An absolute path needs no base folder; a relative one cannot be resolved without it.
    if (!path_ || (!absolute_ && !base_path_)) {
        add_detail_line("err_mod_param_not_set");
        return false;
    }
    kel_owned<kel_path> file(full_path());
    if (!file) {
        add_detail_line("err_map_file_not_openable");
        return false;
    }
    const char* native = file->get_native_text();
    const std::string shown = native ? native : "";

    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    bool ok = store && store->open_read(file.get());
    if (ok) {
        kel_owned<kel_vxf_file> reader = kel_make<kel_vxf_file>();
        kel_owned<kel_vect_list> read;
        if (reader) {
            // Registers the reader just for the duration of read_map. The scope ends before the
            // reader is destroyed, so a stop or progress request never reaches a dead one.
            tq_reader_in_use::scope in_use(reader_, reader.get());
            read.reset(reader->read_map(store.get()));
        }
        progress = 100;
        // A stop counts as a failure even if the reader handed back a list, but those objects are
        // still moved below.
        if (is_stop_requested() || !read) {
            add_detail_line("err_map_no_image");
            const kel_string vxf("VXF", kel_charset_win), vxf_store("VXF:Store", kel_charset_win);
            // The messages of reader and store are taken over here, before both objects go away.
            if (reader) merge(reader.get(), &vxf);
            merge(store.get(), &vxf_store);
            ok = false;
        }
        // The objects move into the drawing, each leaving its box in the
        // output map; a stopped read keeps what it handed back.
        kel_owned<kel_vect_list> boxes = read ? kel_make<kel_vect_list>() : nullptr;
        // With nowhere to put them, the objects are deleted here along with the list's contents.
        if (read && (!boxes || !map_drawing())) {
            read->delete_all();
            ok = false;
        } else if (read) {
            // An append that fails discards its object, so the loop can go on without leaking.
            // Afterwards the list is emptied without deleting, because the drawing now owns the
            // objects.
            for (kel_vect_object* object : *read) {
                if (!object) continue;
                kel_vrect* box = box_of(*object);
                if (!box || !boxes->append_or_discard(box)) ok = false;
                if (!map_drawing()->append_or_discard(object)) ok = false;
            }
            (void)read->remove_all();
            output_map = boxes.release();
        }
        (void)store->close();
    }
    if (ok) {
        // Runs once the output map is in place, since the entities are built from it.
        build_entities_from_map();
        kel_error::clear();
        return true;
    }
    // The general message with the file's path comes after the detail lines added above.
    add_error("err_open_read_map", shown.c_str());
    return false;
}
