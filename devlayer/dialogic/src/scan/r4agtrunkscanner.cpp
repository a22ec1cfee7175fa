// CR4AgTrunkScanner: the analog trunk technology's scanner and the pairing of
// trunks, voice channels and fax channels by board and channel.
#include "velim/r4agtrunkscanner.h"

#include <new>

#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/r4agtrunkenumerator.h"

namespace {
// Supplies the analog trunk enumerator and, after scanning, fills in the partner indexes that the
// enumerators left at -1. DoPostScan calls Link for one direction of a pairing at a time; Link
// goes through a technology's devices and hands each, by its ListenType, to LinkRestrict or
// LinkFixed. Both find the partner through FindDev, which matches board and device numbers. The
// entries of trunks, voice and fax channels must therefore be in the profile before DoPostScan
// runs.
#define SCANERR() ErrStore("R4AgScanner", __LINE__)

// A technology's device count; 0 when it has no entry or none.
bool DevCount(CTechProfile& p, TECHTYPE tech, int* count) {
  *count = 0;
  bool exists = false;
  if (!p.TechIdExists(tech, REGID_DevCount, &exists)) return false;
  return !exists || p.GetTechInt(tech, REGID_DevCount, count);
}

// These two numbers are the key that joins the technologies: entries with equal pairs are taken as
// partners.
bool BoardAndDev(CTechProfile& p, TECHTYPE tech, int index, int* board, int* dev) {
  return p.GetDevInt(tech, index, REGID_BoardIndex, board) && p.GetDevInt(tech, index, REGID_SubDevIndex, dev);
}
}  // namespace

CR4AgTrunkScanner::~CR4AgTrunkScanner() = default;

RESTYPE CR4AgTrunkScanner::GetResType() { return CR4AgTrunkEnumerator().GetResType(); }

TECHTYPE CR4AgTrunkScanner::GetTechType() { return CR4AgTrunkEnumerator().GetTechType(); }

bool CR4AgTrunkScanner::GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) {
  // The nothrow form gives a null pointer when memory runs out, which the next test needs; plain
  // new would throw past it.
  enumerator->reset(new (std::nothrow) CR4AgTrunkEnumerator());
  if (!*enumerator) return SCANERR(), Err_(1, "Out of memory allocating enumerator"), false;
  return true;
}

// Searches from index 0 and takes the first match; *out is written only then. With two full boards
// of four channels, board 2 and device 3 are found at index 6. No match is reported as an error.
bool CR4AgTrunkScanner::FindDev(CTechProfile& p, TECHTYPE tech, int board, int dev, int* out) {
  int count = 0;
  if (!p.GetTechInt(tech, REGID_DevCount, &count)) return false;
  for (int i = 0; i < count; ++i) {
    int b = 0, d = 0;
    if (!BoardAndDev(p, tech, i, &b, &d)) return false;
    if (b == board && d == dev) return *out = i, true;
  }
  return SCANERR(), Err_(3, "No partner found with TechType %s, board index %d, and device index %d", TechTypeToStr(tech),
                          board, dev);
}

// A device fixed to another technology is passed over as a success. Unlike in LinkRestrict, a
// missing partner fails here, and that ends the whole post-scan.
bool CR4AgTrunkScanner::LinkFixed(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE partner) {
  int fixed = 0;
  if (!p.GetDevInt(tech, index, REGID_FixedListenTechType, &fixed)) return false;
  if (fixed != partner) return true;
  int board = 0, dev = 0, found = -1;
  return BoardAndDev(p, tech, index, &board, &dev) && FindDev(p, partner, board, dev, &found) &&
         p.SetDevInt(tech, index, REGID_FixedListenTechIndex, found);
}

bool CR4AgTrunkScanner::MakePair(CTechProfile& p, TECHTYPE tech, int index, int board, int dev, TECHTYPE partner,
                                 REGID indexId) {
  int found = -1;
  return FindDev(p, partner, board, dev, &found) && p.SetDevInt(tech, index, indexId, found);
}

// A missing restricted partner keeps the index -1 after its report.
bool CR4AgTrunkScanner::LinkRestrict(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE partner, REGID typeId,
                                     REGID indexId) {
  bool exists = false;
  // Only restricted channels carry typeId; one without it needs no partner.
  if (!p.DevIdExists(tech, index, typeId, &exists)) return false;
  if (!exists) return true;
  int type = 0, board = 0, dev = 0;
  if (!p.GetDevInt(tech, index, typeId, &type)) return false;
  if (type != partner) return true;
  if (!BoardAndDev(p, tech, index, &board, &dev)) return false;
  MakePair(p, tech, index, board, dev, partner, indexId);
  return true;
}

bool CR4AgTrunkScanner::Link(CTechProfile& p, TECHTYPE tech, TECHTYPE partner, REGID typeId, REGID indexId) {
  int count = 0, partners = 0;
  if (!DevCount(p, tech, &count) || !DevCount(p, partner, &partners)) return false;
  // Without this test, fixed devices would fail in FindDev when the partner technology has no
  // devices.
  if (count == 0 || partners == 0) return true;
  for (int i = 0; i < count; ++i) {
    int listen = 0;
    if (!p.GetDevInt(tech, i, REGID_ListenType, &listen)) return false;
    bool ok = false;
    if (listen == LISTENTYPE_Free) ok = LinkRestrict(p, tech, i, partner, typeId, indexId);
    else if (listen == LISTENTYPE_Fixed) ok = LinkFixed(p, tech, i, partner);
    else
      return SCANERR(), Err_(2, "Link(%s to %s) invalid ListenType=%d", StripPrefix(TechTypeToStr(tech)),
                             StripPrefix(TechTypeToStr(partner)), listen),
             false;
    if (!ok) return false;
  }
  return true;
}

bool CR4AgTrunkScanner::DoPostScan() {
  CTechProfile p;
  // Each side stores the other's index, so both directions are linked. The && chain stops at the
  // first pass that fails.
  return Link(p, TECHTYPE_R4AgTrunk, TECHTYPE_R4DxMedia, REGID_RestrictListenMediaTechType,
              REGID_RestrictListenMediaTechIndex) &&
         Link(p, TECHTYPE_R4AgTrunk, TECHTYPE_R4FxFax, REGID_RestrictListenFaxTechType,
              REGID_RestrictListenFaxTechIndex) &&
         Link(p, TECHTYPE_R4DxMedia, TECHTYPE_R4AgTrunk, REGID_RestrictListenTrunkTechType,
              REGID_RestrictListenTrunkTechIndex) &&
         Link(p, TECHTYPE_R4FxFax, TECHTYPE_R4AgTrunk, REGID_RestrictListenTrunkTechType,
              REGID_RestrictListenTrunkTechIndex);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR
