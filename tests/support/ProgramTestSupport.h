// A whole program run on the headless platform, for the tests of the
// control thread: records every pass (number, refresh or not, virtual time
// at its end, keys still waiting) and can end the run after a number of
// passes by an exit request, as the close button would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/headless/HeadlessPlatform.h"

namespace kestrel::testing {

inline std::string appFixture(const std::string& name) {
    return std::string(KESTREL_SOURCE_DIR) + "/tests/app/fixtures/" + name;
}

struct PassSeen {
    int number = 0;
    bool refresh = false;
    std::int64_t endMs = 0;
    unsigned keysWaiting = 0;
};

class ProgramRun {
public:
    // folder: a fixture name, or an absolute path.
    explicit ProgramRun(const std::string& folder = "station") {
        const std::string path = folder.front() == '/' ? folder : appFixture(folder);
        headless.process().setProgramPath(path + "/kestrel.exe");
        headless.process().applyDirectoryChanges(true);
    }

    // Runs until the process ends; with exitAfterPasses > 0 an exit request
    // is raised at the end of that pass.
    std::optional<std::uint32_t> run(int exitAfterPasses = 0) {
        ProgramOptions options;
        options.presentation = presentation;
        options.resume = resume;
        options.afterPass = [this, exitAfterPasses](Program& program, bool refresh) {
            PassSeen seen;
            seen.number = static_cast<int>(passes.size()) + 1;
            seen.refresh = refresh;
            seen.endMs = headless.clock().nowMs();
            seen.keysWaiting = program.keys().size();
            passes.push_back(seen);
            if (onPass) onPass(program, seen);
            if (exitAfterPasses > 0 && seen.number == exitAfterPasses) program.requestExit();
        };
        exitCode = headless.run([&](platform::Platform& platform) { runProgram(platform, options); });
        endMs = headless.clock().nowMs();
        return exitCode;
    }

    // The statement number a report names ("Line:146\n..." gives 146).
    static std::uint32_t reportedStatement(const platform::ShownBox& box) {
        return static_cast<std::uint32_t>(std::stoul(box.text.substr(5)));
    }
    std::vector<std::uint32_t> reportedStatements() const {
        std::vector<std::uint32_t> result;
        for (const auto& box : headless.dialogs().boxes()) result.push_back(reportedStatement(box));
        return result;
    }

    platform::HeadlessPlatform headless;
    ProgramOptions::Presentation presentation = ProgramOptions::Presentation::OnChange;
    RefreshPass::Resume resume = RefreshPass::Resume::On;
    std::vector<PassSeen> passes;
    std::function<void(Program&, const PassSeen&)> onPass;
    std::optional<std::uint32_t> exitCode;
    std::int64_t endMs = 0;
};

}  // namespace kestrel::testing
