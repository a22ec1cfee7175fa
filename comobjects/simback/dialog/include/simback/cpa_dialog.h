// The call-progress dialog of the simulated phone control: which answers it
// offers, the call-progress result each gives, and the hook through which the
// program hosting the control shows it (a Qt dialog in a windowed program, a
// recorder in tests). Without a host the dialog answers at once with the
// button checked at start, as a message box without a hook takes its default
// button.
#pragma once
#include <optional>
#include <span>
#include <string>

namespace simback {

// The dialog's radio buttons, in their order on the dialog.
enum class CpaChoice { Connect, NoConnect, GlareConnectedInbound, GlareInboundRinging };

struct CpaChoiceInfo {
  CpaChoice choice;
  const char* label;   // with its '&' mnemonic
  int result;          // the CPARESULT value it gives
};

std::span<const CpaChoiceInfo> CpaChoices();
int CpaResultOf(CpaChoice choice);

constexpr const char* kCpaDialogTitle = "Call Progress Analysis Results";
constexpr const char* kCpaNumberLabel = "Number Dialed:";
constexpr CpaChoice kCpaInitialChoice = CpaChoice::Connect;

// What one showing of the dialog holds: the dialled number and the checked
// button. OK and closing the window both answer with the checked button.
struct CpaDialogModel {
  std::string dialled;
  CpaChoice checked = kCpaInitialChoice;
  int Result() const { return CpaResultOf(checked); }
};

class CpaDialogHost {
 public:
  virtual ~CpaDialogHost() = default;
  // Shows the dialog modally (the thread's window messages are still
  // handled meanwhile); the button checked when it was closed, or nothing
  // when End() closed it first.
  virtual std::optional<CpaChoice> Run(const CpaDialogModel& model) = 0;
  // Closes the running dialog without an answer (the application stopped).
  virtual void End() = 0;
};

// Installs the host for the process and returns the previous one; null
// restores the default. The host must outlive its installation.
CpaDialogHost* SetCpaDialogHost(CpaDialogHost* host);
// The installed host, or the default one.
CpaDialogHost& CurrentCpaDialogHost();

}  // namespace simback
