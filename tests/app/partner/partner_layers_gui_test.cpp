// The layers of a STAR request brought into a document's diagram: STAR map
// modules named and given their maps, added with their outline, page and
// data modules, reopened without duplicates, and stored partner data that
// are invalid refusing the opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/document/document_file.h"
#include "app/partner/star_link.h"
#include "base/text/error.h"
#include "tests/app/frame/frame_test_support.h"

using namespace frame_test;

namespace {

// A STAR map module that notes the map it is given.
struct star_map_module : pictured_module {
    explicit star_map_module(dg_mod_group* g)
        : pictured_module(g, source_ports(), dg_family::partner_map, dg_module_type::none, "STAR Map", "#E0B040") {}
    // Keeps the native text of the path, so that map_files can compare it with plain strings. A
    // null path, or one that cannot be copied, leaves the earlier text in place.
    void set_map_path(const kel_path* path, bool, const kel_path*) override {
        kel_path copy;
        if (path && copy.assign(path)) file = copy.get_native_text();
    }
    std::string file;
};

// A data module that reads the file it is given.
struct file_data_module : pictured_module {
    explicit file_data_module(dg_mod_group* g)
        : pictured_module(g, relay_ports(), dg_family::data, dg_module_type::none, "Datas", "#30A030") {}
    // Replaces any earlier file with its own copy and notes the type it was linked with, which the
    // first test checks.
    void link_data_file(const kel_path* path, dg_data_type type) override {
        file.reset(kel_new_copy(path));
        kind = type;
    }
    // Each call makes a new copy for the caller to own, or gives null while no file is linked.
    kel_path* data_file_path() const override { return file ? kel_new_copy(file.get()) : nullptr; }
    kel_data_tree* save_parameters() override {
        // The owner frees the tree if the path cannot be stored; release hands it to the caller
        // only once it is complete.
        kel_owned<kel_data_tree> tree(pictured_module::save_parameters());
        if (tree && file && !tree->set_child_path("path", file.get())) return nullptr;
        return tree.release();
    }
    bool load_parameters(kel_data_tree* tree) override {
        if (!pictured_module::load_parameters(tree)) return false;
        // A tree without a "path" child still loads, since save_parameters writes that child only
        // when a file is linked. The type is not stored, so after a reload kind stays none unless
        // link_data_file is called again.
        kel_data_tree* p = tree->find_child_named("path");
        if (p && p->path_value()) file.reset(kel_new_copy(p->path_value()));
        return true;
    }
    kel_owned<kel_path> file;
    dg_data_type kind = dg_data_type::none;
};

// Sets up the application context for one test and puts the former one back at the end. The order
// of members matters: saved is filled before the constructor body overwrites the context, and
// prefs, built on db, is destroyed before it. The scratch folder holding the database file
// outlives both.
struct star_context {
    star_context() : saved(tq_app()) {
        // These are EXPECT checks because the ASSERT macros return a value expression and cannot
        // be used in a constructor.
        EXPECT_TRUE(builder.register_module(dg_family::map, dg_module_type::none, tq_make_module<map_module>));
        EXPECT_TRUE(
            builder.register_module(dg_family::partner_map, dg_module_type::none, tq_make_module<star_map_module>));
        EXPECT_TRUE(
            builder.register_module(dg_family::partner_data, dg_module_type::none, tq_make_module<star_module>));
        EXPECT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<file_data_module>));
        EXPECT_TRUE(builder.register_module(dg_family::representation, dg_module_type::outlines,
                                            tq_make_module<outlines_module>));
        EXPECT_TRUE(builder.register_module(dg_family::page, dg_module_type::none, tq_make_module<page_module>));
        db = kel_make<kel_db>();
        // If the database does not open, prefs stays null and the context below receives that null
        // pointer.
        if (db && db->open_file((folder / "prefdb").c_str(), 1)) prefs = kel_make<kel_prefman>(db.get());
        tq_app().builder = &builder;
        tq_app().prefs = prefs.get();
        tq_app().help_topics = nullptr;
    }
    // Runs before the members are destroyed, so the global context no longer points to builder or
    // prefs when they go.
    ~star_context() { tq_app() = saved; }

    tq_app_context saved;
    scratch_folder folder;
    tq_mod_builder builder;
    kel_owned<kel_db> db;
    kel_owned<kel_prefman> prefs;
};

// The three map paths differ on purpose: relative with "\", relative with "/", and absolute. Only
// the second layer has a data file, so just one data module is expected from it.
std::string three_layers(const std::string& folder) {
    return "<open_diag version=\"1\" folder_path=\"" + folder +
           "\" diag_name=\"study.tq\"><odbc_source name=\"src\"/>"
           "<category table_name=\"T1\"><keyfield name=\"id\"/><field name=\"POP\"/></category>"
           "<layer module_name=\"Communes\"><map path=\"maps\\communes.vxf\"/></layer>"
           "<layer module_name=\"Regions\"><map path=\"maps/regions.vxf\"/><data path=\"data\\regions.txt\"/></layer>"
           "<layer module_name=\"Country\"><map path=\"/elsewhere/country.vxf\"/></layer>"
           "</open_diag>";
}

// Opens the document in a new frame with the request pending on the link,
// as the controller does while it serves "open_diag".
bool open_with_request(tq_auimain_handler& controller, shown_frame& f, const std::string& file,
                       const std::string& xml) {
    // Without a started link there is nowhere to put a request, so the opening is not tried.
    kel_star_ipc* link = controller.star_link();
    if (!link) return false;
    // The record has to be read before open_path, because the opening document picks up what is
    // pending on the link. An empty xml skips this step and stands for a user opening the file.
    if (!xml.empty() && !link->read_record("open_diag", xml.data(), static_cast<std::uint32_t>(xml.size())))
        return false;
    const bool opened = f.doc()->open_path(path_of(file).get());
    // Reset whether or not the opening succeeded, so that the request cannot reach the next
    // document opened; the result is kept beforehand.
    link->reset();
    return opened;
}

// Joins the map files with single spaces in the order of the group's modules. Modules of other
// kinds fail the cast and are skipped.
std::string map_files(shown_frame& f) {
    std::string out;
    for (dg_mod_gen* m : f.handler()->group()->modules())
        if (auto* s = dynamic_cast<star_map_module*>(m)) out += (out.empty() ? "" : " ") + s->file;
    return out;
}

TEST(PartnerLayers, ARequestShapesTheDiagramAndAReopeningAddsNothing) {
    star_context context;
    tq_auimain_handler controller;
    scratch_folder runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // XDG_RUNTIME_DIR is set just before this, so that the link starts in the test's own scratch
    // directory and not in the session's.
    ASSERT_TRUE(controller.start_star_link());
    scratch_folder project;
    const std::string file = project.file("study.tq");
    std::string first_modules;
    {
        shown_frame f(controller);
        // The position 40,50 serves as a marker: finding a layer's name there later shows that
        // this module was reused and not replaced by a new one.
        ASSERT_TRUE(f.add(dg_family::partner_map, dg_module_type::none, 40, 50));
        // save takes no path, so the document must be given one first.
        f.doc()->set_path(path_of(file).get());
        f.doc()->save();
    }

    // Opened by the partner: the module takes layer 1; layers 2 and 3 are
    // added with their outlines and one page module that both feed; layer
    // 2's data file gets a data module.
    {
        shown_frame f(controller);
        ASSERT_TRUE(open_with_request(controller, f, file, three_layers(project.path())));
        const std::string modules = f.modules();
        // Added map modules start at 30,30 and the next one stands 60 further right, at 90,30. The
        // numbers in brackets are the modules that feed one: Regions comes second, hence [2] on
        // its data and outlines modules, and [4,7] on the shared page module.
        EXPECT_NE(modules.find("Communes@40,50 Regions@30,30"), std::string::npos) << modules;
        // The data module's name keeps the "\" of the request, although the file it reads is
        // resolved to a native path.
        EXPECT_NE(modules.find("data\\regions.txt (1)@60,90[2]"), std::string::npos) << modules;
        EXPECT_NE(modules.find("Outlines@30,150[2]"), std::string::npos) << modules;
        EXPECT_NE(modules.find("Displaying@30,210[4,7]"), std::string::npos) << modules;
        EXPECT_NE(modules.find("Country@90,30"), std::string::npos) << modules;
        // The first two paths are joined to the request's folder, "maps\communes.vxf" becoming
        // "maps/communes.vxf" below it. The absolute third path ignores the folder.
        EXPECT_EQ(map_files(f), project.path() + "/maps/communes.vxf " + project.path() + "/maps/regions.vxf " +
                                    "/elsewhere/country.vxf");
        EXPECT_TRUE(f.handler()->modified);
        // The request is kept with the group, so the save below writes it to the file. The later
        // reopening without a request depends on it.
        ASSERT_TRUE(f.handler()->group()->extra_data());
        f.doc()->save();
        EXPECT_FALSE(f.handler()->modified);
        // Taken after the save, as the exact text that the reopened diagram has to give back.
        first_modules = f.modules();
        // The data module reads the layer's file, resolved in the folder.
        for (dg_mod_gen* m : f.handler()->group()->modules())
            if (auto* d = dynamic_cast<file_data_module*>(m)) {
                ASSERT_TRUE(d->file);
                EXPECT_STREQ(d->file->get_native_text(), (project.path() + "/data/regions.txt").c_str());
                // This must be checked in the frame where the file was linked, since the module
                // does not save its type.
                EXPECT_EQ(d->kind, dg_data_type::qualitative);
            }
    }

    // Reopened by the user: the stored request applies again and adds
    // nothing (the data file is recognised), the document is not modified.
    {
        shown_frame f(controller);
        ASSERT_TRUE(open_with_request(controller, f, file, ""));
        // The whole text is compared, so an extra module, a moved one or a changed link would all
        // show.
        EXPECT_EQ(f.modules(), first_modules);
        EXPECT_FALSE(f.handler()->modified);
    }

    // Reopened by the partner with one layer: the other STAR map modules go
    // with their links; the document is modified.
    {
        // The file still holds the three layers saved in the first partner opening, so this
        // request has two layers fewer than the stored diagram.
        shown_frame f(controller);
        const std::string one_layer =
            "<open_diag version=\"1\" folder_path=\"" + project.path() +
            "\" diag_name=\"study.tq\"><odbc_source name=\"src\"/>"
            "<category table_name=\"T1\"><keyfield name=\"id\"/><field name=\"POP\"/></category>"
            "<layer module_name=\"Only\"><map path=\"one.vxf\"/></layer></open_diag>";
        ASSERT_TRUE(open_with_request(controller, f, file, one_layer));
        const std::string modules = f.modules();
        // The first layer takes over the module at 40,50 again, which now bears the new name
        // instead of "Communes".
        EXPECT_NE(modules.find("Only@40,50"), std::string::npos) << modules;
        EXPECT_EQ(modules.find("Regions"), std::string::npos) << modules;
        EXPECT_EQ(modules.find("Country"), std::string::npos) << modules;
        EXPECT_TRUE(f.handler()->modified);
    }
    controller.stop_star_link();
}

TEST(PartnerLayers, InvalidStoredPartnerDataRefuseTheOpening) {
    star_context context;
    tq_auimain_handler controller;
    scratch_folder runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ASSERT_TRUE(controller.start_star_link());
    scratch_folder project;
    const std::string file = project.file("broken.tq");
    {
        shown_frame f(controller);
        ASSERT_TRUE(f.add(dg_family::partner_map, dg_module_type::none, 40, 50));
        // Well-formed XML, so it parses into a tree, but it has no folder, document name, source,
        // category or layer.
        const std::string broken = "<open_diag version=\"1\"/>";
        kel_owned<kel_error> errors = kel_make<kel_error>();
        // Setting the tree directly on the group bypasses the checks made on a request, which is
        // how invalid data get into a saved file.
        f.handler()->group()->set_extra_data(kel_owned<kel_data_tree>(
            kel_data_tree_read_xml_memory(broken.data(), static_cast<std::uint32_t>(broken.size()), errors.get())));
        f.doc()->set_path(path_of(file).get());
        f.doc()->save();
    }
    kel_owned<kel_error> error = kel_make<kel_error>();
    {
        shown_frame f(controller);
        // Called directly, not through open_path, so that the error it fills can be examined
        // below.
        EXPECT_FALSE(f.doc()->read_document(path_of(file).get(), error.get()));
        // A refused opening must leave the frame's document as if nothing had been read: no path,
        // and not even the map module that the file contains.
        EXPECT_EQ(f.doc()->path(), nullptr);
        EXPECT_EQ(f.handler()->group()->count(), 0u);
        kel_owned<kel_string> report(error->make_text_report(nullptr));
        EXPECT_NE(report->to_utf8().find("Informations on STAR datas are not correct"), std::string::npos)
            << report->to_utf8();
    }
    // Opened by the partner with a valid request: the invalid data are
    // replaced.
    {
        shown_frame f(controller);
        // The same file was refused above with no request pending; the pending request is the only
        // difference here.
        ASSERT_TRUE(open_with_request(controller, f, file, three_layers(project.path())));
        EXPECT_TRUE(f.handler()->modified);
        EXPECT_NE(f.modules().find("Communes@40,50"), std::string::npos) << f.modules();
    }
    controller.stop_star_link();
}

// The controller serving the link's requests: a refused request leaves
// nothing pending for the document the user opens next; a valid one opens
// its document in a frame and answers with the diagram's report.
TEST(PartnerLayers, TheControllerServesRequestsAndNothingStaysPending) {
    star_context context;
    tq_auimain_handler controller;
    scratch_folder runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ASSERT_TRUE(controller.start_star_link());
    kel_star_ipc* link = controller.star_link();
    ASSERT_NE(link, nullptr);
    scratch_folder project;
    const std::string file = project.file("study.tq");
    {
        shown_frame f(controller);
        ASSERT_TRUE(f.add(dg_family::partner_map, dg_module_type::none, 40, 50));
        // Saved without any partner data, so extra data found after a later opening could only
        // come from a request left on the link.
        f.doc()->set_path(path_of(file).get());
        f.doc()->save();
    }
    kel_string open_diag("open_diag");
    const std::string refused = "<open_diag version=\"1\"/>";
    // Reading succeeds because the XML is well formed; the missing content is refused only when
    // the request is served.
    ASSERT_TRUE(link->read_record("open_diag", refused.data(), static_cast<std::uint32_t>(refused.size())));
    controller.on_request(&open_diag, link);
    EXPECT_EQ(link->reply(), "ERR2002 : Informations on STAR datas are not correct");
    EXPECT_FALSE(link->open_pending());
    {
        shown_frame f(controller);
        ASSERT_TRUE(f.doc()->open_path(path_of(file).get()));
        EXPECT_EQ(f.handler()->group()->extra_data(), nullptr) << "the refused request stayed out";
        EXPECT_FALSE(f.handler()->modified);
    }

    const std::string valid = three_layers(project.path());
    ASSERT_TRUE(link->read_record("open_diag", valid.data(), static_cast<std::uint32_t>(valid.size())));
    // Counted before serving, so that exactly one new frame is proved and the last in the list can
    // be taken as that frame.
    const std::size_t frames_before = controller.frames().size();
    controller.on_request(&open_diag, link);
    EXPECT_EQ(link->reply().rfind("<html><body>", 0), 0u) << link->reply();
    EXPECT_FALSE(link->open_pending());
    ASSERT_EQ(controller.frames().size(), frames_before + 1);
    tq_auimain* opened = controller.frames().back();
    EXPECT_TRUE(opened->doc->handler()->group()->extra_data());
    EXPECT_TRUE(opened->doc->handler()->modified);
    // The same document again: already open.
    ASSERT_TRUE(link->read_record("open_diag", valid.data(), static_cast<std::uint32_t>(valid.size())));
    controller.on_request(&open_diag, link);
    EXPECT_EQ(link->reply(), "ERR2003 : The specified document is already opened");
    // The controller made this frame, so no shown_frame disposes of it. The test clears the
    // modified flag that the request set, destroys the frame and lets events settle before
    // stopping the link.
    opened->doc->handler()->set_modified(false);
    opened->Destroy();
    settle(50);
    controller.stop_star_link();
}

}  // namespace
