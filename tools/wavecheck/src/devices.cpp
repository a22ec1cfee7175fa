/*
 * Lists the wave devices on the output and input sides and tests which formats a device takes.
 * Listing asks each device for its capabilities. Testing first checks that the id exists on both
 * sides, then prints one row for each format from four open queries. Reports go to the stream from
 * Out(), while out-of-memory messages go to stderr. A false result passes up from the query
 * through the row to the caller and stops the remaining work.
 */
#include "devices.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "output.h"
#include "wave_tags.h"
#include "wavedriver.h"

namespace {

constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT WAVERR_SYNC = 35;

const char* YesNo(bool on) { return on ? "Yes" : "No"; }

// The text is itself a printf format with one %s, which receives Yes or No; a row without it would
// drop the answer.
struct StandardRow {
  const char* text;
  DWORD flag;
};

const StandardRow kStandardFlags[] = {
    {"\t11 kHz Mono   8-bit    %s\n", WAVE_FORMAT_1M08},   {"\t11 kHz Mono   16-bit   %s\n", WAVE_FORMAT_1M16},
    {"\t22 kHz Mono   8-bit    %s\n", WAVE_FORMAT_2M08},   {"\t22 kHz Mono   16-bit   %s\n", WAVE_FORMAT_2M16},
    {"\t44 kHz Mono   8-bit    %s\n", WAVE_FORMAT_4M08},   {"\t44 kHz Mono   16-bit   %s\n", WAVE_FORMAT_4M16},
    {"\t11 kHz Stereo 8-bit    %s\n", WAVE_FORMAT_1S08},   {"\t11 kHz Stereo 16-bit   %s\n", WAVE_FORMAT_1S16},
    {"\t22 kHz Stereo 8-bit    %s\n", WAVE_FORMAT_2S08},   {"\t22 kHz Stereo 16-bit   %s\n", WAVE_FORMAT_2S16},
    {"\t44 kHz Stereo 8-bit    %s\n", WAVE_FORMAT_4S08},   {"\t44 kHz Stereo 16-bit   %s\n", WAVE_FORMAT_4S16},
};

struct SupportRow {
  const char* text;
  DWORD flag;
};

const SupportRow kSupportFlags[] = {
    {"Volume control    %s\n", WAVECAPS_VOLUME},          {"L/R vol controls  %s\n", WAVECAPS_LRVOLUME},
    {"Pitch control     %s\n", WAVECAPS_PITCH},           {"Rate control      %s\n", WAVECAPS_PLAYBACKRATE},
    {"Sample accurate   %s\n", WAVECAPS_SAMPLEACCURATE},  {"Blocks on play    %s\n", WAVECAPS_SYNC},
};

// Tag, channels, rate and bits, tested in this order. The first twelve are tag 1 at three rates,
// in mono and stereo with 8 and 16 bits. The last eight are mono at 6000 and 8000 Hz under tags 1,
// 23, 7 and 6.
const FormatDef kStandardFormats[] = {
    {1, 1, 11025, 8}, {1, 1, 11025, 16}, {1, 1, 22050, 8}, {1, 1, 22050, 16}, {1, 1, 44100, 8},
    {1, 1, 44100, 16}, {1, 2, 11025, 8}, {1, 2, 11025, 16}, {1, 2, 22050, 8}, {1, 2, 22050, 16},
    {1, 2, 44100, 8}, {1, 2, 44100, 16}, {1, 1, 6000, 8}, {1, 1, 8000, 8}, {23, 1, 6000, 4},
    {23, 1, 8000, 4}, {7, 1, 6000, 8}, {7, 1, 8000, 8}, {6, 1, 6000, 8}, {6, 1, 8000, 8},
};

void ShowDetails(UINT id, const WAVECAPS& caps, bool output) {
  FILE* out = Out();
  std::fprintf(out, "\n");
  if (caps.dwChannels == 1) std::fprintf(out, "Mono only\n");
  else if (caps.dwChannels == 2) std::fprintf(out, "Mono and stereo\n");
  else std::fprintf(out, "Channels          %d\n", static_cast<int>(caps.dwChannels));
  std::fprintf(out, "Manfacturer       %u\n", caps.wMid);
  std::fprintf(out, "Product Id        0x%02x\n", caps.wPid);
  // These flags describe playback, so they are left out for input devices.
  if (output)
    for (const SupportRow& row : kSupportFlags) std::fprintf(out, row.text, YesNo(caps.dwSupport & row.flag));
  // The second argument selects the input side, hence the negation.
  const DWORD formats = WaveStandardFormats(id, !output);
  std::fprintf(out, "\nStandard formats supported (according to GetDevCaps):\n");
  for (const StandardRow& row : kStandardFlags) std::fprintf(out, row.text, YesNo(formats & row.flag));
  std::fprintf(out, "\n");
}

bool ListSide(bool output, bool details) {
  FILE* out = Out();
  const UINT count = output ? waveOutGetNumDevs() : waveInGetNumDevs();
  const char* side = output ? "output" : "input";
  // Only a count of one takes the singular; zero prints "There are 0".
  if (count == 1) std::fprintf(out, "There is %d %s wave device installed.\n\n", count, side);
  else std::fprintf(out, "There are %d %s wave devices installed.\n\n", count, side);
  for (UINT id = 0; id < count; ++id) {
    WAVECAPS caps{};
    const MMRESULT r = output ? waveOutGetDevCaps(id, &caps) : waveInGetDevCaps(id, &caps);
    if (r == MMSYSERR_BADDEVICEID) std::fprintf(out, "ERROR -- Bad device id %u\n\n", id);
    else if (r == MMSYSERR_NODRIVER) std::fprintf(out, "ERROR -- No driver for device %u\n\n", id);
    // Lack of memory ends the whole listing. The two errors above are reported and the loop goes
    // on with the next device, as it does without a message for other failures.
    if (r == MMSYSERR_NOMEM) {
      std::fprintf(stderr, "ERROR -- Out of memory\n\n");
      return false;
    }
    if (r != MMSYSERR_NOERROR) continue;
    std::fprintf(out, "\nDeviceId %u  %s\n", id, caps.szPname);
    if (details) ShowDetails(id, caps, output);
  }
  return true;
}

// Whether the device takes the format; false in *ok after an error message.
bool Accepts(UINT id, bool output, const WAVEFORMATEX& f, DWORD flags, bool* ok) {
  // WAVE_FORMAT_QUERY asks whether the format could be opened without opening the device, so no
  // handle is passed and nothing has to be closed.
  const MMRESULT r = output ? waveOutOpen(nullptr, id, &f, 0, 0, flags | WAVE_FORMAT_QUERY)
                            : waveInOpen(nullptr, id, &f, 0, 0, flags | WAVE_FORMAT_QUERY);
  switch (r) {
    case MMSYSERR_NOERROR: return true;
    case WAVERR_BADFORMAT:
    // A refused format is a plain answer, not an error, so *ok stays as it was.
    case MMSYSERR_INVALPARAM: return false;
    case MMSYSERR_BADDEVICEID: std::fprintf(Out(), "ERROR -- cannot test device %u, no driver\n", id); break;
    case MMSYSERR_NOMEM: std::fprintf(stderr, "Out of memory\n"); break;
    case MMSYSERR_ALLOCATED: std::fprintf(Out(), "ERROR -- cannot test device %u, in use\n", id); break;
    // Prints its own line and then the general one with the result code, here 35.
    case WAVERR_SYNC:
      std::fprintf(Out(), "ERROR -- cannot test device %d, needs SYNC flag\n", static_cast<int>(id));
      [[fallthrough]];
    default: std::fprintf(Out(), output ? "ERROR -- waveOutOpen=%d\n" : "ERROR -- waveInOpen=%d\n", static_cast<int>(r));
  }
  *ok = false;
  return false;
}

// Each text is five characters wide, so the columns stay aligned whatever the answers are.
const char* Column(bool direct, bool mapped) {
  return direct ? (mapped ? "D / M" : "D    ") : (mapped ? "    M" : "     ");
}

bool TestRow(UINT id, const FormatDef& d) {
  // Bytes in one sample frame: 16 bits in stereo give 4. A 4-bit mono format gives 4 * 1 / 8 = 0,
  // which is raised to 1.
  const WORD align = static_cast<WORD>(std::max(1, d.bits * d.channels / 8));
  // The product is formed in 64 bits, so a high rate from a custom definition does not overflow
  // before the division. 16 bits, 2 channels and 44100 Hz give 176400 bytes a second.
  const WAVEFORMATEX f{d.tag, d.channels, d.rate, static_cast<DWORD>(uint64_t{d.bits} * d.channels * d.rate / 8),
                       align, d.bits, 0};
  bool ok = true;
  // Accepts returns false both for a refused format and for an error, and only 'ok' tells them
  // apart. Once it is false the remaining queries are skipped, so one fault is not reported four
  // times.
  const bool inDirect = Accepts(id, false, f, 0, &ok) && ok;
  const bool inMapped = ok && Accepts(id, false, f, WAVE_MAPPED, &ok);
  const bool outDirect = ok && Accepts(id, true, f, 0, &ok);
  const bool outMapped = ok && Accepts(id, true, f, WAVE_MAPPED, &ok);
  // Leaves before printing, so a row with unknown answers never appears in the table.
  if (!ok) return false;
  const std::string chans = d.channels == 1 ? "Mono" : d.channels == 2 ? "Stereo" : std::to_string(d.channels);
  std::fprintf(Out(), "%18s  0x%04X  %8s  %4d  %9ld  %s - %s\n", WaveTagName(d.tag).c_str(), d.tag, chans.c_str(),
               d.bits, static_cast<long>(d.rate), Column(outDirect, outMapped), Column(inDirect, inMapped));
  return true;
}

// The id must be valid on both sides, since each row queries input and output. The caller gets the
// output side's capabilities, and the name shown above the table comes from them; the input side's
// are read only for the result code.
bool CheckDevice(unsigned id, WAVECAPS* caps) {
  WAVECAPS inCaps{};
  MMRESULT r = waveOutGetDevCaps(id, caps);
  if (r == MMSYSERR_BADDEVICEID)
    return std::fprintf(Out(), "ERROR -- Device id %d, no such wave output device installed\n", static_cast<int>(id)), false;
  if (r != MMSYSERR_NOERROR)
    return std::fprintf(Out(), "ERROR - Output DeviceId %d GetDevCaps=%d\n", static_cast<int>(id), static_cast<int>(r)), false;
  r = waveInGetDevCaps(id, &inCaps);
  if (r == MMSYSERR_BADDEVICEID)
    return std::fprintf(Out(), "ERROR -- Device id %d, no such wave input device installed\n", static_cast<int>(id)), false;
  if (r != MMSYSERR_NOERROR)
    return std::fprintf(Out(), "ERROR - Input DeviceId %d GetDevCaps=%d\n", static_cast<int>(id), static_cast<int>(r)), false;
  return true;
}

}  // namespace

// Output devices come first. If that half runs out of memory, the input half is not tried.
bool ListWaveDevices(bool details) { return ListSide(true, details) && ListSide(false, details); }

void ListTagNames() {
  std::fprintf(Out(), "\nTag names known to WAVECHECK:\n\n");
  for (int i = 0; i < kWaveTagCount; ++i) std::fprintf(Out(), "0x%04X  %s\n", kWaveTags[i].tag, kWaveTags[i].name);
}

bool TestFormats(unsigned id, bool standard, const std::vector<FormatDef>& custom) {
  WAVECAPS caps{};
  // Done before the headings, so a bad id gives just the error and no empty table.
  if (!CheckDevice(id, &caps)) return false;
  FILE* out = Out();
  std::fprintf(out, "\nTesting wave device id %d %s\n\n", static_cast<int>(id), caps.szPname);
  std::fprintf(out, "                                                        Out  -  In\n");
  std::fprintf(out, "                                                       Direct/Mapped\n");
  std::fprintf(out, "     Encoding Type     Tag  Channels  Bits  Rate (Hz)    Supported  \n");
  std::fprintf(out, "     -------------  ------  --------  ----  ---------  -------------\n");
  // Standard formats come before the custom ones. The first row that fails ends the test, and the
  // rows already printed remain.
  if (standard)
    for (const FormatDef& d : kStandardFormats)
      if (!TestRow(id, d)) return false;
  for (const FormatDef& d : custom)
    if (!TestRow(id, d)) return false;
  return true;
}
