// The wave device control: asks the wave interface about its devices; it
// never opens one for audio.
#include <cstring>
#include <string>

#include "controlbase/simple_control.h"
#include "mm_vendors.h"
#include "query_format.h"
#include "wavedevobj.h"
#include "wavedriver.h"

namespace wavedevobj {

namespace {

// Stands for no selection: get_DeviceID reports it before the first successful SetDevice and again
// after a failed one.
constexpr SHORT kNoDevice = -2;
// Results of the wave interface the control tells apart.
constexpr MMRESULT kBadDeviceId = 2, kAllocated = 4, kNoDriver = 6, kNoMemory = 7, kInvalidParameter = 11,
                   kBadFormat = 32, kSynchronous = 35;

// One wording serves both directions, since SetDevice passes in the result of either the input or
// the output query.
const char* CapsFailure(MMRESULT r) {
  switch (r) {
    case kBadDeviceId: return "Invalid device id";
    case kNoDriver: return "No driver for device";
    case kNoMemory: return "Not enough memory";
    default: return "Unknown error from waveIn/OutGetDevCaps";
  }
}

// kBadFormat has no case here because QueryFormat takes it as an answer and does not pass it on.
const char* OpenFailure(MMRESULT r) {
  switch (r) {
    case kBadDeviceId: return "Invalid device id";
    case kAllocated: return "Wave device in use";
    case kNoMemory: return "Not enough memory";
    case kInvalidParameter: return "Invalid Wave format parameter";
    case kSynchronous: return "Synchronous device, not supported";
    default: return "Unknown error from waveIn/OutOpen";
  }
}

// VARIANT_TRUE is -1, so a C++ bool converted directly would give 1 and fail a comparison with
// VARIANT_TRUE.
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// SetDevice has to succeed before the name, vendor, control support and format queries work. It
// caches the device's capabilities in caps_, and the getters answer from that copy without asking
// the device again. QueryFormat leaves its verdict in supported_, which get_FormatIsSupported
// reads afterwards.
class WaveDevControl final : public controlbase::SimpleControl<WaveDevControl, IWaveDevDispatch, IID_IWaveDev> {
 public:
  static constexpr char16_t kProgId[] = u"WaveDev.WaveDev";

  HRESULT get_DeviceID(SHORT* value) override { return Out(value, device_); }
  HRESULT get_PitchControlSupport(VARIANT_BOOL* value) override { return Support(value, WAVECAPS_PITCH); }
  HRESULT get_SpeedControlSupported(VARIANT_BOOL* value) override {
    return Support(value, WAVECAPS_PLAYBACKRATE);
  }
  HRESULT get_BalanceControlSupported(VARIANT_BOOL* value) override { return Support(value, WAVECAPS_LRVOLUME); }
  HRESULT get_VolumeControlSupported(VARIANT_BOOL* value) override { return Support(value, WAVECAPS_VOLUME); }
  HRESULT get_NrRecordDevices(SHORT* value) override { return Out(value, waveInGetNumDevs()); }
  HRESULT get_NrPlayDevices(SHORT* value) override { return Out(value, waveOutGetNumDevs()); }
  HRESULT get_DeviceName(BSTR* value) override {
    if (!value) return E_POINTER;
    if (device_ == kNoDevice) return Fail("Invalid device id");
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // not read past its end.
    const std::string name(caps_.szPname, strnlen(caps_.szPname, sizeof caps_.szPname));
    *value = com::BstrFromUtf8(name);
    return S_OK;
  }
  HRESULT get_VendorName(BSTR* value) override {
    if (!value) return E_POINTER;
    if (device_ == kNoDevice) return Fail("Invalid device id");
    *value = com::BstrFromUtf8(wavedevobj::VendorName(caps_.wMid));
    return S_OK;
  }
  HRESULT get_VendorID(LONG* value) override {
    if (device_ == kNoDevice) return Fail("Invalid device id");
    return Out(value, caps_.wMid);
  }
  HRESULT get_Recorder(VARIANT_BOOL* value) override { return Out(value, Bool(recorder_)); }
  // The old selection is dropped before the new device is asked, so a failure leaves no device
  // selected rather than the previous one. The direction is kept even then, and get_Recorder
  // reports it.
  HRESULT SetDevice(SHORT id, VARIANT_BOOL recorder) override {
    recorder_ = recorder != VARIANT_FALSE;
    device_ = kNoDevice;
    caps_ = WAVECAPS{};
    const UINT device = static_cast<UINT>(static_cast<uint16_t>(id));
    const MMRESULT r = recorder_ ? waveInGetDevCaps(device, &caps_) : waveOutGetDevCaps(device, &caps_);
    if (r != MMSYSERR_NOERROR) return Fail(CapsFailure(r));
    // Input devices have no play controls.
    if (recorder_) caps_.dwSupport = 0;
    // Set last: a device counts as selected once its capabilities have been read.
    device_ = id;
    return S_OK;
  }
  HRESULT get_FormatIsSupported(VARIANT_BOOL* value) override { return Out(value, Bool(supported_)); }
  // Separates a refusal from a failure. A device that answers kBadFormat gives S_OK with
  // supported_ false; other errors fail with a message. The query flag makes the open call a mere
  // test, so no handle is asked for and nothing needs closing.
  HRESULT QueryFormat(LONG tag, LONG channels, LONG rate, LONG bits, VARIANT_BOOL useMapper) override {
    // Cleared before the checks, so a call that fails does not leave an earlier yes standing.
    supported_ = false;
    if (device_ == kNoDevice) return Fail("Invalid Device id");
    const WAVEFORMATEX f = QueryFormatOf(tag, channels, rate, bits);
    const DWORD flags = WAVE_FORMAT_QUERY | (useMapper != VARIANT_FALSE ? WAVE_MAPPED : 0);
    const UINT id = static_cast<UINT>(device_);
    const MMRESULT r = recorder_ ? waveInOpen(nullptr, id, &f, 0, 0, flags) : waveOutOpen(nullptr, id, &f, 0, 0, flags);
    if (r == MMSYSERR_NOERROR) supported_ = true;
    else if (r != kBadFormat) return Fail(OpenFailure(r));
    return S_OK;
  }

 private:
  // Tests one capability bit of the cached record. For a recorder the bits are all zero, so the
  // answer is false with S_OK, not an error.
  HRESULT Support(VARIANT_BOOL* value, DWORD flag) const {
    if (device_ == kNoDevice) return Fail("Invalid device id");
    return Out(value, Bool(caps_.dwSupport & flag));
  }

  bool recorder_ = false;
  SHORT device_ = kNoDevice;
  // Meaningful while device_ is not kNoDevice; SetDevice zeroes it before each query.
  WAVECAPS caps_{};
  bool supported_ = false;
};

}  // namespace

}  // namespace wavedevobj

HRESULT WaveDev_CreateInstance(REFIID iid, void** out) { return wavedevobj::WaveDevControl::Create(iid, out); }
