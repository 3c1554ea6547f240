/*
 * Runs the registered benchmarks and turns their outcome into an exit status. Main first has a
 * forked child list the case names, then forks once per name and waits for each child before
 * starting the next. Failure flag and census are plain globals that a case fills in its own child,
 * so the child prints the census itself and only its exit status reaches the parent. With a filter
 * or list flag everything runs in the calling process instead.
 */
#include "bench/common/BenchMain.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace bench {
namespace {

bool gFailed = false;
std::map<std::string, std::string> gCensus;
// Labels in the order they were first set, which the sorted map does not keep.
std::vector<std::string> gCensusOrder;

// Prints the context and column header once over all the case processes,
// with the name column as wide as the longest case name.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter(bool printContext, size_t nameWidth)
        : ConsoleReporter(OO_None), printContext_(printContext), nameWidth_(nameWidth) {}

    bool ReportContext(const Context& context) override {
        if (printContext_) ConsoleReporter::ReportContext(context);
        // A child's context covers its own case only, so the width over all cases is passed in to
        // line up the columns of separate processes.
        name_field_width_ = std::max(context.name_field_width, nameWidth_);
        // Marking the header as printed keeps the base class from repeating it in later children.
        printed_header_ = !printContext_;
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) gFailed = true;
        ConsoleReporter::ReportRuns(runs);
    }

private:
    bool printContext_;
    size_t nameWidth_;
};

void PrintCensus() {
    for (const std::string& label : gCensusOrder) std::printf("census %s: %s\n", label.c_str(), gCensus[label].c_str());
    std::fflush(stdout);
}

bool RunsInOneProcess(int argc, char** argv) {
    // Only the flag's own 18 or 22 characters are compared, so a form with a value, such as
    // --benchmark_filter=Crowd, matches too.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0 || std::strncmp(argv[i], "--benchmark_list_tests", 22) == 0)
            return true;
    return false;
}

// The case names, as a forked copy of the program lists them
// (--benchmark_list_tests), read through a pipe.
std::vector<std::string> ListCases() {
    std::vector<std::string> names;
    int ends[2];
    if (pipe(ends) != 0) return names;
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        char program[] = "bench";
        char list[] = "--benchmark_list_tests=true";
        char* args[] = {program, list, nullptr};
        int count = 2;
        benchmark::Initialize(&count, args);
        benchmark::RunSpecifiedBenchmarks();
        std::fflush(stdout);
        _exit(0);
    }
    // The parent must drop its write end, or the read loop below would never see the end of the
    // pipe.
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return names;
    }
    FILE* listing = fdopen(ends[0], "r");
    char line[512];
    while (listing && std::fgets(line, sizeof line, listing)) {
        std::string name(line);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        if (!name.empty()) names.push_back(name);
    }
    if (listing) std::fclose(listing);
    int status = 0;
    // Waiting comes after reading: a child blocked on a full pipe would never exit.
    waitpid(child, &status, 0);
    return names;
}

// Anchors the name and escapes regex characters, so a.b becomes ^a\.b$ and a case does not also
// run others whose names contain its own.
std::string ExactFilter(const std::string& name) {
    std::string filter = "^";
    for (char c : name) {
        if (std::strchr(".[]()*+?{}|^$\\", c)) filter += '\\';
        filter += c;
    }
    return filter + "$";
}

int RunCase(const std::string& name, bool first, size_t nameWidth) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "bench: could not start a process for %s\n", name.c_str());
        return 1;
    }
    if (child == 0) {
        Reporter reporter(first, nameWidth);
        size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter(name));
        if (ran == 0) gFailed = true;
        PrintCensus();
        std::fflush(stderr);
        // _exit skips the exit handlers inherited from the parent and flushes nothing, hence the
        // flushes before it.
        _exit(gFailed ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit code and counts as failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

void Fail(benchmark::State& state, const std::string& why) {
    gFailed = true;
    std::fprintf(stderr, "BENCHMARK FAILED: %s\n", why.c_str());
    std::fflush(stderr);
    // SkipWithError does not leave the benchmark function; the caller must return by itself.
    state.SkipWithError(why.c_str());
}

void Census(const std::string& label, const std::string& text) {
    // The library may call a case several times while it settles the iteration count; the label
    // keeps its place and the text is replaced.
    if (!gCensus.count(label)) gCensusOrder.push_back(label);
    gCensus[label] = text;
}

int Main(int argc, char** argv) {
    const bool oneProcess = RunsInOneProcess(argc, argv);  // before Initialize takes its flags out
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (oneProcess) {
        Reporter reporter(true, 0);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintCensus();
        return gFailed ? 1 : 0;
    }
    std::vector<std::string> names = ListCases();
    if (names.empty()) {
        std::fprintf(stderr, "bench: no cases to run\n");
        return 1;
    }
    size_t width = 0;
    for (const std::string& n : names) width = std::max(width, n.size());
    std::vector<std::string> failed;
    for (size_t i = 0; i < names.size(); ++i)
        if (RunCase(names[i], i == 0, width) != 0) failed.push_back(names[i]);
    if (failed.empty()) return 0;
    std::fprintf(stderr, "bench: %zu of %zu cases failed:", failed.size(), names.size());
    for (const std::string& n : failed) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

}  // namespace bench
