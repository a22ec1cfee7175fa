/*
 * Creates an index file of two pages: a header page, then an empty root page. The caller computes
 * the shape from the key width first and passes it in, since the header and the encoding of the
 * root both depend on it. The header bytes go to disk last, over a blank first page, so a run that
 * stops early leaves no signature at the front. After the file is opened, a failure removes it
 * again.
 */
#include "new_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ntx_page.h"
#include "tabletools/tool_text.h"

namespace ntxbuild {

// An item takes width + 8 bytes plus a 2-byte offset, after the 2-byte count. One slot is held
// back for the entry past the last key, and the result is rounded down to even so that half is
// exact. Width 8 gives 1022 / 18 = 56, less one 55, rounded to 54, half 27.
IndexShape shape_for(int width) {
  int max = (kNtxPage - 2) / (width + 10) - 1;
  max -= max % 2;
  return {width, max, max / 2};
}

namespace {

constexpr int kSignature = 6, kVersion = 1, kExprAt = 22, kExprSize = 256;

void header_bytes(const std::string& expr, const IndexShape& s, std::uint8_t* h) {
  std::memset(h, 0, kNtxHeader);
  set_u16(h + kHdrSig, kSignature);
  set_u16(h + kHdrVersion, kVersion);
  set_u32(h + kHdrRoot, kNtxPage);
  set_u32(h + kHdrFree, 0);
  set_u16(h + kHdrItemSize, static_cast<std::uint16_t>(s.width + 8));
  set_u16(h + kHdrKeySize, static_cast<std::uint16_t>(s.width));
  set_u16(h + kHdrMaxItems, static_cast<std::uint16_t>(s.maxItems));
  set_u16(h + kHdrHalf, static_cast<std::uint16_t>(s.half));
  // At most 255 bytes are copied into the zeroed header, so the expression stays terminated.
  std::memcpy(h + kExprAt, expr.data(), std::min<std::size_t>(expr.size(), kExprSize - 1));
  h[kHdrUnique] = 0;
}

bool fail(std::FILE* f, const std::string& path, const char* message) {
  std::fprintf(stderr, message, ".NTX");
  std::fclose(f);
  std::remove(path.c_str());
  return false;
}

}  // namespace

bool create_index_file(const std::string& path, const std::string& expr, const IndexShape& s) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    tabletools::print_system_error(path.c_str());
    return false;
  }
  std::uint8_t page[kNtxPage] = {};
  if (std::fwrite(page, 1, kNtxPage, f) != kNtxPage) return fail(f, path, "ERROR: creating header\n");
  std::uint8_t h[kNtxHeader];
  header_bytes(expr, s, h);
  NtxNode empty;
  ntx_encode(h, empty, page);
  if (std::fwrite(page, 1, kNtxPage, f) != kNtxPage) return fail(f, path, "ERROR: creating root node\n");
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, kNtxHeader, f) != kNtxHeader || std::fflush(f) != 0)
    return fail(f, path, "ERROR: Writing %s file header\n");
  // The stream is gone after fclose even when it fails, so fail(), which closes it, cannot be used
  // here.
  if (std::fclose(f) != 0) {
    std::remove(path.c_str());
    std::fprintf(stderr, "ERROR: Writing %s file header\n", ".NTX");
    return false;
  }
  return true;
}

}  // namespace ntxbuild
