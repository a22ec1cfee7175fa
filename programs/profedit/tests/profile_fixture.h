// A working folder for the profile editor: its own Windows folder with a
// Velim.INI for the simulated devices, made current for the test, and the
// message boxes recorded.
#pragma once
#include <filesystem>
#include <string>

#include "qeltest/gui.h"

namespace profedit_test {

class ProfileFolder : public qeltest::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static std::string Read(const std::string& name);
  static void Write(const std::string& name, const std::string& bytes);
  static bool Exists(const std::string& name);
  // The texts of the boxes raised so far, in order.
  std::vector<std::string> BoxTexts() const;
  // The built programs' folder (the configurator's).
  static std::string ProgramDir();

  std::filesystem::path dir_;
  std::filesystem::path oldDir_;
};

// A listing of two media technologies of four devices each, as the
// configurator writes it.
std::string TwoTechnologyProfile();

}  // namespace profedit_test
