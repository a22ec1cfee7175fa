// The base interface of every object: identity by QueryInterface and an
// atomic reference count. No apartments: an interface pointer may be used on
// any thread, and calls are never marshalled.
#pragma once
#include "com/guid.h"
#include "com/hresult.h"
#include "platform/wintypes.h"
#include <atomic>
#include <utility>

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

namespace com {

// Thread-safe count for object implementations; starts at 1 (the creator's
// reference).
class RefCount {
 public:
  ULONG Add() { return ++n_; }
  ULONG Sub() { return --n_; }
  ULONG Get() const { return n_; }

 private:
  std::atomic<ULONG> n_{1};
};

// Owning interface pointer: releases on destruction, adds a reference on copy.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }   // NOLINT: takes a new reference
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }

  // Adopts a pointer whose reference the caller already holds.
  static ComPtr Attach(T* p) { ComPtr c; c.p_ = p; return c; }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
  // For out-parameters: releases what is held and hands out the slot.
  T** Put() { Reset(); return &p_; }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  template <class U>
  HRESULT As(REFIID iid, ComPtr<U>& out) const {
    return p_ ? p_->QueryInterface(iid, out.PutVoid()) : E_POINTER;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace com
