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

namespace kestrel::testing {

inline std::string fixturePath(const std::string& name) {
    return std::string(KESTREL_SOURCE_DIR) + "/tests/input/fixtures/" + name;
}

// A fresh folder for one test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kestrel-input-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name, const std::string& content) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::string path_;
};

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
