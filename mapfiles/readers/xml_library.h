// The XML library (Xerces-C), reached through the XML module
// (readers/xml_calls.h) that the build puts beside the other targets and
// whose path it compiles in (OSTREL_XML_MODULE).
//
// Model. Nothing of the library is mapped into the process at start: the
// first call of kel_start_xml_library, on any thread (the others wait),
// opens the module, which brings in the library and the libraries it
// needs, and starts the library once for the process. It stays up until
// the process ends: starting and ending it per reader, on worker threads,
// would race with other readers in use. Readers call it before each parse;
// after the first call it costs nothing. A session that reads no SVG
// document never loads any of it.
//
// Failures. When the module cannot be opened, is not the module expected
// or cannot start the library, every call answers false (and
// kel_xml_library null) for the rest of the process, and
// kel_xml_library_failure holds the reason; an opened module is never
// closed.
#pragma once

#include <string>

#include "mapfiles/readers/xml_calls.h"

// True when the library is (now) started.
[[nodiscard]] bool kel_start_xml_library();
// The module's calls once the library is started; null when it is not
// (the library is started by this call when it was not yet).
[[nodiscard]] const kel_xml_calls* kel_xml_library();
// Why the library could not be started, to be read after
// kel_start_xml_library answered false (empty until then).
[[nodiscard]] const std::string& kel_xml_library_failure();

namespace kel_xml_testing {

// The calls of the module at that path, opened without starting the
// library; null, with the reason, when it cannot be opened or is not the
// module expected.
[[nodiscard]] const kel_xml_calls* load(const char* module, std::string& why);

}  // namespace kel_xml_testing
