// The libtiff side of the fax pages, in a library of its own (libsimfaxtiff)
// that the board loads on the first page read or written: libtiff and its
// compression libraries are not mapped by every process that loads the board.
#pragma once
#include <string>
#include <vector>

#include "fax/tiff_pages.h"

namespace simboard {

// The descriptor forms take a descriptor of their own: it is closed with the
// TIFF, except when the answer is kNotOpened (the caller still holds it).
enum class TiffResult { kDone, kFailed, kNotOpened };

struct TiffCodec {
  TiffResult (*read_fd)(int own, long first, long count, std::vector<FaxPage>* out, std::string* why);
  bool (*read_file)(const std::string& path, std::vector<FaxPage>* out, std::string* why);
  bool (*write_file)(const std::string& path, const std::vector<FaxPage>& pages, std::string* why);
  TiffResult (*write_fd)(int own, const std::vector<FaxPage>& pages, std::string* why);
};

}  // namespace simboard

// The library's one export: its table.
extern "C" const simboard::TiffCodec* SimFaxTiffCodec();
constexpr const char* kSimFaxTiffLibrary = "simfaxtiff.dll";
constexpr const char* kSimFaxTiffExport = "SimFaxTiffCodec";
