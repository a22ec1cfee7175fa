// The wave interface over the WAV-file back end: buffers queued, handed back
// as messages in order, reset and close rules, recording from the input file.
#include <algorithm>
#include <vector>

#include "media_env.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window.h"
#include "wavedriver.h"

namespace {

struct WaveMsg {
  UINT msg;
  WPARAM handle;
  LPARAM hdr;
};
// Global because the window procedure is a plain function without access to the fixture. SetUp
// clears it, so messages of one test do not count in the next.
std::vector<WaveMsg> g_seen;

// Keeps the messages from MM_WOM_OPEN to MM_WIM_DATA, which are consecutive numbers covering open,
// close and data for both directions, and passes on the rest.
LRESULT Collect(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg >= MM_WOM_OPEN && msg <= MM_WIM_DATA) return g_seen.push_back({msg, wp, lp}), 0;
  return DefWindowProc(hwnd, msg, wp, lp);
}

class WaveDriverTest : public MediaEnv {
 protected:
  void SetUp() override {
    MediaEnv::SetUp();
    g_seen.clear();
    WritePrivateProfileString("WaveDevice", "Backend", "file", "Velim.INI");
    WritePrivateProfileString("WaveDevice", "OutputFile", Path("out.wav").c_str(), "Velim.INI");
    WritePrivateProfileString("WaveDevice", "InputFile", Path("in.wav").c_str(), "Velim.INI");
    window = plat::CreateHiddenWindow("WaveDriverTestSink", "", &Collect);
    ASSERT_NE(window, 0u);
    for (size_t i = 0; i < 3; ++i) {
      // Each buffer is filled with its own letter, a, b or c, so the output file shows which
      // buffer landed where.
      data[i].assign(100, static_cast<char>('a' + i));
      hdr[i] = WAVEHDR{};
      // The header only points at the bytes, so the vector must not be resized while a buffer is
      // queued.
      hdr[i].lpData = data[i].data();
      hdr[i].dwBufferLength = 100;
    }
  }

  void TearDown() override {
    // The window goes before the environment does, so no late message reaches Collect after the
    // test.
    DestroyWindow(window);
    MediaEnv::TearDown();
  }

  // Pumps until 'n' wave messages of kind 'msg' arrived.
  bool Seen(UINT msg, size_t n) {
    const ULONGLONG until = GetTickCount64() + 5000;
    for (;;) {
      MSG m;
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      size_t count = 0;
      // Counts from the start of the test, not from this call, so a second wait has to ask for the
      // running total.
      for (const WaveMsg& w : g_seen) count += w.msg == msg;
      if (count >= n) return true;
      if (GetTickCount64() > until) return false;
      // Sleeps until a message comes or 20 ms have passed, which avoids a busy loop and still lets
      // the five-second limit be checked.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }

  // Header addresses in the order in which the messages arrived, so a test can compare both the
  // sequence and the number.
  std::vector<LPARAM> Returned(UINT msg) const {
    std::vector<LPARAM> out;
    for (const WaveMsg& w : g_seen)
      if (w.msg == msg) out.push_back(w.hdr);
    return out;
  }

  HWND window = 0;
  // Mono, 8000 samples a second, 8 bits: each 100-byte buffer lasts 12.5 ms.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
  std::vector<char> data[3];
  WAVEHDR hdr[3];
};

TEST_F(WaveDriverTest, PlayedBuffersComeBackInOrderAndLandInTheFile) {
  HWAVEOUT h = 0;
  ASSERT_EQ(waveOutOpen(&h, 0, &format, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  // Writing before the header is prepared must be refused, and the refused buffer must not turn up
  // in the file later.
  EXPECT_EQ(waveOutWrite(h, &hdr[0], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  for (WAVEHDR& x : hdr) {
    ASSERT_EQ(waveOutPrepareHeader(h, &x, sizeof x), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &x, sizeof x), MMSYSERR_NOERROR);
  }
  // Nothing has been pumped yet, so the buffers still belong to the device, and neither it nor a
  // queued header may be released.
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(h, &hdr[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  ASSERT_TRUE(Seen(MM_WOM_DONE, 3));
  EXPECT_EQ(Returned(MM_WOM_DONE),
            (std::vector<LPARAM>{reinterpret_cast<LPARAM>(&hdr[0]), reinterpret_cast<LPARAM>(&hdr[1]),
                                 reinterpret_cast<LPARAM>(&hdr[2])}));
  for (const WaveMsg& w : g_seen) EXPECT_EQ(w.handle, h);
  for (WAVEHDR& x : hdr) {
    // The done flag must be set and the queued flag cleared; checking only the first would miss a
    // header still marked as queued.
    EXPECT_EQ(x.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(h, &x, sizeof x), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(h, &hdr[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  const Bytes file = ReadBytes(Path("out.wav"));
  // 44 header bytes plus three times 100. Byte 44 starts the first buffer, byte 144 the second,
  // and byte 343 is the last of the third.
  ASSERT_EQ(file.size(), 344u);
  EXPECT_EQ(file[44], 'a');
  EXPECT_EQ(file[144], 'b');
  EXPECT_EQ(file[343], 'c');
}

TEST_F(WaveDriverTest, AResetHandsBackWhatIsQueuedUnplayed) {
  HWAVEOUT h = 0;
  ASSERT_EQ(waveOutOpen(&h, 0, &format, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  for (WAVEHDR& x : hdr) {
    ASSERT_EQ(waveOutPrepareHeader(h, &x, sizeof x), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &x, sizeof x), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  // Looked at before any message is pumped: the reset has to mark the headers itself before it
  // returns, which is why the close right after it succeeds.
  for (WAVEHDR& x : hdr) EXPECT_EQ(x.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // Waits for the close message, so the done messages sent ahead of it have been collected before
  // they are counted.
  ASSERT_TRUE(Seen(MM_WOM_CLOSE, 1));
  EXPECT_EQ(Returned(MM_WOM_DONE).size(), 3u);
  // Only the header is in the file: none of the 300 queued bytes was played.
  EXPECT_EQ(ReadBytes(Path("out.wav")).size(), 44u);
}

TEST_F(WaveDriverTest, RecordFillsBuffersOnlyOnceStartedUntilTheInputRunsDry) {
  // A hand-written header for 150 bytes of audio: 186 is 36 + 150, and 0x40 0x1F is 8000 with the
  // low byte first.
  Bytes wav{'R', 'I', 'F', 'F', 186, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
            0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 150, 0, 0, 0};
  const Bytes audio = Pattern(150);
  wav.insert(wav.end(), audio.begin(), audio.end());
  WriteBytes(Path("in.wav"), wav);
  HWAVEIN h = 0;
  ASSERT_EQ(waveInOpen(&h, 0, &format, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  for (WAVEHDR& x : hdr) {
    ASSERT_EQ(waveInPrepareHeader(h, &x, sizeof x), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &x, sizeof x), MMSYSERR_NOERROR);
  }
  // Gives the device some time with its buffers queued but not started; not one may come back
  // filled.
  for (int i = 0; i < 5; ++i) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_TRUE(Returned(MM_WIM_DATA).empty());
  ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(Seen(MM_WIM_DATA, 3));
  // The 150 bytes are split into 100, 50 and 0. The third buffer is handed back empty when the
  // input ends, so the caller gets every buffer back.
  EXPECT_EQ(hdr[0].dwBytesRecorded, 100u);
  EXPECT_EQ(hdr[1].dwBytesRecorded, 50u);
  EXPECT_EQ(hdr[2].dwBytesRecorded, 0u);
  // Read as unsigned bytes, because a plain char may be signed and values above 127 would then not
  // match the pattern.
  const auto bytes = [](const WAVEHDR& x) { return reinterpret_cast<const unsigned char*>(x.lpData); };
  EXPECT_TRUE(std::equal(audio.begin(), audio.begin() + 100, bytes(hdr[0])));
  EXPECT_TRUE(std::equal(audio.begin() + 100, audio.end(), bytes(hdr[1])));
  ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

TEST_F(WaveDriverTest, DevicesOfEachBackEnd) {
  WAVECAPS caps{};
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  ASSERT_EQ(waveInGetDevCaps(0, &caps), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Wave file");
  // With a single device only number 0 exists.
  EXPECT_EQ(waveOutGetDevCaps(1, &caps), MMSYSERR_BADDEVICEID);
  // Takes effect on the next call, with no restart. With no back end, opening fails for lack of a
  // driver, not because of a bad device number.
  WritePrivateProfileString("WaveDevice", "Backend", "none", "Velim.INI");
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  HWAVEOUT h = 0;
  EXPECT_EQ(waveOutOpen(&h, 0, &format, window, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
}

}  // namespace
