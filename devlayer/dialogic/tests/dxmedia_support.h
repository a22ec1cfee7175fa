// Fixture of the voice channel tests: devices of the voice channel class on
// the simulated board's channels dxxxB1C1 to dxxxB1C4 (lines 1 to 4), with
// the profile entries a board scan writes, opened behind the stand-in
// device manager.
#pragma once
#include <string>

#include "../../core/tests/sim_libs.h"
#include "../../media/tests/mediadev_support.h"
#include "r4dxmedia.h"
#include "sharedboard.h"
#include "sim/board.h"

namespace dxtest {

using mediatest::Bytes;
using mediatest::StreamRef;

constexpr int kChannels = 4;
// kMulaw8 is one byte per sample and kLinear16 two, so a second of audio takes 8000 and 16000
// bytes.
const CDataFormat kMulaw8(CODING_Mulaw, 8000, 8, 1);
const CDataFormat kLinear16(CODING_Linear, 8000, 16, 1);

class DxFixture : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    simboard::Reset();
    simboard::ClearCaptures();
    // The entries are written after the base SetUp and before a test opens a device. A test may
    // still change them with FixFormat, as long as it does so before Open.
    for (int i = 0; i < kChannels; ++i) WriteEntry(i, ChannelName(i));
  }
  void TearDown() override {
    MediaFixture::TearDown();
    // Shut down after the base teardown, as open devices may still use the shared board devices.
    CSharedDeviceMgr::Shutdown();
  }

  // Indexes start at 0 and channel names at 1, so index 0 is dxxxB1C1.
  static std::string ChannelName(int index) { return "dxxxB1C" + std::to_string(index + 1); }

  void WriteEntry(int index, const std::string& name) {
    const TECHTYPE t = TECHTYPE_R4DxMedia;
    ASSERT_TRUE(profile.SetDevStr(t, index, REGID_DialogicDevName, name.c_str()));
    for (REGID id : {REGID_R4DxMediaPerfectCallAnalysisDisable, REGID_R4DxMediaUseDigitCountEvents,
                     REGID_R4DxMediaRecord2BeepDisabled, REGID_R4DxMediaEventMaskDisable})
      ASSERT_TRUE(profile.SetDevBool(t, index, id, false));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ListenType, LISTENTYPE_Free));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ListenBusType, LISTENBUSTYPE_SC));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ScBusTransmitSlot, -1));
  }

  // The device works in this fixed format (memory mode, converted as needed).
  void FixFormat(int index, const CDataFormat& f) {
    const TECHTYPE t = TECHTYPE_R4DxMedia;
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_AudioFormatCoding, f.GetCoding()));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_AudioFormatSamplesPerSecond, f.GetSamplesPerSecond()));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_AudioFormatBitsPerSample, f.GetBitsPerSample()));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_AudioFormatChannelCount, f.GetChannelCount()));
  }

  CR4DxMedia* Open(int index) { return OpenDevice<CR4DxMedia>(index); }

  // Returns at once if the device is already idle, so it suits a device known to be busy.
  // RunToIdle is the one that proves a command has run.
  static bool WaitIdle(CDev* dev, int ms = 10000) {
    return devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, ms);
  }

  // Starts a command and pumps until the client saw the device back in Idle.
  template <class F>
  bool RunToIdle(F start, int ms = 10000) {
    // Taken before start(), so a return to Idle reported from inside the call is not missed.
    const size_t from = monitor.changes.size();
    if (!start()) return false;
    return devtest::PumpUntil(
        [&] {
          // Searches the recorded changes rather than the current state, so an Idle that was left
          // again still counts.
          for (size_t i = from; i < monitor.changes.size(); ++i)
            if (monitor.changes[i].to == DEVSTATE_Idle) return true;
          return false;
        },
        ms);
  }

  static int Int(CDev* dev, REGID id) {
    // Differs from -1, which several registers use as a real answer, so an unwritten value stands
    // out.
    int v = -99;
    bool pending = false;
    EXPECT_TRUE(dev->GetInt(id, &v, &pending));
    return v;
  }

  // Writes the bytes and opens them for reading. WaveFile below only opens, so its file must be
  // written beforehand.
  StreamRef RawFile(const std::string& name, const Bytes& bytes, const CDataFormat& f = kMulaw8) {
    WriteBytes(name, bytes);
    StreamRef s;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s.s, Path(name).c_str(), FILETYPE_Raw, f, false));
    return s;
  }

  StreamRef WaveFile(const std::string& name, const CDataFormat& f) {
    StreamRef s;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s.s, Path(name).c_str(), FILETYPE_Wave, f, false));
    return s;
  }
};

}  // namespace dxtest
