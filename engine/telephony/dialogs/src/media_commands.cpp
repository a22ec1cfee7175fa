// The media commands dialog: opens Media:index on this thread and drives it
// by buttons (clear the digit buffer, get a digit, play digits, play a tone,
// reset), showing its state and the digit collected.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "command_buttons.h"
#include "command_dialog.h"
#include "command_dialogs.h"
#include "velim/mediadev.h"
#include "velim/tonemgr.h"

namespace {

constexpr int kDigitSize = 32;

// One instance serves each MediaCommands in turn; a new Attach replaces the handler of the one
// before.
CMediaDialogDevMonitor& monitor() {
  static CMediaDialogDevMonitor m;
  return m;
}

class MediaCommands : public CommandDialog {
 public:
  MediaCommands(QWidget* owner, int index)
      : CommandDialog(owner, "Velim Resource Manager Media Commands", RESTYPE_Media, index) {
    m_digit = new QLabel(this);
    m_digit->setObjectName("1100");
    m_grid->addWidget(m_digit, 2, 0, 1, 3);
    Button("1112", "C&lear Digit Buffer", 3, 0, "Clear digits failed.",
           [](CMediaDev& m) { return m.ClearDigitBuffer(); });
    // The click only reports whether the request was accepted; OnState shows the digits once the
    // device goes from GettingDigits back to Idle.
    Button("1113", "&Get Digit", 3, 1, "Get digit failed.",
           [](CMediaDev& m) { return m.GetDigits(1, 5, 5, ""); });
    Button("1114", "Play &Digits", 4, 0, "Play digits failed.",
           [](CMediaDev& m) { return m.PlayDigits("1234567890"); });
    connect(AddButton("1115", "Play &Tone", 4, 1), &QPushButton::clicked, this, [this] { PlayTone(); });
    Button("1116", "&Reset", 5, 0, "Reset failed.", [](CMediaDev& m) {
      bool already = false;
      return m.Reset(&already);
    });
    connect(AddButton("2", "&Close", 5, 1), &QPushButton::clicked, this, [this] { reject(); });
    // Attached before the device is opened, so that state changes during the open already reach
    // OnState.
    monitor().Attach(RESTYPE_Media, index, [this](DEVSTATE from, DEVSTATE to) { OnState(from, to); });
    if (!OpenDevice(monitor(), "Failed to locate the media's device name.", "Media failed to open."))
      DisableView();
    else
      Update();
  }

  // The handler captured this, and the static monitor outlives the dialog; without Detach a late
  // state change would call into a destroyed object.
  ~MediaCommands() override { monitor().Detach(); }

  // Escape and the window's close box also end in reject(), so the device is closed on those ways
  // out too. The monitor is still attached during the wait, so the state label follows the
  // closing.
  void reject() override {
    CloseAndWait(m_dev, monitor());
    QDialog::reject();
  }

 private:
  using Action = bool (*)(CMediaDev&);

  void Button(const char* id, const char* text, int row, int column, const char* failed, Action act) {
    connect(AddButton(id, text, row, column), &QPushButton::clicked, this, [this, failed, act] {
      // Media() dereferences m_dev without a test, so these buttons need an open device;
      // DisableView switches them off after a failed open.
      if (!act(Media())) Status(failed);
      Update();
    });
  }

  CMediaDev& Media() const { return *static_cast<CMediaDev*>(m_dev); }

  void PlayTone() {
    CTone* tone = nullptr;
    if (!CToneMgr::OpenSingleContinuous(330, -10, 30, &tone, false)) {
      Status("Initialize tone failed.");
    } else {
      if (!Media().PlayTone(*tone, "")) Status("Play tone failed.");
      // A tone that was opened is closed whether or not PlayTone accepted it.
      CToneMgr::Close(*tone);
    }
    Update();
  }

  void OnState(DEVSTATE from, DEVSTATE to) {
    // This one transition marks the end of collecting; other returns to Idle, such as after
    // playing, leave the shown digits alone.
    if (from == DEVSTATE_GettingDigits && to == DEVSTATE_Idle && m_dev) {
      char digits[kDigitSize] = {};
      int needed = 0;
      if (Media().GetDigitBuffer(digits, kDigitSize, &needed))
        m_digit->setText(digits);
      else
        Status("Get digit buffer failed.");
    }
    Update();
  }

  void Update() {
    // There is nothing to show before the device is stored or after CloseAndWait has cleared it.
    if (!m_dev) return;
    // The state is read from the device and not taken from the handler's arguments, so clicks and
    // state changes can share this method.
    const DEVSTATE state = m_dev->GetState();
    ShowState(state);
    // The button tests expect all three groups on in Idle and all off in Opening and Closed.
    const MediaButtons b = media_buttons(state);
    for (const char* id : {"1112", "1113", "1114", "1115"}) findChild<QPushButton*>(id)->setEnabled(b.actions);
    findChild<QPushButton*>("2")->setEnabled(b.close);
    findChild<QPushButton*>("1116")->setEnabled(b.reset);
  }

  QLabel* m_digit = nullptr;
};

}  // namespace

std::unique_ptr<QDialog> make_media_commands(QWidget* owner, int index) {
  return std::make_unique<MediaCommands>(owner, index);
}
