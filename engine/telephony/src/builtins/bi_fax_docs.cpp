// The documents of the next fax: TIFF, text and raw Group 3 files collected
// in the fax element's stream list, in the order they were added.
#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "velim/dataformat.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "bi_fax.h"
#include "bi_media.h"

namespace {

struct DocKind {
  FILETYPE type;
  CODING coding;  // CODING_Undefined: the default format
  UNITS units;
};

constexpr DocKind kTiff{FILETYPE_TIFF, CODING_Undefined, UNITS_Pages};
constexpr DocKind kText{FILETYPE_Raw, CODING_ASCII, UNITS_Bytes};
constexpr DocKind kRaw{FILETYPE_Raw, CODING_Group3Fax, UNITS_Bytes};

// Page break, start and length from arguments 2 to 4 when they are given.
bool set_segment(CStream& doc, UNITS units) {
  return (g_call.argc < 2 || doc.SetPageBreak(bi_int(1, 0) != 0)) &&
         (g_call.argc < 3 || doc.SetStartPos(bi_int(2, 0), units)) &&
         (g_call.argc < 4 || doc.SetLength(bi_int(3, 0), units));
}

void add_document(const DocKind& kind) {
  CPymDev* fax = rm_take(RESTYPE_Fax);
  if (!fax) return;
  CDataFormat format;
  if (kind.coding != CODING_Undefined) format.SetCoding(kind.coding);
  const std::string name = arg_path(0, false);
  CStream* doc = nullptr;
  const bool ok = CStreamMgr::OpenFile(&doc, name.c_str(), kind.type, format, false) &&
                  set_segment(*doc, kind.units) && fax->AddStream(*doc);
  CStreamMgr::Close(doc);
  rm_ret_bool(*fax, ok);
}

void bi_add_tiff() { add_document(kTiff); }
void bi_add_text() { add_document(kText); }
void bi_add_raw() { add_document(kRaw); }

void bi_clear_files() {
  CPymDev* fax = rm_take(RESTYPE_Fax);
  if (!fax) return;
  fax->CloseStreams();
  bi_ret_bool(true);
}

}  // namespace

void register_fax_documents() {
  bi_register({
      {Builtin::FaxAddTiffFile, bi_add_tiff}, {Builtin::FaxAddTextFile, bi_add_text},
      {Builtin::FaxAddRawFile, bi_add_raw}, {Builtin::FaxClearFiles, bi_clear_files},
  });
}
