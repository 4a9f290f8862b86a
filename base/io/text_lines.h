// Result text files as the panels write them: lines of text, each ended by
// CR LF (the last one too unless told otherwise), in Windows-1252 (a
// character the charset lacks becomes '?').
//
// The lines go through a temporary file renamed over the target once all
// is written, so a failure (the file cannot be made, a write or the
// closing fails) answers false and leaves the target as it was.
#pragma once

#include <string>
#include <vector>

class kel_path;

[[nodiscard]] bool kel_write_crlf_lines(kel_path& path, const std::vector<std::string>& lines,
                                        bool end_last_line = true);
