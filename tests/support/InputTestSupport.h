// Shared helpers for the data-input tests: fixture paths, scratch folders
// and files under other names. The event check they use is
// RecordingChecker (answering Yes), in-memory files are MemoryFiles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixFiles.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/RecordingChecker.h"
#include "tests/support/ScratchDir.h"

namespace kestrel::testing {

inline std::string fixturePath(const std::string& name) {
    return std::string(KESTREL_SOURCE_DIR) + "/tests/input/fixtures/" + name;
}

// Files that hands each requested name on to another path (the setup file's
// name is fixed; tests point it at a fixture).
class RedirectFiles : public platform::Files {
public:
    std::map<std::string, std::string> redirect;
    std::unique_ptr<platform::File> openForReading(const std::string& path, platform::OpenFailure& why) override {
        auto it = redirect.find(path);
        return posix_.openForReading(it == redirect.end() ? path : it->second, why);
    }

private:
    platform::PosixFiles posix_;
};

}  // namespace kestrel::testing
