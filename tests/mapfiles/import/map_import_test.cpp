// The map import: formats tried in their order, the filter of a file
// dialog, merged reports, the layer value, progress, status and stop reaching
// the reader in use, and the VXF reader through the standard registry.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "base/io/path.h"
#include "mapfiles/export/vxf_export.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/import/map_reader.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

namespace {

// What a test reader does, by its order.
struct script {
    bool opens = true;
    enum { refuses, accepts, empty, waits_for_stop } read = refuses;
    std::uint16_t layer_value = 1;
};

std::mutex log_lock;
std::vector<std::string> call_log;
std::map<int, script> scripts;
kel_map_request last_request;

void note(const std::string& call) {
    std::lock_guard<std::mutex> hold(log_lock);
    call_log.push_back(call);
}

class test_reader : public kel_map_reader {
public:
    explicit test_reader(int order) : order_(order) {}

    bool open_file(kel_map_request&) override {
        note("open" + std::to_string(order_));
        return scripts[order_].opens;
    }
    kel_vect_list* read_file(kel_map_request& request) override {
        note("read" + std::to_string(order_));
        last_request = request;
        begin_read();
        const script s = scripts[order_];
        kel_vect_list* list = kel_create<kel_vect_list>();
        bool ok = true;
        if (s.read == script::refuses) {
            add_detail_line("err_vxf_entity_length");
            ok = false;
        } else if (s.read == script::accepts) {
            list->append_object(new_poly({{0, 0}, {double(order_), 1}}));
            request.layer_value = s.layer_value;
        } else if (s.read == script::waits_for_stop) {
            text status_text("reading");
            (void)set_status(&status_text);
            progress = 42.0;
            while (!is_stop_requested()) kel_sleep_ms(1);
            ok = false;
        }
        return end_read(list, ok, "err_bna_not_bna", "line_position", 10 * order_);
    }
    void close_file() override { note("close" + std::to_string(order_)); }

private:
    int order_;
};

template <int N>
kel_map_reader* make_test_reader() {
    return kel_create<test_reader>(N);
}
kel_map_reader* make_nothing() { return nullptr; }

kel_map_format entry(std::uint16_t order, const char* pattern, const char* name, kel_map_reader_maker make) {
    kel_map_format f;
    f.order = order;
    f.pattern_key = pattern;
    f.format_key = pattern;
    f.name_key = name;
    f.make = make;
    return f;
}

// Four formats, added out of order: 1 NUM, 2 BNA, 3 DXF, 4 MapInfo (tab or mif).
kel_map_format_registry four_formats() {
    kel_map_format_registry r;
    EXPECT_TRUE(r.add(entry(3, "filtool_ext_dxf", "filtool_ext_dxf_name", &make_test_reader<3>)));
    EXPECT_TRUE(r.add(entry(1, "filtool_ext_num", "filtool_ext_num_name", &make_test_reader<1>)));
    kel_map_format mapinfo = entry(4, "filtool_ext_tab", "filtool_ext_tab_name", &make_test_reader<4>);
    mapinfo.other_pattern_key = "filtool_ext_mif";
    EXPECT_TRUE(r.add(mapinfo));
    EXPECT_TRUE(r.add(entry(2, "filtool_ext_bna", "filtool_ext_bna_name", &make_test_reader<2>)));
    return r;
}

class MapImport : public ::testing::Test {
protected:
    void SetUp() override {
        call_log.clear();
        scripts.clear();
        file_ = folder_.write("map.any", "some bytes");
        ASSERT_TRUE(path_.set_native_text(file_.c_str()));
    }
    struct outcome {
        bool ok = false;
        owned_list list;
        std::string format = "<untouched>";
        std::uint16_t layer_value = 77;
        std::vector<std::string> messages;
        std::string details;
        std::string refusal;
        std::string recognised = "<none>";
    };
    outcome run(const kel_map_format_registry& formats, const char* wanted = "", bool with_layer_value = false,
                kel_path* path = nullptr) {
        outcome o;
        kel_map_import import(&formats);
        text wanted_text(wanted);
        kel_error sink;
        kel_map_file_result read = import.read_map_file({.path = path ? path : &path_,
                                                         .wants_layer_value = with_layer_value,
                                                         .id_column = 2,
                                                         .name_column = 3,
                                                         .wanted_format = &wanted_text},
                                                        &sink);
        o.ok = read.ok();
        o.list.reset(read.list.release());
        if (read.format) o.format = utf8(read.format_text());
        if (with_layer_value) o.layer_value = read.layer_value;
        o.messages = messages(sink);
        o.details = details(sink);
        o.refusal = utf8(&import.refusal_text());
        if (read.recognised) o.recognised = read.recognised->pattern_key;
        wanted_after_ = utf8(&wanted_text);
        EXPECT_EQ(import.get_progress(), 100.0);
        return o;
    }

    scratch_folder folder_;
    std::string file_;
    kel_path path_;
    std::string wanted_after_;
};

}  // namespace

TEST_F(MapImport, TriesTheFormatsInOrderUntilOneAccepts) {
    scripts[1].read = script::refuses;
    scripts[2].opens = false;
    scripts[3].read = script::accepts;
    scripts[4].read = script::accepts;
    const kel_map_format_registry formats = four_formats();
    outcome o = run(formats);
    ASSERT_TRUE(o.ok);
    ASSERT_TRUE(o.list);
    EXPECT_EQ(o.list->first_object()->bounds.max.x, 3);  // the DXF reader's
    EXPECT_EQ(id_of(o.list->first_object()), "id0");     // the final pass ran
    EXPECT_EQ(o.format, "*.dxf");
    EXPECT_EQ(call_log, (std::vector<std::string>{"open1", "read1", "close1", "open2", "open3", "read3", "close3"}));
    // Only the reader that opened and refused leaves a report.
    EXPECT_EQ(o.messages,
              (std::vector<std::string>{"Text maps (*.num) -> This file is not a recognized BNA map file"}));
    EXPECT_EQ(o.details,
              "----------------Text maps (*.num)------------------\nBad entity length\n"
              "Line number in the file = 10\n\n");
    // The columns reach the readers.
    EXPECT_EQ(last_request.id_column, 2);
    EXPECT_EQ(last_request.name_column, 3);
    EXPECT_FALSE(last_request.wants_layer_value);
}

TEST_F(MapImport, NoReaderAcceptsEveryReportInOrder) {
    scripts[3].read = script::empty;
    const kel_map_format_registry formats = four_formats();
    outcome o = run(formats);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.list);
    EXPECT_EQ(o.format, "<untouched>");
    EXPECT_EQ(o.messages, (std::vector<std::string>{
                              "Text maps (*.num) -> This file is not a recognized BNA map file",
                              "BNA maps (*.bna) -> This file is not a recognized BNA map file",
                              "AutoCAD DXF maps (*.dxf) -> This file is not a recognized BNA map file",
                              "MapInfo maps (*.tab) -> This file is not a recognized BNA map file",
                          }));
    // An empty list is a refusal with its own reason.
    EXPECT_NE(
        o.details.find("AutoCAD DXF maps (*.dxf)------------------\nNo entity found\nLine number in the file = 30"),
        std::string::npos)
        << o.details;
}

// A file whose extension names a format is that format's: when no reader
// takes it, only that format's refusal is reported, and told in the
// refusal text; a reader that takes it keeps every refusal before it.
TEST_F(MapImport, AFileNamedForAFormatReportsThatFormatsRefusalAlone) {
    const kel_map_format_registry formats = four_formats();
    for (const char* name : {"roads.bna", "ROADS.BNA"}) {
        SCOPED_TRACE(name);
        call_log.clear();
        kel_path path;
        ASSERT_TRUE(path.set_native_text(folder_.write(name, "x").c_str()));
        outcome o = run(formats, "", false, &path);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.recognised, "filtool_ext_bna");
        EXPECT_EQ(o.messages,
                  (std::vector<std::string>{"BNA maps (*.bna) -> This file is not a recognized BNA map file"}));
        EXPECT_EQ(o.details,
                  "----------------BNA maps (*.bna)------------------\nBad entity length\n"
                  "Line number in the file = 20\n\n");
        EXPECT_EQ(o.refusal,
                  "BNA maps (*.bna): This file is not a recognized BNA map file\nBad entity length\n"
                  "Line number in the file = 20");
        EXPECT_EQ(call_log.size(), 12u);  // every reader still tried
    }
    // A second pattern names the format too.
    kel_path mif;
    ASSERT_TRUE(mif.set_native_text(folder_.write("roads.mif", "x").c_str()));
    EXPECT_EQ(run(formats, "", false, &mif).recognised, "filtool_ext_tab");
    // Read by a later format: the refusals before it stay, none is told.
    kel_path bna;
    ASSERT_TRUE(bna.set_native_text(folder_.file("roads.bna").c_str()));
    scripts[3].read = script::accepts;
    outcome read = run(formats, "", false, &bna);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.messages.size(), 2u);
    EXPECT_EQ(read.refusal, "");
    // Nothing recognised: every refusal is told, one format after another.
    scripts[3].read = script::refuses;
    outcome none = run(formats);
    EXPECT_EQ(none.recognised, "<none>");
    EXPECT_EQ(none.messages.size(), 4u);
    EXPECT_EQ(none.refusal.rfind("Text maps (*.num): This file is not a recognized BNA map file\n", 0), 0u)
        << none.refusal;
    EXPECT_NE(none.refusal.find("Line number in the file = 10\n\nBNA maps (*.bna): "), std::string::npos)
        << none.refusal;
}

// The check asks the readers' checks alone: nothing is opened or read.
TEST_F(MapImport, TheCheckOpensAndReadsNothing) {
    const kel_map_format_registry formats = four_formats();
    kel_map_import import(&formats);
    kel_path tab;
    ASSERT_TRUE(tab.set_native_text(folder_.write("roads.tab", "x").c_str()));
    kel_error sink;
    const kel_map_check check = import.check_map_file({.path = &tab}, &sink);
    EXPECT_TRUE(call_log.empty());
    EXPECT_TRUE(check.may_read);
    ASSERT_NE(check.recognised, nullptr);
    EXPECT_EQ(check.recognised->order, 4);
    EXPECT_TRUE(check.recognised_may_read);
    EXPECT_TRUE(messages(sink).empty());
    EXPECT_EQ(utf8(&import.refusal_text()), "");
    // A missing file: "nofile", told too.
    kel_path gone;
    ASSERT_TRUE(gone.set_native_text(folder_.file("gone.tab").c_str()));
    EXPECT_FALSE(import.check_map_file({.path = &gone}, &sink).may_read);
    EXPECT_EQ(messages(sink), std::vector<std::string>{"File not found"});
    EXPECT_EQ(utf8(&import.refusal_text()), "File not found");
}

TEST_F(MapImport, WantedFormatTextChoosesTheFormatsTried) {
    const kel_map_format_registry formats = four_formats();
    struct row {
        const char* wanted;
        std::vector<std::string> opened;
        const char* wanted_after;
    };
    const row rows[] = {
        {"*.bna", {"open2"}, "*.bna"},
        {"*.mif", {"open4"}, "*.mif"},
        {"*.tab", {"open4"}, "*.tab"},
        {"*.tq;*.dxf;*.num", {"open1", "open3"}, "*.tq;*.dxf;*.num"},
        {"*.*", {"open1", "open2", "open3", "open4"}, ""},
        {"", {"open1", "open2", "open3", "open4"}, ""},
        {"*.svg", {}, "*.svg"},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.wanted);
        call_log.clear();
        for (int i = 1; i <= 4; ++i) scripts[i].opens = false;
        outcome o = run(formats, w.wanted);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(call_log, w.opened);
        EXPECT_EQ(wanted_after_, w.wanted_after);
        EXPECT_TRUE(o.messages.empty());  // nothing opened: no trace
    }
}

TEST_F(MapImport, MissingFileRunsNoReader) {
    const kel_map_format_registry formats = four_formats();
    kel_path missing;
    ASSERT_TRUE(missing.set_native_text(folder_.file("none.vxf").c_str()));
    outcome o = run(formats, "", true, &missing);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.layer_value, 1);
    EXPECT_EQ(o.messages, (std::vector<std::string>{"File not found"}));
    EXPECT_TRUE(call_log.empty());
    // A folder is no map file either.
    kel_path folder;
    ASSERT_TRUE(folder.set_native_text(folder_.path().c_str()));
    EXPECT_EQ(run(formats, "", false, &folder).messages, (std::vector<std::string>{"File not found"}));
}

TEST_F(MapImport, LayerValueComesFromTheReaderThatAccepted) {
    scripts[1].read = script::refuses;
    scripts[2].read = script::accepts;
    scripts[2].layer_value = 4;
    const kel_map_format_registry formats = four_formats();
    outcome with = run(formats, "", true);
    ASSERT_TRUE(with.ok);
    EXPECT_EQ(with.layer_value, 4);
    EXPECT_TRUE(last_request.wants_layer_value);
    // Refused: the value stays 1.
    scripts[2].read = script::refuses;
    EXPECT_EQ(run(formats, "", true).layer_value, 1);
}

TEST_F(MapImport, AReaderThatCannotBeMadeIsReportedAndPassedOver) {
    kel_map_format_registry formats;
    ASSERT_TRUE(formats.add(entry(1, "filtool_ext_num", "filtool_ext_num_name", &make_nothing)));
    ASSERT_TRUE(formats.add(entry(2, "filtool_ext_bna", "filtool_ext_bna_name", &make_test_reader<2>)));
    scripts[2].read = script::accepts;
    outcome o = run(formats);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(
        o.messages,
        (std::vector<std::string>{"The reader of the format 'Text maps (*.num)' could not be made (out of memory)"}));
}

TEST_F(MapImport, RegistryRefusesIncompleteEntriesAndTakenPlaces) {
    kel_map_format_registry formats;
    ASSERT_TRUE(formats.add(entry(5, "filtool_ext_num", "filtool_ext_num_name", &make_test_reader<1>)));
    EXPECT_FALSE(formats.add(entry(5, "filtool_ext_bna", "filtool_ext_bna_name", &make_test_reader<2>)));
    EXPECT_FALSE(formats.add(entry(0, "filtool_ext_bna", "filtool_ext_bna_name", &make_test_reader<2>)));
    EXPECT_FALSE(formats.add(entry(6, nullptr, "filtool_ext_bna_name", &make_test_reader<2>)));
    EXPECT_FALSE(formats.add(entry(6, "filtool_ext_bna", nullptr, &make_test_reader<2>)));
    EXPECT_FALSE(formats.add(entry(6, "filtool_ext_bna", "filtool_ext_bna_name", nullptr)));
    EXPECT_EQ(formats.formats().size(), 1u);
    // The program's own: VXF first.
    ASSERT_FALSE(kel_map_format_registry::standard().formats().empty());
    EXPECT_STREQ(kel_map_format_registry::standard().formats().front().pattern_key, "filtool_ext_vxf");
}

TEST_F(MapImport, ProgressStatusAndStopReachTheReaderInUse) {
    scripts[1].read = script::refuses;
    scripts[2].read = script::waits_for_stop;
    const kel_map_format_registry formats = four_formats();
    kel_map_import import(&formats);
    EXPECT_EQ(import.get_progress(), 0.0);
    kel_vect_list* list = nullptr;
    kel_error sink;
    std::atomic<bool> ok{true};
    std::thread worker([&] {
        kel_map_file_result read = import.read_map_file({.path = &path_}, &sink);
        ok = read.ok();
        list = read.list.release();
    });
    while (import.get_progress() != 42.0) std::this_thread::yield();
    kel_owned<kel_string> status = import.get_status();
    ASSERT_TRUE(status);
    EXPECT_EQ(utf8(status.get()), "reading");
    import.request_stop(true);
    EXPECT_FALSE(import.is_running());
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(list, nullptr);
    // The formats after the stopped one were passed over.
    EXPECT_EQ(call_log, (std::vector<std::string>{"open1", "read1", "close1", "open2", "read2", "close2"}));
    EXPECT_EQ(messages(sink).size(), 2u);
    // After the import, its own values.
    EXPECT_EQ(import.get_progress(), 100.0);
    EXPECT_EQ(utf8(import.get_status().get()), "");
}

TEST_F(MapImport, QueriesFromAnotherThreadNeverTouchADeletedReader) {
    scripts[1].read = script::refuses;
    scripts[2].read = script::refuses;
    scripts[3].read = script::accepts;
    const kel_map_format_registry formats = four_formats();
    kel_map_import import(&formats);
    std::atomic<bool> done{false};
    std::thread gui([&] {
        while (!done) {
            (void)import.get_progress();
            (void)import.get_status();
        }
    });
    for (int i = 0; i < 300; ++i) {
        kel_error sink;
        kel_map_file_result read = import.read_map_file({.path = &path_}, &sink);
        ASSERT_TRUE(read.ok());
    }
    done = true;
    gui.join();
}

TEST_F(MapImport, VxfThroughTheStandardFormats) {
    // A page export: objects before the first layer, then two layers.
    owned_list page = new_list();
    page->append_object(new_poly({{0, 0}, {1, 1}}, "before"));
    page->append_object(new_layer("first"));
    page->append_object(new_poly({{0, 0}, {2, 2}}, "in1"));
    page->append_object(new_layer("second"));
    page->append_object(new_poly({{0, 0}, {3, 3}}, "in2"));
    kel_path target;
    ASSERT_TRUE(target.set_native_text(folder_.file("page.vxf").c_str()));
    ASSERT_TRUE(export_vect_list_as_vxf(page.get(), &target));

    kel_map_import import;
    kel_error sink;
    // With the layer value: every object, and the value of a page export.
    kel_map_file_result drawing = import.read_map_file({.path = &target, .wants_layer_value = true}, &sink);
    ASSERT_TRUE(drawing.ok());
    EXPECT_EQ(drawing.list->count(), 5u);
    EXPECT_EQ(drawing.layer_value, 1);
    EXPECT_EQ(utf8(drawing.format_text()), "*.vxf");
    // Without it: the first layer's objects and those before it.
    kel_map_file_result map = import.read_map_file({.path = &target}, &sink);
    ASSERT_TRUE(map.ok());
    std::vector<std::string> kept;
    for (const kel_vect_object* o : objects(map.list.get())) kept.push_back(id_of(o));
    EXPECT_EQ(kept, (std::vector<std::string>{"before", "in1"}));
    EXPECT_TRUE(messages(sink).empty());

    // A file of another kind: the VXF reader's report under its name.
    kel_path other;
    ASSERT_TRUE(other.set_native_text(folder_.write("notes.txt", "just text\n").c_str()));
    EXPECT_FALSE(import.read_map_file({.path = &other}, &sink).ok());
    ASSERT_FALSE(messages(sink).empty());
    EXPECT_EQ(messages(sink)[0], "Maps (*.vxf) -> This file is not a recognized VXF file.");
    EXPECT_NE(
        details(sink).find("----------------Maps (*.vxf)------------------\n"
                           "A VXF file must begin with \"VXF\"\nUnreadable VXF header\nByte position in the file = 3"),
        std::string::npos)
        << details(sink);
}
