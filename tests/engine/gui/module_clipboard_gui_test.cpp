// Copy, paste and drop of modules: the payload bytes of both exchange
// formats (also as another program reads them off the clipboard, through
// xclip), where pasted modules land, their unique names, that nothing is
// computed, the messages of an empty clipboard, and drops clamped to the
// diagram's area.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/engine/gui/module_diagram_support.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace module_diagram_test;
using diagram_test::answering_hook;
using strings = std::vector<std::string>;

// The buffer is filled with 0x7f rather than zeros, so a byte GetDataHere leaves unwritten cannot
// pass for the closing NUL that the tests look for. An object of size 0 yields an empty string
// without being asked for data, and a refusal yields a text that fails the prefix checks.
std::string bytes_of(const wxDataObjectSimple& data) {
    std::string out(data.GetDataSize(), '\x7f');
    if (!out.empty() && !data.GetDataHere(out.data())) return "<refused>";
    return out;
}

// The tree of one module's parameters, as the module saves it.
kel_owned<kel_data_tree> saved(dg_mod_gen* module) { return kel_owned<kel_data_tree>(module->save_parameters()); }

// Each format is written to bytes, checked as text, then read into a fresh object. The group
// payload comes first, the single module second, and last the cases in which there is no tree or
// no codes.
TEST(ModuleClipboard, BothFormatsCarryTheTreeTextCrLfAndOneNul) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40, "Town & <Map>");
    kel_owned<kel_data_tree> group = kel_make<kel_data_tree>();
    group->set_name("module_group");
    ASSERT_TRUE(group->set_list_type(kel_dt_untyped_list));
    // release() gives the saved tree up to the group, which owns its children from here on;
    // keeping it in a kel_owned as well would free it twice.
    ASSERT_TRUE(group->add_child(saved(map->module()).release()));

    const dg_modules_data copied(group.get());
    EXPECT_EQ(copied.GetFormat().GetId(), "kel_dg_modules_data");
    const std::string payload = bytes_of(copied);
    ASSERT_GT(payload.size(), 2u);
    EXPECT_EQ(payload.back(), '\0') << "ends with one NUL";
    // strlen stops at the first NUL, so it equals size - 1 only if the last byte is the sole NUL.
    EXPECT_EQ(std::strlen(payload.c_str()), payload.size() - 1) << "size = text + 1, no NUL inside";
    // rfind with position 0 can match only at the very start, which makes it a "starts with" test;
    // the later payload checks use the same form.
    EXPECT_EQ(payload.rfind("0  module_group ", 0), 0u) << payload;
    EXPECT_NE(payload.find("\r\n1    module "), std::string::npos);
    for (std::size_t at = payload.find('\n'); at != std::string::npos; at = payload.find('\n', at + 1))
        EXPECT_EQ(payload[at - 1], '\r') << "every line ends with CR LF, at " << at;
    // The tail must be CR, LF, NUL at size - 3, size - 2 and size - 1: the last line is terminated
    // like the others before the NUL follows.
    EXPECT_EQ(payload[payload.size() - 3], '\r');
    EXPECT_EQ(payload[payload.size() - 2], '\n');
    // The bytes read back give the tree.
    dg_modules_data received;
    // The length passed on includes the NUL, as a receiver gets it from the clipboard.
    ASSERT_TRUE(received.SetData(payload.size(), payload.data()));
    ASSERT_NE(received.tree(), nullptr);
    EXPECT_TRUE(received.tree()->equals(group.get()));
    // The same object is reused on purpose. It still holds the tree of the good payload, and a
    // refused SetData must drop that tree, so that the object offers nothing (size 0) instead of
    // the earlier modules.
    EXPECT_FALSE(received.SetData(5, "\x01\x02zz\x00")) << "bytes that are no tree";
    EXPECT_EQ(received.tree(), nullptr);
    EXPECT_EQ(received.GetDataSize(), 0u);

    // One dragged module: its own tree, its codes read back.
    const dg_moddrop_data dragged(dg_family::map, dg_module_type::none, saved(map->module()).get());
    EXPECT_EQ(dragged.GetFormat().GetId(), "kel_dg_moddrop_data");
    const std::string one = bytes_of(dragged);
    // Here the module itself is the root at level 0, whereas in a copied group it sits at level 1
    // below module_group.
    EXPECT_EQ(one.rfind("0  module ", 0), 0u) << one;
    EXPECT_EQ(one.back(), '\0');
    dg_moddrop_data back;
    ASSERT_TRUE(back.SetData(one.size(), one.data()));
    EXPECT_EQ(back.family, dg_family::map);
    EXPECT_EQ(back.type, dg_module_type::none);
    // A module tree without children holds no codes. The constructor gets 5 and 6, yet the
    // receiver sees 0 for both, which shows that the codes are read from the tree in the payload.
    // The family also has to change from the map left in the object by the previous SetData.
    kel_owned<kel_data_tree> bare = kel_make<kel_data_tree>();
    bare->set_name("module");
    ASSERT_TRUE(bare->set_list_type(kel_dt_untyped_list));
    const std::string no_codes =
        bytes_of(dg_moddrop_data(static_cast<dg_family>(5), static_cast<dg_module_type>(6), bare.get()));
    ASSERT_TRUE(back.SetData(no_codes.size(), no_codes.data()));
    EXPECT_EQ(back.family, dg_family::none) << "a missing child reads as 0";
    EXPECT_EQ(back.type, dg_module_type::none);
    EXPECT_EQ(dg_modules_data().GetDataSize(), 0u) << "nothing to give without a tree";
}

// The sources are linked in a chain and a fourth icon stays unselected, so the test can tell apart
// what a copy takes along (the selected modules) from what it leaves out (links and the rest of
// the diagram).
TEST(ModuleClipboard, PastedModulesLandInTwoRowsWithUniqueNamesAndComputeNothing) {
    module_frame f(wxSize(520, 360));
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 20, 200, "Map");
    dg_diagicon* ab = f.add(dg_family::processing, dg_module_type::calculator, 100, 200, "A B");
    dg_diagicon* town = f.add(dg_family::processing, dg_module_type::calculator, 180, 200, "Town XYZ");
    dg_diagicon* hundred = f.add(dg_family::map, dg_module_type::none, 260, 200, "Map 100");
    f.right_drag(map, ab);
    f.right_drag(ab, town);
    // The two links have posted commands and run modules. Both records are emptied here, so that
    // the checks after the paste see only what the paste caused.
    f.handler->take_posted();
    runs().take();

    // Ctrl+C with three selected: the status first, then the clipboard.
    f.click(map);
    f.click(ab, true);
    f.click(town, true);
    f.key('C', true);
    EXPECT_EQ(f.listener.statuses, strings{"The selected modules have been copied to the clipboard"});
    {
        // What another program reads: the same bytes (the failing flush,
        // no clipboard manager here, left the data with us).
        wxClipboardLocker open(wxTheClipboard);
        // wxClipboardLocker offers only operator!, hence the double negation to get a bool.
        ASSERT_TRUE(!!open);
        wxCustomDataObject raw(wxDataFormat("kel_dg_modules_data"));
        ASSERT_TRUE(wxTheClipboard->GetData(raw));
        const std::string text(static_cast<const char*>(raw.GetData()), raw.GetSize());
        EXPECT_EQ(text.back(), '\0');
        EXPECT_EQ(text.rfind("0  module_group ", 0), 0u);
        dg_modules_data parsed;
        ASSERT_TRUE(parsed.SetData(text.size(), text.data()));
        ASSERT_EQ(parsed.tree()->child_count(), 3u);
    }
    scratch_folder scratch;
    const std::string out = scratch / "xclip.bin";
    // This process still owns the selection, so it has to answer xclip's request itself. The
    // command therefore runs while events are handled; a plain blocking call would leave both
    // sides waiting for each other.
    ASSERT_EQ(
        diagram_test::run_answering("xclip -selection clipboard -t kel_dg_modules_data -o > " + out + " 2>/dev/null"),
        0);
    // Binary mode and stream buffer iterators keep every byte, including CR, LF and the final NUL,
    // which formatted reading could alter or skip.
    std::ifstream file(out, std::ios::binary);
    const std::string outside((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(outside.empty());
    EXPECT_EQ(outside.back(), '\0') << "the NUL reaches other programs";
    EXPECT_EQ(outside.rfind("0  module_group untyped_list", 0), 0u);

    // Pasted with the view scrolled: 40 steps right, two alternating rows.
    f.handler->scroll_x = 200;
    f.handler->scroll_y = 100;
    // Clears the modified flag, so that finding it set below is due to the paste alone.
    f.handler->mark_saved();
    f.key('V', true);
    ASSERT_EQ(f.handler->icons.count(), 7u);
    // The nth pasted module, counted from 0, lands at scroll + (80 + 40n, 80 or 40), the lower row
    // first. With the scroll at 200,100 this gives 280,180, then 320,140, then 360,180. "A B"
    // becomes "A 2" because its short last word gives way to the number, while the three letters
    // of "Town XYZ" stay.
    EXPECT_EQ(f.positions(),
              "Map@20,200 A B@100,200 Town XYZ@180,200 Map 100@260,200 Map 2@280,180 A 2@320,140 Town XYZ 2@360,180");
    EXPECT_EQ(f.group_names(), "Map A B Town XYZ Map 100 Map 2 A 2 Town XYZ 2");
    // icon() counts from 1 and the four sources come first, so 5 to 7 are the pasted ones. Map, A
    // B and Town XYZ were linked to each other, but their copies start without parents, children
    // or arrows.
    for (std::uint32_t i = 5; i <= 7; ++i) {
        dg_diagicon* pasted = f.icon(i);
        EXPECT_EQ(pasted->module()->parent_count() + pasted->module()->child_count(), 0u) << "no links";
        EXPECT_EQ(pasted->arrows->count(), 0u);
        EXPECT_TRUE(pasted->module()->needs_recompute());
        EXPECT_TRUE(pasted->dimmed) << "marked";
        EXPECT_FALSE(pasted->module()->is_done());
    }
    EXPECT_TRUE(f.handler->needs_recompute);
    EXPECT_TRUE(f.handler->modified);
    EXPECT_TRUE(f.handler->take_posted().empty()) << "nothing is posted";
    EXPECT_TRUE(runs().take().empty()) << "nothing computed";

    // A module whose name ends in a long suffix keeps it.
    f.handler->scroll_x = f.handler->scroll_y = 0;
    // A plain click replaces the selection, so this copy holds one module only. It is again the
    // first of its paste and lands at 80,80 with the scroll back at 0.
    f.click(hundred);
    f.key('C', true);
    f.key('V', true);
    EXPECT_EQ(f.label_of(f.icon(8)), "Map 100 2");
    EXPECT_EQ(f.icon(8)->position, kel_vector(80, 80));

    // The document's recompute runs what was flagged, and relabels.
    f.handler->recompute_needed();
    // One command covers all the flagged modules, and the call returns only after it has ended, so
    // the state can be checked at once. Icon 5 is the map copy, a source that needs no input; the
    // copies of the calculators have lost theirs.
    EXPECT_EQ(f.handler->take_posted(), strings{"ALLFROMNEED"});
    EXPECT_FALSE(f.handler->needs_recompute);
    EXPECT_FALSE(f.icon(5)->dimmed);
    EXPECT_TRUE(f.icon(5)->module()->is_done());
}

// What the page composer does with a module it pasted: runs it alone on
// the worker, and leaves what hangs below it alone.
TEST(ModuleClipboard, RunningAPastedModuleComputesItAloneOnTheWorker) {
    module_frame f;
    dg_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 40, "Map");
    f.click(map);
    f.key('C', true);
    f.key('V', true);
    ASSERT_EQ(f.handler->icons.count(), 2u);
    dg_diagicon* pasted = f.icon(2);
    ASSERT_EQ(f.label_of(pasted), "Map 2");
    dg_diagicon* child = f.add(dg_family::processing, dg_module_type::calculator, 200, 40, "Child");
    // link_to builds the link without posting a command, unlike a right drag, so the child is
    // attached while the pasted module still waits for its run.
    ASSERT_TRUE(pasted->link_to(child));
    EXPECT_TRUE(f.handler->take_posted().empty());
    EXPECT_TRUE(runs().take().empty()) << "pasting computes nothing";
    ASSERT_TRUE(pasted->dimmed);

    f.handler->run_module(pasted->module());
    EXPECT_EQ(f.handler->take_posted(), strings{"RUNMODULE"});
    // The run record holds one name: neither the child nor the original "Map" was touched,
    // although the child depends on the module that ran.
    EXPECT_EQ(runs().take(), strings{"Map 2"});
    EXPECT_TRUE(pasted->module()->is_done());
    EXPECT_FALSE(child->module()->is_done()) << "nothing below it";
    EXPECT_FALSE(map->module()->is_done()) << "nor the module it was copied from";
    EXPECT_TRUE(noting(pasted->module())->never_on_interface_thread());
    EXPECT_EQ(noting(pasted->module())->runs_noted(), 1u);
    EXPECT_TRUE(f.handler->worker_idle());
}

// Each row puts the existing names into a fresh diagram, adds one more icon and asks it for a
// unique name. The label and the module's own name must agree afterwards.
TEST(ModuleClipboard, NamesCollidingInTheGroupGetTheNextNumber) {
    struct row {
        strings existing;
        const char* name;
        const char* expected;
    };
    // A last word of one or two characters is replaced by the number, be it digits or a letter;
    // one of three is kept and the number appended. Counting starts at 2 and skips names in use:
    // "X 12" is reduced to "X", "X 2" is taken, so "X 3" results. A space at the very start does
    // not split the name, as " B" shows. Names are compared with case, and one that collides with
    // nothing stays as it is.
    const std::vector<row> rows = {
        {{"Map"}, "Map", "Map 2"},
        {{"Map", "Map 2"}, "Map", "Map 3"},
        {{"Map 2"}, "Map 2", "Map 3"},
        {{"A B"}, "A B", "A 2"},
        {{"Town XYZ"}, "Town XYZ", "Town XYZ 2"},
        {{"Map 100"}, "Map 100", "Map 100 2"},
        {{"X 12", "X 2"}, "X 12", "X 3"},
        {{" B"}, " B", " B 2"},
        {{"map"}, "Map", "Map"},
        {{}, "Map", "Map"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        module_frame f(wxSize(300, 200));
        // x is raised before each use, so the existing icons stand at 60, 100 and so on, in a row
        // above the tested icon at y 120.
        int x = 20;
        for (const std::string& name : r.existing)
            ASSERT_NE(f.add(dg_family::map, dg_module_type::none, x += 40, 40, name.c_str()), nullptr);
        dg_diagicon* icon = f.add(dg_family::map, dg_module_type::none, 20, 120, r.name);
        ASSERT_NE(icon, nullptr);
        icon->make_unique_name();
        EXPECT_EQ(f.label_of(icon), r.expected);
        EXPECT_EQ(diagram_test::text_of(icon->module()->get_name()), r.expected) << "the module takes the label";
    }
    // The counter starts again at each call: Map 2 deleted, the next is Map 2.
    module_frame f(wxSize(300, 200));
    // Without a name the icons get the default label of their kind, made unique in the same way.
    f.add(dg_family::map, dg_module_type::none, 20, 40);
    dg_diagicon* second = f.add(dg_family::map, dg_module_type::none, 80, 40);
    EXPECT_EQ(f.label_of(second), "Map 2");
    f.handler->delete_icon(second);
    EXPECT_EQ(f.label_of(f.add(dg_family::map, dg_module_type::none, 80, 40)), "Map 2");
}

TEST(ModuleClipboard, PastingWithoutModulesSaysSo) {
    {
        wxClipboardLocker open(wxTheClipboard);
        ASSERT_TRUE(!!open);
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject("no modules here"));
    }
    module_frame f;
    f.key('V', true);
    EXPECT_EQ(f.listener.statuses, strings{"No module in the clipboard"});
    EXPECT_EQ(f.handler->icons.count(), 0u);
    // Without a listener, in a box captioned "Message".
    f.handler->set_listener(nullptr);
    // From here on the message appears in a modal box, which the hook answers and records; without
    // it the test would wait for a user.
    answering_hook hook(wxID_OK);
    f.key('V', true);
    EXPECT_EQ(hook.messages, strings{"No module in the clipboard"});
    EXPECT_EQ(hook.captions, strings{"Message"});
    // Text that is no tree, under the modules' own format.
    {
        wxClipboardLocker open(wxTheClipboard);
        auto* bad = new wxCustomDataObject(wxDataFormat("kel_dg_modules_data"));
        // The length 6 counts the byte 0x01, the four letters and the literal's own NUL, so the
        // payload is terminated as the format wants and is refused for its content.
        bad->SetData(6, "\x01junk");
        wxTheClipboard->SetData(bad);
    }
    f.key('V', true);
    EXPECT_EQ(hook.messages.size(), 2u);
    EXPECT_EQ(f.handler->icons.count(), 0u);
    // Copying nothing does nothing.
    f.handler->set_listener(&f.listener);
    f.key('C', true);
    // Still the single status from the first paste: the two messages after it went to the box, and
    // a copy without a selection neither reports nor replaces anything.
    EXPECT_EQ(f.listener.statuses.size(), 1u);
}

// Four children go in and one comes out. Refusing a child must not stop the loop, and must leave
// neither an icon nor a module behind.
TEST(ModuleClipboard, APastedTreeFromElsewhereYieldsOnlyTheModulesThatLoad) {
    module_frame f;
    dg_diagicon* model = f.add(dg_family::map, dg_module_type::none, 40, 40, "Good");
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    root->set_name("module_group");
    ASSERT_TRUE(root->set_list_type(kel_dt_untyped_list));
    // A plain number, a module of an unknown code, one without its name,
    // then a sound one.
    kel_data_tree* number = kel_create<kel_data_tree>();
    number->set_name("module");
    number->set_integer(101);
    ASSERT_TRUE(root->add_child(number));
    kel_data_tree* unknown = saved(model->module()).release();
    ASSERT_TRUE(unknown->set_child_integer("mod_type", 999));
    ASSERT_TRUE(root->add_child(unknown));
    kel_data_tree* nameless = saved(model->module()).release();
    // Everything but the name is intact, so this child gets past the code check that stops the one
    // before it.
    nameless->delete_child(nameless->find_child_named("mod_name"));
    ASSERT_TRUE(root->add_child(nameless));
    ASSERT_TRUE(root->add_child(saved(model->module()).release()));
    EXPECT_EQ(f.handler->paste_modules(root.get()), 1u);
    ASSERT_EQ(f.handler->icons.count(), 2u);
    EXPECT_EQ(f.label_of(f.icon(2)), "Good 2");
    // The place follows from the child's index, not from the number of modules loaded: index 3
    // gives 80 + 3 * 40 = 200 in the row at 40. Refused children leave gaps.
    EXPECT_EQ(f.icon(2)->position, kel_vector(200, 40)) << "placed as the fourth child";
    EXPECT_EQ(f.handler->group()->count(), 2u) << "the refused modules went with their icons";
}

// A dropped module's payload as the drop target receives it.
void receive(dg_modorfiledrop_data& into, dg_mod_gen* module) {
    // The module is turned into bytes and read back, as in a real drag, so the drop works on a
    // parsed copy and not on the model's own tree.
    kel_owned<kel_data_tree> tree = saved(module);
    const std::string bytes = bytes_of(dg_moddrop_data(module->family(), module->type(), tree.get()));
    ASSERT_TRUE(into.SetData(wxDataFormat("kel_dg_moddrop_data"), bytes.size(), bytes.data()));
    ASSERT_FALSE(into.file_drop);
}

TEST(ModuleClipboard, DropsLandCentredOnThePointAndStayInsideTheArea) {
    module_frame f;
    dg_diagicon* model = f.add(dg_family::processing, dg_module_type::calculator, 40, 40, "Classes");
    struct row {
        std::int32_t scroll_x, scroll_y, x, y;
        kel_vector expected;
    };
    // The position is scroll + point - 12 on each axis, 12 being half an icon, and is then
    // clamped. 100,60 gives 88,48; the point 0,0 would give -12 and is held at 0; 2900 + 150 - 12
    // = 3038 is held at 2976; 10 + 5 - 12 = 3 stays.
    for (const row& r : {row{0, 0, 0, 0, {0, 0}}, row{0, 0, 100, 60, {88, 48}}, row{2900, 2950, 150, 100, {2976, 2976}},
                         row{10, 20, 5, 300, {3, 308}}}) {
        SCOPED_TRACE(r.x);
        f.handler->scroll_x = r.scroll_x;
        f.handler->scroll_y = r.scroll_y;
        dg_modorfiledrop_data data;
        receive(data, model->module());
        // Set as if the drag had begun on an icon of this same diagram; the drop has to clear it,
        // or the next mouse move would find an icon still pressed.
        f.handler->pressed_icon = model;
        f.handler->drop(data, r.x, r.y);
        dg_diagicon* dropped = f.icon(f.handler->icons.count());
        ASSERT_NE(dropped, model);
        EXPECT_EQ(dropped->position, r.expected);
        EXPECT_EQ(f.handler->pressed_icon, nullptr) << "the pending drag is over";
        EXPECT_TRUE(dropped->module()->needs_recompute());
        EXPECT_TRUE(dropped->dimmed);
    }
    EXPECT_EQ(f.label_of(f.icon(2)), "Classes 2");
    EXPECT_EQ(f.label_of(f.icon(3)), "Classes 3");
    EXPECT_TRUE(f.handler->take_posted().empty());
    EXPECT_TRUE(runs().take().empty());

    // A diagram that takes no paste takes no drop, module or files alike.
    f.handler->paste_enabled = false;
    // Five icons by now, the model and four drops; each of the refused drops below must leave this
    // number unchanged.
    const std::uint32_t before = f.handler->icons.count();
    dg_modorfiledrop_data data;
    receive(data, model->module());
    f.handler->drop(data, 50, 50);
    EXPECT_EQ(f.handler->icons.count(), before);
    dg_moddrop_tgt* target = static_cast<dg_moddrop_tgt*>(f.window->GetDropTarget());
    ASSERT_NE(target, nullptr);
    // The target answers already while the pointer hovers, so the user sees the refusal before
    // letting go. The flag is read at each call: setting it again is enough for the same target to
    // accept.
    EXPECT_EQ(target->OnDragOver(10, 10, wxDragCopy), wxDragNone);
    f.handler->paste_enabled = true;
    EXPECT_EQ(target->OnDragOver(10, 10, wxDragCopy), wxDragCopy);

    // Files go to on_drop_files (nothing here); a code the factory does
    // not make leaves no icon.
    dg_modorfiledrop_data files;
    // wxFileDataObject serves only to produce the bytes of a file list in the platform's own
    // layout, which the drop data then receives under the file name format.
    wxFileDataObject names;
    names.AddFile("/tmp/a.shp");
    std::string file_bytes(names.GetDataSize(), '\0');
    ASSERT_TRUE(names.GetDataHere(file_bytes.data()));
    ASSERT_TRUE(files.SetData(wxDataFormat(wxDF_FILENAME), file_bytes.size(), file_bytes.data()));
    EXPECT_TRUE(files.file_drop);
    f.handler->drop(files, 50, 50);
    EXPECT_EQ(f.handler->icons.count(), before);
    dg_modorfiledrop_data unknown;
    kel_owned<kel_data_tree> tree = saved(model->module());
    // The code is changed in the tree as well as in the constructor's argument, because the
    // receiving side takes it from the tree.
    ASSERT_TRUE(tree->set_child_integer("mod_type", 106));
    const std::string bytes = bytes_of(dg_moddrop_data(static_cast<dg_family>(106), dg_module_type::none, tree.get()));
    ASSERT_TRUE(unknown.SetData(wxDataFormat("kel_dg_moddrop_data"), bytes.size(), bytes.data()));
    f.handler->drop(unknown, 50, 50);
    EXPECT_EQ(f.handler->icons.count(), before);
}

TEST(ModuleClipboard, ADraggedIconCarriesItsModule) {
    module_frame f;
    dg_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 40, "Classes");
    // A value other than the default, so that finding 7 in the payload proves that the drag saved
    // this module's current parameters.
    noting(relay->module())->level = 7;
    std::unique_ptr<wxDataObject> data = f.handler->make_drag_data(relay);
    // make_drag_data returns the general wxDataObject, owned by the caller; the cast shows that it
    // is the single-module format and not the group format of a copy.
    auto* module = dynamic_cast<dg_moddrop_data*>(data.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->family, dg_family::processing);
    EXPECT_EQ(module->type, dg_module_type::calculator);
    ASSERT_NE(module->tree(), nullptr);
    EXPECT_EQ(module->tree()->get_child_integer("test_level"), 7);
    EXPECT_EQ(diagram_test::text_of(module->tree()->get_child_string("mod_name")), "Classes");
}

}  // namespace
