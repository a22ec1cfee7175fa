// audiocheck: which audio formats the first channel of each voice board
// plays; in the detailed test the technician listens to each one on the line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_sounds.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"

namespace {

// Long enough to see whether the play is accepted, too short to hold up the test: 16 bytes are 32
// samples at 4 bits, or 4 ms at 8 kHz.
constexpr int kProbeBytes = 16;
const char* const kVoiceClass = "Voice";

// The channel's last error text (the wrapper is not exported by name).
const char* ChannelErrorText(int dev) {
  using ErrMsgFn = const char* (*)(long);
  // Looked up once, on the first call, and kept. When the wrapper is not found the function
  // returns null, and TestFormat then leaves out the reason.
  static const auto errMsg = reinterpret_cast<ErrMsgFn>(GetVendorWrapper("ATDV_ERRMSGP"));
  return errMsg ? errMsg(dev) : nullptr;
}

// Plays the buffer synchronously; a pressed digit ends the play.
int Play(int dev, const BoardFormat& f, char* data, int length) {
  // The one data block and the one termination entry each carry IO_EOT, which marks the end of
  // their tables. EV_SYNC makes the call block until the play is over; -1 is its failure result.
  DX_IOTT iott{};
  iott.io_type = IO_MEM | IO_EOT;
  iott.io_offset = 0;
  iott.io_length = length;
  iott.io_bufp = data;
  DV_TPT tpt{};
  tpt.tp_type = IO_EOT;
  tpt.tp_termno = DX_MAXDTMF;
  tpt.tp_length = 1;
  tpt.tp_flags = TF_MAXDTMF;
  DX_XPB xpb{FILE_FORMAT_VOX, f.dataFormat, f.rate, f.bits};
  return dx_playiottdata(dev, &iott, &tpt, &xpb, EV_SYNC);
}

// Reads one key for each format. The end of input is not echoed and counts as "any other key", so
// a run without input goes through all formats unplayed.
void OfferTestSound(int dev, const BoardFormat& f) {
  std::printf("Hit 'p' to play the test sound, any other key to test the next format: ");
  // The prompt has no newline, so it must be flushed to be seen before the read blocks.
  std::fflush(stdout);
  const int key = std::getchar();
  if (key != EOF) std::putchar(key);
  std::printf("\n");
  if (key == 'p' || key == 'P') {
    std::vector<char> sound = MakeTestSound(f);
    // An empty sound means the format could not be encoded; nothing is played and the test goes
    // on.
    if (!sound.empty()) Play(dev, f, sound.data(), static_cast<int>(sound.size()));
  }
  std::printf("\n");
}

// Support is decided by playing a few fill bytes: a play that returns -1 counts as not supported.
// The sound is offered only for formats that passed.
void TestFormat(int dev, const BoardFormat& f, bool detailed) {
  char probe[kProbeBytes];
  std::memset(probe, f.fill, sizeof probe);
  if (Play(dev, f, probe, kProbeBytes) == -1) {
    std::printf("Board does not support %s\n", f.name);
    const char* why = ChannelErrorText(dev);
    if (why && *why) std::printf("The Dialogic error reported is: %s\n", why);
    return;
  }
  std::printf("Board supports %s\n", f.name);
  if (detailed) OfferTestSound(dev, f);
}

void TestBoard(int n, bool detailed) {
  // Boards are counted from 1, and the first channel stands for the board: n = 2 opens "dxxxB2C1".
  const std::string board = "dxxxB" + std::to_string(n);
  const int dev = dx_open((board + "C1").c_str(), 0);
  if (dev <= 0) {
    std::printf("Failed opening board %s\n", board.c_str());
    return;
  }
  // A failure here is only reported, because the probes still tell which formats are accepted when
  // nobody can hear them.
  if (detailed && dx_sethook(dev, DX_OFFHOOK, EV_SYNC) == -1)
    std::printf("\nProgram failed to set phone offhook.\n\tNo sound will be audible.\n");
  std::printf("\nTesting board %s\n", board.c_str());
  std::printf("Outputting sound on device %s\n", ATDV_NAMEP(dev));
  for (int i = 0; i < kBoardFormatCount; ++i) TestFormat(dev, kBoardFormats[i], detailed);
  if (dx_close(dev) == -1) std::printf("Failed closing board %s\n", board.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first character counts, so "detail" selects the detailed test as "d" does.
  const bool detailed = argc > 1 && argv[1][0] == 'd';
  if (argc > 1 && !detailed) {
    std::printf("Usage:audiocheck [d]\n\td - perform detailed test\n");
    return 0;
  }
  SetVendorBindingWithoutClient();
  std::printf("Beginning Test\n");
  int boards = 0;
  // A failed query and a count of zero share one message. The exit code is 0 on either branch, so
  // a script has to read the output to learn the outcome.
  if (sr_getboardcnt(kVoiceClass, &boards) == -1 || boards == 0) {
    std::printf("Error trying to determine the number of voice boards\nTests were not run.\n");
  } else {
    std::printf("%d voice board(s) detected.\n", boards);
    for (int n = 1; n <= boards; ++n) TestBoard(n, detailed);
  }
  std::printf("\nTest Complete\n");
  return 0;
}
