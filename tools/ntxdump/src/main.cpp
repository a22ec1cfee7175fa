// ntxdump: prints an index's header and every page of its tree, each key
// after the subtree of smaller keys. A link that is not a page of the file,
// or leads back into the tree, ends the dump as an unreadable page would.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ntx_page.h"
#include "tabletools/table_file.h"
#include "tabletools/tool_text.h"

namespace {

constexpr const char* kProgram = "NTXDUMP";
constexpr const char* kNtx = ".NTX";
// Measured on the name as typed, before the default extension is added.
constexpr std::size_t kMaxName = 120;
constexpr int kSignature = 6, kExprAt = 22, kExprShown = 32;

// Walks the tree depth first from one starting page. The file and the header bytes belong to the
// caller and must outlive the object. One instance serves one walk, since seen_ is not cleared.
class Dump {
 public:
  // One flag for each page number in the file, the header page included: 2048 bytes give 2048 /
  // 1024 + 1 = 3 flags.
  Dump(std::FILE* f, const std::uint8_t* h, long size) : f_(f), h_(h), size_(size), seen_(size / kNtxPage + 1) {
    max_ = hdr_u16(h, kHdrMaxItems);
    key_ = hdr_u16(h, kHdrKeySize);
  }
  // False at the first page that cannot be read.
  bool page(std::uint32_t at, int depth);

 private:
  // Returns false so that page() can print the message and stop in one statement.
  bool bad_link(std::uint32_t at) {
    std::printf("Bad page pointer %08lx\n", static_cast<unsigned long>(at));
    return false;
  }
  std::FILE* f_;
  const std::uint8_t* h_;
  long size_;
  std::vector<bool> seen_;
  int max_ = 0, key_ = 0;
};

// Prints the page's raw fields, then decodes it and visits each child before the item it belongs
// to, so keys come out in ascending order. A false result is passed up through every level and
// ends the whole dump.
bool Dump::page(std::uint32_t at, int depth) {
  // The range test has to come before seen_ is indexed. In a file of 2048 bytes, address 1024 just
  // fits and 2048 is past the end. The seen flag stops cycles and pages linked twice; the depth
  // limit bounds the recursion.
  if (at % kNtxPage || at + static_cast<long>(kNtxPage) > size_ || seen_[at / kNtxPage] || depth >= kNtxMaxDepth)
    return bad_link(at);
  seen_[at / kNtxPage] = true;
  std::printf("-----PAGE Addr=%04lx  Nr=%ld------\n", static_cast<unsigned long>(at), static_cast<long>(at / kNtxPage));
  std::uint8_t raw[kNtxPage];
  if (std::fseek(f_, at, SEEK_SET) != 0 || tabletools::read_fully(f_, raw, kNtxPage).got != kNtxPage) {
    tabletools::print_system_error("Error reading page");
    return false;
  }
  // The count and offsets are printed as they stand, before decoding, so they can still be
  // inspected when the page is rejected.
  std::printf("Page header:  Count=%d\n", static_cast<std::int16_t>(get_u16(raw)));
  std::printf("  ref[] =");
  // There is one offset more than the maximum number of items, for the entry holding the right
  // pointer. They start after the 2-byte count.
  for (int i = 0; i <= max_; ++i) std::printf(" %d", get_u16(raw + 2 + 2 * i));
  std::printf("\n");
  NtxNode n;
  if (!ntx_decode(h_, raw, n)) {
    std::printf("Bad item count or item offsets in page %ld\n", static_cast<long>(at / kNtxPage));
    return false;
  }
  for (int i = 0; i < n.count; ++i) {
    const NtxItem& it = n.items[i];
    if (it.child && !page(it.child, depth + 1)) return false;
    // The precision limits the output to the key's width, as keys are fixed-width bytes and not
    // terminated strings.
    std::printf("Item %d: Ptr %04lx=%ld  RecNr %10ld Key '%.*s'\n", i, static_cast<unsigned long>(it.child),
                static_cast<long>(it.child / kNtxPage), static_cast<long>(it.rec), key_,
                reinterpret_cast<const char*>(it.key));
  }
  if (n.right && !page(n.right, depth + 1)) return false;
  // The right pointer is shown as item number n.count, after its subtree, as the other items are.
  std::printf("Item %d: Ptr %04lx=%ld\n", n.count, static_cast<unsigned long>(n.right),
              static_cast<long>(n.right / kNtxPage));
  return true;
}

// Takes the fields as they are, before any check of their values, so a header that is then refused
// has already been shown.
void print_header(const std::uint8_t* h) {
  std::printf("Version    %04x\n", hdr_u16(h, kHdrVersion));
  std::printf("Root       %08lx\n", static_cast<unsigned long>(hdr_u32(h, kHdrRoot)));
  std::printf("Free list  %08lx\n", static_cast<unsigned long>(hdr_u32(h, kHdrFree)));
  std::printf("Item size  %d\n", hdr_u16(h, kHdrItemSize));
  std::printf("Key size   %d\n", hdr_u16(h, kHdrKeySize));
  std::printf("Key dec    %d\n", hdr_u16(h, kHdrKeySize + 2));
  std::printf("Max items  %d\n", hdr_u16(h, kHdrMaxItems));
  std::printf("Min items  %d\n", hdr_u16(h, kHdrHalf));
  std::printf("Key expr   %.*s\n", kExprShown, reinterpret_cast<const char*>(h + kExprAt));
  std::printf("Unique     %s\n", h[kHdrUnique] ? "On" : "Off");
}

// The header's layout values hold together (the unique flag aside).
bool layout_usable(const std::uint8_t* h) {
  std::uint8_t copy[kNtxHeader];
  std::memcpy(copy, h, kNtxHeader);
  copy[kHdrUnique] = 0;
  return ntx_header_valid(copy);
}

// Returns the exit status. The signature is tested before the other fields are printed, and the
// layout before the walk, because decoding a page depends on the item size and the maximum from
// the header.
int dump(std::FILE* f, const std::string& name) {
  std::uint8_t h[kNtxHeader];
  if (tabletools::read_fully(f, h, kNtxHeader).got != kNtxHeader) {
    std::fprintf(stderr, "Error reading header\n");
    return 1;
  }
  std::printf("Magic      %04x\n", hdr_u16(h, kHdrSig));
  if (hdr_u16(h, kHdrSig) != kSignature) {
    std::printf("Not %s file\n", kNtx);
    return 1;
  }
  print_header(h);
  if (!layout_usable(h)) {
    std::printf("Bad layout values in the header of %s\n", name.c_str());
    return 1;
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  Dump d(f, h, size);
  return d.page(hdr_u32(h, kHdrRoot), 0) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::fprintf(stderr, "%s v5.0\n\n", kProgram);
  if (argc < 2) {
    std::printf("Usage: %s indexfilename[%s]\n", kProgram, kNtx);
    return 1;
  }
  std::string name = argv[1];
  if (name.size() > kMaxName) {
    std::fprintf(stderr, "File name too long\n");
    return 1;
  }
  // KEYS becomes KEYS.NTX; on_disk then gives the name to open, while messages keep this one.
  name = tabletools::with_default_ext(name, kNtx);
  std::FILE* f = std::fopen(tabletools::on_disk(name).c_str(), "rb");
  if (!f) {
    std::printf("Cannot open %s\n", name.c_str());
    return 1;
  }
  int rc = dump(f, name);
  std::fclose(f);
  return rc;
}
