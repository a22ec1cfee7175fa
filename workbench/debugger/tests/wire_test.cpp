// The two wire formats both sides share: the server's calls and the KDM
// messages, each read back as written and refused when they do not fit.
#include <gtest/gtest.h>

#include "debugwire/calls.h"
#include "debugwire/kdm.h"

namespace {

using dbgwire::Method;
using dbgwire::Text;
using dbgwire::TextList;
using dbgwire::Value;

// A failed Encode is only noted here; the caller still gets the bytes, whatever they hold.
std::vector<std::uint8_t> Encoded(const dbgwire::Request& r) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(dbgwire::Encode(r, bytes));
  return bytes;
}

TEST(DebugCalls, RequestsAndRepliesReadBackAsWritten) {
  // The edges are a default Text beside an empty one, an empty entry between two others, an empty
  // list, negative numbers and no arguments at all.
  const dbgwire::Request requests[] = {
      {Method::StartPymThread, {Text{u"app.pym"}}},
      {Method::DebuggerStart, {Text{}, std::int32_t{-5}}},
      {Method::LoadTask, {Text{u"prog"}, TextList{{u"a", u"", u"c"}}, std::int32_t{1}}},
      {Method::StartTask, {Text{u""}, TextList{}}},
      {Method::SetBreakPoint, {std::int32_t{2}, std::int32_t{0}, std::int32_t{105}, std::int32_t{0}}},
      {Method::GetArrayValue, {std::int32_t{1}, std::int32_t{2}, std::int32_t{-3}}},
      {Method::DebuggerStop, {}},
  };
  for (const auto& r : requests) {
    auto back = dbgwire::DecodeRequest(Encoded(r));
    ASSERT_TRUE(back) << dbgwire::FindMethod(static_cast<std::uint32_t>(r.method))->name;
    EXPECT_EQ(back->method, r.method);
    EXPECT_EQ(back->args, r.args);
  }
  // The out value goes with the method, not with success: GetOption with 20 and Create with -1
  // still carry theirs, while ResumeTask has none.
  const dbgwire::Reply replies[] = {
      {Method::GetVarValue, 0, Value{Text{u"3"}}},
      {Method::GetOption, 20, Value{std::int32_t{1}}},
      {Method::ResumeTask, 902, std::nullopt},
      {Method::Create, -1, Value{Text{u"Could not initialize QEL debugger"}}},
      {Method::Create, 0, Value{Text{}}},
  };
  for (const auto& r : replies) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(dbgwire::Encode(r, bytes));
    auto back = dbgwire::DecodeReply(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->method, r.method);
    EXPECT_EQ(back->result, r.result);
    EXPECT_EQ(back->out, r.out);
  }
}

// Encode must refuse what the other side could not decode, and DecodeRequest must refuse damaged
// bytes by itself, so both directions are tried.
TEST(DebugCalls, WhatDoesNotMatchTheMethodTableIsRefused) {
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(dbgwire::Encode(dbgwire::Request{Method::ResumeTask, {Text{u"0"}}}, bytes)) << "a text for a number";
  EXPECT_FALSE(dbgwire::Encode(dbgwire::Request{Method::ResumeTask, {}}, bytes)) << "an argument short";
  EXPECT_FALSE(dbgwire::Encode(dbgwire::Reply{Method::GetOption, 0, std::nullopt}, bytes)) << "no out value";
  EXPECT_FALSE(dbgwire::Encode(dbgwire::Request{Method::StartPymThread, {Text{std::u16string(200000, u'x')}}}, bytes))
      << "longer than a message may be";

  // The offsets used below follow from these arguments: the method at 0, the length of "p" at 4,
  // its one UTF-16 unit at 8, the list count at 10 and the length of "a" at 14. A longer name here
  // would shift the later ones.
  std::vector<std::uint8_t> good = Encoded({Method::LoadTask, {Text{u"p"}, TextList{{u"a"}}, std::int32_t{0}}});
  // Gives a copy of 'good' with four bytes replaced, lowest byte first: 1000 is 0x3E8 and becomes
  // E8 03 00 00.
  auto with = [&good](std::size_t at, std::uint32_t word) {
    std::vector<std::uint8_t> b = good;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(word >> (8 * k));
    return b;
  };
  // Bytes left over after the last argument are refused too.
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  const std::vector<std::uint8_t> bad[] = {
      {}, {good.begin(), good.end() - 1}, longer,
      with(0, 99), with(0, 0),   // no such method; Create is no request
      with(4, 1000),             // a name longer than the bytes
      with(10, 0x10000000),      // a list count the bytes cannot hold
      with(14, dbgwire::kNull),  // a null text inside a list
  };
  // The printed size tells the first three cases apart; the five made by with() all have the size
  // of 'good'.
  for (const auto& b : bad) EXPECT_FALSE(dbgwire::DecodeRequest(b)) << b.size();
}

TEST(KdmMessages, EachTypeReadsBackAsBuilt) {
  std::string why;
  // The Body is made from a pointer into the message, so each message below is kept in a variable
  // of its own while it is parsed.
  auto body = [](const std::vector<std::uint8_t>& m) {
    kdm::Header h = kdm::ReadHeader(m.data());
    EXPECT_EQ(h.magic, kdm::kMagic);
    EXPECT_EQ(h.length, m.size() - kdm::kHeaderBytes);
    return kdm::Body(m.data() + kdm::kHeaderBytes, h.length);
  };
  auto stopMessage = kdm::BuildStop(kdm::kTypeStepStop, {3, 1234, 0});
  auto stop = kdm::ParseStop(body(stopMessage), why);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->task, 3);
  EXPECT_EQ(stop->offset, 1234);
  EXPECT_EQ(stop->inBody, 0);

  // Each task is program, state and offset. The last names program 5 of a list of two; the parser
  // refuses such an index (program_out_of_list in the reader's tests), so the builder has to write
  // -1 instead.
  kdm::TaskList list{{u"/p/a.kx", std::u16string(300, u'n')}, {{0, 2, 105}, {-1, 6, 0}, {1, 1, 0}, {5, 1, 0}}};
  auto listMessage = kdm::BuildTaskList(list);
  auto back = kdm::ParseTaskList(body(listMessage), why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->programs[0], u"/p/a.kx");
  EXPECT_EQ(back->programs[1], std::u16string(260, u'n')) << "cut to its field";
  ASSERT_EQ(back->tasks.size(), 4u);
  EXPECT_EQ(back->tasks[0].offset, 105);
  EXPECT_EQ(back->tasks[3].program, -1) << "a program not in the list is none";

  // The second frame has no call offset and no arguments, and the first has an empty argument,
  // which must come back as an entry and not vanish.
  kdm::DebugEvent event{2, u"text", 4, 7, 9, 300, {{88, {u"x", u""}}, {-1, {}}}};
  auto eventMessage = kdm::BuildDebugEvent(event);
  auto e = kdm::ParseDebugEvent(body(eventMessage), why);
  ASSERT_TRUE(e) << why;
  EXPECT_EQ(e->text, u"text");
  EXPECT_EQ(e->task, 4);
  EXPECT_EQ(e->number, 7);
  EXPECT_EQ(e->index, 9);
  EXPECT_EQ(e->offset, 300);
  ASSERT_EQ(e->frames.size(), 2u);
  EXPECT_EQ(e->frames[0].args, (std::vector<std::u16string>{u"x", u""}));
  EXPECT_EQ(e->frames[1].callOffset, -1);
}

TEST(KdmMessages, AnEventKeepsToTheLargestBody) {
  // The text alone is 3145728 UTF-16 units, or 6291456 bytes, and the argument another 1048576
  // units.
  kdm::DebugEvent event{1, std::u16string(3u << 20, u'v'), 0, 0, 0, 0, {{5, {std::u16string(1u << 20, u'a')}}}};
  auto m = kdm::BuildDebugEvent(event);
  // An exact size, not an upper limit: the text gets the room first and takes all there is.
  EXPECT_EQ(m.size(), kdm::kHeaderBytes + kdm::kMaxBody) << "the text is cut to fill the body";
  std::string why;
  auto e = kdm::ParseDebugEvent({m.data() + kdm::kHeaderBytes, m.size() - kdm::kHeaderBytes}, why);
  ASSERT_TRUE(e) << why;
  EXPECT_FALSE(e->text.empty());
  // The frame and its argument's entry survive the cut, only without characters, so the counts
  // still agree and the body parses.
  EXPECT_TRUE(e->frames[0].args[0].empty()) << "no room was left for the argument";
}

}  // namespace
