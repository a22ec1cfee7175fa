// The walk over voice boards ("dxxxB1") and their channels ("dxxxB1C1"),
// through the voice library.
#pragma once
#include "velim/r4enumerator.h"

struct CT_DEVINFO;

class CR4DxBaseEnumerator : public CR4Enumerator {
 public:
  CR4DxBaseEnumerator(TECHTYPE tech, RESTYPE res) : CR4Enumerator(tech, res) {}
  ~CR4DxBaseEnumerator() override;

  // "<prefix>B<board>C<channel>"
  bool GetDevName(char* buffer, int size, int* needed) override;
  // "<prefix> dxxxB<board>C<channel>"
  bool GetDescription(char* buffer, int size, int* needed) override;
  bool CloseCurrent() override;
  const char* GetBoardClass() override { return "Voice"; }
  bool OpenBoard(int* channelCount) override;
  bool OpenChannel(int channel, bool* opened) override;

 protected:
  // A channel whose board has an analog front end (a D/41 or an analog span).
  static bool IsAnalogFrontEnd(const CT_DEVINFO& info);
};
