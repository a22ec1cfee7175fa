// Recognition contexts: the events of their recognitions, queued and
// announced on the thread that asked for notification.
#include "com/classreg.h"
#include "objects.h"
#include "platform/process.h"
#include "platform/window.h"

namespace spasr {
namespace {
// Messages the hidden window posts to itself lie above WM_APP, the range left to applications.
constexpr UINT kNotify = WM_APP + 1;
constexpr UINT kClose = WM_APP + 2;
}  // namespace

// Runs on the thread that created the window. The user data slot holds a heap-allocated
// shared_ptr, and messages that arrive before Create fills it find null and do nothing.
LRESULT NotifierProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kClose) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == kNotify) {
    auto* self = reinterpret_cast<std::shared_ptr<Notifier>*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // A message may still be queued when Close is called, hence the check of closed_. pending_ is
    // cleared before the callback, so an event fired while it runs posts a new message.
    if (self && *self && !(*self)->closed_) {
      (*self)->pending_ = false;
      (*self)->Call();
    }
    return 0;
  }
  if (msg == WM_DESTROY) {
    delete reinterpret_cast<std::shared_ptr<Notifier>*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// Call this on the thread that is to receive the callback and that runs a message loop, since a
// window's messages go to its creator.
std::shared_ptr<Notifier> Notifier::Create(SPNOTIFYCALLBACK callback, WPARAM wParam, LPARAM lParam) {
  auto n = std::make_shared<Notifier>();
  n->callback_ = callback;
  n->wParam_ = wParam;
  n->lParam_ = lParam;
  n->window_ = plat::CreateHiddenWindow("QelSpNotify", "", NotifierProc);
  if (!n->window_) return nullptr;
  // The window keeps the notifier alive until it is destroyed.
  SetWindowLongPtr(n->window_, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(new std::shared_ptr<Notifier>(n)));
  return n;
}

// Ten events fired before the message is handled post one message, so a callback should fetch
// until the queue is empty.
void Notifier::Notify() {
  if (!closed_ && !pending_.exchange(true)) PostMessage(window_, kNotify, 0, 0);
}

void Notifier::Close() {
  // Only the first call goes on. A window can be destroyed only by its own thread, so other
  // threads post kClose instead.
  if (closed_.exchange(true)) return;
  if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) DestroyWindow(window_);
  else PostMessage(window_, kClose, 0, 0);
}

void Notifier::Call() const {
  if (callback_) callback_(wParam_, lParam_);
}

RecoContext::RecoContext(Recognizer* recognizer) : recognizer_(recognizer) { recognizer_->AddRef(); }

RecoContext::~RecoContext() {
  recognizer_->Forget(this);
  if (notifier_) notifier_->Close();
  // Events nobody fetched still own the reference that Fire took.
  for (SPEVENT& e : events_)
    if (e.elParamType == SPET_LPARAM_IS_OBJECT) reinterpret_cast<IUnknown*>(e.lParam)->Release();
  recognizer_->Release();
}

HRESULT RecoContext::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ISpEventSource) return *out = static_cast<ISpEventSource*>(this), AddRef(), S_OK;
  return *out = nullptr, E_NOINTERFACE;
}

ULONG RecoContext::Release() {
  const ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

HRESULT RecoContext::SetNotifyCallbackFunction(SPNOTIFYCALLBACK callback, WPARAM wParam, LPARAM lParam) {
  // The new notifier is made before anything changes, so a failure leaves the old one in place. A
  // null callback just removes it.
  auto n = callback ? Notifier::Create(callback, wParam, lParam) : nullptr;
  if (callback && !n) return E_FAIL;
  std::shared_ptr<Notifier> old;
  {
    std::lock_guard l(lock_);
    old = std::exchange(notifier_, n);
    // Events queued before the callback was installed are announced now.
    if (notifier_ && !events_.empty()) notifier_->Notify();
  }
  if (old) old->Close();
  return S_OK;
}

HRESULT RecoContext::SetInterest(ULONGLONG eventInterest, ULONGLONG queuedInterest) {
  std::lock_guard l(lock_);
  interest_ = eventInterest & queuedInterest;
  return S_OK;
}

// The references held by object events pass to the caller. Asking for 4 with 3 queued sets fetched
// to 3 and returns S_FALSE.
HRESULT RecoContext::GetEvents(ULONG count, SPEVENT* events, ULONG* fetched) {
  if (!events) return E_POINTER;
  std::lock_guard l(lock_);
  ULONG n = 0;
  for (; n < count && !events_.empty(); ++n) {
    events[n] = events_.front();
    events_.pop_front();
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

void RecoContext::Fire(const SPEVENT& event) {
  std::lock_guard l(lock_);
  // An event outside the interest mask is dropped before a reference is taken.
  if (!(interest_ & (1ULL << event.eEventId))) return;
  if (event.elParamType == SPET_LPARAM_IS_OBJECT) reinterpret_cast<IUnknown*>(event.lParam)->AddRef();
  events_.push_back(event);
  if (notifier_) notifier_->Notify();
}

HRESULT RecoContext::CreateGrammar(ULONGLONG, ISpRecoGrammar** out) {
  if (!out) return E_POINTER;
  auto* g = new RecoGrammar(this);
  std::lock_guard l(lock_);
  // The list holds bare pointers, and RecoGrammar's destructor removes its own through Forget.
  grammars_.push_back(g);
  *out = g;
  return S_OK;
}

void RecoContext::Forget(RecoGrammar* grammar) {
  std::lock_guard l(lock_);
  std::erase(grammars_, grammar);
}

HRESULT RecoContext::SetContextState(SPCONTEXTSTATE state) {
  enabled_ = state == SPCS_ENABLED;
  return S_OK;
}

// The oldest grammar that is ready wins. The lock here is held while Ready takes the grammar's
// own.
std::shared_ptr<const JsgfGrammar> RecoContext::ActiveGrammar() {
  std::lock_guard l(lock_);
  for (RecoGrammar* g : grammars_)
    if (auto ready = g->Ready()) return ready;
  return nullptr;
}

}  // namespace spasr
