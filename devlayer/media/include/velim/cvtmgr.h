// CCvtMgr: a converter for any reachable pair of formats. Equal formats get
// the copy converter; otherwise a breadth-first search over the registered
// factories finds a shortest chain of single steps (at most 8), which is
// remembered and built into one converter by joining the steps pairwise.
#pragma once
#include "velim/converter.h"

// Makes converters of one class and tells which format they lead to.
class CCvtFactory {
 public:
  virtual bool Create(CConverter** out) = 0;
  // Whether the converter can start from 'from' (fields may be kCvtAny);
  // when it can, fixes the fields of from it needs and sets to = from with
  // the fields the converter changes.
  virtual bool Constrain(CDataFormat& from, CDataFormat& to, bool* ok) = 0;
  virtual const char* Name() = 0;

 protected:
  ~CCvtFactory() = default;
};

class CCvtMgr {
 public:
  // True with found false and out null when no chain reaches 'to'.
  static bool Open(CConverter** out, const CDataFormat& from, const CDataFormat& to, bool* found);
  // Destroys a converter of Open or CloneConverter, the parts of a pair first.
  static bool Close(CConverter& converter);
  // Empties the cache and the factory table; the next need registers again.
  static bool Shutdown();

  static bool RegisterFactory(CCvtFactory* factory);
  static bool GetFactoryCount(long* count);
  static bool GetFactory(long index, CCvtFactory** out);
  static bool CloneConverter(CConverter** out, const CConverter& converter);
  // Writes the cache and pools through a printf-style writer.
  static bool DmpState(int (*writer)(const char* fmt, ...), const char* label);

  // Answers of the chain cache since the last Shutdown.
  static long GetCacheHits();
  static long GetSavedChainCount();
};
