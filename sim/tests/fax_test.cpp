// Fax resources: a send delivers its pages into the outbox, a receive writes
// what the far end offered, each with its phase and completion events.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "sim/board.h"
#include "tests/sim_test_support.h"
#include "vendor/fax.h"

namespace {

using simtest::EventLog;

// The tests build bitmap pages in memory, write them to a TIFF, pass that through the fax resource
// and read the result back to compare it bit for bit. A send is checked in the board's outbox, a
// receive in the file it was told to write. Both run asynchronously: the call only starts the
// transfer, and the test waits for its closing event in EventLog before it looks at page counts or
// files. A row of 1728 pixels at one bit each takes 216 bytes, the stride used throughout.
constexpr uint32_t kWidth = 1728, kStride = kWidth / 8;

struct Page {
  uint32_t rows = 0;
  std::string bits;  // rows of kStride bytes, a set bit is black
  std::string description;
};

// Pages of 'rows' rows, each page its own pattern.
std::vector<Page> MakePages(int count, uint32_t rows) {
  std::vector<Page> pages;
  // The seed changes with the page number, so pages that were swapped or sent twice would not
  // compare equal.
  for (int n = 0; n < count; ++n) pages.push_back({rows, simtest::Pattern(kStride * rows, 40 + n), ""});
  return pages;
}

// The assertion leaves only this function; the caller carries on with the failure recorded.
void WriteTiff(const std::string& path, const std::vector<Page>& pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  for (const Page& p : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Group 4 coding is lossless, so the pattern can be expected back unchanged.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rows);
    for (uint32_t r = 0; r < p.rows; ++r) TIFFWriteScanline(t, const_cast<char*>(p.bits.data()) + r * kStride, r, 0);
    // Closes the current page; the tags set after it belong to the next one, which is why all of
    // them are set again for each page.
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

// A file that cannot be opened gives an empty list, which the callers' size checks catch.
std::vector<Page> ReadTiff(const std::string& path) {
  std::vector<Page> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return pages;
  do {
    Page p;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.rows);
    char* text = nullptr;
    // The text belongs to libtiff, so it is copied before the next directory is read.
    if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &text) && text) p.description = text;
    // The row size is the constant, not the file's own width, so the pages read must be 1728
    // pixels wide.
    p.bits.resize(kStride * p.rows);
    for (uint32_t r = 0; r < p.rows; ++r) TIFFReadScanline(t, p.bits.data() + r * kStride, r, 0);
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return pages;
}

class Fax : public simtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    simboard::SetTimeScale(200);
    // The log is shared by all tests, and Types() compares its whole content in order; an event
    // left from an earlier test would break the comparison.
    EventLog::Get().Clear();
    fax = fx_open("dxxxB1C1", 0);
    ASSERT_GE(fax, 0);
    ASSERT_EQ(sr_enbhdlr(fax, EV_ANYEVT, EventLog::Handler), 0);
  }
  void TearDown() override {
    // The handler is registered under the device handle, so it is removed while that handle is
    // still open.
    sr_dishdlr(fax, EV_ANYEVT, EventLog::Handler);
    fx_close(fax);
    BoardTest::TearDown();
  }
  std::vector<long> Types() {
    std::vector<long> types;
    for (const simtest::SeenEvent& e : EventLog::Get().All()) types.push_back(e.type);
    return types;
  }
  int fax = -1;
};

TEST_F(Fax, ASendDeliversItsPagesToTheOutbox) {
  std::vector<Page> pages = MakePages(2, 40);
  std::string path = simtest::TempDir() + "/send.tif";
  WriteTiff(path, pages);
  int fd = dx_fileopen(path.c_str(), 0x8000, 0);
  ASSERT_GE(fd, 0);
  std::string note = "Meeting moved to Friday";
  int textFd = dx_fileopen(simtest::WriteTemp("note.txt", note).c_str(), 0x8000, 0);
  DF_IOTT table[2];
  fx_setiott(&table[0], fd, DF_TIFF, DFC_AUTO);
  fx_setiott(&table[1], textFd, DF_ASCII, DFC_EOP);
  // Set after fx_setiott() has filled the entry: IO_CONT says another entry follows, without which
  // the send would not go on to the text.
  table[0].io_type = IO_DEV | IO_CONT;
  // At real speed the send is surely still on when its state is read.
  simboard::SetTimeScale(1);
  ASSERT_EQ(fx_sendfax(fax, table, EV_ASYNC | DF_PHASEB | DF_PHASED), 0);
  EXPECT_EQ(ATFX_STATE(fax), CS_SENDFAX);
  simboard::SetTimeScale(200);
  ASSERT_TRUE(EventLog::Get().WaitFor(fax, TFX_FAXSEND));
  // Phase B comes once for the call and phase D once a page: two TIFF pages and the text page make
  // three.
  EXPECT_EQ(Types(), (std::vector<long>{TFX_PHASEB, TFX_PHASED, TFX_PHASED, TFX_PHASED, TFX_FAXSEND}));
  EXPECT_EQ(ATFX_PGXFER(fax), 3);
  std::vector<std::string> sent = simboard::FaxesSent("dxxxB1C1");
  ASSERT_EQ(sent.size(), 1u);
  std::vector<Page> out = ReadTiff(sent[0]);
  ASSERT_EQ(out.size(), 3u);
  // Only the TIFF pages have a pattern to compare; the third page is known by its description.
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(out[i].rows, pages[i].rows);
    EXPECT_TRUE(out[i].bits == pages[i].bits) << "page " << i + 1 << " differs";
  }
  EXPECT_EQ(out[2].description, note) << "a text entry travels as a page of its own";
  dx_fileclose(fd);
  dx_fileclose(textFd);
}

TEST_F(Fax, AReceiveWritesTheOfferedDocument) {
  std::vector<Page> pages = MakePages(3, 30);
  std::string offered = simtest::TempDir() + "/offered.tif";
  WriteTiff(offered, pages);
  // The third argument is the sender's wish to be polled, read back below as DFS_POLL.
  ASSERT_EQ(simboard::OfferFax(1, offered, true, "REMOTE 1"), "");
  std::string received = simtest::TempDir() + "/received.tif";
  ASSERT_EQ(fx_rcvfax(fax, received.c_str(), EV_ASYNC | DF_PHASEB), 0);
  ASSERT_TRUE(EventLog::Get().WaitFor(fax, TFX_FAXRECV)) << ATDV_ERRMSGP(fax);
  EXPECT_EQ(Types(), (std::vector<long>{TFX_PHASEB, TFX_FAXRECV})) << "phase D events were not asked for";
  EXPECT_EQ(ATFX_PGXFER(fax), 3);
  EXPECT_EQ(ATFX_PHDCMD(fax), DFS_POLL) << "the sender asked to be polled";
  char remote[32] = {};
  ASSERT_EQ(fx_getparm(fax, FC_REMOTEID, remote), 0);
  EXPECT_STREQ(remote, "REMOTE 1");
  std::vector<Page> out = ReadTiff(received);
  ASSERT_EQ(out.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(out[i].bits == pages[i].bits) << "page " << i + 1 << " differs";
}

TEST_F(Fax, AReceiveWithNobodySendingEndsWhenStopped) {
  std::string received = simtest::TempDir() + "/nothing.tif";
  // No document was offered, so this receive stays pending and holds the resource, which makes the
  // second one fail as busy.
  ASSERT_EQ(fx_rcvfax(fax, received.c_str(), EV_ASYNC), 0);
  int again = fx_rcvfax(fax, received.c_str(), EV_ASYNC);
  EXPECT_EQ(again, -1);
  EXPECT_EQ(ATDV_LASTERR(fax), EFX_BUSY);
  ASSERT_EQ(fx_stopch(fax, EV_ASYNC), 0);
  // A stopped receive ends with the error event, not TFX_FAXRECV, and the reason is in the last
  // error.
  ASSERT_TRUE(EventLog::Get().WaitFor(fax, TFX_FAXERROR));
  EXPECT_EQ(ATDV_LASTERR(fax), EFX_STOPPED);
  EXPECT_EQ(ATFX_PGXFER(fax), 0);
  EXPECT_EQ(ATFX_STATE(fax), CS_IDLE);
}

TEST_F(Fax, ABadTransferTableIsRefused) {
  int fd = dx_fileopen(simtest::WriteTemp("plain.txt", "not a TIFF").c_str(), 0x8000, 0);
  DF_IOTT entry;
  fx_setiott(&entry, fd, DF_TIFF, DFC_EOP);
  // The file opens without trouble; its content is refused by the call itself, so there is no
  // event to wait for.
  EXPECT_EQ(fx_sendfax(fax, &entry, EV_ASYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(fax), EFX_BADTIF);
  EXPECT_EQ(fx_sendfax(fax, nullptr, EV_ASYNC), -1);
  EXPECT_EQ(ATDV_LASTERR(fax), EFX_BADIOTT);
  EXPECT_EQ(ATFX_STATE(fax), CS_IDLE);
  EXPECT_TRUE(simboard::FaxesSent("dxxxB1C1").empty());
  dx_fileclose(fd);
}

}  // namespace
