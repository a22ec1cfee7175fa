// Releases a stream reference at the end of a scope.
#pragma once
#include "velim/stream.h"
#include "velim/streammgr.h"

struct StreamRef {
  CStream* s = nullptr;
  ~StreamRef() { CStreamMgr::Close(s); }
  CStream* operator->() const { return s; }
  CStream& operator*() const { return *s; }
};
