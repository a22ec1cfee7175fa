// CSimPhone: the phone's hidden window. Keeps the trunk's window, the line
// and application states, the digit display and the dial requests, and
// sends rings, keys, hang-ups and call-progress results to the trunk.
#pragma once
#include <string>

#include "platform/window.h"

class CSimPhone {
 public:
  bool Create();
  void Destroy();

  bool Ring(const std::string& ani, const std::string& dnis, const std::string& name);
  bool SendDigits(const std::string& digits);
  bool HangUp();
  bool SendCPAResult(int result);

  bool HasTrunk() const { return m_hTrunkWnd != 0; }
  int LineState() const { return m_iLineState; }
  int AppState() const { return m_iAppState; }
  const std::string& Display() const { return m_sDisplay; }
  // Dial requests seen so far; each is answered with m_iAutoCpa when >= 0.
  int DialCount() const { return m_iDials; }
  void SetAutoCpa(int result) { m_iAutoCpa = result; }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void OnCommand(WPARAM code, LPARAM value);
  bool Send(int code, LPARAM value);
  bool SendText(int code, const std::string& text);
  std::string TakeAtom(LPARAM atom);

  HWND m_hWnd = 0;
  HWND m_hTrunkWnd = 0;
  UINT m_uMsg = 0;
  int m_iLineState = 0;
  int m_iAppState = 0;
  int m_iDials = 0;
  int m_iAutoCpa = 8;
  std::string m_sDisplay;
};
