// The voice library's file stream handle: a record into an existing file
// truncates it or follows its bytes as the stream's append mode says; only
// file streams open; a close is safe to repeat.
#include <algorithm>

#include "../src/dxmedia/r4streamhandle.h"
#include "dxmedia_support.h"
#include "vendor/voice.h"

using namespace dxtest;

namespace {

// Checks how the file stream handle treats existing files, first through a real record on a
// simulated voice device and then by calling the handle directly. The record test compares the
// file's size and first bytes afterwards. The direct test watches the descriptor, which is -1
// whenever nothing is open.
class StreamHandle : public DxFixture {};

TEST_F(StreamHandle, RecordTruncatesOrAppendsAsTheStreamSays) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_EQ(simboard::Source(1, "tone:1000:3000"), "");
  bool pending = false;
  ASSERT_TRUE(dev->SetBool(REGID_RecordBeep, false, &pending));
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "truncate");
    const std::string name = append ? "append.vox" : "truncate.vox";
    WriteBytes(name, mediatest::Pattern(5000));
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, Path(name).c_str(), FILETYPE_Raw, kMulaw8, true));
    ASSERT_TRUE(s->SetAppend(append));
    ASSERT_TRUE(RunToIdle([&] { return dev->Record(*s, 1, 0, ""); })) << LastText();
    // Shows that the record went through the file handle; otherwise the checks below would test
    // another path.
    ASSERT_TRUE(dev->IsHandleMode());
    const Bytes after = ReadBytes(name);
    // One second of 8-bit mu-law at 8000 Hz is 8000 bytes, so appending gives about 13000 - 5000.
    // A file shorter than 5000 bytes would wrap to a huge size and fail the check.
    const size_t recorded = append ? after.size() - 5000 : after.size();
    EXPECT_NEAR(static_cast<double>(recorded), 8000.0, 800.0) << "one second of audio";
    const Bytes head(after.begin(), after.begin() + std::min<size_t>(after.size(), 100));
    EXPECT_EQ(head == mediatest::Pattern(100), append) << "the old bytes stay only when appending";
  }
}

TEST_F(StreamHandle, OnlyFileStreamsOpenAndCloseIsSafeToRepeat) {
  StreamRef text;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&text.s, "hello"));
  CR4StreamHandle handle;
  EXPECT_FALSE(handle.Open(*text, false));
  EXPECT_EQ(LastError(), FileToHelpIndex("R4Handle", 1)) << LastText();
  EXPECT_NE(LastText().find("Not supported, requires file stream"), std::string::npos);
  // Starts at 0 so that the -1 must come from the handle.
  int fd = 0;
  ASSERT_TRUE(handle.GetFileHandle(&fd));
  EXPECT_EQ(fd, -1);
  EXPECT_TRUE(handle.Close());

  WriteBytes("play.vox", mediatest::Pattern(10));
  StreamRef file;
  ASSERT_TRUE(CStreamMgr::OpenFile(&file.s, Path("play.vox").c_str(), FILETYPE_Raw, kMulaw8, false));
  ASSERT_TRUE(handle.Open(*file, false)) << LastText();
  ASSERT_TRUE(handle.GetFileHandle(&fd));
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(handle.Close());
  EXPECT_TRUE(handle.Close());
  ASSERT_TRUE(handle.GetFileHandle(&fd));
  EXPECT_EQ(fd, -1);

  // The file went behind the handle's back: the close is reported and
  // still succeeds.
  ASSERT_TRUE(handle.Open(*file, false)) << LastText();
  ASSERT_TRUE(handle.GetFileHandle(&fd));
  // Closes the descriptor directly, so the handle still holds a number that is no longer open.
  ASSERT_EQ(dx_fileclose(fd), 0);
  EXPECT_TRUE(handle.Close());
  EXPECT_EQ(LastError(), FileToHelpIndex("R4Handle", 3)) << LastText();
  ASSERT_TRUE(handle.GetFileHandle(&fd));
  EXPECT_EQ(fd, -1);
}

}  // namespace
