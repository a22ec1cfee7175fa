// Fixture of the log server's tests: a fresh Windows and runtime folder, the
// [Control] settings, and the log files read back as text.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini.h"
#include "platform/path.h"
#include "platform/text.h"

class LogDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qel-logsvc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::filesystem::create_directory(root_ + "/win");
    setenv("QEL_WINDIR", (root_ + "/win").c_str(), 1);
    setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
    logDir_ = root_ + "/logs";
    std::filesystem::create_directory(logDir_);
    Set("LogDir", logDir_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static void Set(const std::string& key, const std::string& value) {
    ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", key, value));
  }
  std::string LogFile(const std::string& name) const { return logDir_ + "/" + name; }
  // A file's bytes, or none where it cannot be read: a process that ends
  // while its /proc file is read fails the read (ESRCH), which a stream
  // buffer would throw.
  static std::string Bytes(const std::string& path) {
    std::string bytes;
    plat::ReadWholeFile(path, bytes);
    return bytes;
  }
  // A UTF-16LE file with its byte-order mark, as UTF-8; "" for none.
  static std::string Unicode(const std::string& path) {
    std::string b = Bytes(path);
    if (b.size() < 2 || b.compare(0, 2, "\xFF\xFE") != 0) return {};
    std::u16string u;
    for (std::size_t i = 2; i + 1 < b.size(); i += 2)
      u += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8);
    return plat::U16ToUtf8(u);
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  std::string root_, logDir_;
};
