#pragma once
// A profile folder of its own for each store test, removed afterwards.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <random>
#include <string>

namespace farnook::testing_support {

inline std::filesystem::path freshProfile() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("farnook-store-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct ProfileFixture : ::testing::Test {
    std::filesystem::path profile = freshProfile();
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
    }
};

inline boost::json::object obj(const char* text) { return boost::json::parse(text).as_object(); }

}  // namespace farnook::testing_support
