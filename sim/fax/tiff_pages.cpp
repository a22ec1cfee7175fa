// Fax pages through libsimfaxtiff, loaded by name on the first use.
#include "fax/tiff_pages.h"

#include "fax/tiff_codec.h"
#include "platform/dynlib.h"
#include "voice/file_io.h"

namespace simboard {
namespace {

// Puts the codec table behind plain functions, which return false with the reason when the library
// cannot be loaded. The lookup runs once and its result is kept, a failure included, so later
// calls report it again without another try. The descriptor functions also pass through
// OnOwnHandle, so the codec consumes a duplicate and the caller's handle stays open.
const TiffCodec* Codec(std::string* why) {
  static const TiffCodec* codec = LoadTable<TiffCodec>(kSimFaxTiffLibrary, kSimFaxTiffExport);
  if (!codec) *why = "the TIFF library " + plat::ModuleFileName(kSimFaxTiffLibrary) + " cannot be loaded";
  return codec;
}

// The descriptor forms on a duplicate of the caller's handle.
template <class Call>
bool OnOwnHandle(int fd, const char* notTiff, std::string* why, Call call) {
  int own = fileio::Dup(fd);
  if (own < 0) return *why = "bad file handle", false;
  TiffResult r = call(own);
  if (r == TiffResult::kNotOpened) {
    // With the other results TIFFClose has already closed the duplicate; a second close could hit
    // another file that had since taken the number.
    fileio::Close(own);
    *why = notTiff;
  }
  return r == TiffResult::kDone;
}

}  // namespace

FaxPage FaxPage::Blank(const std::string& description, bool fine) {
  FaxPage p;
  p.rows = fine ? 2200 : 1100;
  p.yres = fine ? 196 : 98;
  // Zero is white. A standard page takes 216 bytes times 1100 rows, 237600 in all.
  p.bits.assign((p.width + 7) / 8 * p.rows, 0);
  p.description = description;
  return p;
}

bool ReadTiffPages(int fd, long first, long count, std::vector<FaxPage>* out, std::string* why) {
  const TiffCodec* codec = Codec(why);
  return codec && OnOwnHandle(fd, "not a TIFF file", why,
                              [&](int own) { return codec->read_fd(own, first, count, out, why); });
}

bool ReadTiffFile(const std::string& path, std::vector<FaxPage>* out, std::string* why) {
  const TiffCodec* codec = Codec(why);
  return codec && codec->read_file(path, out, why);
}

bool WriteTiffFile(const std::string& path, const std::vector<FaxPage>& pages, std::string* why) {
  const TiffCodec* codec = Codec(why);
  return codec && codec->write_file(path, pages, why);
}

bool WriteTiffPages(int fd, const std::vector<FaxPage>& pages, std::string* why) {
  const TiffCodec* codec = Codec(why);
  return codec && OnOwnHandle(fd, "the file cannot take a TIFF", why,
                              [&](int own) { return codec->write_fd(own, pages, why); });
}

}  // namespace simboard
