// In-memory files for tests and fuzz targets: no disk, no temporary folders.
//
// A file is a shared byte string that the caller may grow (a writer
// appending) and whose reads it may make fail from an offset on (a disk
// error, a file made unreadable); the file counts the calls a reader makes.
// A name not in the table is refused with the failure kind given for it by
// refuse(), else opens the fallback file when one is set, else is refused
// with refuseWith. No GoogleTest here: the fuzz targets use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace kestrel::testing {

struct MemoryFileState {
    std::string content;
    std::uint64_t failFrom = UINT64_MAX;  // reads that start here or later fail
    platform::ReadFailure failure = platform::ReadFailure::Other;
    int readCalls = 0;
    int sizeCalls = 0;
};

class MemoryFile final : public platform::File {
public:
    explicit MemoryFile(std::shared_ptr<MemoryFileState> state) : state_(std::move(state)) {}

    platform::ReadFailure readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) override {
        ++state_->readCalls;
        got = 0;
        // Bytes before failFrom come back; a read that starts there fails.
        if (offset >= state_->failFrom) return state_->failure;
        const std::uint64_t readable = std::min<std::uint64_t>(state_->content.size(), state_->failFrom);
        if (offset >= readable) return platform::ReadFailure::None;
        got = static_cast<std::size_t>(std::min<std::uint64_t>(count, readable - offset));
        std::copy_n(state_->content.data() + offset, got, static_cast<char*>(buffer));
        return platform::ReadFailure::None;
    }

    std::uint64_t currentSize() override {
        ++state_->sizeCalls;
        return state_->content.size();
    }

private:
    std::shared_ptr<MemoryFileState> state_;
};

class MemoryFiles final : public platform::Files {
public:
    std::map<std::string, std::shared_ptr<MemoryFileState>> files;
    platform::OpenFailure refuseWith = platform::OpenFailure::Other;  // for names found nowhere

    std::shared_ptr<MemoryFileState> add(const std::string& name, std::string content) {
        auto state = std::make_shared<MemoryFileState>();
        state->content = std::move(content);
        files[name] = state;
        return state;
    }
    void refuse(const std::string& name, platform::OpenFailure why) { refused_[name] = why; }
    // Every non-empty name not added or refused opens this file, when set.
    void setFallback(std::shared_ptr<MemoryFileState> state) { fallback_ = std::move(state); }

    std::unique_ptr<platform::File> openForReading(const std::string& path, platform::OpenFailure& why) override {
        why = platform::OpenFailure::None;
        if (auto it = files.find(path); it != files.end()) return std::make_unique<MemoryFile>(it->second);
        if (auto it = refused_.find(path); it != refused_.end()) {
            why = it->second;
            return nullptr;
        }
        if (fallback_ && !path.empty()) return std::make_unique<MemoryFile>(fallback_);
        why = refuseWith;
        return nullptr;
    }

private:
    std::map<std::string, platform::OpenFailure> refused_;
    std::shared_ptr<MemoryFileState> fallback_;
};

}  // namespace kestrel::testing
