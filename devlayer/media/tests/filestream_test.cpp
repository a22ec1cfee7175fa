// File streams: lazy opening, raw reads and writes, append, names, lengths.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include "../../core/tests/test_support.h"
#include "media_env.h"
#include "velim/filestream.h"

namespace {

using FileStreamTest = MediaEnv;

// True for anything stat can reach at the path, directories included; a stat that fails for
// whatever reason counts as absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Bytes ReadFile(FileStreamTest& t, const std::string& path, const CDataFormat& f, long start = 0,
               long length = -1) {
  // Start and length are set before the first read. A length of -1 leaves it unset, because 0 is a
  // valid length that reads nothing.
  StreamRef s;
  EXPECT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Raw, f, false));
  if (start) s->SetStartPos(start, UNITS_Bytes);
  if (length >= 0) s->SetLength(length, UNITS_Bytes);
  return t.ReadAll(*s, 700);
}

// Writes the data in one call and returns true only if the whole of it was taken. Append mode has
// to be chosen before the Write, since the first I/O opens the file.
bool WriteFile(const std::string& path, const Bytes& data, bool append) {
  StreamRef s;
  if (!CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Raw, CDataFormat(CODING_Mulaw, 8000, 8, 1), true))
    return false;
  if (!s->SetAppend(append)) return false;
  long written = 0;
  return s->Write(data.data(), static_cast<long>(data.size()), &written) && written == static_cast<long>(data.size());
}

TEST_F(FileStreamTest, DiskIsTouchedOnlyAtFirstIo) {
  const std::string out = Path("rec.wav"), in = Path("missing.vox");
  StreamRef w, r;
  ASSERT_TRUE(CStreamMgr::OpenFile(&w.s, out.c_str(), FILETYPE_Wave, CDataFormat(CODING_Linear, 8000, 8, 1), true));
  // Opening a missing file for reading succeeds too; the error appears only at the first Read
  // below.
  ASSERT_TRUE(CStreamMgr::OpenFile(&r.s, in.c_str(), FILETYPE_Raw, CDataFormat(CODING_Mulaw, 8000, 8, 1), false));
  auto* wf = static_cast<CFileStream*>(w.s);
  CDataFormat f;
  EXPECT_TRUE(w->GetFormat(&f));  // the writer's format was given, not read
  EXPECT_FALSE(Exists(out));
  EXPECT_EQ(wf->OpenCount(), 0);

  const unsigned char byte = 0x80;
  long written = 0;
  ASSERT_TRUE(w->Write(&byte, 1, &written));
  EXPECT_TRUE(Exists(out));
  // The first Write creates the file, and the counter shows it was opened just once.
  EXPECT_EQ(wf->OpenCount(), 1);

  long got = 0;
  bool end = false;
  char buf[8];
  EXPECT_FALSE(r->Read(buf, 8, 8, &got, &end));
  ExpectError("filestream", 6, "CFileStream::OpenWin32Handle, CreateFile(\"" + in + "\")");
}

TEST_F(FileStreamTest, ReadsHonourStartAndLength) {
  const std::string path = Path("msg.vox");
  const Bytes data = Pattern(5000);
  WriteBytes(path, data);
  const CDataFormat mulaw(CODING_Mulaw, 8000, 8, 1);
  // 'from' and 'count' give the slice of the pattern that start and length must yield. The last
  // row starts exactly at the end of the file, which gives no bytes and no error.
  struct Case {
    long start, length;
    size_t from, count;
  } cases[] = {{0, -1, 0, 5000}, {1000, -1, 1000, 4000}, {1000, 2000, 1000, 2000}, {0, 0, 0, 0}, {5000, -1, 5000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const Bytes got = ReadFile(*this, path, mulaw, c.start, c.length);
    EXPECT_EQ(got, Bytes(data.begin() + static_cast<long>(c.from), data.begin() + static_cast<long>(c.from + c.count)));
  }
}

TEST_F(FileStreamTest, EndOfStreamComesWithTheLastBytes) {
  const std::string path = Path("two.vox");
  WriteBytes(path, Pattern(10));
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Raw, CDataFormat(), false));
  char buf[16];
  long got = 0;
  bool end = false;
  ASSERT_TRUE(s->Read(buf, 6, 16, &got, &end));
  EXPECT_EQ(got, 6);
  EXPECT_FALSE(end);
  // Four of the ten bytes are left, so this read comes back short and already carries the end
  // flag; no extra empty read is needed to find the end.
  ASSERT_TRUE(s->Read(buf, 6, 16, &got, &end));
  EXPECT_EQ(got, 4);
  EXPECT_TRUE(end);
  // Reading past the end stays a success with 0 bytes.
  ASSERT_TRUE(s->Read(buf, 6, 16, &got, &end));
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(end);
}

TEST_F(FileStreamTest, RecordingReplacesOrAppends) {
  const std::string path = Path("rec.m8");
  WriteBytes(path, Pattern(300));
  // The new recording is shorter than the old 300 bytes, so a file that was overwritten but not
  // truncated would show a leftover tail.
  ASSERT_TRUE(WriteFile(path, Pattern(100, 7), false));
  EXPECT_EQ(ReadBytes(path), Pattern(100, 7));
  ASSERT_TRUE(WriteFile(path, Pattern(50, 3), true));
  Bytes expected = Pattern(100, 7);
  const Bytes more = Pattern(50, 3);
  expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(ReadBytes(path), expected);
}

// A recording holds a caller's voice: a new one is readable by its owner
// and group only, whatever the process's umask lets through.
TEST_F(FileStreamTest, NewRecordingsAreNotWorldReadable) {
  const std::string path = Path("voice.m8");
  // Under this umask a file created with mode 0666 would become 0644. Getting 0640 therefore
  // proves that the stream itself withholds access from others. The mask belongs to the whole
  // process, so it is put back after the write.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(WriteFile(path, Pattern(80), false));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A wave file that cannot take its header is no wave file: it is removed;
// one that took part of the audio keeps a header that tells that part. A
// file size limit fails the writes as a full disk does.
TEST_F(FileStreamTest, AFullDiskLeavesNoInvalidWaveFile) {
  // By default SIGXFSZ ends the process; when it is ignored, a write beyond the limit fails with
  // an error the stream can handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // 20 bytes are too few for a wave header, so that file must disappear. 1000 bytes hold the
  // header and one write of 500, but not two.
  struct Case {
    const char* name;
    rlim_t room;
    bool kept;
  } const cases[] = {{"noheader.wav", 20, false}, {"partial.wav", 1000, true}};
  const Bytes audio(4000, 0x55);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, CDataFormat(CODING_Linear, 8000, 8, 1), true));
    // Only the soft limit is lowered; keeping the hard limit lets the process raise it again
    // afterwards.
    const rlimit small{c.room, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    long written = 0;
    bool ok = true;
    for (std::size_t at = 0; ok && at < audio.size(); at += 500) ok = s->Write(audio.data() + at, 500, &written);
    // Closing while the limit is still in force makes the stream finish or remove the file under
    // the same shortage.
    CStreamMgr::Close(s.s);
    s.s = nullptr;
    // Restored before the checks, so that neither their output nor later files meet the small
    // limit.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    ASSERT_EQ(Exists(path), c.kept);
    if (!c.kept) continue;
    const std::string bytes = velimtest::ReadFile(path);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    std::uint32_t size = 0;
    // In a wave file the "data" tag is followed by a 4-byte little-endian length and then the
    // audio, so the audio starts 8 bytes after the tag. The length must match what is really in
    // the file.
    std::memcpy(&size, bytes.data() + data + 4, 4);
    EXPECT_EQ(size, bytes.size() - data - 8);
    EXPECT_EQ(size % 500, 0u) << "whole writes only";
  }
  std::signal(SIGXFSZ, oldHandler);
}

TEST_F(FileStreamTest, NamesShorterThan260Characters) {
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenRawFile(&s.s));
  auto* f = static_cast<CFileStream*>(s.s);
  // 259 characters is the longest name accepted. The refused name of 260 leaves the earlier one in
  // place, as the query below shows.
  EXPECT_TRUE(f->SetFileName(std::string(259, 'a').c_str(), false));
  EXPECT_FALSE(f->SetFileName(std::string(260, 'b').c_str(), false));
  ExpectError("filestream", 9, "is too long. 260 is the max.");
  char* name = nullptr;
  // Starts as true so that the false expected below must come from the call.
  bool forWriting = true;
  EXPECT_TRUE(s->GetFileName(&name, &forWriting));
  EXPECT_EQ(std::string(name), std::string(259, 'a'));
  EXPECT_FALSE(forWriting);
}

TEST_F(FileStreamTest, UnboundStreamHasNoFile) {
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenRawFile(&s.s));
  long n = 0;
  // A stream without a name can be created, but the first query that needs the file fails.
  EXPECT_FALSE(s->GetByteCount(&n));
  ExpectError("filestream", 5, "File stream: filename not set");
}

TEST_F(FileStreamTest, LengthIgnoresTheStartPosition) {
  const std::string path = Path("len.m8");
  WriteBytes(path, Pattern(8000));
  for (long start : {0L, 3000L}) {
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Raw, CDataFormat(CODING_Mulaw, 8000, 8, 1), false));
    s->SetStartPos(start, UNITS_Bytes);
    long tenths = 0, bytes = 0, offset = -1;
    EXPECT_TRUE(s->GetLength(&tenths, UNITS_Tenths));
    // 8000 mu-law bytes at 8000 Hz last one second, or 10 tenths. With a start of 3000 it is still
    // 10, not the 6 that the remaining 5000 bytes would give.
    EXPECT_EQ(tenths, 10);
    EXPECT_TRUE(s->GetByteCount(&bytes));
    EXPECT_EQ(bytes, 8000);
    EXPECT_TRUE(s->GetBytesOffset(&offset));
    EXPECT_EQ(offset, 0);
  }
}

TEST_F(FileStreamTest, TiffFilesMoveAsBytes) {
  const std::string path = Path("fax.tif");
  const Bytes data = Pattern(1234);
  WriteBytes(path, data);
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_TIFF, CDataFormat(CODING_Group3Fax, 0, 8, 1), false));
  FILETYPE type{};
  EXPECT_TRUE(s->GetFileType(&type));
  EXPECT_EQ(type, FILETYPE_TIFF);
  // No header is stripped and nothing is converted: the 1234 bytes come back exactly, in pieces of
  // at most 500.
  EXPECT_EQ(ReadAll(*s, 500), data);
}

}  // namespace
