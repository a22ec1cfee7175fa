// The sample counter object: a dual interface with an event source and
// error info, built on the generated tables.
#include "counter.h"

#include "com/errorinfo.h"

#include "platform/window.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

namespace {

constexpr char16_t kSource[] = u"QelTest.Counter";
// The engine window's message for an object call that ended on another thread.
constexpr UINT kMsgObjectResume = 1048;

// After a short delay, as a call finishing elsewhere would; the engine
// deletes the text.
void post_result_later(LONG task, std::u16string text) {
  // The thread holds its own copies of task and text, so the caller's string may go away as soon
  // as this function returns.
  std::thread([task, text] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One extra element takes the terminator, since the receiver gets a bare pointer with no
    // length.
    auto* copy = new char16_t[text.size() + 1];
    std::char_traits<char16_t>::copy(copy, text.c_str(), text.size() + 1);
    HWND engine = FindWindow("PYMMONITOR", nullptr);
    // The buffer changes hands only when PostMessage succeeds. With no engine window, or a refused
    // post, this thread still owns the buffer and must free it.
    if (!engine || !PostMessage(engine, kMsgObjectResume, static_cast<WPARAM>(task), reinterpret_cast<LPARAM>(copy)))
      delete[] copy;
  }).detach();
}

// Lifetime is by reference count alone: the destructor is private, and Release deletes the object
// when the count reaches zero. Methods that change the count go through SetCount, so listeners on
// events_ hear of it.
class CounterObject final : public ICounterDispatch,
                            public IConnectionPointContainer,
                            public ISupportErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Each of the three bases has its own IUnknown part. Answering these IIDs with the one
    // ICounter pointer keeps the object's identity stable, as COM compares IUnknown pointers.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ICounter)
      *out = static_cast<ICounter*>(this);
    else if (iid == IID_IConnectionPointContainer)
      *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *out = static_cast<ISupportErrorInfo*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    // The new count is kept in a local because refs_ is gone after the delete.
    ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }

  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    com::ConnectionPoint* points[] = {&events_};
    return com::FindConnectionPointIn(points, 1, iid, out);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    // S_FALSE is also a success code, so a caller has to compare with S_OK rather than use
    // SUCCEEDED.
    return iid == IID_ICounter ? S_OK : S_FALSE;
  }

  HRESULT get_Count(LONG* value) override { return Out(value, count_); }
  HRESULT put_Count(LONG value) override { return SetCount(value); }
  HRESULT get_Label(BSTR* value) override {
    if (!value) return E_POINTER;
    *value = com::BstrFromU16(label_);
    return S_OK;
  }
  HRESULT put_Label(BSTR value) override {
    // The label is stored before the event goes out, so a handler that reads it back sees the new
    // text. Named fires even when the text is unchanged.
    label_ = com::BstrView(value);
    _ICounterEventsFire::Named(events_, value);
    return S_OK;
  }
  HRESULT get_Slot(LONG index, LONG* value) override {
    // The bounds match the four elements of slots_: 3 is the last good index, and 4 yields the
    // error "No slot 4".
    if (index < 0 || index > 3) return BadSlot(index);
    return Out(value, slots_[index]);
  }
  HRESULT put_Slot(LONG index, LONG value) override {
    if (index < 0 || index > 3) return BadSlot(index);
    slots_[index] = value;
    return S_OK;
  }
  HRESULT get_Enabled(VARIANT_BOOL* value) override { return Out(value, enabled_); }
  HRESULT put_Enabled(VARIANT_BOOL value) override {
    // Any nonzero input is stored as VARIANT_TRUE, so putting 1 reads back as -1.
    enabled_ = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Out deduces T from both arguments; the explicit LONG makes them agree whatever integer type
  // LONG is.
  HRESULT get_Version(LONG* value) override { return Out(value, LONG{3}); }
  HRESULT get_Value(LONG* value) override { return Out(value, count_); }

  HRESULT Add(LONG amount, VARIANT times, LONG* result) override {
    LONG n = 1;
    // An omitted optional argument arrives as this error value and leaves n at 1. Otherwise it is
    // converted: with a count of 10, amount 5 and times "3", the count becomes 25.
    if (!(times.vt == VT_ERROR && times.scode == DISP_E_PARAMNOTFOUND)) {
      VARIANT t;
      VariantInit(&t);
      if (FAILED(VariantChangeType(&t, &times, 0, VT_I4)))
        return com::RaiseError(E_INVALIDARG, IID_ICounter, kSource, u"Times is not a number");
      n = t.lVal;
    }
    SetCount(count_ + amount * n);
    // count_ is read again after the event, so the result includes a change made by a handler
    // during it.
    return Out(result, count_);
  }
  HRESULT Scale(DOUBLE factor, SHORT digits, BSTR* result) override {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(digits), count_ * factor);
    *result = com::BstrFromUtf8(buf);
    return S_OK;
  }
  HRESULT Fail(BSTR message) override {
    return com::RaiseError(E_FAIL, IID_ICounter, kSource, com::BstrView(message));
  }
  HRESULT Twin(ICounter** result) override {
    // Only the count is carried over; slots, label, enabled state and listeners start afresh. The
    // reference the new object is born with passes to the caller.
    auto* twin = new (std::nothrow) CounterObject;
    if (!twin) return E_OUTOFMEMORY;
    twin->count_ = count_;
    *result = twin;
    return S_OK;
  }
  HRESULT Round(DOUBLE value, Rounding mode, LONG* result) override {
    // For -2.5, RoundDown gives -3, RoundUp gives -2 and RoundNearest gives -3, as lround takes
    // halves away from zero. A mode that is none of the three falls past the switch to the error.
    switch (mode) {
      case RoundDown: return Out(result, static_cast<LONG>(std::floor(value)));
      case RoundUp: return Out(result, static_cast<LONG>(std::ceil(value)));
      case RoundNearest: return Out(result, static_cast<LONG>(std::lround(value)));
    }
    return com::RaiseError(E_INVALIDARG, IID_ICounter, kSource, u"Unknown rounding mode");
  }
  HRESULT Reset() override { return SetCount(0); }
  HRESULT Refuse() override { return E_ACCESSDENIED; }
  HRESULT Absorb(ICounter* other, LONG* result) override {
    // Starting at 0 means a counter that fails without writing adds nothing. Passing the object
    // itself doubles its count.
    LONG n = 0;
    if (!other) return com::RaiseError(E_POINTER, IID_ICounter, kSource, u"No counter");
    other->get_Count(&n);
    SetCount(count_ + n);
    return Out(result, count_);
  }
  // With a wait, the caller's messages are pumped meanwhile and the count
  // goes up by one at the end.
  HRESULT Later(LONG task, BSTR text, LONG waitMs, LONG* result) override {
    post_result_later(task, std::u16string(com::BstrView(text)));
    if (waitMs > 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
      MSG msg;
      while (std::chrono::steady_clock::now() < until) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The count is read only now because messages dispatched during the wait may have changed
      // it.
      SetCount(count_ + 1);
    }
    return Out(result, count_);
  }
  HRESULT Greet(BSTR whom, BSTR* result) override {
    *result = com::BstrFromU16(u"Hello, " + std::u16string(com::BstrView(whom)));
    return S_OK;
  }

 private:
  ~CounterObject() = default;

  template <class T>
  static HRESULT Out(T* to, T value) {
    if (!to) return E_POINTER;
    *to = value;
    return S_OK;
  }
  HRESULT BadSlot(LONG index) {
    return com::RaiseError(DISP_E_BADINDEX, IID_ICounter, kSource,
                           u"No slot " + plat_index(index));
  }
  static std::u16string plat_index(LONG index) {
    std::string s = std::to_string(index);
    // Decimal digits and the minus sign are ASCII, so widening char by char gives correct UTF-16.
    return std::u16string(s.begin(), s.end());
  }
  HRESULT SetCount(LONG value) {
    LONG old = count_;
    // The new value is in place before Changed fires, so a handler reading the count agrees with
    // the event. Setting an equal value fires too.
    count_ = value;
    _ICounterEventsFire::Changed(events_, old, value);
    return S_OK;
  }

  com::RefCount refs_;
  com::ConnectionPoint events_{this, DIID__ICounterEvents};
  LONG count_ = 0;
  LONG slots_[4] = {};
  VARIANT_BOOL enabled_ = VARIANT_FALSE;
  std::u16string label_;
};

}  // namespace

HRESULT Counter_CreateInstance(REFIID iid, void** out) {
  auto* c = new (std::nothrow) CounterObject;
  if (!c) return E_OUTOFMEMORY;
  HRESULT hr = c->QueryInterface(iid, out);
  // Drops the creation reference. After a successful query the count goes from 2 to 1 and the
  // caller holds the object; after a failed one it goes from 1 to 0 and the object is deleted.
  c->Release();
  return hr;
}
