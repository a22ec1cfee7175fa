// Records reserved for the partitions of PART.PAR: programs and tasks of the
// named programs take them, everything else gets ordinary records, shortages
// are warnings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine_fixture.h"
#include "partition.h"

namespace {

// One partition as the tests describe it. The numbers are written as 16-bit values, so each must
// stay below 65536; the name "*" stands for programs that no other partition names.
struct Part {
  unsigned varBytes, stackBytes, descBytes, codeBytes, tasks;
  std::vector<std::string> names;
};

// Writes the low byte first: 2000 is 0x07D0 and becomes D0 07. Bits above the sixteenth are
// dropped without notice.
void put16(std::string& b, unsigned v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}

// Builds the file in memory: six header words, a 15-byte record for each partition (seven words
// and a zero byte), one offset word for each name, then the names with their terminators. The
// caller passes 'total' itself, and it is not checked against the partitions' task counts.
std::string part_par(const std::vector<Part>& parts, unsigned total) {
  std::vector<std::string> names;
  for (const Part& p : parts) names.insert(names.end(), p.names.begin(), p.names.end());
  std::string b;
  for (unsigned v : {0x5050u, unsigned(parts.size()), unsigned(names.size()), total, 0u, 0u}) put16(b, v);
  unsigned first = 0;
  // 'first' is the index of a partition's first name in the joined list: with {"IVR", "MENU"} and
  // {"BIG"} the records get 0 and 2.
  for (const Part& p : parts) {
    for (unsigned v : {p.varBytes, p.stackBytes, p.descBytes, p.codeBytes, unsigned(p.names.size()), p.tasks, first})
      put16(b, v);
    b += '\0';
    first += static_cast<unsigned>(p.names.size());
  }
  // Offsets count from the start of the name block and include each terminator: IVR, MENU and BIG
  // lie at 0, 4 and 9.
  unsigned offset = 0;
  for (const std::string& n : names) {
    put16(b, offset);
    offset += static_cast<unsigned>(n.size() + 1);
  }
  for (const std::string& n : names) b += n + '\0';
  return b;
}

const char* kSmall = "dec var a : 10; enddec program a = 1; endprogram\n";

// An engine in this process with PART.PAR (when given) on its search path.
// Programs get a value stack small enough for the 16-bit partition sizes.
struct Slots {
  RunDir d;
  // The file has to be in place before PartParOnPymStart looks for it. The result of that call is
  // kept and not checked here, since one test expects the start to fail.
  explicit Slots(const std::string& partPar, int maxTasks = 8) {
    start_engine_in_process(d, "[Task]\nMaxCount=" + std::to_string(maxTasks) +
                                   "\n[GUI]\nStopIfNoTasks=0\n[KLC]\nStackSize=2000\nStackDepth=64\n[SearchPaths]\nPar=" +
                                   d.dir + "\n");
    if (!partPar.empty()) d.write("PART.PAR", partPar);
    EXPECT_TRUE(ProgOnPymStart());
    started = PartParOnPymStart();
  }
  // Undoes the start in reverse, partitions before programs, and stops the tasks last. The run
  // directory is a member, so it outlives all three calls.
  ~Slots() {
    PartParOnPymStop();
    ProgOnPymStop();
    TaskOnPymStop();
  }
  // A failed load is reported but does not end the test, and the caller then gets a null pointer.
  LoadedProgram* load(const std::string& name, const char* source = kSmall) {
    std::string kx = d.compile(name, source);
    LoadedProgram* p = nullptr;
    EXPECT_EQ(load_program(u16(kx.c_str()), &p), 0) << name;
    return p;
  }
  TaskContext* task(LoadedProgram* p) {
    TaskContext* t = nullptr;
    EXPECT_EQ(MakeTask(p, &t, -1), 0);
    return t;
  }
  bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
  // The engine may still hold lines in its buffer, so they are flushed before the file is read.
  std::string log() const {
    log_flush_all();
    return d.log();
  }
  bool started = false;
};

}  // namespace

TEST(PartitionSlots, NamedProgramsTakeTheirReservedRecords) {
  // The total of 3 is the 2 task slots for IVR plus 1 for "*". The second partition allows only 8
  // bytes of code, too few for the small program, while its other sizes are ample.
  Slots s(part_par({{2000, 4000, 100, 4000, 2, {"IVR"}}, {2000, 4000, 100, 8, 1, {"*"}}}, 3));
  ASSERT_TRUE(s.started);
  EXPECT_EQ(tasks_created(), 3) << "the task slots are made at start";
  LoadedProgram* ivr = s.load("ivr");
  EXPECT_EQ(ivr->partition, 0);
  TaskContext* first = s.task(ivr);
  TaskContext* second = s.task(ivr);
  EXPECT_EQ(first->partition, 0);
  EXPECT_EQ(second->partition, 0);
  EXPECT_NE(first, second);
  EXPECT_LT(first->number, 3);
  EXPECT_LT(second->number, 3);
  EXPECT_FALSE(s.logged("No task slot")) << s.log();
  TaskContext* third = s.task(ivr);
  EXPECT_EQ(third->partition, kNoPartition);
  // Numbers 0 to 2 belong to the reserved slots. The "*" partition's slot is still free, but a
  // task of ivr may not take it and gets the first ordinary number.
  EXPECT_EQ(third->number, 3);
  EXPECT_TRUE(s.logged("722 No task slot for ivr in partition")) << s.log();

  LoadedProgram* other = s.load("other");
  EXPECT_TRUE(s.logged("719 other in partition 1 but too big")) << s.log();
  EXPECT_EQ(other->partition, kNoPartition);
  TaskContext* otherTask = s.task(other);
  EXPECT_EQ(otherTask->partition, 1) << "its tasks still use the partition's task slot";
  EXPECT_FALSE(s.logged("not in PART.PAR")) << s.log();
}

TEST(PartitionSlots, ShortagesAreWarningsAndOrdinaryRecordsServe) {
  // IVR and MENU share a partition in which ivr takes the only program slot. BIG has room for just
  // 4 bytes of variables, so its two task slots exist but are too small.
  Slots s(part_par({{2000, 4000, 100, 4000, 1, {"IVR", "MENU"}}, {4, 4000, 100, 4000, 2, {"BIG"}}}, 3));
  ASSERT_TRUE(s.started);
  LoadedProgram* ivr = s.load("ivr");
  s.task(ivr);
  LoadedProgram* menu = s.load("menu");
  EXPECT_TRUE(s.logged("720 No free prog slots for menu in partition")) << s.log();
  EXPECT_EQ(menu->partition, kNoPartition);
  LoadedProgram* big = s.load("big");
  TaskContext* t = s.task(big);
  EXPECT_EQ(t->partition, kNoPartition);
  std::string log = s.log();
  std::size_t at = log.find("721 big too big for partition");
  ASSERT_NE(at, std::string::npos) << log;
  // Searching on from the first hit finds a second warning, since each of the two records tried is
  // reported.
  EXPECT_NE(log.find("721 big too big for partition", at + 1), std::string::npos) << "one per record";
  EXPECT_TRUE(s.logged("722 No task slot for big in partition"));
  s.load("stray");
  EXPECT_TRUE(s.logged("718 stray not in PART.PAR")) << s.log();
}

TEST(PartitionSlots, WithoutAFileNothingIsReservedOrWarned) {
  // With an empty text no PART.PAR is written, and the start has to succeed all the same.
  Slots s("");
  ASSERT_TRUE(s.started);
  EXPECT_EQ(tasks_created(), 0);
  TaskContext* t = s.task(s.load("ivr"));
  EXPECT_EQ(t->partition, kNoPartition);
  EXPECT_FALSE(s.logged("not in PART.PAR")) << s.log();
}

TEST(PartitionSlots, MoreSlotsThanTheTaskTableFailTheStart) {
  // The partition asks for 3 task slots while MaxCount is 2, so the reservation cannot fit and the
  // start reports failure.
  Slots s(part_par({{2000, 4000, 100, 4000, 3, {"IVR"}}}, 2), 2);
  EXPECT_FALSE(s.started);
}
