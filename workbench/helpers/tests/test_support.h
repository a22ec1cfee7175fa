// A temporary folder per test and a recorder of the message boxes shown.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/debug.h"

namespace wbtest {

class Workspace : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wbtestXXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = plat::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT type) {
      boxes_.push_back(text);
      return answer_ ? answer_ : plat::DefaultButton(type);
    });
  }
  void TearDown() override {
    plat::SetMessageBoxHook(previous_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  std::vector<std::string> boxes_;
  int answer_ = 0;  // the button the boxes answer with; 0 for their default
  plat::MessageBoxHook previous_;
};

// UTF-16LE with the mark, from UTF-8 lines each ended by CR LF.
std::string Utf16File(std::initializer_list<const char*> lines);

}  // namespace wbtest
