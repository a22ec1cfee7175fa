#include "console_phone.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
bool g_outputLost = false;
}  // namespace

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  if (!g_outputLost) std::fprintf(stderr, "phonesim: standard output: %s\n", std::strerror(errno));
  g_outputLost = true;
}

bool StandardOutputLost() { return g_outputLost; }

bool ConsolePhone::Ring(const std::string& ani, const std::string& dnis, const std::string& name) {
  if (!trunk_) return false;
  control_->SetANI(ani);
  control_->SetDNIS(dnis);
  control_->SetCallerName(name);
  control_->Ring();
  return true;
}

bool ConsolePhone::SendDigits(const std::string& digits) {
  if (!trunk_) return false;
  for (char c : digits) control_->SendDigit(static_cast<unsigned char>(c));
  return true;
}

bool ConsolePhone::HangUp() {
  if (!trunk_) return false;
  control_->Disconnect();
  return true;
}

bool ConsolePhone::SendCPAResult(int result) {
  if (!trunk_) return false;
  control_->SetCPARESULT(result);
  control_->SetCPAREASON(0);
  return true;
}

// The trunk opens the line by naming its window and then saying the
// application started; the control keeps the first to itself.
void ConsolePhone::OnAppStart() {
  trunk_ = true;
  Say("trunk");
  app_ = 1;
  Say("app 1");
}

void ConsolePhone::OnAppStop() {
  app_ = 0;
  Say("app 0");
}

void ConsolePhone::OnDigBufChanged(const std::string& digits) {
  display_ = digits;
  Say("text " + display_);
}

void ConsolePhone::OnOffHook() {
  line_ = 1;
  lineChanges_.push_back(1);
  Say("line 1");
}

void ConsolePhone::OnOnHook() {
  line_ = 0;
  lineChanges_.push_back(0);
  Say("line 0");
}

bool ConsolePhone::TakeLineChange(int state) {
  while (!lineChanges_.empty()) {
    const int change = lineChanges_.front();
    lineChanges_.pop_front();
    if (change == state) return true;
  }
  return line_ == state;
}

// With an automatic answer the control's call-progress dialog runs, and its
// host (the console's) reports the number and answers; without one the
// request is only counted.
void ConsolePhone::OnDoCPA() {
  if (autoCpa_ >= 0) return control_->DoCPADialog();
  ++dials_;
  Say("dial");
}

void ConsolePhone::OnDialled(const std::string& number) {
  ++dials_;
  Say("dial " + number);
}
