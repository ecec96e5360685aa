// HeadlessShell: command launching recorded instead of done.
//
// execute() records the file and parameters and returns a fake process
// handle, or 0 when the rule says the start fails. The default rule is the
// shell's own: a file whose name holds a blank is not found (so a whole
// command line given as the file fails) and every other start succeeds.
// Waits and closes of handles are recorded too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kestrel::platform {

class HeadlessShell final : public Shell {
public:
    struct Execution {
        std::string file;
        std::string parameters;
        ProcessHandle handle = 0;  // 0: the start failed
    };
    using Rule = std::function<bool(const std::string& file, const std::string& parameters)>;

    ProcessHandle execute(const std::string& file, const std::string& parameters) override;
    void waitForProcess(ProcessHandle process) override { waits_.push_back(process); }
    void closeProcessHandle(ProcessHandle process) override { closes_.push_back(process); }

    void setRule(Rule rule) { rule_ = std::move(rule); }

    const std::vector<Execution>& executions() const { return executions_; }
    // Only the starts that succeeded.
    std::vector<Execution> started() const;
    const std::vector<ProcessHandle>& waits() const { return waits_; }
    const std::vector<ProcessHandle>& closes() const { return closes_; }

private:
    Rule rule_;
    ProcessHandle next_ = 0x500;
    std::vector<Execution> executions_;
    std::vector<ProcessHandle> waits_;
    std::vector<ProcessHandle> closes_;
};

}  // namespace kestrel::platform
