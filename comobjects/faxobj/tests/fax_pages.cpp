/*
 * Writes small fax TIFFs for the tests and reads files back in two ways: the page texts through
 * libtiff and the page count through the tiffinfo program. The writer puts a text into each page's
 * image description, and the reader returns these texts in page order, so a test can tell which
 * page arrived where.
 */
#include "fax_pages.h"

#include "platform/process.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

namespace faxtest {

namespace {

// Divisible by 8, so a row of one-bit pixels fills whole bytes: 1728 / 8 = 216.
constexpr uint32_t kWidth = 1728;
// At the 98 rows per inch set below, 1100 rows make a page about 11.2 inches long.
constexpr uint32_t kRows = 1100;

// unique_ptr skips its deleter for a null pointer, so a failed TIFFOpen is not closed.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// The tags are set before the first row, because libtiff fixes the layout of the page once writing
// begins.
bool WritePage(TIFF* tif, const std::string& description, int number, int count) {
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRows);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 98.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRows);
  TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(number), static_cast<uint16_t>(count));
  TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
  std::vector<uint8_t> row(kWidth / 8);
  for (uint32_t r = 0; r < kRows; ++r) {
    // The band is ten rows high per page number: rows 0 to 9 on page 1, rows 0 to 19 on page 2.
    // Set bits are black under MINISWHITE.
    std::fill(row.begin(), row.end(), r < static_cast<uint32_t>(number) * 10 ? 0xFF : 0x00);
    if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) return false;
  }
  // Finishes this page, so the tags set by the next call belong to a new one.
  return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

// Text is put into why only on failure, so it must not be null. With no descriptions the loop is
// skipped and the result is true.
bool WriteFaxTiff(const std::string& path, const std::vector<std::string>& descriptions, std::string* why) {
  TiffFile tif(TIFFOpen(path.c_str(), "w"));
  if (!tif) return *why = "cannot create " + path, false;
  const int count = static_cast<int>(descriptions.size());
  for (int i = 0; i < count; ++i)
    if (!WritePage(tif.get(), descriptions[i], i + 1, count))
      return *why = "cannot write page " + std::to_string(i + 1), false;
  return true;
}

std::vector<std::string> PageDescriptions(const std::string& path) {
  std::vector<std::string> out;
  TiffFile tif(TIFFOpen(path.c_str(), "r"));
  if (!tif) return out;
  // Opening has already read the first page, so the loop uses it before moving on. A page without
  // a description adds an empty string, which keeps the positions equal to the page order.
  do {
    char* text = nullptr;
    out.push_back(TIFFGetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, &text) && text ? text : "");
  } while (TIFFReadDirectory(tif.get()));
  return out;
}

int TiffinfoPageCount(const std::string& path) {
  const std::string listing = path + ".tiffinfo";
  const int fd = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  plat::SpawnOptions options;
  options.stdoutFd = fd;
  HANDLE child = plat::Spawn({"tiffinfo", path}, options);
  ::close(fd);
  if (!child) return -1;
  WaitForSingleObject(child, 60000);
  // Starts as a failure, so an exit code that cannot be read gives -1 and not a count from an
  // unfinished listing.
  DWORD code = 1;
  plat::GetExitCode(child, &code);
  CloseHandle(child);
  if (code != 0) return -1;
  std::ifstream in(listing);
  int pages = 0;
  // The search is held to position 0, so only lines that begin with the text add 1.
  for (std::string line; std::getline(in, line);) pages += line.rfind("TIFF Directory at offset", 0) == 0;
  return pages;
}

}  // namespace faxtest
