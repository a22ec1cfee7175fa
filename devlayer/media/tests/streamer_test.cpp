// Streamer and stream handles: holding the operation's stream, making the
// technology's handles, handle lists over stream lists.
#include <string>
#include <vector>
#include "media_env.h"
#include "velim/handlefactory.h"
#include "velim/streamer.h"
#include "velim/streamlist.h"

namespace {

// Opens only file streams whose name does not contain "bad"; counts live
// handles and remembers what it opened.
class FileHandle : public CStreamHandle {
 public:
  // Construction and destruction are counted because the factories create the handles out of the
  // test's sight; a live count of 0 shows that none leaked.
  FileHandle() { ++live; }
  ~FileHandle() override { --live; }
  // Fails for a stream without a file name and for one with "bad" in it. The search covers the
  // whole path, so the test directory's name must not contain "bad" either.
  bool Open(const CStream& stream, bool forWriting) override {
    char* name = nullptr;
    bool w = false;
    if (!const_cast<CStream&>(stream).GetFileName(&name, &w)) return false;
    if (std::string(name).find("bad") != std::string::npos) return false;
    opened.push_back(std::string(name) + (forWriting ? ":w" : ":r"));
    // Kept so that a test can see the start position the member stream had at the moment its
    // handle was opened.
    const_cast<CStream&>(stream).GetStartPos(&start, UNITS_Tenths);
    return true;
  }
  bool Close() override {
    ++closes;
    return true;
  }
  // Stays at -1 until an Open succeeds.
  long start = -1;
  static inline int live = 0;
  static inline int closes = 0;
  static inline std::vector<std::string> opened;
};

class StreamerTest : public MediaEnv {
 protected:
  void SetUp() override {
    MediaEnv::SetUp();
    // The counters and the list of names are static and shared by all handles, so they would carry
    // over from the previous test without this reset.
    FileHandle::live = FileHandle::closes = 0;
    FileHandle::opened.clear();
  }

  // A 10-second 8 kHz mu-law file.
  CStream* File(const std::string& name) {
    // 80000 bytes at 8000 bytes per second are 10 seconds, or 100 tenths. The caller owns the
    // returned reference.
    WriteBytes(Path(name), Bytes(80000, 0xFF));
    CStream* s = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s, Path(name).c_str(), FILETYPE_Raw, CDataFormat(CODING_Mulaw, 8000, 8, 1), false));
    return s;
  }

  CStream* List(std::initializer_list<const char*> names) {
    CStream* list = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenList(&list));
    for (const char* n : names) {
      // The StreamRef drops the test's own reference at the end of each pass, which leaves the
      // list as the holder of the file stream.
      StreamRef f{File(n)};
      CStreamMgr::AddCopy(*static_cast<CStreamList*>(list), *f);
    }
    return list;
  }
};

TEST_F(StreamerTest, EmptyStreamerReportsWhatIsMissing) {
  CStreamer streamer;
  CStream* s = nullptr;
  CStreamHandle* h = nullptr;
  CStreamHandleFactory* f = nullptr;
  EXPECT_FALSE(streamer.GetStream(&s));
  ExpectError("streamer", 2, "Stream Not open");
  EXPECT_FALSE(streamer.GetHandle(&h));
  ExpectError("streamer", 4, "Stream handle not open");
  EXPECT_FALSE(streamer.GetFactory(&f));
  ExpectError("streamer", 3, "No factory for this stream");
  EXPECT_FALSE(streamer.OpenHandle(false));
  ExpectError("streamer", 1, "Internal error: m_pStream=NULL");
  // Closing a streamer that holds nothing reports false, unlike CStreamMgr::Close on a null
  // stream.
  EXPECT_FALSE(streamer.Close());
}

TEST_F(StreamerTest, HoldsAReferenceAndSetsTheExposeFlag) {
  StreamRef file{File("a.m8")};
  CStreamer streamer;
  // The streamer takes its own reference, so the count goes from 1 to 2, and it passes its second
  // argument on to the stream's expose flag.
  ASSERT_TRUE(streamer.SetStream(*file, false));
  EXPECT_EQ(file->RefCount(), 2);
  bool expose = true;
  file->GetExposeSegment(&expose);
  EXPECT_FALSE(expose);
  ASSERT_TRUE(streamer.SetStream(*file, true));  // the same stream again
  // Setting the same stream again must not pile up references: the count stays at 2, and one Close
  // brings it back to 1.
  EXPECT_EQ(file->RefCount(), 2);
  EXPECT_FALSE(streamer.OpenHandle(false));
  ExpectError("streamer", 3, "No factory for this stream");
  EXPECT_TRUE(streamer.Close());
  EXPECT_EQ(file->RefCount(), 1);
}

TEST_F(StreamerTest, OpensAndReplacesHandles) {
  StreamRef file{File("a.m8")};
  // Declared outside the inner block so that the factory outlives the streamer that points to it.
  TStreamHandleFactory<FileHandle> factory;
  {
    CStreamer streamer;
    streamer.SetStream(*file, true);
    streamer.SetFactory(&factory);
    ASSERT_TRUE(streamer.OpenHandle(true));
    // The second open replaces the first handle, which is closed and destroyed: one handle stays
    // live and one Close has been counted.
    ASSERT_TRUE(streamer.OpenHandle(false));
    EXPECT_EQ(FileHandle::live, 1);
    EXPECT_EQ(FileHandle::closes, 1);
    CStreamHandle* h = nullptr;
    ASSERT_TRUE(streamer.GetHandle(&h));
    long n = 0;
    EXPECT_TRUE(h->GetCount(&n));
    EXPECT_EQ(n, 1);
    CStreamHandle* same = nullptr;
    // A single handle acts as a list of one: index 0 returns the handle itself and any other index
    // is an error.
    EXPECT_TRUE(h->GetHandle(0, &same));
    EXPECT_EQ(same, h);
    EXPECT_FALSE(h->GetHandle(1, &same));
    ExpectError("streamhandle", 1, "Handle index 1 must be zero");
    EXPECT_EQ(FileHandle::opened, std::vector<std::string>({Path("a.m8") + ":w", Path("a.m8") + ":r"}));
  }
  // The streamer went out of scope without a Close call, so its destructor must have destroyed the
  // handle and released the file.
  EXPECT_EQ(FileHandle::live, 0);
  EXPECT_EQ(file->RefCount(), 1);

  StreamRef bad{File("bad.m8")};
  CStreamer streamer;
  streamer.SetStream(*bad, true);
  streamer.SetFactory(&factory);
  // A handle whose Open fails is not kept: GetHandle fails afterwards and the live count is 0.
  EXPECT_FALSE(streamer.OpenHandle(false));
  CStreamHandle* h = nullptr;
  EXPECT_FALSE(streamer.GetHandle(&h));
  EXPECT_EQ(FileHandle::live, 0);
}

TEST_F(StreamerTest, HandleListFollowsTheExposedSegment) {
  StreamRef list{List({"one.m8", "two.m8", "three.m8"})};
  // The files last 100 tenths each, so a start of 150 skips the first file and begins 50 tenths
  // into the second. That leaves two exposed members, hence two handles, and the first one sees a
  // start of 50.
  list->SetStartPos(150, UNITS_Tenths);
  TStreamHandleListFactory<FileHandle> factory;
  CStreamer streamer;
  streamer.SetStream(*list, true);
  streamer.SetFactory(&factory);
  ASSERT_TRUE(streamer.OpenHandle(false));
  CStreamHandle* h = nullptr;
  ASSERT_TRUE(streamer.GetHandle(&h));
  long n = 0;
  EXPECT_TRUE(h->GetCount(&n));
  EXPECT_EQ(n, 2);
  CStreamHandle* member = nullptr;
  ASSERT_TRUE(h->GetHandle(0, &member));
  EXPECT_EQ(static_cast<FileHandle*>(member)->start, 50);
  EXPECT_FALSE(h->GetHandle(2, &member));
  ExpectError("streamhandlelist", 6, "Handle list index 2 is out of range 2");
  EXPECT_EQ(FileHandle::opened, std::vector<std::string>({Path("two.m8") + ":r", Path("three.m8") + ":r"}));
  // Repeated calls must return the same factory object, not a new one each time.
  EXPECT_EQ(&TStreamHandleListFactory<FileHandle>::MemberFactory(),
            &TStreamHandleListFactory<FileHandle>::MemberFactory());
}

TEST_F(StreamerTest, HandleListIsAllOrNothing) {
  StreamRef list{List({"one.m8", "bad.m8", "three.m8"})};
  CStreamHandleList handles;
  handles.SetHandleFactory(&TStreamHandleListFactory<FileHandle>::MemberFactory());
  CStreamHandle* h = nullptr;
  EXPECT_FALSE(handles.GetHandle(0, &h));
  ExpectError("streamhandlelist", 5, "Handle list bad index 0. List is empty");
  // The handle for one.m8 opens, then bad.m8 fails. The list closes the one handle it had opened,
  // destroys both and ends up empty, so closes is 1 and live is 0.
  EXPECT_FALSE(handles.Open(*list, false));
  long n = -1;
  EXPECT_TRUE(handles.GetCount(&n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(FileHandle::live, 0);
  EXPECT_EQ(FileHandle::closes, 1);

  StreamRef file{File("single.m8")};
  // The same list object can be opened again after a failure, and a plain stream counts as a list
  // with one member.
  ASSERT_TRUE(handles.Open(*file, true));
  EXPECT_TRUE(handles.GetCount(&n));
  EXPECT_EQ(n, 1);

  // Without SetHandleFactory the list cannot create handles, so Open fails even for a good file.
  CStreamHandleList orphan;
  EXPECT_FALSE(orphan.Open(*file, false));
  ExpectError("streamhandlelist", 9, "No stream handle factory for this stream");
}

}  // namespace
