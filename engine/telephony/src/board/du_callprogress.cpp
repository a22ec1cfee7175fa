// Call-progress parameters and results of a voice channel: the script's
// 128-byte parameter block copied into the channel's library block, and the
// analysis results gathered into the script's result block.
#include <cstring>

#include "du_call.h"
#include "du_trace.h"

namespace {

// Moves call-progress and speed/volume data between the script's packed byte blocks and the voice
// library's structures. du_setcparm fills the channel's own DX_CAP from a block by way of the
// kCapFields table, and du_getcar gathers the analysis results of a finished call into another
// block. The remaining functions convert their input and make a single library call. Each looks up
// the line's channel first and gives kDuNoChannel when there is none.
constexpr unsigned long kParmEdge = 0x20000801;

// A block field: its offset in the script's block, its width there (a single
// byte widens), and the library field.
struct CapField {
  int offset, width;
  std::uint16_t DX_CAP::*field;
};
// The script's block is packed, so a one-byte field puts the next ones at odd offsets: ca_nbrdna
// is byte 6 and ca_stdely bytes 7 and 8. Bytes in the gaps, such as 40 to 56, are not copied.
// Offsets 111 and 112 are handled apart in du_setcparm.
constexpr CapField kCapFields[] = {
    {6, 1, &DX_CAP::ca_nbrdna},       {7, 2, &DX_CAP::ca_stdely},          {9, 2, &DX_CAP::ca_cnosig},
    {11, 2, &DX_CAP::ca_lcdly},       {13, 2, &DX_CAP::ca_lcdly1},         {15, 1, &DX_CAP::ca_hedge},
    {16, 2, &DX_CAP::ca_cnosil},      {18, 1, &DX_CAP::ca_lo1tola},        {19, 1, &DX_CAP::ca_lo1tolb},
    {20, 1, &DX_CAP::ca_lo2tola},     {21, 1, &DX_CAP::ca_lo2tolb},        {22, 1, &DX_CAP::ca_hi1tola},
    {23, 1, &DX_CAP::ca_hi1tolb},     {24, 2, &DX_CAP::ca_lo1bmax},        {26, 2, &DX_CAP::ca_lo2bmax},
    {28, 2, &DX_CAP::ca_hi1bmax},     {30, 1, &DX_CAP::ca_nsbusy},         {31, 2, &DX_CAP::ca_logltch},
    {33, 2, &DX_CAP::ca_higltch},     {35, 2, &DX_CAP::ca_lo1rmax},        {37, 2, &DX_CAP::ca_lo2rmin},
    {39, 1, &DX_CAP::ca_intflg},      {57, 2, &DX_CAP::ca_hisiz},          {59, 2, &DX_CAP::ca_alowmax},
    {61, 2, &DX_CAP::ca_blowmax},     {63, 1, &DX_CAP::ca_nbrbeg},         {64, 2, &DX_CAP::ca_hi1ceil},
    {66, 2, &DX_CAP::ca_lo1ceil},     {68, 2, &DX_CAP::ca_lowerfrq},       {70, 2, &DX_CAP::ca_upperfrq},
    {72, 1, &DX_CAP::ca_timefrq},     {73, 1, &DX_CAP::ca_rejctfrq},       {74, 2, &DX_CAP::ca_maxansr},
    {76, 2, &DX_CAP::ca_ansrdgl},     {83, 2, &DX_CAP::ca_mxtimefrq},      {85, 2, &DX_CAP::ca_lower2frq},
    {87, 2, &DX_CAP::ca_upper2frq},   {89, 2, &DX_CAP::ca_time2frq},       {91, 2, &DX_CAP::ca_mxtime2frq},
    {93, 2, &DX_CAP::ca_lower3frq},   {95, 2, &DX_CAP::ca_upper3frq},      {97, 2, &DX_CAP::ca_time3frq},
    {99, 2, &DX_CAP::ca_mxtime3frq},  {101, 2, &DX_CAP::ca_dtn_pres},      {103, 2, &DX_CAP::ca_dtn_npres},
    {105, 2, &DX_CAP::ca_dtn_deboff}, {107, 2, &DX_CAP::ca_pamd_failtime}, {109, 2, &DX_CAP::ca_pamd_minring},
    {113, 2, &DX_CAP::ca_noanswer},   {115, 2, &DX_CAP::ca_maxintering},
};
constexpr int kPamdSpeed = 111, kPamdTemplate = 112;

std::uint16_t read_field(const std::uint8_t* cpb, const CapField& f) {
  // A one-byte field must not take in its neighbour; a two-byte one is read low byte first, so
  // 0x2C, 0x01 gives 300.
  return f.width == 1 ? cpb[f.offset] : static_cast<std::uint16_t>(cpb[f.offset] | cpb[f.offset + 1] << 8);
}

// Keeps the low 16 bits only, low byte first: 300 is stored as 0x2C, 0x01, and 70000 would end up
// as 4464.
void put16(std::uint8_t* p, long v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

int du_setcparm(unsigned line, const std::uint8_t* cpb) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  if (!c) {
    du_trace(kDuNoChannel, "setcparm(%u, %lx)", line, reinterpret_cast<unsigned long>(cpb));
    return kDuNoChannel;
  }
  std::uint8_t edge = cpb[1];
  // Tested before the channel is touched, so a refused block leaves the earlier parameters in
  // force.
  if (edge > 2) {
    log_printf("Invalid dt_edge parameter (%d) in CPB\n", edge);
    return kDuBadArgument;
  }
  // Values 0 and 2 both pass the check above and give 0; only 1 turns the parameter on.
  long edgeValue = edge == 1 ? 1 : 0;
  if (!c->dm3) dx_setparm(c->handle, kParmEdge, &edgeValue);
  // Cleared first so that a library field without a row in the table does not keep a value from an
  // earlier call.
  dx_clrcap(&c->cap);
  for (const CapField& f : kCapFields) c->cap.*f.field = read_field(cpb, f);
  c->cap.ca_pamd_spdval = cpb[kPamdSpeed];
  c->cap.ca_pamd_qtemp = cpb[kPamdTemplate];
  du_trace(0, "setcparm(%u, %lx)", line, reinterpret_cast<unsigned long>(cpb));
  return 0;
}

int du_getcar(unsigned line, std::uint8_t* car) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  int r = kDuNoChannel;
  if (c) {
    int h = c->handle;
    auto result = static_cast<std::uint8_t>(udXlatDxCpTerm(static_cast<int>(ATDX_CPTERM(h))));
    // The translated result goes into the channel's status block as well as the script's, so both
    // show the same outcome.
    c->csb[15] = c->csb[16] = result;
    car[0] = result;
    // On a dm3 channel the frequency and duration bytes of car are left as the caller passed them;
    // only the result and possibly the connection type are written.
    if (!c->dm3) {
      car[1] = static_cast<std::uint8_t>(ATDX_FRQOUT(h));
      put16(car + 2, ATDX_FRQHZ(h));
      put16(car + 4, ATDX_SIZEHI(h));
      put16(car + 6, ATDX_SHORTLOW(h));
      put16(car + 8, ATDX_LONGLOW(h));
      put16(car + 10, ATDX_ANSRSIZ(h));
      car[13] = static_cast<std::uint8_t>(ATDX_DTNFAIL(h));
      put16(car + 14, ATDX_FRQDUR(h));
      put16(car + 16, ATDX_FRQHZ2(h));
      put16(car + 18, ATDX_FRQDUR2(h));
      put16(car + 20, ATDX_FRQHZ3(h));
      put16(car + 22, ATDX_FRQDUR3(h));
    }
    long type = ATDX_CONNTYPE(h);
    // Any other value leaves car[12] untouched, so a caller who needs to tell "no connection type"
    // apart has to clear that byte beforehand.
    if (type >= 1 && type <= 4) car[12] = static_cast<std::uint8_t>(type);
    r = 0;
  }
  du_trace(r, "getcar(%u, %lx)", line, reinterpret_cast<unsigned long>(car));
  return r;
}

int du_dl_setsvmt(unsigned line, unsigned table, const void* svmt, unsigned reset) {
  DX_SVMT t;
  // The copy gives the library a properly aligned structure of its own; svmt must point at
  // sizeof(DX_SVMT) readable bytes.
  std::memcpy(&t, svmt, sizeof t);
  int r = du_voice_call(line, [&](DxChannel& c) {
    return dx_setsvmt(c.handle, static_cast<std::uint16_t>(table), &t, static_cast<std::uint16_t>(reset));
  });
  du_trace(r, "dl_setsvmt(%u, %u, %lx, %u)", line, table, reinterpret_cast<unsigned long>(svmt), reset);
  return r;
}

int du_dl_setsvcond(unsigned line, const std::uint8_t* conditions) {
  // The count is fixed, so the caller must supply 20 * 6 = 120 bytes even if fewer conditions
  // matter. Condition 3 starts at byte 18.
  constexpr int kConditions = 20, kBytes = 6;
  DX_SVCB blocks[kConditions];
  for (int i = 0; i < kConditions; ++i) {
    const std::uint8_t* p = conditions + i * kBytes;
    blocks[i].type = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    // The adjustment is signed: bytes 0xFE, 0xFF mean -2.
    blocks[i].adjsize = static_cast<std::int16_t>(p[2] | p[3] << 8);
    blocks[i].digit = static_cast<char>(p[4]);
    blocks[i].digtype = p[5];
  }
  int r = du_voice_call(line, [&](DxChannel& c) { return dx_setsvcond(c.handle, kConditions, blocks); });
  du_trace(r, "dl_setsvcond(%u)", line);
  return r;
}

// A failure is translated without the system-error line.
int du_dl_gtextcallid(unsigned line, int info, unsigned char* buffer) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  // The channel is tested first because both the call and the error lookup need its handle.
  int r = !c                                             ? kDuNoChannel
          : dx_gtextcallid(c->handle, info, buffer) != 0 ? udXlatDxErr(static_cast<int>(ATDV_LASTERR(c->handle)))
                                                         : 0;
  du_trace(r, "dl_gtextcallid(%d, %d, &bufferp)", static_cast<int>(line), info);
  return r;
}
