// Fixture: a fresh Windows directory and runtime directory per test, and
// small byte-level file helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempWindirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qel-platform-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        windir_ = root_ + "/win";
        std::filesystem::create_directory(windir_);
        ::setenv("QEL_WINDIR", windir_.c_str(), 1);
        ::setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // UTF-16LE bytes with BOM of an ASCII/Latin text given as char16_t.
    static std::string Utf16File(const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }

    std::string root_;
    std::string windir_;
};
