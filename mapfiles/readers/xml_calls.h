// The calls of the XML module: the part of the SVG reader that parses with
// the XML library (Xerces-C), built as a module of its own
// (readers/xml_module/) so that the library and the dozens of libraries it
// needs are mapped into the process only when a document is first parsed.
//
// Model. The module hands out one table of plain functions through its one
// exported entry, kel_xml_calls_1; nothing of C++ crosses between the
// module and its caller: no exception, no standard library type, no class
// of the XML library. A walk parses a document (never validating, never
// loading a DTD or an external entity: each reads as empty, and with
// entity expansion bounded) and shows the caller each element inside the
// document element, in document order: the caller answers whether to walk
// the element's children, pass over them or stop. Every text it is shown
// is UTF-8 ended by a zero, valid only during the call that shows it.
//
// Failures. A walk answers kel_xml_not_parsed when the document cannot be
// read or parsed, or the XML library fails in any way (memory too), and
// kel_xml_stopped when the caller stopped it; the caller has then seen
// part of the document only. The table's start() answers 0 when the XML
// library could not be started; no walk may be made before it answered 1.
#pragma once

#include <cstddef>

// One attribute: its qualified name (as written, prefix included) and value.
struct kel_xml_attribute {
    const char* name;
    const char* value;
};

// One element: the URI of its namespace (empty when none), its local name
// and its attributes (namespace declarations included).
struct kel_xml_element {
    const char* namespace_uri;
    const char* name;
    const kel_xml_attribute* attributes;
    std::size_t attribute_count;
};

// What the walk does after an element was shown.
enum kel_xml_step : int { kel_xml_pass_over = 0, kel_xml_go_inside = 1, kel_xml_stop = 2 };

enum kel_xml_result : int { kel_xml_walked = 0, kel_xml_not_parsed = 1, kel_xml_stopped = 2 };

// The caller's side of a walk; neither call may throw. leave is called
// after the children of each element whose visit answered go_inside.
struct kel_xml_visitor {
    void* context;
    kel_xml_step (*visit)(void* context, const kel_xml_element* element);
    void (*leave)(void* context);
};

struct kel_xml_calls {
    // 1 when the XML library is (now) started, 0 when it could not be;
    // called once per process, before any walk.
    int (*start)();
    // The document of the file named by its native (UTF-8) path.
    kel_xml_result (*walk_file)(const char* path, const kel_xml_visitor* visitor);
    // The document held in memory.
    kel_xml_result (*walk_memory)(const void* bytes, std::size_t size, const kel_xml_visitor* visitor);
};

// The module's entry: its table, the same at each call.
#define KEL_XML_CALLS_ENTRY "kel_xml_calls_1"
extern "C" const kel_xml_calls* kel_xml_calls_1();
