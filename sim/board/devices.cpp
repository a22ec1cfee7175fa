// The handle table.
#include "board/devices.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace simboard {
namespace {

// Hands out numeric handles for named devices and records the last error and name of each. Open
// enters a handle in three tables: the device itself, the list of handles per object, and the
// attributes; Close takes it out of all three, and they must stay in step. Attributes are kept
// apart because the setters also accept a handle that is not open.
constexpr const char* kInvalidDevice = "Invalid Device";

struct ErrorRow {
  long code;
  const char* text;
};

constexpr ErrorRow kVoiceErrors[] = {
    {EDX_NOERROR, "No error"},
    {EDX_SYSTEM, "System error"},
    {EDX_TIMEOUT, "Timed out"},
    {EDX_BADIOTT, "Invalid transfer table"},
    {EDX_BADTPT, "Invalid termination table"},
    {EDX_BADPARM, "Invalid parameter"},
    {EDX_BADDEV, "Invalid device"},
    {EDX_BUSY, "Device busy"},
    {EDX_IDLE, "Device idle"},
    {EDX_BADTONE, "Invalid tone"},
    {EDX_TONEID, "Invalid tone id"},
    {EDX_NOSUPPORT, "Function not supported on this channel"},
    {EDX_CLIDINFO, "Caller identification not available"},
    {EDX_XPBPARM, "Invalid play or record format"},
};

}  // namespace

const char* VoiceErrorText(long code) {
  for (const ErrorRow& r : kVoiceErrors)
    if (r.code == code) return r.text;
  return "Unknown error";
}

// Each successful open gets its own handle, even for a name already open: the first two opens give
// 100 and 101. An empty name or one set to fail gives -1 and is not counted.
long Devices::Open(const std::string& name, DeviceKind kind, void* object) {
  if (name.empty() || failing_.count(name)) return -1;
  long h = next_++;
  Device& d = open_[h];
  d.handle = h;
  d.kind = kind;
  d.object = object;
  byObject_[object].push_back(h);  // handles only grow: the list stays in order
  attributes_[h] = Attributes{name};
  ++totals_[name];
  return h;
}

bool Devices::Close(long handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return false;
  auto same = byObject_.find(it->second.object);
  // The object stored by Open is the key here, so it must not change while the handle is open. An
  // emptied list is removed because AnyOpenOn only tests whether the key exists.
  std::erase(same->second, handle);
  if (same->second.empty()) byObject_.erase(same);
  open_.erase(it);
  attributes_.erase(handle);
  return true;
}

Device* Devices::Find(long handle) {
  auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

Device* Devices::Find(long handle, DeviceKind kind) {
  Device* d = Find(handle);
  return d && d->kind == kind ? d : nullptr;
}

std::vector<Device*> Devices::HandlesOf(const void* object) {
  std::vector<Device*> out;
  auto it = byObject_.find(object);
  if (it == byObject_.end()) return out;
  out.reserve(it->second.size());
  for (long h : it->second) out.push_back(&open_.at(h));
  return out;
}

// Creates the record if the handle has none, so LastError then reports this code even for a handle
// that was never opened. An empty text takes the standard one for the code.
void Devices::SetError(long handle, long code, const std::string& text) {
  Attributes& a = attributes_[handle];
  a.lastErr = code;
  a.errText = text.empty() ? VoiceErrorText(code) : text;
}

long Devices::LastError(long handle) const {
  auto it = attributes_.find(handle);
  return it == attributes_.end() ? -1 : it->second.lastErr;
}

const char* Devices::ErrorText(long handle) const {
  auto it = attributes_.find(handle);
  return it == attributes_.end() ? kInvalidDevice : it->second.errText.c_str();
}

const char* Devices::Name(long handle) const {
  auto it = attributes_.find(handle);
  if (it == attributes_.end() || it->second.name.empty()) return kInvalidDevice;
  // An event thread may still trace a handle's name while another thread
  // closes it: names are kept for the process (they come from a fixed set).
  static std::mutex lock;
  static std::set<std::string, std::less<>> names;
  std::lock_guard<std::mutex> hold(lock);
  return names.insert(it->second.name).first->c_str();
}

void Devices::SetName(long handle, const std::string& name) { attributes_[handle].name = name; }

void Devices::SetErrorText(long handle, const std::string& text) { attributes_[handle].errText = text; }

int Devices::OpenNow(const std::string& name) const {
  int n = 0;
  // Counts by the current name, so SetName moves a handle to another count, while OpensTotal stays
  // with the name it was opened under.
  for (const auto& [h, a] : attributes_) n += open_.count(h) && a.name == name;
  return n;
}

int Devices::OpensTotal(const std::string& name) const {
  auto it = totals_.find(name);
  return it == totals_.end() ? 0 : it->second;
}

void Devices::FailOpens(const std::string& name, bool fail) {
  if (fail) failing_.insert(name);
  else failing_.erase(name);
}

// next_ is left alone, so a handle kept from before the reset cannot match one opened later.
void Devices::Reset() {
  open_.clear();
  byObject_.clear();
  attributes_.clear();
  totals_.clear();
  failing_.clear();
}

}  // namespace simboard
