// The event pump over the simulated event library: attachments per handle,
// event reading and cutting, and clones that own what the vendor pointed at.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "sim/srl_scenario.h"
#include "sim_libs.h"
#include "test_support.h"
#include "srldev.h"

namespace {

// Posts events into a simulated event library and checks what attached CR4SrlDev objects pass on,
// then checks how CSrlEvent copies the blocks its pointers lead to. The simulation's control
// functions are looked up by name into one shared table, which the pump tests call through. A pump
// test attaches a Sink to a handle, posts, drains, and only then reads the recorded events. The
// clone and text tests build a CSrlEvent by hand and need no attachment.
struct SimControl {
  bool (*post)(long, long, const void*, long);
  bool (*postGc)(const METAEVENT*);
  void (*setLastErr)(long, long);
  int (*handlerCount)(long);
  bool (*drain)(long);
  void (*reset)();
  int (*enbhdlr)(long, unsigned long, SRL_HANDLER);
  int (*dishdlr)(long, unsigned long, SRL_HANDLER);
};

// F is deduced from the field passed in, so the cast always matches that field's declared
// signature. A name the library does not export leaves the field null.
template <class F>
void Bind(HMODULE lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(GetProcAddress(lib, name));
}

// A copy of one delivered event, made inside the callback so that a test can examine it after the
// callback has returned.
struct Received {
  int type, device, length, lastError;
  std::vector<unsigned char> data;
  std::vector<uint32_t> list;  // conference list the delivered record points to
  // Kept only to compare addresses; the list contents are read from the copy above.
  const uint32_t* listPtr;
};

struct Sink {
  std::mutex mutex;
  std::vector<Received> events;

  // The user pointer is the Sink given to Attach. The record is built before the lock is taken, so
  // the mutex covers only the push.
  static void OnEvent(void* user, const CSrlEvent& ev) {
    auto* sink = static_cast<Sink*>(user);
    Received r{ev.Type, ev.Device, ev.Length, ev.LastError, {}, {}, nullptr};
    if (ev.Length > 0) r.data.assign(ev.Data, ev.Data + ev.Length);
    // For these types the data bytes hold a CNF_LIST_INFO. It is copied out of the byte buffer
    // first, then the array it points to is copied while the callback is still running.
    if (CSrlEvent::IsCnfListType(ev.Type)) {
      CNF_LIST_INFO info;
      std::memcpy(&info, ev.Data, sizeof info);
      r.listPtr = info.pList;
      r.list.assign(info.pList, info.pList + info.unCount);
    }
    std::lock_guard lock(sink->mutex);
    sink->events.push_back(std::move(r));
  }
};

class SrlPump : public ::testing::Test {
 protected:
  // The order matters: InstallTestClient puts the test libraries at the front of the library path,
  // and UseSimLibsFirst must then put the simulated ones ahead of them before LoadLibrary searches
  // it.
  static void SetUpTestSuite() {
    probe = velimtest::InstallTestClient();
    velimtest::UseSimLibsFirst();
    HMODULE lib = LoadLibrary("LIBSRLMT.DLL");
    ASSERT_NE(lib, nullptr);
    Bind(lib, "simsrl_post", sim.post);
    Bind(lib, "simsrl_post_gc", sim.postGc);
    Bind(lib, "simsrl_set_lasterr", sim.setLastErr);
    Bind(lib, "simsrl_handler_count", sim.handlerCount);
    Bind(lib, "simsrl_drain", sim.drain);
    Bind(lib, "simsrl_reset", sim.reset);
    Bind(lib, "sr_enbhdlr", sim.enbhdlr);
    Bind(lib, "sr_dishdlr", sim.dishdlr);
  }
  // The null checks stop a test whose suite setup failed before it calls through an unbound
  // pointer. The probe's counters run on across tests, so their values are noted here and tests
  // compare against them.
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(sim.reset, nullptr);
    sim.reset();
    warningsBefore = probe->warnings;
    errorsBefore = probe->errors;
  }
  // Each test that posts events calls this before it reads its sink, because the sinks are read
  // without taking their mutex.
  void Drain() { ASSERT_TRUE(sim.drain(5000)); }

  static ClientProbe* probe;
  static SimControl sim;
  int warningsBefore = 0;
  int errorsBefore = 0;
};
ClientProbe* SrlPump::probe = nullptr;
SimControl SrlPump::sim{};

TEST_F(SrlPump, SharedHandleRegistersTheHandlerOnce) {
  Sink a, b;
  CR4SrlDev first, second;
  ASSERT_TRUE(first.Attach(Sink::OnEvent, &a, 11, nullptr, 0));
  ASSERT_TRUE(second.Attach(Sink::OnEvent, &b, 11, nullptr, 0));
  // Two attachments on handle 11 still make one registration. It stays while either is attached
  // and goes to 0 only after the second Detach.
  EXPECT_EQ(sim.handlerCount(11), 1);
  EXPECT_EQ(second.GetSrlHandle(), 11);
  sim.post(11, 0x81, "\x01\x02\x03\x04", 4);
  Drain();
  ASSERT_EQ(a.events.size(), 1u);
  ASSERT_EQ(b.events.size(), 1u);
  EXPECT_EQ(b.events[0].length, 4);
  EXPECT_EQ(b.events[0].data[3], 4);

  ASSERT_TRUE(first.Detach());
  EXPECT_EQ(first.GetSrlHandle(), -1);
  EXPECT_EQ(sim.handlerCount(11), 1) << "the second attachment still listens";
  sim.post(11, 0x81, nullptr, 0);
  Drain();
  // The detached sink stays at one event while the other rises to two.
  EXPECT_EQ(a.events.size(), 1u);
  EXPECT_EQ(b.events.size(), 2u);
  ASSERT_TRUE(second.Detach());
  EXPECT_EQ(sim.handlerCount(11), 0);
}

TEST_F(SrlPump, TypeListFiltersEvents) {
  Sink s;
  CR4SrlDev dev;
  const int types[] = {0x81};
  ASSERT_TRUE(dev.Attach(Sink::OnEvent, &s, 12, types, 1));
  // The unwanted type is posted first, so if it slipped through it would show up as events[0] as
  // well as in the count.
  sim.post(12, 0x82, nullptr, 0);
  sim.post(12, 0x81, nullptr, 0);
  Drain();
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].type, 0x81);
  EXPECT_EQ(s.events[0].lastError, 0);
}

TEST_F(SrlPump, TooManyEventTypesRefused) {
  CR4SrlDev dev;
  // One entry more than the 32 that fit is refused as a whole: the handle stays -1 and no handler
  // is registered. The null user pointer is never used, since nothing is delivered.
  int types[33] = {};
  EXPECT_FALSE(dev.Attach(Sink::OnEvent, nullptr, 13, types, 33));
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("r4srldev", 20));
  EXPECT_EQ(dev.GetSrlHandle(), -1);
  EXPECT_EQ(sim.handlerCount(13), 0);
}

TEST_F(SrlPump, UnknownHandleWarnsAndReachesNoOne) {
  Sink s;
  CR4SrlDev dev;
  ASSERT_TRUE(dev.Attach(Sink::OnEvent, &s, 14, nullptr, 0));
  // The pump's handler also hears handle 99, which nothing attached.
  ASSERT_EQ(sim.enbhdlr(99, EV_ANYEVT, &CR4SrlDev::EventHandler), 0);
  sim.post(99, 0x81, nullptr, 0);
  Drain();
  // The test registered handle 99 directly, outside any attachment, so it also has to remove that
  // registration itself.
  sim.dishdlr(99, EV_ANYEVT, &CR4SrlDev::EventHandler);
  EXPECT_TRUE(s.events.empty());
  EXPECT_EQ(probe->warnings, warningsBefore + 1);
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("r4srldev", 18));
  EXPECT_NE(std::strstr(probe->lastText, "unknown device handle 99"), nullptr) << probe->lastText;
}

// One kind of event: globalCall selects postGc instead of post, and warning is the r4srldev
// message number expected for the cut.
struct CutCase {
  const char* name;
  bool globalCall;
  int type;
  int warning;
};

class OversizedEvent : public SrlPump, public ::testing::WithParamInterface<CutCase> {};

TEST_P(OversizedEvent, CutToSixtyFourBytesWithWarning) {
  const CutCase& c = GetParam();
  Sink s;
  CR4SrlDev dev;
  ASSERT_TRUE(dev.Attach(Sink::OnEvent, &s, 15, nullptr, 0));
  unsigned char data[70];
  // Each byte holds its own index, so byte 63 of the result tells which part was kept: 63 means
  // the first 64 bytes, whereas the last 64 would end in 69.
  for (int i = 0; i < 70; ++i) data[i] = static_cast<unsigned char>(i);
  if (c.globalCall) {
    METAEVENT meta{};
    meta.evtdev = 15;
    meta.evttype = c.type;
    meta.evtdatap = data;
    meta.evtlen = 70;
    sim.postGc(&meta);
  } else {
    sim.post(15, c.type, data, 70);
  }
  Drain();
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].type, c.type);
  EXPECT_EQ(s.events[0].length, 64);
  ASSERT_EQ(s.events[0].data.size(), 64u);
  EXPECT_EQ(s.events[0].data[63], 63);
  EXPECT_EQ(probe->warnings, warningsBefore + 1);
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("r4srldev", c.warning));
}

// The name function labels each case by its kind instead of a number, so names must be unique and
// made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Kinds, OversizedEvent,
                         ::testing::Values(CutCase{"GlobalCall", true, 0x803, 16},
                                           CutCase{"Conference", false, 0xC001, 21},
                                           CutCase{"Plain", false, 0x81, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SrlPump, ErrorEventsCarryTheLastError) {
  Sink s;
  CR4SrlDev dev;
  ASSERT_TRUE(dev.Attach(Sink::OnEvent, &s, 16, nullptr, 0));
  // The error is set once, before all three posts on the same handle, so only the event type
  // decides whether 77 or 0 is delivered.
  sim.setLastErr(16, 77);
  sim.post(16, 0x81, nullptr, 0);
  sim.post(16, 0x89, nullptr, 0);
  sim.post(16, 0xC001, nullptr, 0);
  Drain();
  ASSERT_EQ(s.events.size(), 3u);
  EXPECT_EQ(s.events[0].lastError, 0);
  EXPECT_EQ(s.events[1].lastError, 77);
  EXPECT_EQ(s.events[2].lastError, 77);
}

TEST_F(SrlPump, ConferenceListIsDuplicated) {
  Sink s;
  CR4SrlDev dev;
  ASSERT_TRUE(dev.Attach(Sink::OnEvent, &s, 17, nullptr, 0));
  // The array and record are locals that must outlive Drain, because the posted record still holds
  // a pointer to talkers.
  uint32_t talkers[3] = {5, 6, 7};
  CNF_LIST_INFO info{1, 3, talkers};
  sim.post(17, 0xC00F, &info, sizeof info);
  Drain();
  ASSERT_EQ(s.events.size(), 1u);
  // The receiver must see a different array with equal contents.
  EXPECT_NE(s.events[0].listPtr, talkers);
  EXPECT_EQ(s.events[0].list, (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_EQ(info.pList, talkers) << "the vendor's record is untouched";
}

// A GlobalCall extension block as the vendor lays it out.
std::vector<unsigned char> ExtensionBlock(uint8_t id, uint16_t size) {
  // The size is the offset of the parameter data plus the data itself, with one spare zero byte at
  // the end. For 40 data bytes that is the offset plus 41.
  std::vector<unsigned char> block(offsetof(EXTENSIONEVTBLK, parmblk.parm_data_buf) + size + 1);
  auto* ext = reinterpret_cast<EXTENSIONEVTBLK*>(block.data());
  ext->ext_id = id;
  ext->parmblk.parm_data_size = size;
  for (int i = 0; i < size; ++i) ext->parmblk.parm_data_buf[i] = static_cast<uint8_t>(i * 3);
  return block;
}

TEST(SrlEventClone, ExtensionEventOwnsItsBlock) {
  std::vector<unsigned char> block = ExtensionBlock(9, 40);
  CSrlEvent ev;
  ev.Type = GCEV_EXTENSION;
  ev.Device = 3;
  // With no inline data, the extension block is reachable only through Meta.extevtdatap, which is
  // what Clone has to follow.
  ev.Length = 0;
  ev.Meta.extevtdatap = block.data();
  CEvent* clone = nullptr;
  ASSERT_TRUE(ev.Clone(&clone));
  auto* copy = static_cast<CSrlEvent*>(clone);
  EXPECT_TRUE(copy->OwnsExtension);
  EXPECT_FALSE(ev.OwnsExtension);
  ASSERT_NE(copy->Meta.extevtdatap, block.data());
  // A snapshot is kept and the source zeroed, so the checks below pass only if the clone has its
  // own bytes.
  std::vector<unsigned char> before = block;
  std::fill(block.begin(), block.end(), 0);
  auto* ext = static_cast<const EXTENSIONEVTBLK*>(copy->Meta.extevtdatap);
  EXPECT_EQ(ext->ext_id, 9);
  const uint16_t size = ext->parmblk.parm_data_size;  // a packed field: read by value
  EXPECT_EQ(size, 40);
  // The comparison leaves out the spare byte that ExtensionBlock adds after the data.
  EXPECT_EQ(std::memcmp(ext, before.data(), before.size() - 1), 0);

  CEvent* second = nullptr;
  ASSERT_TRUE(copy->Clone(&second)) << "a clone of a clone copies again";
  EXPECT_NE(static_cast<CSrlEvent*>(second)->Meta.extevtdatap, copy->Meta.extevtdatap);
  // Both clones can be deleted because each holds a separate block; a shared one would be freed
  // twice.
  delete clone;
  delete second;
}

TEST(SrlEventClone, ReroutingRecordCopiedIntoOneBlock) {
  unsigned char block[] = {2, 0, 0x11, 0x22};  // a size word and its two data bytes
  auto& parm = *reinterpret_cast<GC_PARM_BLK*>(block);
  char number[] = "5551234";
  GC_REROUTING_INFO info{};
  info.rerouting_num = number;
  std::strcpy(info.rerouting_addr, "addr");
  info.parmblkp = &parm;
  CSrlEvent ev;
  ev.Type = GCEV_REQ_XFER;
  ev.Meta.extevtdatap = &info;
  CSrlEvent copy;
  ASSERT_TRUE(copy.CopyFrom(ev));
  auto* out = static_cast<GC_REROUTING_INFO*>(copy.Meta.extevtdatap);
  ASSERT_NE(out, &info);
  // Changing the source after the copy shows that the number string was duplicated and not merely
  // pointed to.
  number[0] = 'X';
  EXPECT_STREQ(out->rerouting_num, "5551234");
  EXPECT_STREQ(out->rerouting_addr, "addr");
  EXPECT_NE(out->parmblkp, &parm);
  EXPECT_EQ(uint16_t{out->parmblkp->parm_data_size}, 2);
}

// Each pair is an event type and the srlevent message number expected when its parameter block is
// too large.
class ExtensionLimit : public SrlPump, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ExtensionLimit, OversizedParameterBlockFailsTheClone) {
  auto [type, code] = GetParam();
  // The buffer has room for the header and all 8193 claimed bytes, so the size field never
  // promises more than is there.
  std::vector<unsigned char> block(16384, 0);
  GC_PARM_BLK* parm;
  GC_REROUTING_INFO info{};
  if (type == GCEV_EXTENSION) {
    auto* ext = reinterpret_cast<EXTENSIONEVTBLK*>(block.data());
    parm = &ext->parmblk;
  } else {
    parm = reinterpret_cast<GC_PARM_BLK*>(block.data());
  }
  parm->parm_data_size = 8193;
  info.parmblkp = parm;
  CSrlEvent ev;
  ev.Type = type;
  // The transfer type reaches the parameter block through the rerouting record's parmblkp; the
  // other types point straight at the block.
  ev.Meta.extevtdatap = type == GCEV_INIT_XFER ? static_cast<void*>(&info) : block.data();
  CEvent* clone = nullptr;
  EXPECT_FALSE(ev.Clone(&clone));
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("srlevent", code));
  // The same event is cloned again with the size lowered by one, which pins the limit: 8193 fails
  // and leaves the pointer null, 8192 succeeds.
  parm->parm_data_size = 8192;
  ASSERT_TRUE(ev.Clone(&clone)) << "the limit itself is allowed";
  delete clone;
}

INSTANTIATE_TEST_SUITE_P(Types, ExtensionLimit,
                         ::testing::Values(std::pair{GCEV_EXTENSION, 3}, std::pair{GCEV_INIT_XFER, 8},
                                           std::pair{0x840, 6}));

TEST(SrlEventText, ParamsAndDescribe) {
  CSrlEvent ev;
  ev.Type = 0x81;
  ev.Device = 4;
  ev.Length = 4;
  int32_t word = 0x1234;
  // The fourth parameter is read from the first four data bytes, so 0x1234 stored here comes back
  // in p[3].
  std::memcpy(ev.Data, &word, 4);
  int p[4];
  ASSERT_TRUE(ev.GetParams(&p[0], &p[1], &p[2], &p[3]));
  EXPECT_EQ(p[0], 0x81);
  EXPECT_EQ(p[1], 4);
  EXPECT_EQ(p[2], 4);
  EXPECT_EQ(p[3], 0x1234);
  int needed = 0;
  // A null buffer of size 0 is a valid way to ask for the size needed.
  EXPECT_TRUE(ev.Describe(nullptr, 0, &needed));
  EXPECT_EQ(needed, 128);
  // Ten bytes hold nine characters and the terminator, so the text is cut to "Event Inv" and the
  // call still succeeds.
  char text[10];
  ASSERT_TRUE(ev.Describe(text, sizeof text, &needed));
  EXPECT_STREQ(text, "Event Inv");
}

}  // namespace
