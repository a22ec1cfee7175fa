// Fixture of the fax channel tests: fax devices on the simulated board's
// channels dxxxB1C1 to dxxxB1C4 (each with its fax resource), with the
// profile entries a board scan writes, opened behind the stand-in device
// manager; TIFF documents made and read through the simulator's libtiff pages.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "../../../sim/fax/tiff_pages.h"
#include "../../core/tests/sim_libs.h"
#include "../../media/tests/mediadev_support.h"
#include "../src/fax/r4fxfax.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "vendorapi/trace.h"
#include "velim/enum_names.h"
#include "velim/streamlist.h"

namespace fxtest {

using mediatest::StreamRef;

constexpr int kChannels = 4;
const CDataFormat kTiff(CODING_Group3Fax, 0, 8, 1);

// The vendor trace's lines while a test runs.
inline std::string& TraceLines() {
  static std::string lines;
  return lines;
}
inline int CollectTrace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char line[1024];
  const int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  TraceLines() += line;
  return n;
}

class FxFixture : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    outbox = Path("outbox");
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\nTimeScale=50\nFaxOutbox=" + outbox +
                                  "\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"),
              "");
    simboard::Reset();
    manager.techs[TECHTYPE_R4FxFax] = {RESTYPE_Fax, 0, kChannels};
    for (int i = 0; i < kChannels; ++i) WriteEntry(i, ChannelName(i));
  }
  void TearDown() override {
    SetLogWritef(nullptr);
    MediaFixture::TearDown();
    CSharedDeviceMgr::Shutdown();
  }

  static std::string ChannelName(int index) { return "dxxxB1C" + std::to_string(index + 1); }

  void WriteEntry(int index, const std::string& name) {
    const TECHTYPE t = TECHTYPE_R4FxFax;
    ASSERT_TRUE(profile.SetDevStr(t, index, REGID_DialogicDevName, name.c_str()));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ListenType, LISTENTYPE_Free));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ListenBusType, LISTENBUSTYPE_SC));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ScBusTransmitSlot, -1));
  }

  // The trace writer goes in after the first open: loading the vendor
  // libraries binds the client's writer.
  CR4FxFax* Open(int index) {
    CR4FxFax* dev = OpenDevice<CR4FxFax>(index);
    TraceLines().clear();
    SetLogWritef(&CollectTrace);
    return dev;
  }

  // Starts a command and pumps until the client saw the device leave it for 'to'.
  template <class F>
  bool RunTo(DEVSTATE to, F start, int ms = 10000) {
    const size_t from = monitor.changes.size();
    if (!start()) return false;
    return devtest::PumpUntil(
        [&] {
          for (size_t i = from; i < monitor.changes.size(); ++i)
            if (monitor.changes[i].to == to) return true;
          return false;
        },
        ms);
  }

  // A TIFF file of 'pages' white pages, each described by its number.
  std::string MakeTiff(const std::string& name, int pages, bool fine = false) {
    std::vector<simboard::FaxPage> doc;
    for (int i = 1; i <= pages; ++i) doc.push_back(simboard::FaxPage::Blank("page " + std::to_string(i), fine));
    std::string why;
    EXPECT_TRUE(simboard::WriteTiffFile(Path(name), doc, &why)) << why;
    return Path(name);
  }

  static std::vector<simboard::FaxPage> TiffPages(const std::string& path) {
    std::vector<simboard::FaxPage> pages;
    std::string why;
    EXPECT_TRUE(simboard::ReadTiffFile(path, &pages, &why)) << why;
    return pages;
  }

  // A document list; each member a file with its type, format and page break.
  struct Member {
    std::string path;
    FILETYPE type = FILETYPE_TIFF;
    CDataFormat format = kTiff;
    bool pageBreak = true;
  };
  StreamRef List(const std::vector<Member>& members) {
    StreamRef list;
    EXPECT_TRUE(CStreamMgr::OpenList(&list.s));
    for (const Member& m : members) {
      StreamRef f;
      EXPECT_TRUE(CStreamMgr::OpenFile(&f.s, m.path.c_str(), m.type, m.format, false)) << m.path;
      f->SetPageBreak(m.pageBreak);
      EXPECT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list.s), *f));
    }
    return list;
  }

  static int Int(CDev* dev, REGID id, std::vector<int> indexes = {}) {
    int v = -99;
    bool pending = false;
    EXPECT_TRUE(dev->GetInt(id, indexes.data(), static_cast<int>(indexes.size()), &v, &pending)) << RegIdToStr(id);
    return v;
  }

  std::string outbox;
};

}  // namespace fxtest
