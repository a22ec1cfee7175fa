// The CTI plug-in's exports: its function table, the binding of the engine's
// callbacks, the start and exit functions, the queued script functions and
// the ones that answer at once.
#include "commands.h"

#include "platform/text.h"

#include <cstdio>
#include <cstdlib>

using namespace cti;

namespace {

// The value every script function returns; only the engine thread calls them.
char g_result[256];

// Keeps at most 255 characters and cuts a longer text. The pointer returned is the shared
// g_result, so the answer lasts until the next script function writes there.
const char* result(const std::string& text) {
  std::snprintf(g_result, sizeof g_result, "%s", text.c_str());
  return g_result;
}

// Passes a task's end on to the channels and ignores other events. g_channels is tested because
// _finish sets it to null without unregistering this callback.
void on_task_notify(const rll::TaskNotify* n) {
  if (n && n->event == rll::kNotifyTaskEnd && g_channels) g_channels->ForgetTask(n->task);
}

// Suspends the task and queues the command; the command thread wakes the
// task with the result code.
const char* queue(CommandCode code, int argc, const char** argv) {
  if (!g_channels) return "";
  const CommandSpec& spec = kCommands[code];
  int task = g_engine.getpid();
  // The task is suspended before the command is posted: posted first, a quick command could finish
  // and wake the task before it slept.
  g_engine.suspend();
  // A queued command returns this empty text, as its real answer comes with the wake-up; without
  // the reset the previous call's answer would be returned.
  g_result[0] = 0;
  int rc;
  try {
    auto* record = new CommandRecord;
    std::string why;
    if (!FillRecord(spec, argc, argv, *record, why)) {
      delete record;
      Log(std::string("@E ") + spec.function + ", " + why);
      rc = -4;
    } else {
      // From a result of 1 on, the record belongs to the queue; below 1 it was not taken and is
      // freed here.
      rc = g_channels->AddCommand(task, code, record);
      if (rc < 1) delete record;
    }
  } catch (...) {
    Log(plat::Format("@E %s, Internal Exception Error:%d", spec.function, -1));
    rc = -1;
  }
  // Nothing was queued, so no command will wake the task: it is woken here with the same code that
  // is returned, such as "-4" for a text too long for its field.
  if (rc < 1) {
    std::snprintf(g_result, sizeof g_result, "%d", rc);
    g_engine.wakeup(task, g_result);
  }
  return g_result;
}

// The readers: a number, or the result code.
template <class Body>
const char* at_once(const char* function, Body body) {
  // These functions answer on the engine thread without the command queue. An exception becomes
  // "-1" here and does not reach the engine.
  if (!g_channels) return "";
  try {
    return result(body());
  } catch (...) {
    Log(plat::Format("@E %s, Internal Exception Error:%d", function, -1));
    return result("-1");
  }
}

int arg(int argc, const char** argv, int i) { return i < argc ? std::atoi(argv[i]) : 0; }

}  // namespace

// The name is pasted twice: HoldCall becomes the export ctiHoldCall and the code kHoldCall, which
// queue() uses as an index into kCommands. That table must therefore stand in the order of
// CommandCode.
#define CTI_QUEUED(name)                                                    \
  RLL_EXPORT const char* cti##name(int argc, const char** argv) {           \
    return queue(k##name, argc, argv);                                      \
  }
// A name added here needs its enumerator in CommandCode to compile, and a row in RLLInfo's table
// for the engine to learn of the function.
CTI_QUEUED(AddMonitor)
CTI_QUEUED(AnswerCall)
CTI_QUEUED(Assign)
CTI_QUEUED(AssociateData)
CTI_QUEUED(CancelCall)
CTI_QUEUED(ConferenceJoin)
CTI_QUEUED(ConsultationCall)
CTI_QUEUED(Deassign)
CTI_QUEUED(DeflectCall)
CTI_QUEUED(GetAgentStatus)
CTI_QUEUED(GetAllAgentsStates)
CTI_QUEUED(GetCallForward)
CTI_QUEUED(GetChannelInformation)
CTI_QUEUED(GetDoNotDisturb)
CTI_QUEUED(GetMessageWaiting)
CTI_QUEUED(GetMonitor)
CTI_QUEUED(GetRoutingEnable)
CTI_QUEUED(HangupCall)
CTI_QUEUED(HoldCall)
CTI_QUEUED(MakeCall)
CTI_QUEUED(MakePredictiveCall)
CTI_QUEUED(ParkCall)
CTI_QUEUED(PickupCall)
CTI_QUEUED(ReconnectHeld)
CTI_QUEUED(RemoveMonitor)
CTI_QUEUED(RespondToInactiveCall)
CTI_QUEUED(RespondToRouteQuery)
CTI_QUEUED(RetrieveHeld)
CTI_QUEUED(SendDTMF)
CTI_QUEUED(SetAgentStatus)
CTI_QUEUED(SetCallForward)
CTI_QUEUED(SetCallMonitor)
CTI_QUEUED(SetDoNotDisturb)
CTI_QUEUED(SetMessageWaiting)
CTI_QUEUED(SetMonitor)
CTI_QUEUED(SetRoutingEnable)
CTI_QUEUED(SingleStepConference)
CTI_QUEUED(SingleStepTransfer)
CTI_QUEUED(Snapshot)
CTI_QUEUED(SwapWithHeld)
CTI_QUEUED(TransferCall)

RLL_EXPORT const char* ctiErrMsg(int argc, const char** argv) {
  return at_once("ctiErrMsg", [&] { return ErrorText(arg(argc, argv, 0)); });
}

// A second argument other than 0 means do not wait. With 0, or with the argument missing, finding
// no event suspends the task; the -3 returned now is followed by a wake-up carrying the event's
// number or a negative error code.
RLL_EXPORT const char* ctiGetEvent(int argc, const char** argv) {
  return at_once("ctiGetEvent",
                 [&] { return std::to_string(g_channels->GetEvent(arg(argc, argv, 0), arg(argc, argv, 1) != 0)); });
}

RLL_EXPORT const char* ctiGetRouteQuery(int argc, const char** argv) {
  return at_once("ctiGetRouteQuery",
                 [&] { return std::to_string(g_channels->GetRouteQuery(arg(argc, argv, 0), arg(argc, argv, 1) != 0)); });
}

// A value of a stored event or query goes to the task's variable.
template <class Get>
std::string param(int argc, const char** argv, Get get) {
  std::string text;
  int rc = get(arg(argc, argv, 0), arg(argc, argv, 1), arg(argc, argv, 2), text);
  // The fourth argument is the number of the variable to fill. It is written only on 1, so after
  // an error code it keeps its old value; the text does not pass through g_result and its 256-byte
  // limit.
  if (rc == 1) g_engine.settaskvar(g_engine.getpid(), arg(argc, argv, 3), text.c_str());
  return std::to_string(rc);
}

RLL_EXPORT const char* ctiGetEventParam(int argc, const char** argv) {
  return at_once("ctiGetEventParam", [&] {
    return param(argc, argv, [](int ch, int n, int s, std::string& t) { return g_channels->GetEventParam(ch, n, s, t); });
  });
}

RLL_EXPORT const char* ctiGetRouteQueryParam(int argc, const char** argv) {
  return at_once("ctiGetRouteQueryParam", [&] {
    return param(argc, argv,
                 [](int ch, int n, int s, std::string& t) { return g_channels->GetRouteQueryParam(ch, n, s, t); });
  });
}

RLL_EXPORT const char* _start(int, const char**) {
  Log("BRL RLL   " + rll::BuildDate() + " " + rll::BuildTime());
  if (!LoadLibraryOperations()) return "";
  g_channels = new TChannels;
  if (!g_channels->Start(0)) {
    Log("@E ctiplug: cannot start the command thread");
    delete g_channels;
    g_channels = nullptr;
    return "";
  }
  g_engine.dtasknotify(on_task_notify);
  // The command thread records its id and makes its queue before the first
  // command is posted.
  for (int i = 0; i < 1000 && !g_channels->threadId; ++i) Sleep(1);
  // The id may be seen before the queue is made, and this pause gives the thread time for that.
  // The loop above gives up after 1000 rounds and the start goes on.
  Sleep(10);
  return "";
}

RLL_EXPORT const char* _finish(int, const char**) {
  if (g_channels) {
    TChannels* ch = g_channels;
    // Cleared before the shutdown, so that a script function called meanwhile finds no channels.
    // The channel threads go on with the reference they took at their start. The object is freed
    // only when Shutdown returns true.
    g_channels = nullptr;
    if (ch->Shutdown()) delete ch;
  }
  return "";
}

RLL_EXPORT std::int32_t IsUnicode() { return 0; }
RLL_EXPORT std::int32_t RLLAPIVersion() { return 2; }

RLL_EXPORT std::int32_t RLLInfo(const char* enginePath, std::uint16_t* count, const RLLFUNCINFO** table, char* version) {
  using rll::Row;
  // The first value of a row is the number of arguments, as in 4 for ctiMakeCall, or the mark of
  // the entry or exit function. The table is static because the caller receives a pointer to it.
  static const RLLFUNCINFO kRows[] = {
      Row(rll::ENTRY_FUNC, "_start"),
      Row(rll::EXIT_FUNC, "_finish"),
      Row(4, "ctiAddMonitor"),
      Row(2, "ctiAnswerCall"),
      Row(9, "ctiAssign"),
      Row(3, "ctiAssociateData"),
      Row(2, "ctiCancelCall"),
      Row(4, "ctiConferenceJoin"),
      Row(6, "ctiConsultationCall"),
      Row(1, "ctiDeassign"),
      Row(4, "ctiDeflectCall"),
      Row(1, "ctiErrMsg"),
      Row(3, "ctiGetAgentStatus"),
      Row(4, "ctiGetAllAgentsStates"),
      Row(3, "ctiGetCallForward"),
      Row(3, "ctiGetChannelInformation"),
      Row(2, "ctiGetDoNotDisturb"),
      Row(2, "ctiGetEvent"),
      Row(4, "ctiGetEventParam"),
      Row(3, "ctiGetMessageWaiting"),
      Row(2, "ctiGetMonitor"),
      Row(2, "ctiGetRouteQuery"),
      Row(4, "ctiGetRouteQueryParam"),
      Row(2, "ctiGetRoutingEnable"),
      Row(2, "ctiHangupCall"),
      Row(2, "ctiHoldCall"),
      Row(4, "ctiMakeCall"),
      Row(6, "ctiMakePredictiveCall"),
      Row(4, "ctiParkCall"),
      Row(3, "ctiPickupCall"),
      Row(3, "ctiReconnectHeld"),
      Row(3, "ctiRemoveMonitor"),
      Row(3, "ctiRespondToInactiveCall"),
      Row(4, "ctiRespondToRouteQuery"),
      Row(2, "ctiRetrieveHeld"),
      Row(3, "ctiSendDTMF"),
      Row(5, "ctiSetAgentStatus"),
      Row(3, "ctiSetCallForward"),
      Row(3, "ctiSetCallMonitor"),
      Row(2, "ctiSetDoNotDisturb"),
      Row(3, "ctiSetMessageWaiting"),
      Row(2, "ctiSetMonitor"),
      Row(2, "ctiSetRoutingEnable"),
      Row(6, "ctiSingleStepConference"),
      Row(5, "ctiSingleStepTransfer"),
      Row(4, "ctiSnapshot"),
      Row(3, "ctiSwapWithHeld"),
      Row(4, "ctiTransferCall"),
  };
  *count = static_cast<std::uint16_t>(sizeof kRows / sizeof kRows[0]);
  *table = kRows;
  rll::CopyVersion(version);
  // Without a path the caller gets the table and version alone and no callback is bound. With one,
  // g_engine is filled here, which must happen before _start registers its task notice through it;
  // 2 reports that the engine could not be loaded.
  if (!enginePath) return 0;
  HMODULE e = LoadLibrary(enginePath);
  if (!e) return 2;
  rll::BindEngine(e, g_engine);
  rll::StayLoaded(reinterpret_cast<const void*>(&RLLInfo));
  return 0;
}
