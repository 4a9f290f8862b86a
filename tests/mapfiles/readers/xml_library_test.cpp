// The XML library behind the SVG reader is loaded when the first document
// is parsed, never at start, and a module that cannot be opened fails
// cleanly.
#include <gtest/gtest.h>

#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "geometry/objects/vect_list.h"
#include "mapfiles/readers/svg_file.h"
#include "mapfiles/readers/xml_library.h"

namespace {

// Whether an object whose file name holds `part` is loaded in the process.
bool loaded(const char* part) {
    struct search {
        const char* part;
        bool found;
    } s{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
            return 0;
        },
        &s);
    return s.found;
}

}  // namespace

// In a new process of this program (which links the readers as the
// application does), neither the module nor Xerces-C is loaded until a
// document is read; then both are, and the document reads.
TEST(XmlLibraryDeathTest, LoadedWhenTheFirstDocumentIsRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (loaded("xerces") || loaded("ostrel_xml_module")) std::_Exit(1);
            kel_svg_file svg;
            if (loaded("xerces")) std::_Exit(2);
            const std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="1" height="1"/></svg>)";
            kel_vect_list* list = svg.read_memory(text.data(), text.size());
            if (!list) std::_Exit(3);
            const bool one = list->count() == 1;
            list->delete_all();
            kel_object::discard(list);
            if (!one) std::_Exit(3);
            if (!loaded("xerces") || !loaded("ostrel_xml_module")) std::_Exit(4);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A module that is missing or is not the XML module is refused with the
// reason, without a crash.
TEST(XmlLibrary, AModuleThatCannotBeUsedIsRefusedWithItsReason) {
    struct row {
        const char* module;
        const char* reason;
    } rows[] = {
        {"/nonexistent/libostrel_xml_module.so", "/nonexistent/libostrel_xml_module.so"},
        {"libm.so.6", "kel_xml_calls_1"},
        {nullptr, "no module named"},
    };
    for (const row& r : rows) {
        std::string why;
        EXPECT_EQ(kel_xml_testing::load(r.module, why), nullptr) << r.reason;
        EXPECT_NE(why.find(r.reason), std::string::npos) << why;
    }
}
