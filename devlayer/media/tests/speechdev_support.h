// Shared by the text-to-speech and recognition device tests: a fixture with
// a fake media partner (SimMedia 0) named as the speech device's proxy
// server, and the checks on whose monitor the partner carries.
#pragma once
#include "mediadev_support.h"

namespace speechtest {

using mediatest::FakeMedia;

inline bool Yes(bool* out, bool value) {
  *out = value;
  return true;
}

class SpeechFixture : public mediatest::MediaFixture {
 protected:
  // 'tech' is the speech device's technology, 'res' its resource type.
  void OpenPartner(TECHTYPE tech, RESTYPE res) {
    manager.techs[tech] = {res, 0, 2};
    ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ProxyServerTechType, TECHTYPE_SimMedia));
    ASSERT_TRUE(profile.SetDevInt(tech, 0, REGID_ProxyServerTechIndex, 0));
    media = OpenDevice<FakeMedia>(0, &mediaClient);
    ASSERT_NE(media, nullptr);
  }

  bool PartnerMonitorIsTheClients() {
    CDevMonitor* current = nullptr;
    media->GetMonitor(&current);
    return current == &mediaClient;
  }

  static mediatest::StreamRef Text(const char* content) {
    mediatest::StreamRef ref;
    EXPECT_TRUE(CStreamMgr::OpenStringStream(&ref.s, content));
    return ref;
  }

  devtest::RecordingMonitor mediaClient;
  FakeMedia* media = nullptr;
};

}  // namespace speechtest
