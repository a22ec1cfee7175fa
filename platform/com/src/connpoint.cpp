/*
 * Keeps the event sinks connected to one outgoing interface and calls them. Advise stores a sink
 * under a new cookie, Unadvise removes it by that cookie, and Fire invokes a snapshot of the list.
 * The mutex guards the list and the cookie counter, but is not held while Fire invokes a sink or
 * while a removed sink is released, so those calls may come back into this object.
 */
#include "com/connpoint.h"

namespace com {

ConnectionPoint::~ConnectionPoint() { UnadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = owner_;
  owner_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void* p = nullptr;
  // The reference gained here belongs to the list until Unadvise or UnadviseAll releases it.
  if (FAILED(sink->QueryInterface(iid_, &p)) || !p) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(mu_);
  *cookie = nextCookie_++;
  sinks_.push_back({*cookie, static_cast<IDispatch*>(p)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  IDispatch* gone = nullptr;
  {
    std::lock_guard lock(mu_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
      if (it->cookie == cookie) {
        gone = it->sink;
        sinks_.erase(it);
        break;
      }
  }
  if (!gone) return CONNECT_E_NOCONNECTION;
  gone->Release();   // outside the lock: the sink may call back into us
  return S_OK;
}

void ConnectionPoint::UnadviseAll() {
  std::vector<Sink> gone;
  {
    std::lock_guard lock(mu_);
    // The swap empties the list under the lock and leaves the releases for after it.
    gone.swap(sinks_);
  }
  for (Sink& s : gone) s.sink->Release();
}

std::size_t ConnectionPoint::SinkCount() const {
  std::lock_guard lock(mu_);
  return sinks_.size();
}

// Each pointer holds its own reference, so a sink that disconnects during an event stays alive
// until the snapshot is gone.
std::vector<ComPtr<IDispatch>> ConnectionPoint::Sinks() const {
  std::vector<ComPtr<IDispatch>> targets;
  std::lock_guard lock(mu_);
  targets.reserve(sinks_.size());
  for (const Sink& s : sinks_) targets.emplace_back(s.sink);
  return targets;
}

HRESULT ConnectionPoint::Fire(DISPID id, DISPPARAMS* params) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  HRESULT last = S_OK;
  // A sink added by a handler misses the current event, while one removed by a handler is still
  // called if it is in the snapshot.
  for (const ComPtr<IDispatch>& sink : Sinks()) {
    HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                              params ? params : &none, nullptr, nullptr, nullptr);
    // One failing sink does not stop the others. The last failure is returned: results E_FAIL,
    // S_OK give E_FAIL.
    if (FAILED(hr)) last = hr;
  }
  return last;
}

HRESULT FindConnectionPointIn(ConnectionPoint* const* points, std::size_t count, REFIID iid,
                              IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (points[i]->Iid() == iid) {
      *out = points[i];
      points[i]->AddRef();
      return S_OK;
    }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace com
