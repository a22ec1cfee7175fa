// Fax documents for the fax object's tests: bilevel TIFF pages written with
// libtiff, and the pages of a received file as tiffinfo counts them.
#pragma once
#include <string>
#include <vector>

namespace faxtest {

// A Group 3 TIFF of one standard-resolution page per description, each page
// with a black band whose height is its page number.
bool WriteFaxTiff(const std::string& path, const std::vector<std::string>& descriptions, std::string* why);
// The image descriptions of the file's pages, read with libtiff.
std::vector<std::string> PageDescriptions(const std::string& path);
// The number of image directories tiffinfo lists; -1 when it failed.
int TiffinfoPageCount(const std::string& path);

}  // namespace faxtest
