#pragma once
// The main program of every benchmark executable. Unless a filter is given
// (--benchmark_filter, or --benchmark_list_tests), each case runs in a
// process of its own, forked from a parent that has run nothing: a case
// measures from a fresh state whatever ran before it, and one that crashes
// takes no other case with it.
//
// A case that cannot do what it says (content that does not load, a crowd
// smaller than asked, characters that do not animate) calls Fail(): the case
// is reported with the reason and the program exits with status 1. Each case
// records a census, one line of what it timed, printed after its result.
#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// Ends the running case as failed, with a clear reason.
void Fail(benchmark::State& state, const std::string& why);

// Sets the case's census line (the last one set under a label is printed).
void Census(const std::string& label, const std::string& text);

int Main(int argc, char** argv);

}  // namespace bench

#define THRONG_BENCH_MAIN() \
    int main(int argc, char** argv) { return bench::Main(argc, argv); }
