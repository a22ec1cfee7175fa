// Message boxes go through one replaceable hook; without one, the text goes
// to stderr and syslog and the default button is the answer.
#include "platform/debug.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace {

// Shows message boxes on a platform without them: MessageBox copies the installed hook out of one
// mutex-guarded slot and calls it, or lets DefaultHook log the text and pick the button.
// SetMessageBoxHook swaps that slot, and an empty hook brings the default back.
struct HookSlot {
  std::mutex m;
  plat::MessageBoxHook hook;
};

HookSlot& Slot() {
  // Never deleted, so the slot still works while static objects are being destroyed at exit.
  static HookSlot* s = new HookSlot;
  return *s;
}

int DefaultHook(const std::string& text, const std::string& caption, UINT type) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  syslog(LOG_USER | LOG_NOTICE, "%s: %s", caption.c_str(), text.c_str());
  return plat::DefaultButton(type);
}

}  // namespace

namespace plat {

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  auto& s = Slot();
  std::lock_guard lock(s.m);
  // After the swap the parameter holds the former hook, which the caller gets back and can
  // reinstall later.
  std::swap(s.hook, hook);
  return hook;
}

bool MessageBoxHookInstalled() {
  auto& s = Slot();
  std::lock_guard lock(s.m);
  return static_cast<bool>(s.hook);
}

int DefaultButton(UINT type) {
  static const int buttons[][3] = {
      {IDOK, 0, 0}, {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
  };
  UINT kind = type & 0xF;
  if (kind >= std::size(buttons)) kind = 0;
  // The low four bits pick the row, the next hex digit but one the button. 0x104 gives row 4,
  // index 1, so IDNO; 0x204 hits that row's empty third cell and falls back to IDYES.
  UINT index = (type >> 8) & 0xF;
  if (index > 2 || buttons[kind][index] == 0) index = 0;
  return buttons[kind][index];
}

}  // namespace plat

int MessageBox(HWND, const char* text, const char* caption, UINT type) {
  // The hook is copied and called after the lock is released, because it may itself call
  // MessageBox or SetMessageBoxHook and the mutex is not recursive.
  plat::MessageBoxHook hook;
  {
    auto& s = Slot();
    std::lock_guard lock(s.m);
    hook = s.hook;
  }
  std::string t = text ? text : "", c = caption ? caption : "Error";
  return hook ? hook(t, c, type) : DefaultHook(t, c, type);
}
