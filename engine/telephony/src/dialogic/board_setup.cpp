// The board set-up: with [R4] Enable on and the voice library present, every
// voice board and channel, digital board and time slot, fax channel and
// conference board of the chassis is opened into the board tables, in the
// order the board library numbers them, and the line table gets one line per
// voice channel. Runs inside the line builtins' start step, before the
// conference, digital-trunk and GlobalCall steps read the tables.
#include <string>

#include "board_tables.h"
#include "engine/log.h"
#include "engine/start.h"
#include "r4_lines.h"
#include "settings/settings.h"
#include "vendor/dcb.h"
#include "vendor/fax.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/msi.h"
#include "vendor/srl.h"
#include "vendor/t1e1.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"

namespace {

int board_count(const char* kind) {
  int n = 0;
  return sr_getboardcnt(kind, &n) == -1 ? 0 : n;
}

std::string numbered(const char* prefix, int board, const char* sub = nullptr, int n = 0) {
  std::string name = prefix + std::to_string(board);
  return sub ? name + sub + std::to_string(n) : name;
}

// A handle, or -1 after the start-up error naming the device.
template <class Open>
int opened(const std::string& name, Open open) {
  int h = open(name.c_str(), 0);
  if (h == -1) startup_error("Cannot open board device %s", name.c_str());
  return h;
}

int subdevices(int handle) {
  long n = ATDV_SUBDEVS(handle);
  return n > 0 ? static_cast<int>(n) : 0;
}

bool open_voice(BoardTables& b) {
  for (int n = 1; n <= board_count("Voice"); ++n) {
    DxBoard& v = b.voice.emplace_back();
    if ((v.handle = opened(numbered("dxxxB", n), dx_open)) == -1) return false;
    v.channels.resize(static_cast<std::size_t>(subdevices(v.handle)));
    for (std::size_t c = 0; c < v.channels.size(); ++c)
      if ((v.channels[c].handle = opened(numbered("dxxxB", n, "C", static_cast<int>(c) + 1), dx_open)) == -1)
        return false;
  }
  return true;
}

// The digital boards of one class, each with its sub-devices as time slots:
// the T1/E1 spans, then the conference boards (their DSPs), then the station
// boards (their stations).
template <class Open>
bool open_digital_board(BoardTables& b, int n, const char* prefix, const char* sub, int type, Open open) {
  DtiBoard& d = b.digital.emplace_back();
  d.type = type;
  d.name = numbered(prefix, n);
  if ((d.handle = opened(d.name, open)) == -1) return false;
  d.slots.assign(static_cast<std::size_t>(subdevices(d.handle)), -1);
  for (std::size_t t = 0; t < d.slots.size(); ++t)
    if ((d.slots[t] = opened(numbered(prefix, n, sub, static_cast<int>(t) + 1), open)) == -1) return false;
  return true;
}

template <class Open>
bool open_digital_class(BoardTables& b, const char* cls, const char* prefix, const char* sub, int type, Open open) {
  for (int n = 1; n <= board_count(cls); ++n)
    if (!open_digital_board(b, n, prefix, sub, type, open)) return false;
  return true;
}

// How [R4] CallControl drives digital span 'n' (from 1): its words, one per
// span in order, are "gc" (GlobalCall), "isdn" (the ISDN library) or
// anything else (T1/E1 signalling).
int span_type(int n) {
  std::string words = setting_string(setting_row::R4_CallControl) + ",";
  for (std::size_t at = 0, comma; (comma = words.find(',', at)) != std::string::npos; at = comma + 1)
    if (--n == 0) {
      std::string w = words.substr(at, comma - at);
      return w == "gc" ? kDtiGlobalCall : w == "isdn" ? kDtiIsdn : 0;
    }
  return 0;
}

int gc_open(const char* name, int) {
  long h = -1;
  return gc_OpenEx(&h, (std::string(":N_") + name + ":P_ISDN").c_str(), EV_ASYNC, nullptr) == 0 ? static_cast<int>(h) : -1;
}

int isdn_open(const char* name, int) {
  int h = -1;
  return cc_Open(&h, const_cast<char*>(name), 0) == 0 ? h : -1;
}

// A call-control span: its time slots (as the T1/E1 device counts them) are
// line devices of its library.
bool open_call_control(BoardTables& b, int n, int type) {
  DtiBoard& d = b.digital.emplace_back();
  d.type = type;
  d.name = numbered("dtiB", n);
  int span = opened(d.name, dt_open);
  if (span == -1) return false;
  d.slots.assign(static_cast<std::size_t>(subdevices(span)), -1);
  dt_close(span);
  if (type == kDtiGlobalCall && !b.globalCallStarted) {
    if (gc_Start(nullptr) != 0) return startup_error("Cannot start GlobalCall"), false;
    b.globalCallStarted = true;
  }
  auto open = type == kDtiGlobalCall ? gc_open : isdn_open;
  if ((d.handle = opened(d.name, open)) == -1) return false;
  for (std::size_t t = 0; t < d.slots.size(); ++t)
    if ((d.slots[t] = opened(numbered("dtiB", n, "T", static_cast<int>(t) + 1), open)) == -1) return false;
  return true;
}

bool open_spans(BoardTables& b) {
  for (int n = 1; n <= board_count("DTI"); ++n) {
    int type = span_type(n);
    bool ok = type ? open_call_control(b, n, type) : open_digital_board(b, n, "dtiB", "T", 0, dt_open);
    if (!ok) return false;
  }
  return true;
}

bool open_digital(BoardTables& b) {
  return open_spans(b) &&
         open_digital_class(b, "DCB", "dcbB", "D", kDtiDcb, dcb_open) &&
         open_digital_class(b, "MSI", "msiB", "C", kDtiMsi, ms_open);
}

bool has_fax(const DxChannel& c) {
  FEATURE_TABLE features{};
  return dx_getfeaturelist(c.handle, &features) == 0 && (features.ft_fax & FT_FAX);
}

// A voice board's fax board shares its handle and has one fax channel per
// voice channel that carries a fax resource.
bool open_fax(BoardTables& b) {
  int firstChannel = 0;
  for (std::size_t n = 0; n < b.voice.size(); ++n) {
    const DxBoard& v = b.voice[n];
    FxBoard f;
    f.handle = v.handle;
    for (std::size_t c = 0; c < v.channels.size(); ++c) {
      if (!has_fax(v.channels[c])) continue;
      int h = opened(numbered("dxxxB", static_cast<int>(n) + 1, "C", static_cast<int>(c) + 1), fx_open);
      if (h == -1) return false;
      f.channels.push_back({h, firstChannel + static_cast<int>(c)});
    }
    if (!f.channels.empty()) b.fax.push_back(std::move(f));
    firstChannel += static_cast<int>(v.channels.size());
  }
  return true;
}

}  // namespace

bool du_start_boards() {
  if (!setting_bool(setting_row::R4_Enable) || !IsDxxLibLoaded()) return true;
  BoardTables& b = board_tables();
  if (!open_voice(b) || !open_digital(b)) return false;
  if (board_count("Fax") > 0 && !open_fax(b)) return false;
  R4Lines& r = r4_lines();
  int lines = 0;
  for (const DxBoard& v : b.voice) lines += static_cast<int>(v.channels.size());
  r.lines.assign(static_cast<std::size_t>(lines) + 1, R4Line{});
  if (board_count("DCB") > 0) b.dcbDigs.assign(static_cast<std::size_t>(lines), DcbDig{});
  r.dialogicPresent = true;
  log_printf("Boards: %zu voice, %d lines, %zu digital, %zu fax\n", b.voice.size(), lines, b.digital.size(),
             b.fax.size());
  return true;
}
