/*
 * Prints the parts of a compiled program as text tables on a stream the caller chooses. The
 * printers read everything through the accessors of a CKxFile, which must already be open, and
 * keep no state between calls, so they can run in any order. Arrays, objects and events come back
 * as optionals, and an absent one is left out of its table. Class and interface ids pass through a
 * registry lookup that adds a description when it finds one and otherwise leaves the bare id.
 */
#include "tables.h"

#include <cstdint>

#include "kx/kxfile.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace kxdump {
namespace {

// The first three groups are stored low byte first and the last eight bytes in printed order: a
// guid that starts 78 56 34 12 prints as {12345678-...
std::string GuidText(const kx::Guid& g) {
  auto d1 = std::uint32_t(g[0]) | std::uint32_t(g[1]) << 8 | std::uint32_t(g[2]) << 16 | std::uint32_t(g[3]) << 24;
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(d1), unsigned(g[4] | g[5] << 8), unsigned(g[6] | g[7] << 8), g[8],
                g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return buf;
}

// The id as text, with "=" and the registered description when there is one.
std::string Describe(const kx::Guid& g, const char* keyPrefix) {
  std::string id = GuidText(g);
  HKEY key = nullptr;
  // No key was opened on this path, so there is nothing to close.
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, (std::string(keyPrefix) + id).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return id;
  char value[128] = {};
  // One byte is held back from the zeroed buffer, so the text stays terminated even when the
  // stored value has no terminator.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG r = RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  // A failed read or a value that is not plain text gives the id alone.
  return r == ERROR_SUCCESS && type == REG_SZ ? id + "=" + value : id;
}

std::string Utf8(const std::uint8_t* bytes, std::size_t units) { return plat::U16ToUtf8(kx::GetText(bytes, units)); }

}  // namespace

// Values come first, right-aligned in eight columns. The version and the onsignal offset are
// hexadecimal, the latter as four blanks and four digits; the rest are decimal.
void PrintHeader(const CKxFile& program, const std::string& path, std::FILE* out) {
  const kx::KxHeader h = program.GetHeader();
  std::fprintf(out, "%s\n", path.c_str());
  std::fprintf(out, "%8x  Version\n", h.version);
  std::fprintf(out, "%8ld  Code area, bytes\n", long(h.codeSize));
  std::fprintf(out, "%8ld  Data area, bytes\n", long(h.dataSize));
  std::fprintf(out, "%8d  Stack depth\n", h.stackDepth);
  std::fprintf(out, "%8ld  Stack string area, bytes\n", long(h.stackStringSize));
  std::fprintf(out, "%8d  Nr. variables\n", h.nrVars);
  std::fprintf(out, "%8d  Nr. arrays\n", h.nrArrays);
  std::fprintf(out, "%8ld  Nr. array elements\n", long(h.arrayElemsLow));
  std::fprintf(out, "%8d  Number of TSR libraries\n", h.nrLibs);
  std::fprintf(out, "%8d  Symbol table offset\n", int(h.symTabOffset));
  std::fprintf(out, "%8d  Object table offset\n", int(h.objTabOffset));
  std::fprintf(out, "    %04lx  onsignal offset\n", static_cast<unsigned long>(h.onSignal));
  std::fprintf(out, "\n");
}

void PrintVariables(const CKxFile& program, std::FILE* out) {
  std::fprintf(out, "Local variables:\n");
  for (std::size_t n = 0; n < program.VarCount(); ++n) std::fprintf(out, "%3d:%d\n", int(n), program.VarSize(n));
  std::fprintf(out, "\nArrays:\n");
  // An array with bounds 1 to 10 and elements of size 5 prints as "[1..10]:5" after its number.
  for (std::size_t n = 0; n < program.ArrayCount(); ++n)
    if (auto a = program.ArrayDesc(n)) std::fprintf(out, "%3d[%u..%u]:%u\n", int(n), a->lower, a->upper, a->elemSize);
  std::fprintf(out, "\n");
}

void PrintLibraries(const CKxFile& program, std::FILE* out) {
  std::fprintf(out, "TSR libraries used:\n");
  for (std::size_t n = 0; n < program.LibCount(); ++n)
    std::fprintf(out, " %s/%s\n", plat::U16ToUtf8(program.LibName(n)).c_str(),
                 plat::U16ToUtf8(program.LibVersion(n)).c_str());
  std::fprintf(out, "\n");
}

void PrintObjects(const CKxFile& program, std::FILE* out) {
  std::fprintf(out, "Objects used:\n");
  std::optional<kx::KxObjTabHeader> t = program.ObjTab();
  // Without an object table only the heading is printed, and the event table is left out too.
  if (!t) return;
  std::fprintf(out, "Nr objects %d\n", t->nrObjects);
  std::fprintf(out, "Object header magic 0x%04x\n", t->magic);
  std::fprintf(out, "Header bytes %d\n", t->headerSize);
  std::fprintf(out, "Entry bytes %d\n", t->objectSize);
  std::fprintf(out, "Event entry bytes %d\n", t->eventSize);
  std::fprintf(out, "Name              Index  Evt?  GUID\n");
  for (std::size_t n = 0; n < program.ObjectCount(); ++n) {
    std::optional<kx::KxObject> o = program.Object(n);
    // The number printed is the position in the table, so a skipped object leaves a gap and later
    // ones keep their index.
    if (!o) continue;
    std::fprintf(out, "%-16s  <%03d>  %4.4s  %s\n", Utf8(o->name, 16).c_str(), int(n), o->hasEvents ? "Yes" : "No",
                 Describe(o->clsid, "CLSID\\").c_str());
    // Printed for each object listed, including those marked "No" under Evt?.
    std::fprintf(out, "     (Event) %s\n", Describe(o->eventIid, "Interface\\").c_str());
  }
  std::fprintf(out, "\nEvent handler table:\n");
  std::fprintf(out, "Object  Offset      Args  DispId\n");
  // The object column holds the number stored in the event entry, not this loop's position.
  for (std::size_t n = 0; n < program.EventCount(); ++n)
    if (auto e = program.Event(n))
      std::fprintf(out, "%6d  0x%08lx  %4d  [0x%02x]\n", e->object, static_cast<unsigned long>(e->offset), e->args,
                   static_cast<unsigned>(e->dispid));
}

}  // namespace kxdump
