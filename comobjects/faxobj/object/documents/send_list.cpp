/*
 * Opens each document as a file stream, gives it its page break and range, and appends it to a
 * stream list made when the first document gets that far. The list is touched last, so a step that
 * fails earlier cannot change it. Clear returns to the state before the first Add.
 */
#include "send_list.h"

#include "velim/dataformat.h"
#include "velim/streamlist.h"
#include "velim/streammgr.h"

namespace {

// Indexed by the number of the FaxDocumentKind, so the rows must keep the enum's order.
constexpr FaxDocumentLayout kLayouts[] = {
    {FILETYPE_Raw, CODING_ASCII, UNITS_Bytes},       // Text
    {FILETYPE_TIFF, CODING_Undefined, UNITS_Pages},  // Tiff
    {FILETYPE_Raw, CODING_Group3Fax, UNITS_Pages},   // Raw
};

// Gives back the reference the adding step holds, whatever the outcome.
struct StreamHold {
  CStream* stream = nullptr;
  ~StreamHold() { CStreamMgr::Close(stream); }
};

}  // namespace

const FaxDocumentLayout& LayoutOf(FaxDocumentKind kind) { return kLayouts[static_cast<int>(kind)]; }

bool FaxSendList::Add(FaxDocumentKind kind, const char* fileName, const FaxDocumentRange& range) {
  const FaxDocumentLayout& layout = LayoutOf(kind);
  CDataFormat format;
  if (layout.coding != CODING_Undefined) format.SetCoding(layout.coding);
  StreamHold file;
  if (!CStreamMgr::OpenFile(&file.stream, fileName, layout.fileType, format, false)) return false;
  if (!file.stream->SetPageBreak(range.pageBreak) || !file.stream->SetStartPos(range.offset, layout.units))
    return false;
  // Length 0 is passed on as a real length; only a negative one is skipped.
  if (range.length >= 0 && !file.stream->SetLength(range.length, layout.units)) return false;
  const bool created = !list_;
  if (created && !CStreamMgr::OpenList(&list_)) return false;
  if (CStreamMgr::AddCopy(*static_cast<CStreamList*>(list_), *file.stream)) return true;
  // A list made by this very call is dropped again, so Stream() is null as before and Send still
  // sees no documents.
  if (created) Clear();
  return false;
}

void FaxSendList::Clear() {
  CStreamMgr::Close(list_);
  list_ = nullptr;
}
