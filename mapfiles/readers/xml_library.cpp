/*
 * Opens the XML module with dlopen, checks its table and starts the library, once per process.
 * Both outcomes live in one shared record: the calls when every step succeeded, otherwise the
 * reason. The accessors read that record, so the failure text means something only after a start
 * was tried.
 */
#include "mapfiles/readers/xml_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

struct loaded {
    const kel_xml_calls* calls = nullptr;
    std::string failure;
};

loaded& process_library() {
    static loaded library;
    return library;
}

}  // namespace

namespace kel_xml_testing {

const kel_xml_calls* load(const char* module, std::string& why) {
    why.clear();
    void* handle = module ? dlopen(module, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle) {
        const char* reason = module ? dlerror() : nullptr;
        why = reason ? reason : "no module named";
        return nullptr;
    }
    // Clears any earlier error, so that the dlerror below can only tell of this dlsym.
    dlerror();
    void* entry = dlsym(handle, KEL_XML_CALLS_ENTRY);
    const char* reason = entry ? nullptr : dlerror();
    const kel_xml_calls* calls = entry ? reinterpret_cast<decltype(&kel_xml_calls_1)>(entry)() : nullptr;
    if (!calls || !calls->start || !calls->walk_file || !calls->walk_memory) {
        why = reason ? reason : std::string(module) + ": not the XML module expected";
        return nullptr;
    }
    // The module stays open either way: a caller may hold its calls.
    return calls;
}

}  // namespace kel_xml_testing

bool kel_start_xml_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        loaded& library = process_library();
        const kel_xml_calls* calls = kel_xml_testing::load(OSTREL_XML_MODULE, library.failure);
        // A failed load also takes the else branch: calls stays null and the reason written by
        // load is kept.
        if (calls && !calls->start())
            library.failure = "the XML library could not be started";
        else
            library.calls = calls;
    });
    return process_library().calls != nullptr;
}

const kel_xml_calls* kel_xml_library() { return kel_start_xml_library() ? process_library().calls : nullptr; }

const std::string& kel_xml_library_failure() { return process_library().failure; }
