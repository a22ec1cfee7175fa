// Stream lists: members, the exposed segment and reads across members.
#include <cstring>
#include "media_env.h"
#include "velim/fileformatstrategy.h"
#include "velim/streamlist.h"

namespace {

constexpr long kTenSeconds = 80000;  // 8000 mu-law bytes per second

// Delivers nothing and never ends: a writer that has not caught up.
class StallStream : public CStream {
 public:
  // Success with zero bytes and no end flag means "nothing yet", which a reader must keep apart
  // from the end of the data.
  bool Read(void*, long, long, long* read, bool* end) override {
    *read = 0;
    *end = false;
    return true;
  }
};

class StreamListTest : public MediaEnv {
 protected:
  void SetUp() override {
    MediaEnv::SetUp();
    for (int i = 0; i < 3; ++i) {
      // The second argument differs per file (0, 97, 194), so that data taken from the wrong
      // member can be told apart.
      data_[i] = Pattern(kTenSeconds, static_cast<size_t>(i) * 97);
      WriteBytes(Path(Name(i)), data_[i]);
    }
  }

  static std::string Name(int i) { return "part" + std::to_string(i) + ".m8"; }

  // A list of the three files with its start and length in tenths (-1: none).
  CStream* ThreeFiles(long start, long length) {
    CStream* list = nullptr;
    EXPECT_TRUE(CStreamMgr::OpenList(&list));
    for (int i = 0; i < 3; ++i) {
      StreamRef f;
      EXPECT_TRUE(CStreamMgr::OpenFile(&f.s, Path(Name(i)).c_str(), FILETYPE_Raw, CDataFormat(CODING_Mulaw, 8000, 8, 1),
                                       false));
      // The list takes its own reference; f gives up the test's at the end of the pass.
      EXPECT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list), *f));
    }
    // The segment is set on the list, not on its members, and counts from the start of the first
    // file. A negative value leaves that limit unset. The caller owns the returned list.
    if (start >= 0) list->SetStartPos(start, UNITS_Tenths);
    if (length >= 0) list->SetLength(length, UNITS_Tenths);
    return list;
  }

  // Takes byte offsets, with the end not included; a tenth of a second is 800 bytes.
  Bytes Slice(int i, long from, long to) const {
    return Bytes(data_[i].begin() + from, data_[i].begin() + to);
  }

  Bytes data_[3];
};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(StreamListTest, NewListIsEmpty) {
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenList(&s.s));
  EXPECT_FALSE(s->IsFile());
  long n = -1;
  EXPECT_TRUE(s->GetCount(&n));
  EXPECT_EQ(n, 0);
  char buf[4];
  long got = -1;
  bool end = false;
  // Reading an empty list is not an error: it succeeds with no bytes and reports the end at once.
  EXPECT_TRUE(s->Read(buf, 4, 4, &got, &end));
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(end);
  CDataFormat f;
  EXPECT_FALSE(s->GetFormat(&f));
  ExpectError("streamlist", 11, "Stream format unknown. Stream list is empty");
  EXPECT_FALSE(s->Write(buf, 1, &got));
  ExpectError("streamlist", 10, "Not supported: CStreamList::DoWrite");
}

TEST_F(StreamListTest, SegmentsDeliverExactlyTheirBytes) {
  // Start and length are in tenths. For 150/120, the start lies 50 tenths into file 1, at byte
  // 40000. The length is 96000 bytes: 40000 finish file 1 and the other 56000 come from file 2. A
  // start of 400 lies past the 300 tenths available and gives an empty read that still succeeds.
  struct Case {
    long start, length;
    Bytes expect;
  } cases[] = {
      {-1, -1, Join({data_[0], data_[1], data_[2]})},
      {150, 120, Join({Slice(1, 40000, kTenSeconds), Slice(2, 0, 56000)})},
      {150, 100, Join({Slice(1, 40000, kTenSeconds), Slice(2, 0, 40000)})},
      {150, 30, Slice(1, 40000, 64000)},
      {150, -1, Join({Slice(1, 40000, kTenSeconds), data_[2]})},
      {100, 100, data_[1]},
      {5, 10, Slice(0, 4000, 12000)},
      {400, -1, Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.length));
    StreamRef list{ThreeFiles(c.start, c.length)};
    bool ok = false;
    const Bytes got = ReadAll(*list, 7777, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got.size(), c.expect.size());
    // Compared as a plain true or false; the size check before it already shows the lengths when
    // they differ.
    EXPECT_TRUE(got == c.expect);
  }
}

TEST_F(StreamListTest, ExposedSegmentShowsOnlyItsMembers) {
  StreamRef list{ThreeFiles(150, 120)};
  long n = 0;
  EXPECT_TRUE(list->GetCount(&n));
  EXPECT_EQ(n, 2);
  CStream *first = nullptr, *second = nullptr, *direct = nullptr;
  ASSERT_TRUE(list->GetMember(0, &first));
  ASSERT_TRUE(list->GetMember(1, &second));
  // GetListStream counts from the first stored stream, while GetMember counts from the first
  // exposed one. File 0 lies before the segment, so stored index 1 and exposed index 0 are the
  // same object.
  ASSERT_TRUE(static_cast<CStreamList*>(list.s)->GetListStream(1, &direct));
  EXPECT_EQ(first, direct);
  long v = 0;
  EXPECT_TRUE(first->GetStartPos(&v, UNITS_Tenths));
  // The list's limits are carried over to the members: 150 less the 100 of file 0 gives a start of
  // 50. Of the length of 120, file 1 supplies 50, which leaves 70 for file 2.
  EXPECT_EQ(v, 50);
  EXPECT_TRUE(second->GetLength(&v, UNITS_Tenths));
  EXPECT_EQ(v, 70);
  EXPECT_FALSE(list->GetMember(2, &first));
  ExpectError("streamlist", 4, "Index=2 Count=2");

  // With the segment hidden, the list shows its three stored streams again, although its start and
  // length are still set.
  list->SetExposeSegment(false);
  EXPECT_TRUE(list->GetCount(&n));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(list->IsFile());
  EXPECT_TRUE(list->IsMemory());
  EXPECT_FALSE(list->IsPrompt());
}

TEST_F(StreamListTest, MembersMustShareTheFormat) {
  WriteBytes(Path("a.a8"), Pattern(100));
  StreamRef list, mu, a;
  ASSERT_TRUE(CStreamMgr::OpenList(&list.s));
  CFFSExt ext;
  ASSERT_TRUE(CStreamMgr::OpenFile(&mu.s, Path(Name(0)).c_str(), ext, false));
  ASSERT_TRUE(CStreamMgr::OpenFile(&a.s, Path("a.a8").c_str(), ext, false));
  auto& l = *static_cast<CStreamList*>(list.s);
  ASSERT_TRUE(CStreamMgr::AddCopy(l, *mu));
  CDataFormat f;
  EXPECT_TRUE(list->GetFormat(&f));
  EXPECT_EQ(f, CDataFormat(CODING_Mulaw, 8000, 8, 1));

  StreamRef mixed;
  ASSERT_TRUE(CStreamMgr::OpenList(&mixed.s));
  auto& m = *static_cast<CStreamList*>(mixed.s);
  ASSERT_TRUE(CStreamMgr::AddCopy(m, *mu));
  // Adding a member with another format succeeds; the mismatch is reported when the list is asked
  // for its format.
  ASSERT_TRUE(CStreamMgr::AddCopy(m, *a));
  EXPECT_FALSE(mixed->GetFormat(&f));
  ExpectError("streamlist", 12, "Stream format unknown. Stream list members have different formats");
  // One reference is the test's own and one is held by each of the two lists.
  EXPECT_EQ(mu->RefCount(), 3);
}

TEST_F(StreamListTest, ReleasingTheListReleasesItsMembers) {
  StreamRef text;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&text.s, "abc"));
  CStream* list = nullptr;
  ASSERT_TRUE(CStreamMgr::OpenList(&list));
  ASSERT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list), *text));
  // The same stream may be added twice, and each entry holds its own reference. Releasing the list
  // must therefore give back two, taking the count from 3 to 1.
  ASSERT_TRUE(CStreamMgr::AddCopy(*static_cast<CStreamList*>(list), *text));
  EXPECT_EQ(text->RefCount(), 3);
  CStreamMgr::Close(list);
  EXPECT_EQ(text->RefCount(), 1);
}

TEST_F(StreamListTest, MemberWithoutDataEndsTheRead) {
  StreamRef a, b, list;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&a.s, "ab"));
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&b.s, "cd"));
  ASSERT_TRUE(CStreamMgr::OpenList(&list.s));
  auto* stall = new StallStream;
  auto& l = *static_cast<CStreamList*>(list.s);
  CStreamMgr::AddCopy(l, *a);
  CStreamMgr::AddCopy(l, *stall);
  CStreamMgr::AddCopy(l, *b);
  // The list now holds the last reference to the stalled stream and destroys it when the list
  // itself is released.
  CStreamMgr::Close(stall);
  char buf[10] = {};
  long got = 0;
  bool end = true;
  // The read returns the "ab" it already has and stops at the stalled member. Going on to "cd"
  // would deliver data out of order, and reporting the end would make the reader give up too
  // early.
  ASSERT_TRUE(list->Read(buf, 10, 10, &got, &end));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "ab");
  EXPECT_FALSE(end);
  // The list stays on the stalled member, so a repeated read again gives no bytes and no end.
  ASSERT_TRUE(list->Read(buf, 10, 10, &got, &end));
  EXPECT_EQ(got, 0);
  EXPECT_FALSE(end);
}

}  // namespace
