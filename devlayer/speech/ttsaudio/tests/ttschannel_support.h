// Shared by the speech-interface device tests: a text-to-speech device whose
// media partner is the simulated telephone's media device, playing in real
// time into a WAV file, and what that file heard.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "../../../media/tests/mediadev_support.h"
#include "platform/ini.h"
#include "simmedia.h"
#include "velim/profileentry.h"

namespace ttstest {

using devtest::PumpUntil;

struct Heard {
  unsigned rate = 0, bits = 0;
  std::vector<int> samples;  // centred on 0

  double Seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
  // Root mean square over the loudest 100 ms window.
  double LoudestRms() const {
    const std::size_t window = rate / 10;
    double best = 0;
    for (std::size_t at = 0; window && at + window <= samples.size(); at += window) {
      double sum = 0;
      for (std::size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
      best = std::max(best, std::sqrt(sum / window));
    }
    return best;
  }
};

class TtsChannelFixture : public mediatest::MediaFixture {
 protected:
  void OpenChannel(TECHTYPE tech) {
    for (TECHTYPE t : {TECHTYPE_SimMedia, TECHTYPE_SimTrunk}) {
      ASSERT_TRUE(profile.SetDevInt(t, 0, REGID_ListenType, LISTENTYPE_Free));
      ASSERT_TRUE(profile.SetDevInt(t, 0, REGID_ListenBusType, LISTENBUSTYPE_SC));
    }
    WritePrivateProfileString("WaveDevice", "Backend", "file", "Velim.INI");
    WritePrivateProfileString("WaveDevice", "RealTime", "1", "Velim.INI");
    WritePrivateProfileString("WaveDevice", "OutputFile", Path("out.wav").c_str(), "Velim.INI");
    manager.techs[tech] = {RESTYPE_TTS, 0, 2};
    ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ProxyServerTechType, TECHTYPE_SimMedia));
    ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ProxyServerTechIndex, 0));
    media = OpenDevice<CSimMedia>(0, &mediaClient);
    ASSERT_NE(media, nullptr);
  }

  // Personality 'name' of the technology is its personality 'index'.
  void DefinePersonality(const char* name, TECHTYPE tech, int index) {
    CProfile p;
    ASSERT_TRUE(p.SetInt(REGID_TtsPersonalityCount, 1));
    ASSERT_TRUE(p.CdRoot() && p.Cd(REGID_TtsPersonalities, ProfileNumber(0)));
    ASSERT_TRUE(p.SetStr(REGID_PersonalityName, name));
    ASSERT_TRUE(p.SetInt(REGID_PersonalityTechType, tech));
    ASSERT_TRUE(p.SetInt(REGID_PersonalityTechIndex, index));
  }

  // The canonical WAV file the file back end writes: 8 or 16 bits, mono.
  Heard Listen() {
    const mediatest::Bytes w = ReadBytes("out.wav");
    Heard h;
    if (w.size() < 44) return h;
    auto le = [&](std::size_t at, int n) {
      unsigned v = 0;
      for (int i = n - 1; i >= 0; --i) v = (v << 8) | w[at + static_cast<std::size_t>(i)];
      return v;
    };
    h.rate = le(24, 4);
    h.bits = le(34, 2);
    for (std::size_t i = 44; i + (h.bits / 8) <= w.size(); i += h.bits / 8)
      h.samples.push_back(h.bits == 8 ? (static_cast<int>(w[i]) - 128) * 256
                                      : static_cast<int16_t>(le(i, 2)));
    return h;
  }

  // A keypad key as the trunk passes it on to the media device.
  bool Key(char c) { return media->PostTechMsg(0, static_cast<WPARAM>(c), 0); }

  static mediatest::StreamRef Text(const std::string& content) {
    mediatest::StreamRef ref;
    EXPECT_TRUE(CStreamMgr::OpenStringStream(&ref.s, content.c_str()));
    return ref;
  }

  devtest::RecordingMonitor mediaClient;
  CSimMedia* media = nullptr;
};

}  // namespace ttstest
