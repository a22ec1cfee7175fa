// Stream base and manager: references, units, formats, unsupported slots.
#include <functional>
#include "media_env.h"
#include "velim/fileformatstrategy.h"
#include "velim/streamlist.h"

namespace {

// A stream that counts its Close calls and can refuse QueryFormat.
class ProbeStream : public CStream {
 public:
  // The counters belong to the test, so they can still be read after the stream has destroyed
  // itself. They must outlive the stream, so the tests declare them before the StreamRef that
  // releases it.
  ProbeStream(int* closes, int* destroyed) : closes_(closes), destroyed_(destroyed) {}
  bool Close() override { ++*closes_; return true; }
  // Success here sets no format: with queryOk true and no SetFormat call, GetFormat still has
  // nothing to return.
  bool QueryFormat() override { ++queries; return queryOk; }
  int queries = 0;
  bool queryOk = true;

 protected:
  // Being protected, it keeps test code from deleting a probe directly or placing one on the
  // stack; probes go away through CStreamMgr::Close.
  ~ProbeStream() override { ++*destroyed_; }

 private:
  int* closes_;
  int* destroyed_;
};

using StreamTest = MediaEnv;

TEST_F(StreamTest, CopiesAreReferencesAndTheLastCloseDestroys) {
  // Closing a null pointer succeeds. StreamRef's destructor relies on null being accepted, because
  // it closes whatever it holds, opened or not.
  EXPECT_TRUE(CStreamMgr::Close(static_cast<CStream*>(nullptr)));
  int closes = 0, destroyed = 0;
  CStream* s = new ProbeStream(&closes, &destroyed);
  CStream *a = nullptr, *b = nullptr;
  ASSERT_TRUE(CStreamMgr::OpenCopy(&a, *s));
  ASSERT_TRUE(CStreamMgr::OpenCopy(&b, *s));
  EXPECT_EQ(a, s);
  EXPECT_EQ(b, s);
  // One reference from creation plus two copies makes 3; the copies are the same object, not new
  // streams.
  EXPECT_EQ(s->RefCount(), 3);
  EXPECT_TRUE(CStreamMgr::Close(*a));
  EXPECT_TRUE(CStreamMgr::Close(*b));
  // Neither counter can go below zero, so a zero sum shows that the first two releases neither
  // closed nor destroyed the stream.
  EXPECT_EQ(closes + destroyed, 0);
  EXPECT_TRUE(CStreamMgr::Close(*s));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StreamTest, PositionsAndLengthsConvertThroughTheFormat) {
  int closes = 0, destroyed = 0;
  StreamRef s{new ProbeStream(&closes, &destroyed)};
  // A zero position needs no format to convert, so these units work before SetFormat. Starting v
  // at -1 shows that the call wrote it.
  for (UNITS u : {UNITS_Tenths, UNITS_Bytes, UNITS_Pages}) {
    long v = -1;
    EXPECT_TRUE(s->GetStartPos(&v, u));
    EXPECT_EQ(v, 0);
  }
  long v = 0;
  EXPECT_FALSE(s->GetLength(&v, UNITS_Bytes));
  ExpectError("stream", 10, "Stream: Length not known");

  // At 8000 one-byte samples per second, the start of 5 tenths is 0.5 s, or 4000 bytes. The length
  // of 16000 bytes set further down is 2 s, or 20 tenths.
  s->SetFormat(CDataFormat(CODING_Linear, 8000, 8, 1));
  s->SetStartPos(5, UNITS_Tenths);
  EXPECT_TRUE(s->GetStartPos(&v, UNITS_Bytes));
  EXPECT_EQ(v, 4000);
  EXPECT_FALSE(s->GetStartPos(&v, UNITS_Pages));
  ExpectError("stream", 3, "Not supported CStream::ConvertUnits(UNITS_Tenths,UNITS_Pages)");

  s->SetLength(16000, UNITS_Bytes);
  EXPECT_TRUE(s->LengthSet());
  EXPECT_TRUE(s->GetLength(&v, UNITS_Tenths));
  EXPECT_EQ(v, 20);
}

TEST_F(StreamTest, FormatIsAskedAgainAfterAFailedQuery) {
  int closes = 0, destroyed = 0;
  auto* probe = new ProbeStream(&closes, &destroyed);
  StreamRef s{probe};
  CDataFormat f;
  probe->queryOk = false;
  EXPECT_FALSE(s->GetFormat(&f));
  // A failed query is not remembered, so the second call asks again and the count reaches 2.
  EXPECT_FALSE(s->GetFormat(&f));
  EXPECT_EQ(probe->queries, 2);
  probe->queryOk = true;
  // The query now succeeds but leaves the format unset, so GetFormat fails with its own error,
  // code 11.
  EXPECT_FALSE(s->GetFormat(&f));
  ExpectError("stream", 11, "Stream format unknown");
  EXPECT_EQ(probe->queries, 3);
  s->SetFormat(CDataFormat(CODING_Mulaw, 8000, 8, 1));
  EXPECT_TRUE(s->GetFormat(&f));
  EXPECT_EQ(f.GetCoding(), CODING_Mulaw);
  // Once SetFormat has supplied a format, GetFormat answers without another query and the count
  // stays at 3.
  EXPECT_EQ(probe->queries, 3);
}

// One unsupported call and the error code it must report. The name serves as the trace label and
// as the tail of the expected message, so it must match the method's spelling exactly.
struct SlotCase {
  const char* name;
  int code;
  std::function<bool(CStream&)> call;
};

// ProbeStream overrides just Close and QueryFormat, so the calls in the table reach the CStream
// versions. A new row needs the method's own error code.
TEST_F(StreamTest, BaseSlotsReportNotSupported) {
  long l = 0;
  unsigned long ul = 0;
  char* name = nullptr;
  bool flag = false;
  FILETYPE type{};
  char buf[4];
  // The lambdas hold the locals above by reference, so the table has to stay in the same scope as
  // the variables it writes to.
  const SlotCase cases[] = {
      {"Read", 1, [&](CStream& s) { return s.Read(buf, 1, 4, &l, &flag); }},
      {"Write", 2, [&](CStream& s) { return s.Write(buf, 1, &l); }},
      {"GetFileName", 4, [&](CStream& s) { return s.GetFileName(&name, &flag); }},
      {"GetFileType", 5, [&](CStream& s) { return s.GetFileType(&type); }},
      {"GetBytesOffset", 6, [&](CStream& s) { return s.GetBytesOffset(&l); }},
      {"GetByteCount", 7, [&](CStream& s) { return s.GetByteCount(&l); }},
      {"GetPrompt", 8, [&](CStream& s) { return s.GetPrompt(nullptr); }},
      {"ClearBuffer", 13, [&](CStream& s) { return s.ClearBuffer(); }},
      {"ClearEndOfStream", 14, [&](CStream& s) { return s.ClearEndOfStream(); }},
      {"GetBufferDataSize", 15, [&](CStream& s) { return s.GetBufferDataSize(&l); }},
      {"GetBufferFreeSize", 16, [&](CStream& s) { return s.GetBufferFreeSize(&l); }},
      {"GetLastBufferReadInfo", 17, [&](CStream& s) { return s.GetLastBufferReadInfo(&l, &l, &ul); }},
      {"GetTotalReadCount", 18, [&](CStream& s) { return s.GetTotalReadCount(&l); }},
      {"GetTotalWrittenCount", 19, [&](CStream& s) { return s.GetTotalWrittenCount(&l); }},
      {"IsEndOfStream", 20, [&](CStream& s) { return s.IsEndOfStream(); }},
      {"ResetBuffer", 21, [&](CStream& s) { return s.ResetBuffer(); }},
      {"SetBufferSize", 22, [&](CStream& s) { return s.SetBufferSize(10); }},
      {"SetEndOfStream", 23, [&](CStream& s) { return s.SetEndOfStream(); }},
      {"SetMonitor", 24, [&](CStream& s) { return s.SetMonitor(nullptr); }},
  };
  int closes = 0, destroyed = 0;
  StreamRef s{new ProbeStream(&closes, &destroyed)};
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.call(*s));
    ExpectError("stream", c.code, std::string("Not supported CStream::") + c.name);
  }
}

TEST_F(StreamTest, SingleStreamIsItsOwnOnlyMember) {
  int closes = 0, destroyed = 0;
  StreamRef s{new ProbeStream(&closes, &destroyed)};
  long count = 0;
  EXPECT_TRUE(s->GetCount(&count));
  EXPECT_EQ(count, 1);
  CStream* m = nullptr;
  EXPECT_TRUE(s->GetMember(0, &m));
  EXPECT_EQ(m, s.s);
  // GetMember hands out the stream without adding a reference, so m must not be closed here.
  EXPECT_EQ(s->RefCount(), 1);
  // With a count of 1 the sole valid index is 0, so index 1 is already out of range.
  EXPECT_FALSE(s->GetMember(1, &m));
  ExpectError("stream", 9, "'Stream: Bad index' Index=1 Count=1");
}

TEST_F(StreamTest, AppendOnlyOnRawFiles) {
  StreamRef wave, raw;
  ASSERT_TRUE(CStreamMgr::OpenWaveFile(&wave.s));
  ASSERT_TRUE(CStreamMgr::OpenRawFile(&raw.s));
  EXPECT_FALSE(wave->SetAppend(true));
  ExpectError("stream", 12, "Not supported CStream::SetAppend(true)");
  EXPECT_FALSE(wave->IsAppending());
  // Turning append off is accepted even on a wave file, since it asks for nothing the stream
  // lacks; just the request to turn it on fails.
  EXPECT_TRUE(wave->SetAppend(false));
  EXPECT_TRUE(raw->SetAppend(true));
  EXPECT_TRUE(raw->IsAppending());
}

TEST_F(StreamTest, CopyAttributesLeavesCountAndMonitor) {
  int closes = 0, destroyed = 0;
  StreamRef a{new ProbeStream(&closes, &destroyed)}, b{new ProbeStream(&closes, &destroyed)};
  // The extra reference raises a's count to 2, so a copied count would show up as something other
  // than 1 on b at the end.
  CStream* extra = nullptr;
  CStreamMgr::OpenCopy(&extra, *a);
  a->SetFormat(CDataFormat(CODING_Alaw, 8000, 8, 1));
  a->SetStartPos(3, UNITS_Tenths);
  a->SetLength(7, UNITS_Tenths);
  a->SetPageBreak(false);
  a->SetExposeSegment(false);
  b->CopyAttributes(*a);
  CDataFormat f;
  long v = 0;
  bool flag = true;
  EXPECT_TRUE(b->GetFormat(&f));
  EXPECT_EQ(f.GetCoding(), CODING_Alaw);
  EXPECT_TRUE(b->GetStartPos(&v, UNITS_Tenths));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(b->GetLength(&v, UNITS_Tenths));
  EXPECT_EQ(v, 7);
  b->GetPageBreak(&flag);
  EXPECT_FALSE(flag);
  b->GetExposeSegment(&flag);
  EXPECT_FALSE(flag);
  EXPECT_EQ(b->RefCount(), 1);
  // This reference is held by a plain pointer, so it must be given back by hand; otherwise a's
  // StreamRef would not be the last release.
  CStreamMgr::Close(extra);
}

TEST_F(StreamTest, OpenFileRefusesOtherTypesAndLeavesNull) {
  // A non-null junk value proves that the failed open overwrote the pointer with null. It must not
  // be dereferenced or closed.
  CStream* s = reinterpret_cast<CStream*>(0x1);
  EXPECT_FALSE(CStreamMgr::OpenFile(&s, Path("x.ipf").c_str(), FILETYPE_IPF, CDataFormat(), false));
  EXPECT_EQ(s, nullptr);
  ExpectError("streammgr", 1, "CStreamMgr::OpenFile, file type FILETYPE_IPF not supported");
  CFFSExt ext;
  s = reinterpret_cast<CStream*>(0x1);
  // This overload takes the file type from the strategy instead of an argument; the extension xyz
  // gives it no type it can open, and the pointer is cleared here too.
  EXPECT_FALSE(CStreamMgr::OpenFile(&s, Path("x.xyz").c_str(), ext, false));
  EXPECT_EQ(s, nullptr);
}

TEST_F(StreamTest, OpenFileChoosesTheKindFromTheStrategy) {
  struct Case {
    const char* name;
    FILETYPE type;
  } cases[] = {{"a.wav", FILETYPE_Wave}, {"a.vox", FILETYPE_Raw}, {"a.tif", FILETYPE_TIFF}};
  for (const Case& c : cases) {
    // The type is not passed to OpenFile: CFFSExt derives it from the extension, so wav gives a
    // wave file, vox a raw file and tif a TIFF file.
    CFFSExt ext;
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, Path(c.name).c_str(), ext, true));
    FILETYPE type{};
    EXPECT_TRUE(s->GetFileType(&type));
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_TRUE(s->IsFile());
    EXPECT_EQ(s->IsRawFile(), c.type == FILETYPE_Raw);
  }
}

}  // namespace
