// CKxFile reader: loads a whole program and checks that its sections fit.
#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "wire.h"
#include "platform/fdio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

using namespace kx;

// Only loads the bytes; magic, version and layout are judged by OpenImage. The descriptor is
// closed on each path before the image is looked at.
bool CKxFile::Open(const std::string& fileName) {
  if (m_open) return SetError("Open: File already open");
  int fd = plat::OpenRegularFile(fileName, O_RDONLY);   // never waits on a FIFO
  if (fd < 0) return SetError("Open: Cannot open file");
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return SetError("Open: GetFileSize failed");
  }
  std::vector<std::uint8_t> image;
  try {
    image.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return SetError("Open: Cannot allocate m_pRawData");
  }
  std::size_t got = 0;
  plat::ReadFull(fd, image.data(), image.size(), &got);
  ::close(fd);
  // The byte count alone decides, so a read error and a file that shrank after fstat end in the
  // same message.
  if (got != image.size())
    return SetError("Close: Read Failed bOK=0x%08lx dwBytesRead=%d m_ulRawDataSize=%d", 0ul,
                    static_cast<int>(got), static_cast<int>(image.size()));
  return OpenImage(std::move(image), fileName);
}

// Takes the image by value because an older version is translated in place before it moves into
// m_raw. The object counts as open only after all the checks have passed.
bool CKxFile::OpenImage(std::vector<std::uint8_t> image, const std::string& name) {
  if (m_open) return SetError("Open: File already open");
  Reset();
  if (image.size() < 2 || ReadU16(image.data()) != kMagic)
    return SetError("Open: Bad magic number, %s is not in %s format", name.c_str(), ".KX");
  // Two or three bytes have room for the magic but not for a version, which then counts as 0.
  std::uint16_t version = image.size() < 4 ? 0 : ReadU16(image.data() + 2);
  if (version == kVersion1 || version == kVersion1b) {
    std::string error;
    // After the translation the image follows the version 2 path, so the sizes checked later are
    // those of the translated image, not of the file. The text goes through "%s" so that a percent
    // sign in it is not taken as a format.
    if (!TranslateV1toV2(image, error)) return SetError("%s", error.c_str());
  } else if (version != kVersion2) {
    return SetError("Open: Bad version, %s is not in %s format", name.c_str(), ".KX");
  }
  m_raw = std::move(image);
  // m_open is still false here, so WireHeader() and the other accessors would give null or 0;
  // CheckSections therefore reads m_raw directly.
  if (!CheckSections(name)) {
    // The walk may have recorded some section starts before it failed, and these must not outlive
    // the image.
    Reset();
    return false;
  }
  m_ulRawDataSize = m_raw.size();
  m_open = true;
  return true;
}

// Walks the sections by their sizes; every table must lie inside the image and
// the last one must end where the file ends.
bool CKxFile::CheckSections(const std::string& name) {
  // The sums are kept in 64 bits, so large counts cannot wrap round to a size that seems to fit.
  const std::uint64_t fileSize = m_raw.size();
  auto badSize = [&](std::uint64_t need) {
    return SetError("Open: Bad file size, %s has %llu bytes, its sections need %llu", name.c_str(),
                    static_cast<unsigned long long>(fileSize),
                    static_cast<unsigned long long>(need));
  };
  if (fileSize < kHeaderSize) return badSize(kHeaderSize);
  const auto* h = reinterpret_cast<const wire::Header*>(m_raw.data());
  std::uint64_t pos = kHeaderSize;
  // An empty section keeps kNone as its start. With 3 variables m_vars becomes kHeaderSize and pos
  // moves on by 6. The end is not compared with the file size here; that happens before the next
  // header is read or at the end of the walk.
  auto take = [&](std::size_t& start, std::uint64_t bytes) {
    if (bytes) start = pos;
    pos += bytes;
  };
  take(m_vars, 2ull * h->nrVars);
  take(m_arrays, kArrayDescSize * std::uint64_t{h->nrArrays});
  take(m_code, h->codeSize);
  take(m_libs, kLibEntrySize * std::uint64_t{h->nrLibs});
  if (h->symTabOffset != 0) {
    // Must come before the first look at the header's fields. As pos only grows, it also proves
    // that the sections before it fit.
    if (pos + kSymTabHeaderSize > fileSize) return badSize(pos + kSymTabHeaderSize);
    const auto* s = reinterpret_cast<const wire::SymTabHeader*>(m_raw.data() + pos);
    if (s->Magic != kSymTabMagic) return SetError("Open: Bad Symbol Table (Bad Magic)");
    // A symbol table has to describe each variable and each array of the program, so the counts
    // must be equal.
    if (s->NrVars != h->nrVars || s->NrArrays != h->nrArrays)
      return SetError("Open: Bad Symbol Table (Inconsistent with KX header)");
    if (h->symTabOffset != pos || s->cbHeader != kSymTabHeaderSize ||
        s->cbVarInfo != kVarInfoSize || s->cbArrayInfo != kArrayInfoSize ||
        s->cbFuncInfo != kFuncInfoSize || s->cbSrcFileInfo != kFileInfoSize ||
        s->cbStrTable % 2 != 0)
      return SetError("Open: Bad Symbol Table (Invalid Size)");
    m_sym = pos;
    pos += kSymTabHeaderSize;
    bool placed = s->posStrTable == pos;
    pos += s->cbStrTable;
    auto table = [&](std::uint32_t at, std::uint64_t count, std::uint64_t size) {
      // A table with entries starts exactly where the previous one ended, and an empty one has
      // position 0, as the writer leaves it.
      placed = placed && at == (count ? pos : 0);
      pos += count * size;
    };
    table(s->posVarTable, s->NrVars, kVarInfoSize);
    table(s->posArrayTable, s->NrArrays, kArrayInfoSize);
    table(s->posFuncTable, s->NrFuncs, kFuncInfoSize);
    table(s->posSrcFileTable, s->NrSrcFiles, kFileInfoSize);
    if (!placed) return SetError("Open: Bad Symbol Table (Invalid Size)");
  }
  if (h->objTabOffset != 0) {
    if (pos + kObjTabHeaderSize > fileSize) return badSize(pos + kObjTabHeaderSize);
    const auto* o = reinterpret_cast<const wire::ObjTabHeader*>(m_raw.data() + pos);
    if (o->magic != kObjTabMagic) return SetError("Open: Bad Object Table (Bad Magic)");
    if (o->headerSize != kObjTabHeaderSize || o->objectSize != kObjectSize ||
        o->eventSize != kEventSize || h->objTabOffset != pos)
      return SetError("Open: Bad Object Table (Invalid Size)");
    m_obj = pos;
    m_objects = pos + kObjTabHeaderSize;
    pos = m_objects + kObjectSize * std::uint64_t{o->nrObjects} +
          kEventSize * std::uint64_t{o->nrEvents};
  }
  // Equality refuses trailing bytes as well as missing ones. It also covers the tables behind the
  // last header, whose ends were not checked on the way.
  if (pos != fileSize) return badSize(pos);
  return true;
}
