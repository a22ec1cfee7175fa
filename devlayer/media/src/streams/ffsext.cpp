// CFFSExt: file type and data format from a file name's extension.
#include <cstring>
#include <strings.h>
#include "velim/errors.h"
#include "velim/fileformatstrategy.h"

namespace {

// Maps a file name to a file type and a data format by looking its extension up in a fixed table.
// GetFileFormat takes the extension, drops the dot and applies the first row that matches. The
// first row doubles as the default for unknown extensions, unless the object is set to report them
// as errors.
struct ExtRow {
  const char* ext;
  FILETYPE type;
  CODING coding;
  int bits;
  long rate;
};

const ExtRow kExtensions[] = {
    {"", FILETYPE_Raw, CODING_ADPCM, 4, 6000},        {"vox", FILETYPE_Raw, CODING_ADPCM, 4, 6000},
    {"wav", FILETYPE_Wave, CODING_Linear, 8, 11025},  {"wave", FILETYPE_Wave, CODING_Linear, 8, 11025},
    {"d6", FILETYPE_Raw, CODING_ADPCM, 4, 6000},      {"d8", FILETYPE_Raw, CODING_ADPCM, 4, 8000},
    {"m6", FILETYPE_Raw, CODING_Mulaw, 8, 6000},      {"m8", FILETYPE_Raw, CODING_Mulaw, 8, 8000},
    {"a6", FILETYPE_Raw, CODING_Alaw, 8, 6000},       {"a8", FILETYPE_Raw, CODING_Alaw, 8, 8000},
    {"726", FILETYPE_Raw, CODING_G726, 4, 8000},      {"G726", FILETYPE_Raw, CODING_G726, 4, 8000},
    {"721", FILETYPE_Raw, CODING_G721, 4, 8000},      {"G721", FILETYPE_Raw, CODING_G721, 4, 8000},
    {"G3", FILETYPE_Raw, CODING_Group3Fax, 0, 0},     {"txt", FILETYPE_Raw, CODING_ASCII, 8, 0},
    {"unc", FILETYPE_Raw, CODING_Unicode, 16, 0},     {"tif", FILETYPE_TIFF, CODING_Group3Fax, 8, 0},
    {"tiff", FILETYPE_TIFF, CODING_Group3Fax, 0, 0},
};

// The part of the last path component after its last dot, dot included;
// empty without a dot.
const char* Extension(const char* name) {
  // The directory part is cut off first, so a dot in it does not count: "a.b/rec" has no
  // extension, while "a.b/rec.vox" gives ".vox".
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  const char* dot = std::strrchr(base, '.');
  return dot ? dot : "";
}

void Apply(const ExtRow& row, FILETYPE* type, CDataFormat* format) {
  *type = row.type;
  format->Set(row.coding, row.rate, row.bits, 1);
}

}  // namespace

bool CFFSExt::GetFileFormat(const char* name, FILETYPE* type, CDataFormat* format) {
  const char* ext = Extension(name);
  const char* bare = *ext == '.' ? ext + 1 : ext;
  for (const ExtRow& row : kExtensions) {
    // Case is ignored, so "g726" finds the "G726" row. A name without an extension matches the
    // empty first row and is therefore not an unknown one.
    if (strcasecmp(row.ext, bare) == 0) {
      Apply(row, type, format);
      return true;
    }
  }
  if (m_bErrOnUnknownExt) return ERRSTORE(), Err_(1, "FileStream: unknown extension \"%s\"", ext), false;
  Apply(kExtensions[0], type, format);
  return true;
}
