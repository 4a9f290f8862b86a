// The XML library (Xerces-C) is started once per process and stays up until
// the process ends: starting and ending it per reader, on worker threads,
// would race with other readers in use. The program calls
// kel_start_xml_library at start-up; every user calls it again before
// making a parser, which costs nothing after the first call and is safe
// from any thread.
#pragma once

// True when the library is (now) started; false when it could not be,
// which no later call changes.
[[nodiscard]] bool kel_start_xml_library();
