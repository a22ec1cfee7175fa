// What the two command dialogs share: the device name, state and status
// texts, the device opened on this thread with a dialog monitor, and the
// close that waits for the device to be gone.
#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "dialog_monitor.h"
#include "queue_pump.h"

class CDev;
class QLabel;
class QPushButton;
class QGridLayout;

class CommandDialog : public QDialog {
 public:
  CommandDialog(QWidget* owner, const char* title, RESTYPE type, int index);
  ~CommandDialog() override;

  // "Resource Manager: <text>" in the status line.
  void Status(const std::string& text);
  CDev* Dev() const { return m_dev; }
  RESTYPE Type() const { return m_type; }
  int Index() const { return m_index; }

 protected:
  // Shows the name and opens the device; false after the status told why.
  bool OpenDevice(DialogDevMonitor& monitor, const char* noName, const char* noOpen);
  // Opens another resource of 'type' for this dialog (any free index).
  static bool OpenOther(RESTYPE type, DialogDevMonitor& monitor, CDev** dev);
  // Closes a device and pumps until its monitor saw Closed (at most 2 s).
  static void CloseAndWait(CDev*& dev, DialogDevMonitor& monitor);
  void ShowState(DEVSTATE state);
  QPushButton* AddButton(const char* id, const char* text, int row, int column);
  void DisableView();
  // Every button off.
  void DisableButtons();

  QGridLayout* m_grid = nullptr;
  QLabel* m_name = nullptr;
  QLabel* m_state = nullptr;
  QLabel* m_status = nullptr;
  QueuePump m_pump;
  CDev* m_dev = nullptr;

 private:
  RESTYPE m_type;
  int m_index;
};
