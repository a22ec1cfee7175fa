// ConsolePhone: the phone driven by commands. Keeps what the control's
// events said of the line, the application and the digit display, counts the
// dial requests and answers them, and reports each event as a line on
// standard output ("trunk", "app 1", "line 0", "text 42#", "dial 5551234").
#pragma once
#include <deque>
#include <string>

#include "phone_control.h"

// Says a line on standard output, which whoever runs the phone reads. A line
// that cannot be written (a full disk, the file-size limit) is said once on
// standard error, and StandardOutputLost() is then true for good.
void Say(const std::string& line);
bool StandardOutputLost();

class ConsolePhone final : public PhoneEvents {
 public:
  // 'control' is attached after the phone exists (its events need a sink).
  void Attach(PhoneControl* control) { control_ = control; }

  bool Ring(const std::string& ani, const std::string& dnis, const std::string& name);
  bool SendDigits(const std::string& digits);
  bool HangUp();
  bool SendCPAResult(int result);

  // The engine's trunk has opened the line at least once.
  bool HasTrunk() const { return trunk_; }
  int LineState() const { return line_; }
  // Whether the line has gone to 'state' since the last wait that took a
  // change: the changes are taken in turn, so that an answer and a hang-up
  // that both came while the console was busy still count as two.
  bool TakeLineChange(int state);
  int AppState() const { return app_; }
  const std::string& Display() const { return display_; }
  // Dial requests seen so far; each is answered with the automatic result
  // when that is not negative.
  int DialCount() const { return dials_; }
  void SetAutoCpa(int result) { autoCpa_ = result; }
  int AutoCpa() const { return autoCpa_; }
  // The number of a dial request, as the call-progress dialog's host hands
  // it over.
  void OnDialled(const std::string& number);

  void OnAppStart() override;
  void OnAppStop() override;
  void OnDigBufChanged(const std::string& digits) override;
  void OnDoCPA() override;
  void OnOffHook() override;
  void OnOnHook() override;

 private:
  PhoneControl* control_ = nullptr;
  bool trunk_ = false;
  int line_ = 0;
  std::deque<int> lineChanges_;  // not yet taken by a wait
  int app_ = 0;
  int dials_ = 0;
  int autoCpa_ = 8;
  std::string display_;
};
