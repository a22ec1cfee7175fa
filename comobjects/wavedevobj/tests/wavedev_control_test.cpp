// The wave device control created through the class registry, with the
// wave interface on its file back end (one device).
#include <fstream>

#include "com/bstr.h"
#include "control_fixture.h"
#include "query_format.h"
#include "wavedevobj.h"

namespace {

// Each test gets its own control from SetUp, so a device selected in one test is not selected in
// the next. The configuration and the recording are written once for the whole suite.
class WaveDevControlTest : public controltest::ControlFixture {
 protected:
  static void SetUpTestSuite() {
    RegisterLibrary("QEL_WAVEDEVOBJ_LIB");
    std::ofstream(windir_ + "/Velim.INI") << "[WaveDevice]\nBackend=file\nOutputFile=" << windir_
                                          << "/played.wav\nInputFile=" << windir_ << "/recorded.wav\n";
    // What a recording device reads: 8 kHz 16-bit mono, 100 samples of silence.
    const char header[] = "RIFF\xEC\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1F\0\0\x80\x3E\0\0\x02\0\x10\0data\xC8\0\0\0";
    std::ofstream wave(windir_ + "/recorded.wav", std::ios::binary);
    // The header holds zero bytes, so its length comes from the array and not from strlen; the 1
    // taken off is the literal's closing zero. Its RIFF size of 0xEC is 236: 36 header bytes after
    // the size field plus 200 of data.
    wave.write(header, sizeof header - 1);
    wave << std::string(200, '\0');
  }
  void SetUp() override {
    ControlFixture::SetUp();
    dev_ = CreateByProgId<IWaveDev>(u"WaveDev.WaveDev", IID_IWaveDev);
    ASSERT_TRUE(dev_);
  }
  SHORT DeviceId() {
    SHORT id = 0;
    EXPECT_EQ(dev_->get_DeviceID(&id), S_OK);
    return id;
  }
  // Starts from true, so a getter that left the value untouched could not pass for a refusal.
  bool Supported() {
    VARIANT_BOOL on = VARIANT_TRUE;
    EXPECT_EQ(dev_->get_FormatIsSupported(&on), S_OK);
    return on != VARIANT_FALSE;
  }
  // Gives the error text of a failed call, or an empty string for S_OK. Reading the text uses up
  // the pending error information.
  static std::string Failure(HRESULT hr) { return hr == S_OK ? "" : LastError(); }

  com::ComPtr<IWaveDev> dev_;
};

TEST_F(WaveDevControlTest, NoDeviceSelected) {
  com::Bstr name;
  EXPECT_EQ(Failure(dev_->get_DeviceName(name.Put())), "Invalid device id");
  // The error was already taken by Failure in the line before, so no source is left to report.
  EXPECT_EQ(LastErrorSource(), "(no error info)");
  EXPECT_EQ(DeviceId(), -2);
  VARIANT_BOOL flag;
  EXPECT_EQ(Failure(dev_->get_VolumeControlSupported(&flag)), "Invalid device id");
  // The capital D is part of the expected text; this message is spelled differently from the
  // getters' one.
  EXPECT_EQ(Failure(dev_->QueryFormat(1, 1, 8000, 8, VARIANT_FALSE)), "Invalid Device id");

  SHORT plays = 0;
  ASSERT_EQ(dev_->get_NrPlayDevices(&plays), S_OK);
  EXPECT_EQ(plays, 1);
  // Ids count from 0, so with one device the count itself, 1, is the first id out of range.
  EXPECT_EQ(Failure(dev_->SetDevice(plays, VARIANT_FALSE)), "Invalid device id");
  EXPECT_EQ(DeviceId(), -2);
}

TEST_F(WaveDevControlTest, SelectedDevice) {
  ASSERT_EQ(dev_->SetDevice(0, VARIANT_FALSE), S_OK);
  EXPECT_EQ(DeviceId(), 0);
  com::Bstr name, vendor;
  ASSERT_EQ(dev_->get_DeviceName(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "Wave file");
  ASSERT_EQ(dev_->get_VendorName(vendor.Put()), S_OK);
  EXPECT_EQ(vendor.Utf8(), "Unknown vendor");

  EXPECT_EQ(dev_->QueryFormat(1, 1, 8000, 8, VARIANT_FALSE), S_OK);
  EXPECT_TRUE(Supported());
  // The file back end takes linear PCM only: a refusal, not a failure.
  EXPECT_EQ(dev_->QueryFormat(7, 1, 8000, 8, VARIANT_TRUE), S_OK);
  EXPECT_FALSE(Supported());

  // Selecting the same id as a recorder replaces the playback selection and its capabilities.
  ASSERT_EQ(dev_->SetDevice(0, VARIANT_TRUE), S_OK);
  // Both values start as the opposite of what is expected, so the checks prove that the getters
  // wrote them.
  VARIANT_BOOL recorder = VARIANT_FALSE, pitch = VARIANT_TRUE;
  EXPECT_EQ(dev_->get_Recorder(&recorder), S_OK);
  EXPECT_EQ(recorder, VARIANT_TRUE);
  EXPECT_EQ(dev_->get_PitchControlSupport(&pitch), S_OK);
  EXPECT_EQ(pitch, VARIANT_FALSE);
  EXPECT_EQ(dev_->QueryFormat(1, 2, 22050, 16, VARIANT_FALSE), S_OK);
  EXPECT_TRUE(Supported());
}

// The 4-bit row covers the raised alignment: 4 * 8000 / 8 = 4000 bytes per second, with a frame of
// half a byte reported as 1. The stereo row has 32-bit frames: 4 bytes, times 44100 is 176400.
TEST(WaveDevQueryFormat, AlignmentAndByteRate) {
  const struct {
    long tag, channels, rate, bits;
    unsigned align, avg;
  } cases[] = {{1, 1, 8000, 8, 1, 8000}, {23, 1, 8000, 4, 1, 4000}, {1, 2, 44100, 16, 4, 176400}, {7, 1, 6000, 8, 1, 6000}};
  for (const auto& c : cases) {
    const WAVEFORMATEX f = wavedevobj::QueryFormatOf(c.tag, c.channels, c.rate, c.bits);
    EXPECT_EQ(f.nBlockAlign, c.align) << c.tag << " " << c.bits;
    EXPECT_EQ(f.nAvgBytesPerSec, c.avg) << c.tag << " " << c.bits;
    EXPECT_EQ(f.cbSize, 0);
  }
}

}  // namespace
