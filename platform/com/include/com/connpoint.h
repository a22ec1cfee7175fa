// Outgoing (event) interfaces. A sink is advised with a cookie; firing calls
// every sink in Advise order, and a sink that fails does not stop the rest.
#pragma once
#include "com/dispatch.h"
#include <mutex>
#include <vector>

inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
  // The sink must answer QueryInterface for the connection's interface.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) = 0;
};

namespace com {

// A connection point embedded in its object: its references are the
// object's (owner), so it lives exactly as long as the object.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* owner, const IID& iid) : owner_(owner), iid_(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  const IID& Iid() const { return iid_; }
  std::size_t SinkCount() const;
  // Invoke(id, DISPATCH_METHOD) on each sink in Advise order, on the calling
  // thread; sinks advised or removed meanwhile take effect for the next
  // firing. Returns S_OK, or the last failure of a sink.
  HRESULT Fire(DISPID id, DISPPARAMS* params);
  // The sinks in Advise order, each with a reference of its own, for a
  // firing that treats every sink on its own.
  std::vector<ComPtr<IDispatch>> Sinks() const;
  void UnadviseAll();

 private:
  struct Sink {
    DWORD cookie;
    IDispatch* sink;   // a reference is held
  };
  IConnectionPointContainer* owner_;
  IID iid_;
  mutable std::mutex mu_;
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
};

// FindConnectionPoint over a fixed list of an object's points.
HRESULT FindConnectionPointIn(ConnectionPoint* const* points, std::size_t count, REFIID iid,
                              IConnectionPoint** out);

}  // namespace com
