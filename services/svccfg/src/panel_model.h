// The control panel's logic: what the buttons, texts and icon show for the
// service's install and run state, and the actions behind the buttons. The
// dialog only shows it.
#pragma once
#include "platform/wintypes.h"

#include <string>

enum class PanelIcon { Running = 103, Stopped = 104, Other = 105 };

struct PanelView {
  bool install = false, remove = false, start = false, stop = false, show = false;
  PanelIcon icon = PanelIcon::Other;
  std::string installText, runText;
};

PanelView PanelViewFor(bool installed, DWORD state);

class ServicePanel {
 public:
  // Reads both states; false (after the error box) when one cannot be read,
  // and the panel then closes.
  bool Refresh();
  const PanelView& View() const { return view_; }

  void Install();
  void Remove();
  void Start();
  // False when the user did not confirm.
  bool ConfirmStop();
  void Stop();
  void Show();

 private:
  PanelView view_ = PanelViewFor(false, 0);
};
