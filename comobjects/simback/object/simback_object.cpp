// Construction, destruction and the sends to the trunk of CSimBack.
#include "simback_object.h"

#include "phone_window.h"
#include "platform/error.h"
#include "platform/text.h"
#include "velim/simphone.h"

namespace simback {
namespace {

// The entries are matched by position, so their order must follow ObjectIdentity.
const ObjectIdentity kIdentity{
    'S',
    "SimBack",
    "Simulated Phone Object",
    "CSimBack",
    "Halvern Velim(TM) Simulated Phone Object v9.2.0",
    "SimBackHiddenWindowClass",
    "HalvernSimBackHiddenWindow",
    "Simulated Phone Object Error Popup",
    "Halvern Velim(TM) Simulated Phone Object",
    ", ",
    u"Halvern.SimBack.9.2",
    &IID_ISimBack,
    "ISimBack",
    &SimBackLib_TypeInfoText,
};

constexpr const char* kLogName = "         SPhone";
// A trunk in another process that does not answer within this is taken as gone.
constexpr UINT kTrunkSendTimeoutMs = 10000;

}  // namespace

CSimBack::CSimBack() : CObjectFramework(kIdentity) {
  Log().SetEnabled();
  // With an initialisation error already present no telephone window is made; phoneWindow_ stays
  // 0, which DestroyPhoneWindow accepts.
  if (Errors().Init()) return;
  phoneWindow_ = CreatePhoneWindow(*this);
  // The failure is recorded as the object's initialisation error and construction still completes.
  if (!phoneWindow_)
    Errors().SetInit(Errors().Set(Cse::CreateHiddenWindowFailed, "CreateWindow SIMPHIDDEN failed, GetLastError=0x%lx",
                                  static_cast<unsigned long>(GetLastError())));
  Log().SetName(kLogName);
}

CSimBack::~CSimBack() {
  BeginDestruction();
  // Clears the window's pointer to this object and the active control if it is this one, so a late
  // trunk report cannot reach a control being destroyed.
  DestroyPhoneWindow(phoneWindow_);
  DestroyHiddenWindow();
}

HRESULT CSimBack::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is answered with the same pointer as ISimBack, since COM compares object identity by
  // that pointer.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ISimBack) {
    *out = static_cast<ISimBack*>(this);
    AddRef();
    return S_OK;
  }
  if (QueryFrameworkInterface(iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CSimBack::Release() {
  ULONG n = refs_.Sub();
  // The count is kept in a local because refs_ no longer exists after the delete.
  if (n == 0) delete this;
  return n;
}

bool CSimBack::SendToTrunk(int code, LPARAM value) {
  if (!trunk_) return false;
  std::uintptr_t result = 0;
  // Nonzero means the trunk's window procedure returned in time; the value it returned, in result,
  // is not used.
  return SendMessageTimeout(trunk_, PhoneMessage(), static_cast<WPARAM>(code), value, SMTO_NORMAL,
                            kTrunkSendTimeoutMs, &result) != 0;
}

void CSimBack::SendTextToTrunk(int code, const std::u16string& text) {
  ATOM atom = 0;
  if (!text.empty()) {
    atom = GlobalAddAtom(plat::U16ToAnsi(text).c_str());
    // The error is recorded but the send goes on with 0, so the trunk sees the same as for an
    // empty text.
    if (!atom) Errors().Set(CSE_Win32, "CSimTrunk::SendPhoneSimCommand : GlobalAddAtom");
  }
  if (!SendToTrunk(code, atom) && atom) GlobalDeleteAtom(atom);
}

void CSimBack::Fire(DISPID id) { FireEvent(id, nullptr, 0); }

}  // namespace simback

HRESULT SimBack_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<simback::CSimBack>(iid, out); }
