/*
 * Builds the widgets both command dialogs share and opens and closes their devices. A derived
 * dialog first attaches a handler to its monitor, then calls OpenDevice, which hands that monitor
 * to CDevMgr::Open so that state changes come back through it. CloseAndWait ends the cycle by
 * pumping this thread's queue until the monitor has recorded Closed. m_dev is null after a failed
 * open and again after closing, and the derived dialogs test for that.
 */
#include "command_dialog.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/regid.h"

namespace {
constexpr int kCommandNameSize = 64;
constexpr int kCloseWaitMs = 2000;
}  // namespace

CommandDialog::CommandDialog(QWidget* owner, const char* title, RESTYPE type, int index)
    : QDialog(owner), m_type(type), m_index(index) {
  setWindowTitle(title);
  m_grid = new QGridLayout(this);
  m_name = new QLabel(this);
  m_name->setObjectName("1109");
  m_state = new QLabel(this);
  m_state->setObjectName("1098");
  m_status = new QLabel(this);
  m_status->setObjectName("1099");
  m_grid->addWidget(m_name, 0, 0, 1, 3);
  m_grid->addWidget(m_state, 1, 0, 1, 3);
  // Row 10 leaves rows 2 to 9 for what the derived dialogs add.
  m_grid->addWidget(m_status, 10, 0, 1, 3);
}

CommandDialog::~CommandDialog() = default;

void CommandDialog::Status(const std::string& text) {
  m_status->setText(QString::fromStdString("Resource Manager: " + text));
}

bool CommandDialog::OpenDevice(DialogDevMonitor& monitor, const char* noName, const char* noOpen) {
  char name[kCommandNameSize] = {};
  int needed = 0;
  if (!CDevMgr::GetDevStrRes(m_type, m_index, REGID_DevName, name, kCommandNameSize, &needed)) {
    Status(noName);
    return false;
  }
  m_name->setText(name);
  bool noneFree = false;
  const DEVOPENPARAMS params{20, m_type, m_index, m_index, &monitor};
  // An Open that succeeds but sets noneFree is a failure too; m_dev is cleared so that later null
  // tests hold.
  if (!CDevMgr::Open(params, &m_dev, &noneFree) || noneFree) {
    m_dev = nullptr;
    Status(noOpen);
    return false;
  }
  return true;
}

bool CommandDialog::OpenOther(RESTYPE type, DialogDevMonitor& monitor, CDev** dev) {
  int count = 0;
  bool noneFree = false;
  *dev = nullptr;
  if (!CDevMgr::GetResDevCount(type, &count) || count == 0) return false;
  // The index range covers the whole type: with a count of 4 it runs from 0 to 3.
  const DEVOPENPARAMS params{20, type, 0, count - 1, &monitor};
  if (CDevMgr::Open(params, dev, &noneFree) && !noneFree) return true;
  *dev = nullptr;
  return false;
}

void CommandDialog::CloseAndWait(CDev*& dev, DialogDevMonitor& monitor) {
  if (!dev) return;
  if (CDevMgr::Close(*dev)) {
    QElapsedTimer clock;
    clock.start();
    // The state change arrives through this thread's message queue, so sleeping alone would not
    // let it in; each round pumps first and then sleeps 5 ms.
    while (monitor.LastState() != DEVSTATE_Closed && clock.elapsed() < kCloseWaitMs) {
      QueuePump::PumpWaiting();
      QThread::msleep(5);
    }
  }
  // dev refers to the caller's own pointer, which is cleared even after a timeout or a refused
  // Close, so a second call returns at once.
  dev = nullptr;
}

void CommandDialog::ShowState(DEVSTATE state) { m_state->setText(StripPrefix(DevStateToStr(state))); }

QPushButton* CommandDialog::AddButton(const char* id, const char* text, int row, int column) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(id);
  // Qt makes push buttons in a dialog auto-default, and Enter could then press one of these.
  b->setAutoDefault(false);
  m_grid->addWidget(b, row, column);
  return b;
}

void CommandDialog::DisableButtons() {
  for (QPushButton* b : findChildren<QPushButton*>()) b->setEnabled(false);
}

void CommandDialog::DisableView() {
  DisableButtons();
  // The dialog can still be left.
  if (auto* close = findChild<QPushButton*>("2")) close->setEnabled(true);
}
