// FailedOpenNote: the name of the file an open failed on, for the report
// line that a log keeps.
//
// Wraps the platform's Files. An open that fails leaves the file's name
// (as `describe` shows it: a program makes it absolute, so a "~" taken
// literally or a folder mistyped is plain to see); an open that succeeds
// clears it. The report of a failed open is the first report after it (the
// open raises its error at once, and no open is tried while another error
// is pending), so LoggedDialogs takes the name with that report and no
// later report carries it. Used by the control thread alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace kestrel {

class FailedOpenNote final : public platform::Files {
public:
    using Describe = std::function<std::string(const std::string& path)>;

    // Without `describe` the name is kept as the program gave it.
    explicit FailedOpenNote(platform::Files& files, Describe describe = {})
        : files_(files), describe_(std::move(describe)) {}

    std::unique_ptr<platform::File> openForReading(const std::string& path, platform::OpenFailure& why) override;

    // The name of the file whose open failed last when no open succeeded
    // since (empty for an empty name); nothing when there is none. Taking
    // it clears it.
    std::optional<std::string> take();

private:
    platform::Files& files_;
    Describe describe_;
    std::optional<std::string> name_;
};

}  // namespace kestrel
