// The trunk commands dialog: opens Trunk:index on this thread, gives it a
// media resource when the trunk needs one (both listening to each other),
// enables its incoming calls and drives it by buttons.
#include <QGridLayout>
#include <QPushButton>
#include <string>

#include "command_buttons.h"
#include "command_dialog.h"
#include "command_dialogs.h"
#include "make_call_dialog.h"
#include "velim/trunkdev.h"

namespace {

CTrunkDialogDevMonitor& trunk_monitor() {
  static CTrunkDialogDevMonitor m;
  return m;
}

// The last number dialled and call-analysis choice, kept between dialogs.
std::string g_number = "5551212";
// Written by the make-call dialog when it is accepted.
bool g_analysis = false;

// Separate from the trunk's monitor because both devices are open at once, and CloseAndWait needs
// the last state of each one.
CMediaDevMonitor& media_monitor() {
  static CMediaDevMonitor m;
  return m;
}

// Setting up runs as a chain of state changes. When the trunk goes from Opening to Idle,
// OnTrunkState opens a media device if one is needed; when that device goes from Opening to Idle,
// OnMediaState connects the two and enables incoming calls. Each step reports its failure in the
// status line, and Update follows so that the buttons match the trunk's state.
class TrunkCommands : public CommandDialog {
 public:
  TrunkCommands(QWidget* owner, int index)
      : CommandDialog(owner, "Velim Resource Manager Trunk Commands", RESTYPE_Trunk, index) {
    connect(AddButton("1101", "&Make Call...", 3, 0), &QPushButton::clicked, this, [this] { MakeCall(); });
    Button("1102", "&Disconnect", 3, 1, "Disconnect failed.", &CTrunkDev::Disconnect);
    Button("1036", "&Answer Call", 4, 0, "Answer failed.", &CTrunkDev::Accept);
    Button("1104", "R&eject Call", 4, 1, "Reject failed.", &CTrunkDev::Reject);
    Button("1105", "&Block", 5, 0, "Block failed.", &CTrunkDev::Block);
    Button("1106", "&UnBlock", 5, 1, "Unblock failed.", &CTrunkDev::UnBlock);
    connect(AddButton("1116", "&Reset", 6, 0), &QPushButton::clicked, this, [this] { ResetBoth(); });
    connect(AddButton("2", "&Close", 6, 1), &QPushButton::clicked, this, [this] { reject(); });
    trunk_monitor().Attach(RESTYPE_Trunk, index, [this](DEVSTATE from, DEVSTATE to) { OnTrunkState(from, to); });
    // The index is -1 because the media device is chosen later by OpenOther; trace lines for it
    // show -1 as well. Both monitors are attached before the trunk is opened, since its state
    // changes start the chain.
    media_monitor().Attach(RESTYPE_Media, -1, [this](DEVSTATE from, DEVSTATE to) { OnMediaState(from, to); });
    if (!OpenDevice(trunk_monitor(), "Failed to locate the trunk's device name.", "Trunk failed to open."))
      DisableView();
    else
      Update();
  }

  ~TrunkCommands() override {
    trunk_monitor().Detach();
    media_monitor().Detach();
  }

  // The media device goes first, while the trunk it listens to is still open. Incoming calls are
  // then switched off before the trunk closes. m_dev is null here if the trunk never opened, and
  // CloseAndWait accepts null for either device.
  void reject() override {
    CloseAndWait(m_media, media_monitor());
    if (m_dev) Trunk().DisableIncomingCalls();
    CloseAndWait(m_dev, trunk_monitor());
    QDialog::reject();
  }

 private:
  using Command = bool (CTrunkDev::*)();

  CTrunkDev& Trunk() const { return *static_cast<CTrunkDev*>(m_dev); }

  void Button(const char* id, const char* text, int row, int column, const char* failed, Command cmd) {
    connect(AddButton(id, text, row, column), &QPushButton::clicked, this, [this, failed, cmd] {
      // Calls the CTrunkDev method given to Button; the trunk must be open, as Trunk() does not
      // test m_dev.
      if (!(Trunk().*cmd)()) Status(failed);
      Update();
    });
  }

  // Opening done: a media resource when any of the three uses needs one.
  void OnTrunkState(DEVSTATE from, DEVSTATE to) {
    if (from == DEVSTATE_Opening && to == DEVSTATE_Idle) {
      bool dial = false, cpa = false, incoming = false;
      // A failed query ends the chain and is reported like a failed allocation. If all three
      // succeed, one true answer is enough: with only cpa set, a media device is opened.
      const bool asked = Trunk().NeedMediaForDial(&dial) && Trunk().NeedMediaForCPA(&cpa) &&
                         Trunk().NeedMediaForIncomingCall(&incoming);
      if (!asked || ((dial || cpa || incoming) && !OpenOther(RESTYPE_Media, media_monitor(), &m_media)))
        Status("Could not allocate media device.");
    }
    Update();
  }

  // The media resource is ready: trunk and media listen to each other.
  void OnMediaState(DEVSTATE from, DEVSTATE to) {
    // Later returns to Idle, for example after a reset, must not connect the devices again. The
    // null tests cover a change reported while either pointer is unset.
    if (from != DEVSTATE_Opening || to != DEVSTATE_Idle || !m_dev || !m_media) return;
    bool pending = false;
    // The media side is tried only after the trunk side has succeeded, so the status names the
    // first direction that failed.
    if (!m_dev->ListenTo(m_media->GetTechType(), m_media->GetTechIndex(), &pending)) {
      Status("Trunk could not listen to Media.");
    } else if (!m_media->ListenTo(m_dev->GetTechType(), m_dev->GetTechIndex(), &pending)) {
      Status("Media could not listen to Trunk.");
    } else {
      // Set once both directions stand, and kept even if enabling incoming calls fails.
      // trunk_buttons takes it into account: in Idle, Make Call is offered only when it is true.
      m_routed = true;
      if (!Trunk().EnableIncomingCalls()) Status("Trunk could not enable incoming calls.");
    }
    Update();
  }

  void ResetBoth() {
    bool already = false;
    // The media device is reset only after the trunk's reset succeeded; a trunk without one is
    // complete at that point.
    if (!m_dev->Reset(&already))
      Status("Reset trunk failed.");
    else if (m_media && !m_media->Reset(&already))
      Status("Reset trunk's attached media failed.");
    Update();
  }

  void MakeCall() {
    // Cancelling skips the call and leaves the status alone. An accepted number is stored before
    // the call is tried, so it is offered again even if the call fails.
    if (run_make_call_dialog(this, &g_number, &g_analysis) && !Trunk().Call(g_number.c_str(), g_analysis))
      Status("Make call failed.");
    Update();
  }

  void Update() {
    if (!m_dev) return;
    const DEVSTATE state = m_dev->GetState();
    ShowState(state);
    const TrunkButtons b = trunk_buttons(state, m_routed);
    const std::pair<const char*, bool> enable[] = {
        {"1101", b.makeCall}, {"1102", b.disconnect}, {"1036", b.answer}, {"1104", b.reject},
        {"1105", b.block},    {"1106", b.unblock},    {"2", b.close},     {"1116", b.reset}};
    // findChild returns null for an unknown name, so each id in the table must match one given to
    // AddButton in the constructor.
    for (const auto& [id, on] : enable) findChild<QPushButton*>(id)->setEnabled(on);
  }

  CDev* m_media = nullptr;
  bool m_routed = false;
};

}  // namespace

std::unique_ptr<QDialog> make_trunk_commands(QWidget* owner, int index) {
  return std::make_unique<TrunkCommands>(owner, index);
}
