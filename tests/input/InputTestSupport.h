// Shared helpers for the data-input tests: a recording event check that
// answers every report with "continue", fixture paths, scratch folders, and
// in-memory files whose content, failures and growth a test controls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorState.h"
#include "core/StepRunner.h"
#include "platform/Platform.h"
#include "platform/posix/PosixFiles.h"
#include "tests/support/MemoryFiles.h"

namespace kestrel::testing {

struct Report {
    std::uint32_t statement;
    std::uint32_t error;
    bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << r.statement << ":" << r.error;
}

// Thrown by the recording check to leave a loop that never ends by itself.
struct StopRun {};

// Records {statement, error} for every reported error and answers Yes
// (clears it). After `limit` reports (0: none) it throws StopRun.
class RecordingChecker : public EventChecker {
public:
    explicit RecordingChecker(ErrorState& errors, std::size_t limit = 0) : errors_(errors), limit_(limit) {}
    void checkEvents(std::uint32_t statement) override {
        errors_.clearEventFlag();
        if (!errors_.isPending()) return;
        reports.push_back({statement, errors_.pendingError()});
        if (timeline != nullptr) {
            timeline->push_back(std::to_string(statement) + ":" + std::to_string(errors_.pendingError()));
        }
        errors_.clearPending();
        if (limit_ != 0 && reports.size() >= limit_) throw StopRun{};
    }
    std::vector<Report> reports;
    // When set, reports are also written here as "statement:error", so a
    // test can see them in order with its own events.
    std::vector<std::string>* timeline = nullptr;

private:
    ErrorState& errors_;
    std::size_t limit_;
};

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
