// The process-wide channel map (device handle -> provider) and handler map
// (device handle -> event handlers enabled), used only under one lock.
//
// The board library calls the provider's callbacks on its own threads with
// nothing but the device handle; a lookup hands the provider out counted, and
// a provider leaving the map waits until no callback still uses it, so a
// provider released by the client mid-stream is never touched afterwards.
#pragma once
#include <atomic>

class CDialogicAudioProvider;

namespace shim {

// Counted use of a provider found in the channel map.
class ProviderRef {
 public:
  ProviderRef() = default;
  ProviderRef(const ProviderRef&) = delete;
  ProviderRef& operator=(const ProviderRef&) = delete;
  ~ProviderRef();
  CDialogicAudioProvider* operator->() const { return m_provider; }
  explicit operator bool() const { return m_provider != nullptr; }
  // Takes over one counted use.
  void Hold(CDialogicAudioProvider* provider, std::atomic<int>* users);

 private:
  CDialogicAudioProvider* m_provider = nullptr;
  std::atomic<int>* m_users = nullptr;
};

enum class Lookup { Found, Unknown, NoProvider, Failed };

// Finds the provider of 'device'; an entry without a provider is removed.
Lookup FindProvider(long device, ProviderRef* out);
void AddProvider(int device, CDialogicAudioProvider* provider, std::atomic<int>* users);
// Removes the entry, then waits until no callback uses the provider.
void RemoveProvider(int device, const std::atomic<int>& users);
// Marks the device's handlers as enabled; false when they already were.
bool MarkHandlers(int device);
// Clears the mark; false when the handlers were not marked.
bool UnmarkHandlers(int device);

}  // namespace shim
