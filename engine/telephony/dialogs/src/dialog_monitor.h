// The monitors of the devices the command dialogs open. Each dialog kind has
// one static monitor, so that a device that closes after its dialog has gone
// still has a monitor to call; the dialog attaches itself while it is shown.
#pragma once
#include <functional>

#include "velim/devmonitor.h"

class DialogDevMonitor : public CDevMonitor {
 public:
  using Handler = std::function<void(DEVSTATE oldState, DEVSTATE newState)>;
  // Resource type and index named in the trace line.
  void Attach(RESTYPE type, int index, Handler handler);
  void Detach() { m_handler = nullptr; }
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file,
                     int line) override;
  DEVSTATE LastState() const { return m_last; }

 private:
  RESTYPE m_type = RESTYPE_Undefined;
  int m_index = -1;
  DEVSTATE m_last = DEVSTATE_Undefined;
  Handler m_handler;
};

// The media resource of the media commands dialog.
class CMediaDialogDevMonitor : public DialogDevMonitor {};
// The trunk of the trunk commands dialog.
class CTrunkDialogDevMonitor : public DialogDevMonitor {};
// The media resource the trunk commands dialog opens for its trunk.
class CMediaDevMonitor : public DialogDevMonitor {};
