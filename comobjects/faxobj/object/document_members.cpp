// The send list members: documents need no channel, and a document that
// cannot be added leaves the list as it was.
#include "fax_object.h"

#include "comobject/file_names.h"

namespace {

using Kind = CObjectFramework::MemberKind;

}  // namespace

// The three Add methods share this body. The optional arguments are read first, then traced, then
// the name is checked, so a bad argument ends the call before the list is touched. Omitted
// arguments become a page break, offset 0 and length -1, which together send the whole file.
HRESULT CFaxObj::AddFileMember(const char* name, FaxDocumentKind kind, BSTR fileName, const VARIANT& pageBreak,
                               const VARIANT& offset, const VARIANT& length) {
  return Member(name, Kind::Method, [&] {
    FaxDocumentRange range;
    if (!CheckOptionalBoolArg(pageBreak, true, &range.pageBreak) || !CheckOptionalIntArg(offset, 0, &range.offset) ||
        !CheckOptionalIntArg(length, -1, &range.length))
      return;
    const std::string file = com::BstrToUtf8(fileName);
    Trace().Method(
        name,
        {{"szFilename", file}, {"bBreak", range.pageBreak}, {"iOffset", range.offset}, {"iLength", range.length}});
    // Checked after the trace, so a refused call still shows there with its arguments.
    if (!fileName) {
      Errors().Set(Cse::InvalidArg, "Internal error.  Attempting to access a NULL filename.\n");
      return;
    }
    // Add has already reported its failure; returning here only skips the result trace.
    if (!sendList_.Add(kind, ObjectFilePath(fileName, false).c_str(), range)) return;
    Trace().Result(name);
  });
}

HRESULT CFaxObj::AddTextFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) {
  return AddFileMember("AddTextFile", FaxDocumentKind::Text, szFilename, bBreak, iOffset, iLength);
}

HRESULT CFaxObj::AddTiffFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) {
  return AddFileMember("AddTiffFile", FaxDocumentKind::Tiff, szFilename, bBreak, iOffset, iLength);
}

HRESULT CFaxObj::AddRawFile(BSTR szFilename, VARIANT bBreak, VARIANT iOffset, VARIANT iLength) {
  return AddFileMember("AddRawFile", FaxDocumentKind::Raw, szFilename, bBreak, iOffset, iLength);
}

// There is no assigned check here, and clearing an empty list is no error, so a caller may use it
// at any time to start over.
HRESULT CFaxObj::ClearFiles() {
  return Member("ClearFiles", Kind::Method, [&] {
    Trace().Method("ClearFiles");
    sendList_.Clear();
    Trace().Result("ClearFiles");
  });
}

// The send list goes with the channel.
HRESULT CFaxObj::Unassign() {
  const HRESULT hr = UnassignMember();
  if (SUCCEEDED(hr)) sendList_.Clear();
  return hr;
}
