// The board switching object's stand-in: boards that answer every member,
// the object's log (every switching operation is written to it), and the
// ring-status events of the scenario named by QEL_ICR_RINGS, raised on the
// creating thread's timers. Scenario lines: "<ms after creation> <board>
// <ring> <status> [count]"; a count repeats the event with ring numbers
// counting up.
#include "icrobj.h"

#include "com/errorinfo.h"
#include "platform/text.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr char16_t kSource[] = u"IcrObj";
// Valid board indexes are 0 and 1.
constexpr LONG kBoards = 2;
constexpr LONG kBusSlots = 128;

// Failures carry the object's error code on the interface's base.
HRESULT object_error(int code) { return static_cast<HRESULT>(0x80040000u | static_cast<unsigned>(code)); }

// One scenario line; its position in rings_ determines its timer id.
struct Ring {
  LONG board, ring;
  bool status;
  int count;
};

class IcrObject;

// Guards g_windows, which lets the plain function window_proc find the object behind a window.
std::mutex g_windowsLock;
std::unordered_map<HWND, IcrObject*> g_windows;

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class IcrObject final : public IIcrObjDispatch, public IConnectionPointContainer, public ISupportErrorInfo {
 public:
  IcrObject() {
    window_ = plat::CreateHiddenWindow("IcrStandInWindow", "IcrStandIn", window_proc);
    // Without a window there are no timers and so no scenario events, but the other members still
    // work.
    if (!window_) return;
    {
      std::lock_guard lock(g_windowsLock);
      // Entered before the timers are set, so that a due timer finds its object.
      g_windows[window_] = this;
    }
    schedule_rings();
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // The class inherits IUnknown along several paths, so IUnknown is answered through one fixed
    // base; COM compares these pointers to decide whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IIcrObj) *out = static_cast<IIcrObj*>(this);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_ISupportErrorInfo) *out = static_cast<ISupportErrorInfo*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    com::ConnectionPoint* points[] = {&events_};
    return com::FindConnectionPointIn(points, 1, iid, out);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == IID_IIcrObj ? S_OK : S_FALSE; }

  HRESULT get_ErrorPopup(VARIANT_BOOL* v) override { return out(v, popup_); }
  // The setting is stored and given back by get_ErrorPopup; nothing else here reads it.
  HRESULT put_ErrorPopup(VARIANT_BOOL v) override {
    popup_ = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetCount(LONG* r) override { return out(r, kBoards); }
  HRESULT GetLogLevel(LOG_LEVEL* r) override { return out(r, level_); }
  HRESULT SetLogLevel(LOG_LEVEL level) override {
    level_ = level;
    return S_OK;
  }
  // An omitted index is read as board 0. Each known board reports Idle, and an unknown one fails
  // before r is written.
  HRESULT GetState(VARIANT board, DEV_STATE* r) override {
    LONG b = 0;
    if (HRESULT hr = board_of(board, b); FAILED(hr)) return hr;
    return out(r, DEV_STATE_Idle);
  }
  HRESULT GetStateName(VARIANT board, BSTR* r) override {
    LONG b = 0;
    if (HRESULT hr = board_of(board, b); FAILED(hr)) return hr;
    *r = com::BstrFromUtf8(plat::Format("Board %ld Idle", static_cast<long>(b)));
    return S_OK;
  }
  HRESULT LogWrite(BSTR text) override {
    write(plat::U16ToUtf8(com::BstrView(text)));
    return S_OK;
  }
  HRESULT Reset(VARIANT board) override {
    LONG b = 0;
    if (HRESULT hr = board_of(board, b); FAILED(hr)) return hr;
    write(plat::Format("Reset(%ld)", static_cast<long>(b)));
    // Two events trace the board out of Idle and back, matching the Idle that GetState reports
    // before and after.
    _IIcrObjEventsFire::StateChange(events_, b, DEV_STATE_Idle, DEV_STATE_Resetting);
    _IIcrObjEventsFire::StateChange(events_, b, DEV_STATE_Resetting, DEV_STATE_Idle);
    return S_OK;
  }
  HRESULT SaveLogFile(BSTR name, VARIANT_BOOL overwrite) override {
    std::string path = plat::U16ToUtf8(com::BstrView(name));
    // Being able to open the file for reading counts as its existence; with overwrite set the test
    // is skipped.
    if (!overwrite && std::ifstream(path).good())
      return com::RaiseError(object_error(CSE_SAVELOG_FAILURE), IID_IIcrObj, kSource,
                             u"The log file exists");
    std::ofstream file(path, std::ios::trunc);
    for (const std::string& l : log_) file << l << "\n";
    // One test after the loop covers both a file that could not be opened and a write the stream
    // saw fail, since a failed stream stays failed.
    if (!file)
      return com::RaiseError(object_error(CSE_SAVELOG_FAILURE), IID_IIcrObj, kSource,
                             u"The log file cannot be written");
    return S_OK;
  }
  HRESULT GetScBusBase(LONG b, LONG* r) override {
    if (HRESULT hr = known_board(b); FAILED(hr)) return hr;
    // The boards' ranges follow one another: board 0 starts at 0 and board 1 at 128, each with 128
    // slots.
    return out(r, b * kBusSlots);
  }
  HRESULT GetScBusCount(LONG b, LONG* r) override {
    if (HRESULT hr = known_board(b); FAILED(hr)) return hr;
    return out(r, kBusSlots);
  }
  HRESULT GetVersion(LONG b, BSTR* r) override {
    if (HRESULT hr = known_board(b); FAILED(hr)) return hr;
    *r = com::BstrFromUtf8("stand-in 1.0");
    return S_OK;
  }
  // Like the other switching members, it hands its name and values to switching, which does the
  // checking, logging and event.
  HRESULT ListenTo(LONG b, LONG port, LONG slot) override { return switching("ListenTo", b, {port, slot}); }
  HRESULT Route(LONG b, LONG mc3Xmt, LONG h100Rcv, LONG mc3Rcv, LONG port) override {
    return switching("Route", b, {mc3Xmt, h100Rcv, mc3Rcv, port});
  }
  HRESULT TransmitPatternToH100(LONG b, LONG slot, LONG pattern) override {
    return switching("TransmitPatternToH100", b, {slot, pattern});
  }
  HRESULT TransmitPatternToMC3(LONG b, LONG slot, LONG pattern) override {
    return switching("TransmitPatternToMC3", b, {slot, pattern});
  }
  HRESULT TransmitTo(LONG b, LONG mc3Xmt, LONG h100Rcv) override { return switching("TransmitTo", b, {mc3Xmt, h100Rcv}); }
  HRESULT UnListen(LONG b, LONG port) override { return switching("UnListen", b, {port}); }
  HRESULT UnTransmit(LONG b, LONG slot) override { return switching("UnTransmit", b, {slot}); }
  HRESULT SetCTClockMode(LONG b, LONG mode, LONG sub, VARIANT a1, VARIANT a2, VARIANT a3, LONG* r) override {
    // Just the board is checked; mode, submode and the optional arguments are logged as they come,
    // with an omitted or unconvertible argument shown as 0.
    if (HRESULT hr = known_board(b); FAILED(hr)) return hr;
    write(plat::Format("SetCTClockMode(%ld, %ld, %ld, %ld, %ld, %ld)", static_cast<long>(b), static_cast<long>(mode),
                       static_cast<long>(sub), static_cast<long>(integer(a1)), static_cast<long>(integer(a2)),
                       static_cast<long>(integer(a3))));
    return out(r, LONG{0});
  }

  // A scenario timer is due: the step's events, in order.
  void OnTimer(UINT_PTR id) {
    // A Windows timer repeats until it is killed, so this makes the step happen once.
    KillTimer(window_, id);
    // Ids start at 1, so id 1 stands for rings_[0]; an id without a step is ignored.
    if (id == 0 || id > rings_.size()) return;
    const Ring& r = rings_[id - 1];
    // With ring 5 and count 3 the events carry rings 5, 6 and 7; a count of 0 or less raises none.
    for (int i = 0; i < r.count; ++i)
      _IIcrObjEventsFire::RingStatus(events_, r.board, r.ring + i, r.status ? VARIANT_TRUE : VARIANT_FALSE);
  }

 private:
  // Private, so that outside code cannot delete the object and has to go through Release.
  ~IcrObject() {
    if (!window_) return;
    {
      std::lock_guard lock(g_windowsLock);
      // Removed before the window is destroyed, so that window_proc no longer finds an object that
      // is going away.
      g_windows.erase(window_);
    }
    DestroyWindow(window_);
  }

  template <class T>
  static HRESULT out(T* to, T v) {
    if (!to) return E_POINTER;
    *to = v;
    return S_OK;
  }

  // Reads an empty or omitted argument as 0, and likewise a value that cannot be converted to an
  // integer.
  static LONG integer(const VARIANT& v) {
    if (v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND)) return 0;
    VARIANT n;
    VariantInit(&n);
    LONG value = SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4)) ? n.lVal : 0;
    VariantClear(&n);
    return value;
  }

  void write(const std::string& line) { log_.push_back(line); }

  HRESULT board_of(const VARIANT& v, LONG& b) {
    // The index is stored even when the check then fails; callers use it only after success.
    b = integer(v);
    return known_board(b);
  }

  HRESULT known_board(LONG b) {
    // Boards 0 and 1 pass; -1 or 2 raises the error below, with a description a caller can fetch
    // through GetErrorInfo.
    if (b >= 0 && b < kBoards) return S_OK;
    return com::RaiseError(object_error(CSE_XDS), IID_IIcrObj, kSource,
                           plat::Utf8ToU16(plat::Format("Error %d during Operation", 2)));
  }

  // Values outside the service's range are only logged; a board the
  // service does not have fails.
  HRESULT switching(const char* name, LONG b, std::initializer_list<LONG> values) {
    // The board has to fit 0 to 255 and each value -32768 to 65535, the signed and unsigned 16-bit
    // ranges together. This test comes before the board lookup, so board 300 is logged and
    // succeeds, while board 5 passes here and fails in known_board.
    bool fits = b >= 0 && b <= 255;
    for (LONG v : values) fits = fits && v >= -32768 && v <= 65535;
    std::string args = std::to_string(b);
    for (LONG v : values) args += ", " + std::to_string(v);
    if (!fits) {
      write(plat::Format("%s(%s): value out of range", name, args.c_str()));
      return S_OK;
    }
    if (HRESULT hr = known_board(b); FAILED(hr)) return hr;
    write(plat::Format("%s(%s)", name, args.c_str()));
    // Raised after the log entry, and not for operations that were out of range or named an
    // unknown board.
    _IIcrObjEventsFire::OperationComplete(events_, b, VARIANT_TRUE);
    return S_OK;
  }

  void schedule_rings() {
    const char* path = std::getenv("QEL_ICR_RINGS");
    // Without a scenario the object raises no ring-status events.
    if (!path || !*path) return;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      long at = 0, board = 0, ring = 0, status = 0, count = 1;
      // Lines without four leading numbers, such as blank ones, are skipped.
      if (!(words >> at >> board >> ring >> status)) continue;
      // When the line ends after the status, nothing is extracted and count keeps its 1.
      words >> count;
      rings_.push_back({static_cast<LONG>(board), static_cast<LONG>(ring), status != 0, static_cast<int>(count)});
      // The id is the size after the push, so the first step gets 1, matching the id - 1 in
      // OnTimer. With no callback given, the timer arrives as WM_TIMER at window_proc.
      SetTimer(window_, rings_.size(), static_cast<UINT>(at), nullptr);
    }
  }

  com::RefCount refs_;
  com::ConnectionPoint events_{this, DIID__IIcrObjEvents};
  // Stays 0 when the window could not be created, which the destructor tests.
  HWND window_ = 0;
  VARIANT_BOOL popup_ = VARIANT_TRUE;
  LOG_LEVEL level_ = LOG_Enabled;
  std::vector<std::string> log_;
  std::vector<Ring> rings_;
};

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    IcrObject* object = nullptr;
    {
      // The lock ends with this block, before OnTimer raises events: a listener's reaction could
      // release the object, whose destructor takes the same non-recursive lock.
      std::lock_guard lock(g_windowsLock);
      auto it = g_windows.find(hwnd);
      if (it != g_windows.end()) object = it->second;
    }
    if (object) object->OnTimer(wParam);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

HRESULT IcrObj_CreateInstance(REFIID iid, void** out) {
  auto* object = new (std::nothrow) IcrObject;
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(iid, out);
  // Gives up the creation reference: after success the caller's reference keeps the object alive,
  // and for an unknown interface this destroys it.
  object->Release();
  return hr;
}
