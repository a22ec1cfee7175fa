// The documents of an outgoing fax: text, TIFF/F and raw T.4 files collected
// into one stream list in the order added. The list holds one reference to
// each file stream; it lives until Clear (or the end of its owner) and is
// kept across sends.
#pragma once
#include "velim/enums.h"

class CStream;

enum class FaxDocumentKind { Text, Tiff, Raw };

// How a kind of document is opened and where its positions count.
struct FaxDocumentLayout {
  FILETYPE fileType;
  CODING coding;  // CODING_Undefined: the default data format
  UNITS units;
};
const FaxDocumentLayout& LayoutOf(FaxDocumentKind kind);

// Where a document starts and how much of it is sent; a negative length
// sends to the end.
struct FaxDocumentRange {
  bool pageBreak = true;
  long offset = 0;
  long length = -1;
};

class FaxSendList {
 public:
  FaxSendList() = default;
  ~FaxSendList() { Clear(); }
  FaxSendList(const FaxSendList&) = delete;
  FaxSendList& operator=(const FaxSendList&) = delete;

  // Opens the file and appends it; false (the list as it was) when the
  // device layer refused a step, which it has reported.
  bool Add(FaxDocumentKind kind, const char* fileName, const FaxDocumentRange& range);
  void Clear();
  // The list to send; null while nothing was added.
  CStream* Stream() const { return list_; }

 private:
  CStream* list_ = nullptr;
};
