// Windows, message queues and timers. Each thread that creates a window or
// calls a message function gets a queue. A window belongs to the thread that
// created it; PostMessage never blocks; SendMessage to another thread blocks
// until handled while the sender still handles messages sent to it.
#pragma once
#include "platform/wintypes.h"
#include <string>

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  const char* lpszClassName = nullptr;
};

constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_CLOSE = 0x0010,
               WM_QUIT = 0x0012, WM_COPYDATA = 0x004A, WM_TIMER = 0x0113, WM_USER = 0x0400,
               WM_APP = 0x8000;
constexpr UINT PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002;
constexpr int GWLP_USERDATA = -21;
constexpr UINT QS_ALLINPUT = 0x04FF, QS_ALLPOSTMESSAGE = 0x0100, QS_POSTMESSAGE = 0x0008,
               QS_SENDMESSAGE = 0x0040, QS_TIMER = 0x0010;
constexpr UINT SMTO_NORMAL = 0, SMTO_BLOCK = 1, SMTO_ABORTIFHUNG = 2;
constexpr HWND HWND_MESSAGE = 0;   // parent for message-only windows: ignored here

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE inst);
// Sends WM_CREATE (lParam = param) before returning. Only class, title and
// param matter here; the other arguments exist so the code reads as written.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int w, int h, HWND parent, void* menu, HINSTANCE inst, void* param);
BOOL DestroyWindow(HWND hwnd);   // sends WM_DESTROY; drops its queued messages and timers
BOOL IsWindow(HWND hwnd);
std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value);
std::intptr_t GetWindowLongPtr(HWND hwnd, int index);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
int GetWindowText(HWND hwnd, char* buf, int size);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetClassName(HWND hwnd, char* buf, int size);
// Local windows first, then windows published by other processes.
HWND FindWindow(const char* className, const char* title);

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Returns FALSE on time-out (last error ERROR_TIMEOUT) or a dead window.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
                           std::uintptr_t* result);
// GetMessage returns 0 for WM_QUIT, -1 on error, else nonzero. Filters:
// hwnd (0 = any window of the thread and thread messages, -1 = thread
// messages only), range (0,0 = all). Messages sent from other threads are
// handled inside these calls first; then posted messages in order, WM_QUIT
// (range filter only), and WM_TIMER when no older posted message matches.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
// Returns once input waits, including input already queued.
BOOL WaitMessage();
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// True while the calling thread is inside a SendMessage handler for another thread.
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT result);

// Periodic until killed; WM_TIMER (wParam = id, lParam = proc) is produced
// when due and the queue holds nothing older. hwnd == 0: thread timer, the
// returned id is new. A killed timer's pending tick is never delivered.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Message-aware wait over the queue plus kernel objects: WAIT_OBJECT_0 + i for
// object i, WAIT_OBJECT_0 + count when input of 'wakeMask' is in the queue,
// WAIT_TIMEOUT, WAIT_FAILED.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                DWORD wakeMask);

// Same number (0xC000-0xFFFF) for the same name in every process of the user.
UINT RegisterWindowMessage(const char* name);
// Global atoms shared between processes of the user.
ATOM GlobalAddAtom(const char* name);
UINT GlobalGetAtomName(ATOM atom, char* buf, int size);
ATOM GlobalFindAtom(const char* name);
ATOM GlobalDeleteAtom(ATOM atom);

namespace plat {
// Creates a window of a class registered on the fly with 'proc'.
HWND CreateHiddenWindow(const std::string& className, const std::string& title, WNDPROC proc,
                        void* param = nullptr);
// Pollable descriptor of the calling thread's queue (an epoll set over the
// queue's eventfd and a timerfd): readable while a message, a sent message
// or a due timer waits; pumping the queue with PeekMessage clears it. For
// hosting the queue in another event loop.
int QueueFd();
// Whether the calling thread's queue has input, without a system call.
bool QueueHasInput();
// Makes a window findable and reachable from other processes of the user
// (same user or root). Other processes post and send plain values only:
// WM_CREATE, WM_COPYDATA, WM_TIMER and the messages marked below carry
// pointers and are refused from outside, as are WM_DESTROY, WM_CLOSE and
// WM_QUIT, which would end the window or its thread's loop. A send from
// another process waits at most 30 s and fails when the target process ends.
bool PublishWindow(HWND hwnd);
// Marks first..last as carrying pointers in every window of this process,
// published now or later. Meant for where the messages are defined:
//   inline const bool kMarked = plat::MarkPointerMessages(kMsgA, kMsgB);
bool MarkPointerMessages(UINT first, UINT last);
// Marks 'msg' as carrying a pointer for this window.
bool MarkPointerMessage(HWND hwnd, UINT msg);
}  // namespace plat
