#pragma once
// A temporary folder of the running test's own: its name holds the process id,
// the suite and the test (with the case of a parameterised one), so cases run
// in parallel, and two checkouts testing at once, never share one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace testfolder {

// temp/<prefix>-<pid>-<suite>-<test>, made empty.
inline std::filesystem::path Unique(const std::string& prefix) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "-" + std::to_string(::getpid());
    if (info) name += std::string("-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace testfolder
