// libtiff reading and writing of fax pages: libsimfaxtiff's table.
#include "fax/tiff_codec.h"

#include <tiffio.h>

#include <memory>

namespace simboard {
namespace {

// Converts between TIFF directories and FaxPage bitmaps, one directory to a page. The four
// functions of the table silence libtiff, open a TIFF into a TiffPtr, which closes it on every way
// out, and hand it to ReadAll or WriteAll. In memory a set bit is black in both directions. The
// descriptor forms tell a TIFF that did not open from one that failed later, because that decides
// who still owns the descriptor.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// libtiff reports through handlers; the reasons are returned instead.
void Quiet(const char*, const char*, va_list) {}

// The handlers are global to libtiff, so a static initialiser installs them once. It runs before
// the open, so that a failed open prints nothing either.
void SilenceLibtiff() {
  static bool once = [] {
    TIFFSetWarningHandler(Quiet);
    TIFFSetErrorHandler(Quiet);
    return true;
  }();
  (void)once;
}

bool ReadPage(TIFF* t, FaxPage* page, std::string* why) {
  uint32_t width = 0, rows = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &rows);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
  if (bits != 1 || samples != 1) return *why = "only bilevel pages can be faxed", false;
  page->width = width;
  page->rows = rows;
  float res;
  // A missing resolution tag leaves the FaxPage default, 204 by 98.
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &res)) page->xres = res;
  if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &res)) page->yres = res;
  char* text = nullptr;
  // The text belongs to libtiff and goes away with the directory, so the page takes a copy.
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &text) && text) page->description = text;
  // Rows are padded to whole bytes: 1728 dots take 216 bytes, 1730 take 217.
  size_t stride = (width + 7) / 8;
  page->bits.assign(stride * rows, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    if (TIFFReadScanline(t, page->bits.data() + r * stride, r, 0) < 0)
      return *why = "page row " + std::to_string(r) + " cannot be read", false;
    // These files store black as 0, so the bytes are inverted to keep 1 as black: 0x0F becomes
    // 0xF0. Padding bits are inverted too.
    if (photometric == PHOTOMETRIC_MINISBLACK)
      for (size_t i = 0; i < stride; ++i) page->bits[r * stride + i] ^= 0xFF;
  }
  return true;
}

// Running out of pages before 'count' is success, and a count of 0 reads none. When a later page
// fails, the earlier ones stay in 'out'.
bool ReadAll(TIFF* t, long first, long count, std::vector<FaxPage>* out, std::string* why) {
  // 'first' counts from 0 and the message from 1. A freshly opened file already stands on its
  // first directory.
  if (first > 0 && !TIFFSetDirectory(t, static_cast<tdir_t>(first)))
    return *why = "the file has no page " + std::to_string(first + 1), false;
  for (long n = 0; count < 0 || n < count; ++n) {
    FaxPage page;
    if (!ReadPage(t, &page, why)) return false;
    out->push_back(std::move(page));
    if (!TIFFReadDirectory(t)) break;
  }
  return true;
}

bool WriteAll(TIFF* t, const std::vector<FaxPage>& pages, std::string* why) {
  for (size_t i = 0; i < pages.size(); ++i) {
    const FaxPage& p = pages[i];
    // Tags go in before the first scanline, since libtiff lays out the strips from them.
    // TIFFWriteDirectory then starts an empty directory, so the next page sets them all again.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rows);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, p.xres);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, p.yres);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(i), static_cast<uint16_t>(pages.size()));
    if (!p.description.empty()) TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, p.description.c_str());
    // The page's bits must hold stride * rows bytes, as ReadPage and FaxPage::Blank make them.
    size_t stride = (p.width + 7) / 8;
    for (uint32_t r = 0; r < p.rows; ++r)
      if (TIFFWriteScanline(t, const_cast<uint8_t*>(p.bits.data() + r * stride), r, 0) < 0)
        return *why = "a page cannot be written", false;
    if (!TIFFWriteDirectory(t)) return *why = "a page cannot be written", false;
  }
  return true;
}

TiffResult ReadFd(int own, long first, long count, std::vector<FaxPage>* out, std::string* why) {
  SilenceLibtiff();
  TiffPtr t(TIFFFdOpen(own, "fax", "r"));
  if (!t) return TiffResult::kNotOpened;
  return ReadAll(t.get(), first, count, out, why) ? TiffResult::kDone : TiffResult::kFailed;
}

bool ReadFile(const std::string& path, std::vector<FaxPage>* out, std::string* why) {
  SilenceLibtiff();
  TiffPtr t(TIFFOpen(path.c_str(), "r"));
  if (!t) return *why = path + " is not a readable TIFF file", false;
  return ReadAll(t.get(), 0, -1, out, why);
}

bool WriteFile(const std::string& path, const std::vector<FaxPage>& pages, std::string* why) {
  SilenceLibtiff();
  TiffPtr t(TIFFOpen(path.c_str(), "w"));
  if (!t) return *why = path + " cannot be created", false;
  return WriteAll(t.get(), pages, why);
}

TiffResult WriteFd(int own, const std::vector<FaxPage>& pages, std::string* why) {
  SilenceLibtiff();
  TiffPtr t(TIFFFdOpen(own, "fax", "w"));
  if (!t) return TiffResult::kNotOpened;
  return WriteAll(t.get(), pages, why) ? TiffResult::kDone : TiffResult::kFailed;
}

// The initialisers are positional and must keep the order of TiffCodec's members.
constexpr TiffCodec kCodec{ReadFd, ReadFile, WriteFile, WriteFd};

}  // namespace
}  // namespace simboard

extern "C" const simboard::TiffCodec* SimFaxTiffCodec() {
  return &simboard::kCodec;
}
