// Wave file streams: the header written for a recording and the headers
// accepted or refused when reading.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "media_env.h"
#include "platform/error.h"
#include "testing/file_size_limit.h"
#include "velim/filestream.h"

namespace {

using WaveFileTest = MediaEnv;

// Builds the value byte by byte, so the result doesn't depend on the host's byte order. Each byte
// is widened before the shift; as an int, a byte of 0x80 or more shifted by 24 would run into the
// sign bit. Nothing checks the bounds: at + 3 must lie inside b, which is why the tests assert the
// file size first.
uint32_t LE32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

// The low half goes first, so 0x11223344 is stored as 44 33 22 11, the order LE32 reads.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

// Leaving out 'declared' writes the body's true size; another value makes a header that disagrees
// with its body. An odd body gets a pad byte that the size field doesn't count: 7 bytes of data
// take 8 + 7 + 1 = 16 bytes in the file.
void Chunk(Bytes& b, const char* id, const Bytes& body, uint32_t declared = 0xFFFFFFFF) {
  b.insert(b.end(), id, id + 4);
  Put32(b, declared == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : declared);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// A PCM "fmt " body of 'size' bytes (16 or more) with extra-size field cb.
Bytes Fmt(size_t size, uint16_t cb, uint32_t rate = 8000, uint16_t bits = 8) {
  Bytes f;
  Put16(f, 1);
  Put16(f, 1);
  Put32(f, rate);
  Put32(f, rate * bits / 8);
  Put16(f, static_cast<uint16_t>(bits / 8));
  Put16(f, bits);
  // A 16-byte body ends before the extra-size field. From 18 bytes on cb is present, and what lies
  // beyond it is filler.
  if (size > 16) Put16(f, cb);
  while (f.size() < size) f.push_back(0xEE);
  return f;
}

Bytes Riff(const Bytes& chunks, const char* form = "WAVE") {
  Bytes b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the tag and the size field itself but counts the four bytes of the
  // form, hence the + 4.
  Put32(b, static_cast<uint32_t>(chunks.size() + 4));
  b.insert(b.end(), form, form + 4);
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

// Returns what the command printed, less trailing newlines and spaces. A command that can't be
// started and one that prints nothing both give an empty string; the exit status is not looked at.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST_F(WaveFileTest, RecordingWritesACompleteHeader) {
  const std::string path = Path("one second.wav");
  const Bytes audio = Pattern(8000);
  {
    // The inner scope ends the stream before the file is read back. While a recording is open its
    // size fields hold placeholders, as UnclosedRecordingKeepsPlaceholdersAndStillReads shows.
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, CDataFormat(CODING_Linear, 8000, 8, 1), true));
    for (size_t at = 0; at < audio.size(); at += 1000) {
      long written = 0;
      ASSERT_TRUE(s->Write(audio.data() + at, 1000, &written));
      EXPECT_EQ(written, 1000);
    }
  }
  const Bytes file = ReadBytes(path);
  // The header takes 46 bytes: 12 for RIFF, size and form, 8 + 18 for the fmt chunk and 8 for the
  // data chunk's head. With 8000 bytes of audio that is 8046, and the RIFF size is 8 less, 8038.
  ASSERT_EQ(file.size(), 8046u);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  EXPECT_EQ(LE32(file, 4), 8038u);
  EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(LE32(file, 16), 18u);
  EXPECT_EQ(LE32(file, 24), 8000u);  // samples per second
  EXPECT_EQ(LE32(file, 28), 8000u);  // bytes per second
  EXPECT_EQ(std::memcmp(file.data() + 38, "data", 4), 0);
  EXPECT_EQ(LE32(file, 42), 8000u);
  EXPECT_EQ(Bytes(file.begin() + 46, file.end()), audio);

  // The byte checks come before this skip, so they count on machines without soxi too.
  if (Shell("command -v soxi").empty()) GTEST_SKIP() << "soxi is not installed";
  const std::string q = "soxi -V1 ";
  // The file name has a space in it, so the shell needs the quotes to see one argument.
  const std::string quoted = " '" + path + "'";
  EXPECT_EQ(Shell(q + "-r" + quoted), "8000");
  EXPECT_EQ(Shell(q + "-b" + quoted), "8");
  EXPECT_EQ(Shell(q + "-c" + quoted), "1");
  EXPECT_EQ(Shell(q + "-s" + quoted), "8000");
  EXPECT_EQ(Shell(q + "-D" + quoted), "1.000000");
  EXPECT_EQ(Shell(q + "-t" + quoted), "wav");
}

// Each step of the header that does not fit says why, not an old error.
TEST_F(WaveFileTest, HeaderThatDoesNotFitReportsTheFileSizeLimit) {
  // Each limit falls inside another part of the 46-byte header: 6 in the 12-byte RIFF head, 16 in
  // the fmt chunk's head (12 to 19), 30 in the fmt body (20 to 37) and 40 in the data chunk's head
  // (38 to 45). Each part has its own error code.
  const struct {
    rlim_t limit;
    int code;
  } cases[] = {{6, 9}, {16, 10}, {30, 11}, {40, 13}};
  for (const auto& c : cases) {
    const std::string path = Path("full" + std::to_string(c.limit) + ".wav");
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, CDataFormat(CODING_Linear, 8000, 8, 1), true));
    SetLastError(ERROR_INVALID_PARAMETER);   // what an earlier failure left
    long written = 0;
    const unsigned char byte = 0x80;
    {
      // The limit is set after the open, so it is the first write that has to report the header's
      // failure.
      qeltest::FileSizeLimit limit(c.limit);
      EXPECT_FALSE(s->Write(&byte, 1, &written)) << c.limit;
    }
    ExpectError("wavefilestream", c.code, "223(0xdf)='The file size exceeds the limit allowed and cannot be saved'");
  }
}

TEST_F(WaveFileTest, WrittenFileReadsBackWithItsFormat) {
  const std::string path = Path("back.wav");
  const Bytes audio = Pattern(3200);
  {
    StreamRef s;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, CDataFormat(CODING_Mulaw, 8000, 8, 1), true));
    long written = 0;
    ASSERT_TRUE(s->Write(audio.data(), 3200, &written));
  }
  StreamRef r;
  ASSERT_TRUE(CStreamMgr::OpenFile(&r.s, path.c_str(), FILETYPE_Wave, CDataFormat(), false));
  CDataFormat f;
  ASSERT_TRUE(r->GetFormat(&f));
  EXPECT_EQ(f, CDataFormat(CODING_Mulaw, 8000, 8, 1));
  long tenths = 0;
  EXPECT_TRUE(r->GetLength(&tenths, UNITS_Tenths));
  // 3200 bytes at 8000 bytes per second are 0.4 seconds, or 4 tenths. Starting at 2 tenths skips
  // 1600 bytes, which is where the expected audio begins.
  EXPECT_EQ(tenths, 4);
  r->SetStartPos(2, UNITS_Tenths);
  EXPECT_EQ(ReadAll(*r, 333), Bytes(audio.begin() + 1600, audio.end()));
}

TEST_F(WaveFileTest, UnclosedRecordingKeepsPlaceholdersAndStillReads) {
  const std::string path = Path("open.wav");
  // This stream stays in scope to the end of the test, so the file is examined and read while the
  // recording is still open.
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, CDataFormat(CODING_Linear, 8000, 8, 1), true));
  long written = 0;
  const Bytes audio = Pattern(100);
  ASSERT_TRUE(s->Write(audio.data(), 100, &written));
  const Bytes file = ReadBytes(path);
  ASSERT_EQ(file.size(), 146u);
  EXPECT_EQ(LE32(file, 4), 0xAABBCCDDu);
  EXPECT_EQ(LE32(file, 42), 0x11223344u);
  StreamRef r;
  ASSERT_TRUE(CStreamMgr::OpenFile(&r.s, path.c_str(), FILETYPE_Wave, CDataFormat(), false));
  // The placeholder in the data size field is far larger than the file, yet the reader must
  // deliver just the 100 bytes that are there.
  EXPECT_EQ(ReadAll(*r, 64), audio);
}

struct HeaderCase {
  const char* what;
  Bytes file;
  int code;        // 0: accepted
  size_t offset;   // data offset when accepted
  size_t size;     // data size when accepted
};

std::vector<HeaderCase> HeaderCases() {
  const Bytes data = MediaEnv::Pattern(10);
  Bytes list(6, 'x');
  std::vector<HeaderCase> v;
  // Wraps the chunks in a WAVE form. Cases that need another form or no RIFF head at all are
  // pushed onto v directly.
  auto add = [&](const char* what, const Bytes& chunks, int code, size_t offset = 0, size_t size = 0) {
    v.push_back({what, Riff(chunks), code, offset, size});
  };
  Bytes c;
  Chunk(c, "fmt ", Fmt(16, 0));
  Chunk(c, "data", data);
  // The data starts at 12 + 8 + 16 + 8 = 44; each further byte of fmt body moves it by one.
  add("16-byte fmt", c, 0, 44, 10);
  c.clear();
  Chunk(c, "fmt ", Fmt(18, 0));
  Chunk(c, "data", data);
  add("18-byte fmt", c, 0, 46, 10);
  c.clear();
  Chunk(c, "fmt ", Fmt(20, 0));
  Chunk(c, "data", data);
  // An extra size of 0 accounts for 18 of the 20 bytes, so the chunk is refused. The next case
  // declares 2 extra bytes, 18 + 2 = 20, and is accepted.
  add("20-byte fmt without extra size", c, 5);
  c.clear();
  Chunk(c, "fmt ", Fmt(20, 2));
  Chunk(c, "data", data);
  add("20-byte fmt with its extra size", c, 0, 48, 10);
  c.clear();
  Chunk(c, "LIST", list);
  Chunk(c, "fmt ", Fmt(16, 0));
  Chunk(c, "fact", Bytes(3, 1));
  Chunk(c, "data", data);
  // The terms are the RIFF head, LIST (8 + 6), fmt (8 + 16), fact (8 + 3 + 1 pad byte) and the
  // data chunk's head, 70 in all. A reader that didn't skip the pad byte would look for the data
  // chunk one byte early.
  add("extra chunks, one of odd size", c, 0, 12 + 14 + 24 + 12 + 8, 10);
  c.clear();
  Chunk(c, "fmt ", Fmt(16, 0));
  Chunk(c, "data", Bytes(7, 9));
  add("odd data size", c, 0, 44, 7);
  c.clear();
  Chunk(c, "fmt ", Fmt(16, 0));
  Chunk(c, "data", data, 5000);
  // The chunk declares 5000 bytes but 10 follow, so the reported size is cut to what the file
  // holds.
  add("data chunk beyond the end of the file", c, 0, 44, 10);
  c.clear();
  Chunk(c, "data", data);
  add("no fmt chunk", c, 4);
  c.clear();
  Chunk(c, "fmt ", Fmt(16, 0));
  add("no data chunk", c, 7);
  c.clear();
  Chunk(c, "fmt ", Fmt(16, 0));
  // Leaves 10 of the 16 declared fmt bytes. The RIFF size is worked out after the cut, so the fmt
  // chunk is the one part that is inconsistent.
  c.resize(c.size() - 6);
  add("truncated inside fmt", c, 5);
  c.clear();
  Chunk(c, "fmt ", Fmt(16, 0));
  Chunk(c, "data", data);
  v.push_back({"other RIFF form", Riff(c, "AVI "), 3, 0, 0});
  v.push_back({"not RIFF", MediaEnv::Pattern(60), 3, 0, 0});
  v.push_back({"empty file", Bytes(), 3, 0, 0});
  return v;
}

TEST_F(WaveFileTest, HeadersOfOddFiles) {
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("odd.wav");
    WriteBytes(path, c.file);
    StreamRef s;
    // Opening is expected to succeed even for a refused header; the error shows when the offset or
    // the size is asked for.
    ASSERT_TRUE(CStreamMgr::OpenFile(&s.s, path.c_str(), FILETYPE_Wave, CDataFormat(), false));
    long offset = -1, size = -1;
    const bool ok = s->GetBytesOffset(&offset) && s->GetByteCount(&size);
    if (c.code != 0) {
      EXPECT_FALSE(ok);
      ExpectError("wavefilestream", c.code, "'" + path + "'");
      continue;
    }
    ASSERT_TRUE(ok) << LastText();
    EXPECT_EQ(offset, static_cast<long>(c.offset));
    EXPECT_EQ(size, static_cast<long>(c.size));
    CDataFormat f;
    ASSERT_TRUE(s->GetFormat(&f));
    EXPECT_EQ(f, CDataFormat(CODING_Linear, 8000, 8, 1));
    // Reading must start at the data offset and stop at the data size, so the pad byte after 7
    // bytes of data is not returned.
    EXPECT_EQ(ReadAll(*s, 4), Bytes(c.file.begin() + static_cast<long>(c.offset),
                                    c.file.begin() + static_cast<long>(c.offset + c.size)));
  }
}

}  // namespace
