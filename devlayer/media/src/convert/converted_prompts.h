// CConvertedPrompts: prompt files converted to a device's format once and
// shared by every play of them, instead of converted again on each play.
// An entry holds while the file's size, times and inode are those it was
// converted from; a changed file is converted again. The entries are held
// to a capacity in bytes, the least recently played going first (LRU).
// Files with more audio than a bound are converted as they play: converting
// them whole would hold up the play that asks first.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include "velim/streammgr.h"

class CConverter;

class CConvertedPrompts {
 public:
  CConvertedPrompts(size_t capacityBytes, long maxSourceBytes);
  // The one every media device's plays share.
  static CConvertedPrompts& Shared();

  // A stream of what 'converter' (not yet used) makes of 'played', in *out;
  // null when 'played' is not one file played whole or could not be
  // converted here, and the caller converts it as it plays.
  bool Open(CStream** out, CStream& played, CConverter& converter);
  // Whole conversions made so far.
  long Conversions() const { return m_lConversions; }
  size_t HeldBytes() const;

 private:
  struct Stamp {
    off_t size = 0;
    ino_t inode = 0;
    dev_t device = 0;
    long long modified = 0, changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    std::string key;
    Stamp stamp;
    SharedAudio audio;
  };

  static bool StampOf(const char* name, Stamp* stamp);
  SharedAudio Find(const std::string& key, const Stamp& stamp);
  void Keep(const std::string& key, const Stamp& stamp, const SharedAudio& audio);
  void Drop(std::list<Entry>::iterator entry);

  const size_t m_Capacity;
  const long m_lMaxSource;
  std::atomic<long> m_lConversions{0};
  mutable std::mutex m_Lock;
  std::list<Entry> m_Entries;  // most recently played first
  std::unordered_map<std::string, std::list<Entry>::iterator> m_Index;
  size_t m_Held = 0;
};
