#include "mapfiles/readers/xml_library.h"

#include <mutex>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

bool kel_start_xml_library() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        try {
            xercesc::XMLPlatformUtils::Initialize("en_US");
            started = true;
        } catch (...) {
            started = false;
        }
    });
    return started;
}
