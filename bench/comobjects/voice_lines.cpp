/*
 * Runs the answering side of a calls benchmark: a simulated board with one thread and one voice
 * object per line. ServeVoiceLines sets up the machine and the board's profile, starts a ServeLine
 * thread for each trunk and then only watches for files. An atomic counter tells it how many lines
 * are ready, and an atomic flag tells the lines to end. The process that started it follows along
 * through the files in the work folder.
 */
#include "voice_lines.h"

#include "bench_env.h"
#include "call_board.h"
#include "voiceobj.h"

#include "com/classreg.h"
#include "platform/text.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps each wait for a call or a state change short, so that a quiet line soon looks at 'stop'
// again.
constexpr long kWaitSeconds = 1;
constexpr long kMaxDigits = 4, kDigitSeconds = 10, kDigitSilence = 5;

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool FileThere(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The simulated board and the device profile of its analog lines, in the
// Windows folder the bench machine made.
bool PrepareLines(int lines, const std::string& work, const std::string& control) {
  // PrepareBenchMachine has to run first: QEL_WINDIR must be set here, as a std::string cannot be
  // built from null.
  const std::string win = std::getenv("QEL_WINDIR");
  setenv("QEL_LIBPATH", QEL_BENCH_LIB_DIR, 1);
  const std::string boards = BenchBoards(lines);
  std::string exclude = "[Profile]\nPath=Profile\n[ProfileExcludeTechnologies]\n";
  for (const char* tech : {"R4FxFax", "WaveMedia", "SimTrunk", "SimMedia", "SapiTTS", "Sapi5TTS", "Sapi5VR", "SWVR",
                           "SPVR", "OsrVR", "Nu8VR", "NuVR", "NuTTS", "LHTTS"})
    exclude += std::string(tech) + "\n";
  // Both board files describe the same lines. Only the one in the Windows folder carries the
  // control name; the scan gets a copy with control off, chosen by QEL_SIMBOARD for that command
  // alone.
  if (!WriteText(win + "/simboard.ini", BenchBoardHeader(control) + boards) ||
      !WriteText(work + "/scan.ini", BenchBoardHeader("off") + boards) || !WriteText(win + "/Velim.INI", exclude))
    return false;
  std::string scan =
      "cd '" + work + "' && QEL_SIMBOARD='" + work + "/scan.ini' '" QEL_BENCH_BIN_DIR "/profcli' -S > scan.txt 2>&1";
  return std::system(scan.c_str()) == 0;
}

// One line's calls until 'stop'; counts itself into 'waiting' once its
// trunk is assigned.
void ServeLine(int trunk, const std::u16string& prompt, std::atomic<int>& waiting, const std::atomic<bool>& stop) {
  CLSID clsid{};
  IVoiceObj* voice = nullptr;
  if (FAILED(CLSIDFromProgID(u"Halvern.VoiceObj", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceObj, reinterpret_cast<void**>(&voice)))) {
    std::fprintf(stderr, "line %d: no voice object\n", trunk + 1);
    return;
  }
  voice->put_ErrorPopup(VARIANT_FALSE);
  voice->put_HangupIsRuntimeError(VARIANT_FALSE);
  if (FAILED(voice->TrunkAssign(trunk))) {
    std::fprintf(stderr, "line %d: TrunkAssign failed\n", trunk + 1);
    voice->Release();
    return;
  }
  // Counted only after the trunk is assigned. A line that gave up above is missing from the count,
  // which makes ServeVoiceLines return 1.
  ++waiting;
  com::Bstr file(prompt), none(u"");
  const com::Variant wait = com::Variant::I4(kWaitSeconds);
  // Each pass reads the trunk's state afresh and takes one step for it, so a caller who hangs up
  // midway is dealt with on the next pass.
  while (!stop) {
    DEV_STATE state = DEV_STATE_Idle;
    voice->GetTrunkState(&state);
    if (state == DEV_STATE_Idle) {
      voice->WaitForIncomingCall(wait);
    } else if (state == DEV_STATE_InboundRinging) {
      voice->AnswerCall();
    } else if (state == DEV_STATE_Connected) {
      com::Bstr digits;
      // Keys are collected only when the prompt played, but the call is hung up either way, so a
      // failed prompt does not keep the line busy.
      if (SUCCEEDED(voice->PlayFile(file.Get(), SOUNDFILE_TYPE_PlayAny, none.Get(), 0, 0)))
        voice->GetDigits(kMaxDigits, kDigitSeconds, kDigitSilence, none.Get(), digits.Put());
      voice->DisconnectCall();
    } else if (state == DEV_STATE_RemoteDisconnected) {
      voice->DisconnectCall();
    } else {
      voice->WaitForTrunkStateChange(wait, &state);
    }
    PumpQueued();
  }
  voice->Release();
  PumpQueued();
}

}  // namespace

int ServeVoiceLines(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s %s <lines> <work folder> <control name>\n", argv[0], kVoiceLinesArg);
    return 2;
  }
  const int lines = std::atoi(argv[2]);
  const std::string work = argv[3], control = argv[4];
  if (lines <= 0 || !PrepareBenchMachine()) return 1;
  if (!PrepareLines(lines, work, control)) {
    std::fprintf(stderr, "the board's scan failed (see %s/scan.txt)\n", work.c_str());
    EndBenchMachine();
    return 1;
  }
  const std::u16string prompt = plat::Utf8ToU16(work + "/prompt.wav");
  std::atomic<int> waiting{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // The threads hold references to variables of this function, so they have to be joined before it
  // returns.
  for (int i = 0; i < lines; ++i)
    threads.emplace_back(ServeLine, i, std::cref(prompt), std::ref(waiting), std::cref(stop));
  while (waiting < lines && !FileThere(work + "/stop")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The board's control socket lives in the bench machine's runtime folder.
  WriteText(work + "/rundir", std::getenv("QEL_RUNDIR"));
  // Written after 'rundir', so whoever sees 'ready' can already read the other file. If a line
  // fails its set-up, this point is reached only once the stop file appears.
  WriteText(work + "/ready", "");
  while (!FileThere(work + "/stop")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A line notices the flag between two steps, so the joins may last until a running prompt or key
  // collection is over.
  stop = true;
  for (std::thread& t : threads) t.join();
  EndBenchMachine();
  return waiting == lines ? 0 : 1;
}
