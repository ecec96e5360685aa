/*
 * Decides by rule whether a command would start, and logs it either way.
 */
#include "platform/headless/HeadlessShell.h"

namespace kestrel::platform {

ProcessHandle HeadlessShell::execute(const std::string& file, const std::string& parameters) {
    const bool starts = rule_ ? rule_(file, parameters) : file.find(' ') == std::string::npos;
    // Only a successful start uses up a handle: success, failure, success gives 0x500, 0, 0x501.
    const ProcessHandle handle = starts ? next_++ : 0;
    executions_.push_back(Execution{file, parameters, handle});
    return handle;
}

std::vector<HeadlessShell::Execution> HeadlessShell::started() const {
    std::vector<Execution> result;
    for (const auto& execution : executions_) {
        if (execution.handle != 0) result.push_back(execution);
    }
    return result;
}

}  // namespace kestrel::platform
