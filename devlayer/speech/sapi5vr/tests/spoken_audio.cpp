/*
 * Turns text into telephone audio. The synthesiser runs synchronously and its callback appends
 * 16-bit samples to a vector reached through a file-level pointer, then a converter chain takes
 * them to 8 kHz mu-law. The pointer is set only while a synthesis runs, and one mutex covers the
 * whole call because the synthesiser and that pointer are shared. Silence is written out directly,
 * without the synthesiser.
 */
#include "spoken_audio.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "velim/cvtmgr.h"
#include "velim/dataformat.h"
#include "velim/waveformat.h"
#include "com/classreg.h"

namespace sapi5vrtest {
namespace {

std::vector<short>* g_out = nullptr;

int Collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0) g_out->insert(g_out->end(), wav, wav + count);
  return 0;
}

}  // namespace

std::string SpokenMulaw(const std::string& text) {
  static std::mutex lock;
  static int rate = 0;
  std::lock_guard l(lock);
  if (rate == 0) {
    rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return {};
    espeak_SetSynthCallback(Collect);
    espeak_SetVoiceByName("en-us");
  }
  std::vector<short> pcm;
  g_out = &pcm;
  const bool spoken = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr,
                                   nullptr) == EE_OK &&
                      espeak_Synchronize() == EE_OK;
  g_out = nullptr;
  if (!spoken || pcm.empty()) return {};
  CConverter* chain = nullptr;
  bool found = false;
  if (!CCvtMgr::Open(&chain, CDataFormat(CODING_Linear, rate, 16, 1), CDataFormat(CODING_Mulaw, 8000, 8, 1), &found) ||
      !found)
    return {};
  long inBlock = 0, room = 0, out = 0;
  chain->GetInputBlockSize(&inBlock);
  // The chain takes whole input blocks, so the tail is dropped: with a 320-byte block, 1000
  // samples are 2000 bytes and 1920 of them are converted.
  const long bytes = static_cast<long>(pcm.size() * 2) / inBlock * inBlock;
  chain->OutputBytesFor(bytes, &room);
  // Conversion happens in place, so the buffer must hold the larger of input and output.
  std::vector<char> work(static_cast<size_t>(std::max(room, bytes)));
  std::memcpy(work.data(), pcm.data(), static_cast<size_t>(bytes));
  const bool ok = chain->Convert(work.data(), bytes, static_cast<long>(work.size()), &out);
  CCvtMgr::Close(*chain);
  return ok ? std::string(work.data(), static_cast<size_t>(out)) : std::string();
}

// One byte per sample at 8 kHz is 8 bytes a millisecond, so 20 ms gives 160 bytes; 0xFF is the
// mu-law code for zero.
std::string MulawSilence(int ms) { return std::string(static_cast<size_t>(ms) * 8, '\xFF'); }

}  // namespace sapi5vrtest
