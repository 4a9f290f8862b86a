// What another program says about a file a test wrote: the command run by
// the shell, its standard output and error read together. A command that
// exits with a status other than 0 leaves "<exit status not 0>" on a line
// of its own at the end, so a comparison with the expected output fails
// and shows it.
#pragma once

#include <cstdio>
#include <string>

namespace ostrel_test {

inline std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (pclose(pipe) != 0) out += "\n<exit status not 0>";
    }
    return out;
}

}  // namespace ostrel_test
