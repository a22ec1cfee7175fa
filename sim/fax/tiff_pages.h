// Fax pages as bilevel images, read from and written to TIFF files with
// libtiff (Group 3 coding on write).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace simboard {

struct FaxPage {
  uint32_t width = 1728;
  uint32_t rows = 0;
  float xres = 204, yres = 98;       // dots per inch
  std::vector<uint8_t> bits;         // rows of width bits, 1 = black
  std::string description;

  // A white page (a standard page of 1100 or 2200 rows) with a description.
  static FaxPage Blank(const std::string& description, bool fine);
};

// Pages of the TIFF file on a voice-library handle from page 'first', at
// most 'count' (-1: to the last); false with the reason.
bool ReadTiffPages(int fd, long first, long count, std::vector<FaxPage>* out, std::string* why);
bool ReadTiffFile(const std::string& path, std::vector<FaxPage>* out, std::string* why);
bool WriteTiffFile(const std::string& path, const std::vector<FaxPage>& pages, std::string* why);
bool WriteTiffPages(int fd, const std::vector<FaxPage>& pages, std::string* why);

}  // namespace simboard
