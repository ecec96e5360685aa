// In-memory files for the fuzz targets: no disk, no temporary folders, so
// millions of runs cost nothing but the code under test.
//
// A file is a shared byte string that the fuzz input may grow (a writer
// appending) and whose reads it may make fail from an offset on (a disk
// error, a file made unreadable). A name that is not in the table is
// refused with the failure kind the table holds for it, or with Other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace kestrel::fuzz {

struct FuzzFileState {
    std::string content;
    std::uint64_t failFrom = UINT64_MAX;  // reads that start here or later fail
    platform::ReadFailure failure = platform::ReadFailure::Other;
};

class FuzzFile final : public platform::File {
public:
    explicit FuzzFile(std::shared_ptr<FuzzFileState> state) : state_(std::move(state)) {}

    platform::ReadFailure readAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got) override {
        got = 0;
        if (offset >= state_->failFrom) return state_->failure;
        const std::uint64_t readable = std::min<std::uint64_t>(state_->content.size(), state_->failFrom);
        if (offset >= readable) return platform::ReadFailure::None;
        got = static_cast<std::size_t>(std::min<std::uint64_t>(count, readable - offset));
        std::copy_n(state_->content.data() + offset, got, static_cast<char*>(buffer));
        return platform::ReadFailure::None;
    }

    std::uint64_t currentSize() override { return state_->content.size(); }

private:
    std::shared_ptr<FuzzFileState> state_;
};

class FuzzFiles final : public platform::Files {
public:
    std::shared_ptr<FuzzFileState> add(const std::string& name, std::string content) {
        auto state = std::make_shared<FuzzFileState>();
        state->content = std::move(content);
        files_[name] = state;
        return state;
    }
    void refuse(const std::string& name, platform::OpenFailure why) { refused_[name] = why; }
    // Every name not added or refused opens this file, when set.
    void setFallback(std::shared_ptr<FuzzFileState> state) { fallback_ = std::move(state); }

    std::unique_ptr<platform::File> openForReading(const std::string& path, platform::OpenFailure& why) override {
        why = platform::OpenFailure::None;
        if (auto it = files_.find(path); it != files_.end()) return std::make_unique<FuzzFile>(it->second);
        if (auto it = refused_.find(path); it != refused_.end()) {
            why = it->second;
            return nullptr;
        }
        if (fallback_ && !path.empty()) return std::make_unique<FuzzFile>(fallback_);
        why = platform::OpenFailure::Other;
        return nullptr;
    }

private:
    std::map<std::string, std::shared_ptr<FuzzFileState>> files_;
    std::map<std::string, platform::OpenFailure> refused_;
    std::shared_ptr<FuzzFileState> fallback_;
};

// Hands the bytes of a fuzz input out piece by piece; runs dry quietly.
class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::string take(std::size_t n) {
        n = std::min(n, size_ - at_);
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    std::string rest() { return take(size_ - at_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace kestrel::fuzz
