// Window classes and windows: creation, WM_CREATE/WM_DESTROY, data slots,
// texts and FindWindow.
#include "window_support.h"

#include "platform/error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Exercises the window calls through two window procedures. RecordingProc stores each message in
// g_seen before default handling, so a test can compare the exact sequence, while windows made
// with test::MakeWindow run a Handler, and an empty one falls through to DefWindowProc. Tests that
// use RecordingProc share g_seen. Each Handler is declared before its windows because it must
// outlive them.
std::vector<UINT> g_seen;
LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_seen.push_back(m);
  if (m == WM_CREATE && l == -1) return -1;   // refuses creation when asked to
  return DefWindowProc(h, m, w, l);
}

WNDCLASS ClassOf(const char* name, int extra = 0) {
  WNDCLASS wc;
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = name;
  wc.cbWndExtra = extra;
  return wc;
}

HWND Create(const char* cls, const char* title, void* param = nullptr) {
  return CreateWindowEx(0, cls, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, param);
}

TEST(WindowClasses, RegisterOnceUnregisterWhenUnused) {
  const WNDCLASS wc = ClassOf("QelClassOnce");
  ASSERT_NE(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(&wc), 0);
  const WNDCLASS other = ClassOf("qelclassonce");   // class names ignore case
  EXPECT_EQ(RegisterClass(&other), 0);
  // A third spelling still finds the class, and this window then keeps the class in use, so
  // unregistering fails until the window is destroyed.
  const HWND w = Create("QELCLASSONCE", "t");
  ASSERT_NE(w, 0u);
  EXPECT_FALSE(UnregisterClass("QelClassOnce", nullptr));
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClass("QelClassOnce", nullptr));
  EXPECT_EQ(Create("QelClassOnce", "t"), 0u);
}

TEST(Windows, CreateAndDestroySendTheirMessages) {
  const WNDCLASS wc = ClassOf("QelLifeCycle");
  RegisterClass(&wc);
  // Earlier tests can leave their messages in g_seen, and the comparison at the end is exact.
  g_seen.clear();
  const HWND w = Create("QelLifeCycle", "x");
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  // The exact match also shows that the second, failed DestroyWindow sent nothing.
  EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
}

TEST(Windows, CreationRefusedByWmCreateFails) {
  const WNDCLASS wc = ClassOf("QelRefuses");
  RegisterClass(&wc);
  // The creation parameter arrives as the LPARAM of WM_CREATE, so -1 here makes RecordingProc
  // return -1.
  EXPECT_EQ(Create("QelRefuses", "x", reinterpret_cast<void*>(intptr_t(-1))), 0u);
  EXPECT_EQ(FindWindow("QelRefuses", nullptr), 0u);
}

TEST(Windows, HandlesAreDistinctNonPointerIds) {
  test::Handler h;
  const HWND a = test::MakeWindow(&h), b = test::MakeWindow(&h);
  EXPECT_NE(a, b);
  EXPECT_NE(a, 0u);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_EQ(GetWindowThreadProcessId(a, nullptr), 0u);
}

TEST(Windows, UserDataAndExtraSlots) {
  const WNDCLASS wc = ClassOf("QelExtra", 16);
  RegisterClass(&wc);
  const HWND w = Create("QelExtra", "");
  EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 99), 1234);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 99);
  // Offsets 8 to 15 are the second of two eight-byte slots in the 16 extra bytes; offset 16 is the
  // first one outside.
  EXPECT_EQ(SetWindowLongPtr(w, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtr(w, 8), -5);
  EXPECT_EQ(GetWindowLongPtr(w, 16), 0);   // past the extra bytes
  // Zero is also a valid slot value, so only the error code tells a bad offset or a dead window
  // from an empty slot.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DestroyWindow(w);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Windows, TitleAndClassName) {
  test::Handler h;
  const HWND w = test::MakeWindow(&h, "Hello there");
  char buf[64];
  EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 11);
  EXPECT_STREQ(buf, "Hello there");
  EXPECT_EQ(GetWindowText(w, buf, 6), 5);   // truncated, terminated
  EXPECT_STREQ(buf, "Hello");
  EXPECT_TRUE(SetWindowText(w, "Other"));
  EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Other");
  EXPECT_GT(GetClassName(w, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "QelTestHandlerWindow");
  DestroyWindow(w);
}

TEST(Windows, FindWindowByClassTitleOrBoth) {
  test::Handler h;
  const HWND a = plat::CreateHiddenWindow("QelFindA", "one", &test::HandlerProc, &h);
  const HWND b = plat::CreateHiddenWindow("QelFindA", "two", &test::HandlerProc, &h);
  const HWND c = plat::CreateHiddenWindow("QelFindC", "two", &test::HandlerProc, &h);
  struct Case {
    const char* cls;
    const char* title;
    HWND want;
  };
  // Window c is also titled "two", so the title-only search expects the earlier b; QelFindC with
  // "one" gives 0 because both conditions must hold for the same window.
  const Case cases[] = {
      {"QelFindA", nullptr, a}, {"QelFindA", "two", b}, {"qelfindc", nullptr, c},
      {nullptr, "two", b},      {"QelFindC", "one", 0}, {"QelFindNone", nullptr, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(FindWindow(k.cls, k.title), k.want)
        << (k.cls ? k.cls : "*") << "/" << (k.title ? k.title : "*");
  DestroyWindow(a);
  EXPECT_EQ(FindWindow("QelFindA", nullptr), b);
  DestroyWindow(b);
  DestroyWindow(c);
}

TEST(Windows, DestroyingAnotherThreadsWindowIsRefused) {
  test::Handler h;
  const HWND w = test::MakeWindow(&h);
  // Starting at TRUE means the check passes only if the other thread stored a refusal; join makes
  // that store happen before the read.
  std::atomic<BOOL> r{TRUE};
  std::thread([&] { r = DestroyWindow(w); }).join();
  EXPECT_FALSE(r.load());
  EXPECT_TRUE(IsWindow(w));
  DestroyWindow(w);
}

TEST(Windows, WmCloseThroughDefWindowProcDestroys) {
  // With no function in h, HandlerProc hands WM_CLOSE to DefWindowProc, which destroys the window.
  test::Handler h;
  const HWND w = test::MakeWindow(&h);
  SendMessage(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
