// Test environment for the profile and name tests: a fresh Windows directory
// with a Velim.INI naming a recording client module and a profile directory.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "client_probe.h"
#include "velim/profile.h"

namespace fs = std::filesystem;

// Gives each test its own temporary Windows directory, points the layer at it through environment
// variables and loads a client that records error reports. The variables and Velim.INI must be in
// place before the profile store is destroyed, so that its next use starts from the new directory.
// TearDown drops the store before removing the files.
class LayerEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velim_v2_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    windir_ = tmpl;
    setenv("QEL_WINDIR", windir_.c_str(), 1);
    setenv("QEL_RUNDIR", (windir_ + "/run").c_str(), 1);
    // The variable must be set by whoever runs the tests, as a string cannot be built from a null
    // pointer.
    const std::string libs = std::getenv("QEL_TEST_LIBS");
    const char* old = std::getenv("QEL_LIBPATH");
    setenv("QEL_LIBPATH", (libs + ":" + (old ? old : "")).c_str(), 1);
    client_ = dlopen((libs + "/libvelimclient_errs.so").c_str(), RTLD_NOW);
    ASSERT_NE(client_, nullptr) << dlerror();
    auto probeFn = reinterpret_cast<VELIMCLIENTPROBE_FN>(dlsym(client_, "VelimClientProbe"));
    ASSERT_NE(probeFn, nullptr);
    probe_ = probeFn();
    *probe_ = ClientProbe{};
    WriteIni("[VelimClients]\nvelimclient_errs.dll\n[Profile]\nPath=Profile\n");
    DestroyProfileStore();
  }

  void TearDown() override {
    DestroyProfileStore();
    // With an error code, remove_all does not throw on a failed removal.
    std::error_code ec;
    fs::remove_all(windir_, ec);
  }

  void WriteIni(const std::string& text) { std::ofstream(windir_ + "/Velim.INI") << text; }
  std::string ProfileDir() const { return windir_ + "/Profile"; }
  int Errors() const { return probe_->errors; }
  int LastError() const { return probe_->lastNumber; }
  std::string LastText() const { return probe_->lastText; }

  std::string windir_;
  void* client_ = nullptr;
  ClientProbe* probe_ = nullptr;
};
