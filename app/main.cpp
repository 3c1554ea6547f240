// throng: play in a window, run headless, check content, or sum up the levels.
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "app/LevelsCommand.h"
#include "app/MainLoop.h"
#include "app/Modules.h"
#include "app/Session.h"
#include "platform/content/CheckContent.h"
#include "platform/core/Assets.h"

namespace {

// Prints one line per fault to standard output and returns 1 if there were any, else 0.
// Registration comes first because it installs the content validators.
int Check(const app::Options& options) {
    app::RegisterEverything();
    platform::Assets::SetRoot(options.content);
    auto faults = platform::CheckContent(options.content, options.checkPaths);
    for (const auto& fault : faults) std::cout << fault.Line() << "\n";
    return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    // Exit code 2 means a bad command line or content folder; 1 means the command itself failed.
    if (!app::ParseCommandLine(argc, argv, options, error)) {
        std::cerr << "throng: " << error << " (see throng --help)\n";
        return 2;
    }
    // Answered before the folder test, so help works without any content.
    if (options.command == app::Options::Command::Help) {
        std::cout << app::Usage();
        return 0;
    }
    if (!std::filesystem::is_directory(options.content)) {
        std::cerr << "throng: cannot read the content folder " << options.content << "\n";
        return 2;
    }
    if (options.command == app::Options::Command::Check) return Check(options);
    if (options.command == app::Options::Command::Levels) return app::RunLevelsCommand(options);

    // On the heap: in a browser the session outlives main.
    auto session = std::make_unique<app::Session>(options);
    std::vector<std::string> errors;
    if (!session->Start(errors)) {
        for (const auto& e : errors) std::cerr << e << "\n";
        // Writes a file only if --report was given; the exit code is 1 either way.
        session->ReportRefused(errors);
        return 1;
    }
    // The session took its own copy of the options, so reading them here is fine after the move.
    // Sim runs headless; the remaining command gets a window.
    return app::RunSession(std::move(session), options.command == app::Options::Command::Sim);
}
