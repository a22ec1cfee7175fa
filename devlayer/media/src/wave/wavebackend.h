// Where the wave interface's audio goes: one back end object per opened
// wave device. The driver moves each queued buffer through Transfer on the
// opening thread and never blocks: a back end that cannot take or give more
// now says when to try again.
#pragma once
#include <memory>
#include <string>

#include "wavedriver.h"

class CWaveBackend {
 public:
  virtual ~CWaveBackend() = default;
  // Opens device 'id' for record (input) or play in 'format'; 'query' only
  // checks that the format would be accepted. On failure *detail says why.
  virtual MMRESULT Open(UINT id, bool input, const WAVEFORMATEX& format, bool query,
                        std::string* detail) = 0;
  // Play: takes up to n bytes; record: gives up to n bytes. Returns the bytes
  // moved, or -1 with *detail on failure.
  virtual long Transfer(char* data, long n, std::string* detail) = 0;
  // Record: the input has nothing more to give, ever.
  virtual bool InputEnded() const { return false; }
  // Milliseconds to wait before the next buffer after 'moved' bytes went
  // through (0: at once), and before retrying when less than asked moved.
  virtual UINT PaceMs(long moved) const = 0;
  virtual UINT RetryMs() const { return 10; }
  // Drops audio not yet heard (reset).
  virtual void Drop() {}
  // Ends the device; false with *detail when what was played could not be kept.
  virtual bool Close(std::string* detail) = 0;
};

// The back end named by Velim.INI [WaveDevice] Backend (null and *detail
// for a name that is not one of ours).
std::unique_ptr<CWaveBackend> MakeWaveBackend(std::string* detail);
// The configured back end's name, "alsa" when none is set.
std::string WaveBackendName();
bool IsKnownWaveBackend(const std::string& name);

std::unique_ptr<CWaveBackend> MakeWaveFileBackend();
// The ALSA back end, null and *detail when its library cannot be loaded.
std::unique_ptr<CWaveBackend> MakeWaveAlsaBackend(std::string* detail);
// Devices of the ALSA back end: one per sound card.
UINT AlsaDeviceCount();
bool AlsaDeviceName(UINT id, std::string* name);
