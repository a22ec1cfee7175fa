// The resource list's rows, column widths and button rules, without widgets.
#include "command_buttons.h"
#include "dialogs_fixture.h"
#include "resmgr_rows.h"

namespace {

// One entry of the table that stands in for the engine's script devices.
struct Held {
  RESTYPE type;
  int index;
  ScriptDevView view;
};

ScriptDevLookup lookup_of(std::vector<Held> held) {
  // The table is captured by value, so the lookup stays valid after the argument is gone. On a
  // match the view is copied out and the comma expression returns true; without one the view keeps
  // its defaults.
  return [held](RESTYPE type, int index, ScriptDevView* view) {
    for (const Held& h : held)
      if (h.type == type && h.index == index) return *view = h.view, true;
    return false;
  };
}

// The Media entry has index 0 on purpose: if the lookup ignored the type, the first fax would
// wrongly show task 7. The two rows and their names come from the simulated profile.
TEST(ResMgrRows, NamesOwnersAndStatesOfOneType) {
  const auto rows = resmgr_rows(RESTYPE_Fax, lookup_of({{RESTYPE_Fax, 1, {true, 3, DEVSTATE_Sending}},
                                                         {RESTYPE_Media, 0, {true, 7, DEVSTATE_Idle}}}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "SimFax0");
  EXPECT_EQ(rows[0].task, "None");
  EXPECT_EQ(rows[0].state, "");
  EXPECT_FALSE(rows[0].scriptsHold);
  EXPECT_EQ(rows[1].name, "SimFax1");
  EXPECT_EQ(rows[1].task, "3");
  EXPECT_EQ(rows[1].state, "Sending");
  EXPECT_TRUE(rows[1].scriptsHold);
}

// Separates use from ownership. Fax 0 is in use without an owner, so it shows its state but no
// task; fax 1 has owner 2 but is not in use, so neither its owner nor its state may appear.
TEST(ResMgrRows, OpenWithoutOwnerAndNotUsed) {
  const auto rows = resmgr_rows(RESTYPE_Fax, lookup_of({{RESTYPE_Fax, 0, {true, -1, DEVSTATE_Idle}},
                                                         {RESTYPE_Fax, 1, {false, 2, DEVSTATE_Idle}}}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].task, "None");
  EXPECT_EQ(rows[0].state, "Idle");
  EXPECT_EQ(rows[1].task, "None");
  EXPECT_EQ(rows[1].state, "");
}

// The simulated profile holds no trunks, so the list must come back empty.
TEST(ResMgrRows, TypeWithoutDevicesHasNoRows) {
  EXPECT_TRUE(resmgr_rows(RESTYPE_Trunk, lookup_of({})).empty());
}

TEST(ResMgrRows, ButtonsFollowTheSelection) {
  ResRow held, free;
  held.scriptsHold = true;
  EXPECT_TRUE(resmgr_buttons(&held).reset);
  EXPECT_FALSE(resmgr_buttons(&held).commands);
  EXPECT_FALSE(resmgr_buttons(&free).reset);
  EXPECT_TRUE(resmgr_buttons(&free).commands);
  // Without a selection neither action is offered.
  EXPECT_FALSE(resmgr_buttons(nullptr).reset || resmgr_buttons(nullptr).commands);
}

// Each case takes off the scroll bar and 4 pixels first: 820 leaves 800 and an eighth of 100,
// while 100 leaves 80 and an eighth of 10. The last case goes below zero, to -10, and must give
// zeros instead of negative widths.
TEST(ResMgrRows, ColumnsShareTheWidthInEighths) {
  const struct {
    int width, scroll;
    std::array<int, 4> want;
  } cases[] = {{820, 16, {100, 300, 100, 300}}, {100, 16, {10, 30, 10, 30}}, {10, 16, {0, 0, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(resmgr_column_widths(c.width, c.scroll), c.want) << c.width;
}

// Undefined differs from the busy states in one flag, and Opening and Closed allow nothing, not
// even a reset.
TEST(CommandButtons, MediaByState) {
  const struct {
    DEVSTATE state;
    MediaButtons want;
  } cases[] = {{DEVSTATE_Idle, {true, true, true}},         {DEVSTATE_Undefined, {false, true, true}},
               {DEVSTATE_Aborting, {false, false, true}},   {DEVSTATE_Playing, {false, false, true}},
               {DEVSTATE_Dialing, {false, false, true}},    {DEVSTATE_GettingDigits, {false, false, true}},
               {DEVSTATE_Opening, {false, false, false}},   {DEVSTATE_Closed, {false, false, false}}};
  // The state is printed on failure, since the loop's line number is the same for each case.
  for (const auto& c : cases) EXPECT_EQ(media_buttons(c.state), c.want) << c.state;
}

// Starts each expected set from all false and switches on only what the state allows, so a button
// wrongly enabled fails as surely as one missing.
TEST(CommandButtons, TrunkByState) {
  TrunkButtons idle{};
  idle.block = idle.close = idle.reset = true;
  // Routing adds Make Call to the idle set and changes nothing else there.
  TrunkButtons idleRouted = idle;
  idleRouted.makeCall = true;
  TrunkButtons ringing{};
  ringing.answer = ringing.reject = ringing.close = ringing.reset = true;
  // Shared by Connected, RemoteDisconnected and NoConnect: the call still has to be ended by
  // Disconnect in each of them.
  TrunkButtons connected{};
  connected.disconnect = connected.close = connected.reset = true;
  TrunkButtons blocked{};
  blocked.unblock = blocked.close = blocked.reset = true;
  TrunkButtons down{};
  down.close = down.reset = true;
  // While calling or disconnecting, Reset is the one way to step in; even Close is off.
  TrunkButtons busy{};
  busy.reset = true;
  const struct {
    DEVSTATE state;
    bool routed;
    TrunkButtons want;
  } cases[] = {{DEVSTATE_Idle, false, idle},          {DEVSTATE_Idle, true, idleRouted},
               {DEVSTATE_InboundRinging, true, ringing}, {DEVSTATE_Connected, true, connected},
               {DEVSTATE_RemoteDisconnected, false, connected}, {DEVSTATE_NoConnect, false, connected},
               {DEVSTATE_Blocked, false, blocked},    {DEVSTATE_NetworkDown, false, down},
               {DEVSTATE_Undefined, false, down},     {DEVSTATE_Calling, true, busy},
               {DEVSTATE_Disconnecting, false, busy}, {DEVSTATE_Opening, false, TrunkButtons{}}};
  // Only Idle is tried with both values of routed; the other states appear with one value each.
  for (const auto& c : cases) EXPECT_EQ(trunk_buttons(c.state, c.routed), c.want) << c.state;
}

}  // namespace
