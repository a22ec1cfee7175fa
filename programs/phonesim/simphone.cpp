// CSimPhone: window side of the simulated-phone protocol.
#include "simphone.h"

#include <cstdio>

#include "velim/simphone.h"

namespace {
// Proc is static and gets no object, so it finds the phone through this pointer; while it is null
// every message takes the default handling.
CSimPhone* g_phone = nullptr;  // one phone per process

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushing each line lets a script that reads through a pipe see the event at once, not when the
  // buffer fills.
  std::fflush(stdout);
}
}  // namespace

bool CSimPhone::Create() {
  m_uMsg = RegisterWindowMessage(kSimPhoneMessage);
  if (!m_uMsg) return false;
  // Set before the window is created, so that Proc can dispatch a command as soon as the window
  // exists.
  g_phone = this;
  m_hWnd = plat::CreateHiddenWindow(kSimPhoneWindowClass, "", &CSimPhone::Proc);
  return m_hWnd && plat::PublishWindow(m_hWnd);
}

void CSimPhone::Destroy() {
  if (m_hWnd) DestroyWindow(m_hWnd);
  m_hWnd = 0;
  g_phone = nullptr;
}

LRESULT CSimPhone::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!g_phone || !g_phone->m_uMsg || msg != g_phone->m_uMsg)
    return DefWindowProc(hwnd, msg, wp, lp);
  g_phone->OnCommand(wp, lp);
  return 0;
}

void CSimPhone::OnCommand(WPARAM code, LPARAM value) {
  switch (code) {
    case SPM_TRUNKWND:
      m_hTrunkWnd = static_cast<HWND>(value);
      Say("trunk");
      break;
    case SPM_LINESTATE:
      m_iLineState = value ? 1 : 0;
      Say(m_iLineState ? "line 1" : "line 0");
      break;
    case SPM_APPSTATE:
      m_iAppState = value ? 1 : 0;
      Say(m_iAppState ? "app 1" : "app 0");
      break;
    case SPM_TEXT:
      m_sDisplay = TakeAtom(value);
      Say("text " + m_sDisplay);
      break;
    case SPM_DIAL: {
      std::string number = TakeAtom(value);
      ++m_iDials;
      Say("dial " + number);
      // A negative automatic result leaves the request counted but unanswered.
      if (m_iAutoCpa >= 0) SendCPAResult(m_iAutoCpa);
      break;
    }
    default:
      break;
  }
}

// Consumes the atom: its name is copied through a 256-byte buffer and the sender's reference is
// released. Atom 0 stands for empty text, as SendText sends it.
std::string CSimPhone::TakeAtom(LPARAM atom) {
  char text[256] = {};
  ATOM a = static_cast<ATOM>(atom);
  if (a && GlobalGetAtomName(a, text, sizeof text)) GlobalDeleteAtom(a);
  return text;
}

bool CSimPhone::Send(int code, LPARAM value) {
  return m_hTrunkWnd && PostMessage(m_hTrunkWnd, m_uMsg, static_cast<WPARAM>(code), value);
}

// Once posted, the atom is the receiver's to delete; when the post fails nobody would, so it is
// deleted here.
bool CSimPhone::SendText(int code, const std::string& text) {
  if (text.empty()) return Send(code, 0);
  ATOM atom = GlobalAddAtom(text.c_str());
  if (!atom) return false;
  if (Send(code, atom)) return true;
  GlobalDeleteAtom(atom);
  return false;
}

// The texts go first and SPM_RING last; the first failure stops the chain, so no ring follows a
// text that was not posted.
bool CSimPhone::Ring(const std::string& ani, const std::string& dnis, const std::string& name) {
  return SendText(SPM_ANI, ani) && SendText(SPM_DNIS, dnis) && SendText(SPM_CALLERNAME, name) &&
         Send(SPM_RING, 0);
}

bool CSimPhone::SendDigits(const std::string& digits) {
  // Keys travel as character codes: "42#" posts 52, 50 and 35. The cast keeps codes above 127 from
  // turning negative.
  for (char c : digits)
    if (!Send(SPM_DIGIT, static_cast<unsigned char>(c))) return false;
  return true;
}

bool CSimPhone::HangUp() { return Send(SPM_DISCONNECT, 0); }

bool CSimPhone::SendCPAResult(int result) {
  return Send(SPM_CPARESULT, result) && Send(SPM_CPAREASON, 0);
}
