// Starting a program of this build from a test. On a cross build (the ARM
// presets) the build's programs are foreign to the machine running the
// tests, which has no binfmt registration: the test itself runs under the
// emulator CMake names (CMAKE_CROSSCOMPILING_EMULATOR), and so must every
// program it starts. KESTREL_TARGET_EMULATOR holds that command's words
// joined by '|', empty on a native build. No GoogleTest here, so writer
// programs can include it too.
#pragma once

#include <string>
#include <vector>

#ifndef KESTREL_TARGET_EMULATOR
#define KESTREL_TARGET_EMULATOR ""
#endif

namespace kestrel::testing {

// The words that run `program` with `args`: the emulator's first, if any.
inline std::vector<std::string> targetProgram(const std::string& program, std::vector<std::string> args = {}) {
    std::vector<std::string> words;
    const std::string emulator = KESTREL_TARGET_EMULATOR;
    for (std::size_t from = 0; from < emulator.size();) {
        std::size_t to = emulator.find('|', from);
        if (to == std::string::npos) to = emulator.size();
        if (to > from) words.push_back(emulator.substr(from, to - from));
        from = to + 1;
    }
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// The start of a shell command line that runs `program`, each word in
// double quotes (the paths of a build hold no '"', '$', '`' or '\').
inline std::string targetCommandLine(const std::string& program) {
    std::string line;
    for (const std::string& word : targetProgram(program)) {
        if (!line.empty()) line += ' ';
        line += '"' + word + '"';
    }
    return line;
}

}  // namespace kestrel::testing
