// CIcrObj, the board switching object: each switching member sends one
// command to the routing service and waits, pumping the thread's messages,
// for the service's reply; the service's replies, board state changes and
// ring events arrive through the process's mailslot thread and are fired
// as events on the object's thread.
#pragma once
#include "icrobj.h"
#include "mailslot_client.h"

#include "comobject/object_framework.h"

#include <initializer_list>
#include <span>
#include <string>

namespace icr {

// One argument of a command as the checks and the trace see it.
struct CommandArg {
  const char* name;
  long value;
  enum Range { Board, Slot, Byte } range;
};

class CIcrObj final : public IIcrObjDispatch, public CObjectFramework {
 public:
  CIcrObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  HRESULT get_ErrorPopup(VARIANT_BOOL* value) override;
  HRESULT put_ErrorPopup(VARIANT_BOOL value) override;
  HRESULT GetCount(LONG* result) override;
  HRESULT GetLogLevel(LOG_LEVEL* result) override;
  HRESULT GetState(VARIANT board, DEV_STATE* result) override;
  HRESULT GetStateName(VARIANT board, BSTR* result) override;
  HRESULT LogWrite(BSTR text) override;
  HRESULT Reset(VARIANT board) override;
  HRESULT SaveLogFile(BSTR fileName, VARIANT_BOOL overwrite) override;
  HRESULT SetLogLevel(LOG_LEVEL level) override;
  HRESULT GetScBusBase(LONG board, LONG* result) override;
  HRESULT GetScBusCount(LONG board, LONG* result) override;
  HRESULT GetVersion(LONG board, BSTR* result) override;
  HRESULT ListenTo(LONG board, LONG h100Port, LONG mc3RcvSlot) override;
  HRESULT Route(LONG board, LONG mc3XmtSlot, LONG h100RcvSlot, LONG mc3RcvSlot, LONG h100Port) override;
  HRESULT TransmitPatternToH100(LONG board, LONG h100XmtSlot, LONG pattern) override;
  HRESULT TransmitPatternToMC3(LONG board, LONG mc3XmtSlot, LONG pattern) override;
  HRESULT TransmitTo(LONG board, LONG mc3XmtSlot, LONG h100RcvSlot) override;
  HRESULT UnListen(LONG board, LONG h100Port) override;
  HRESULT UnTransmit(LONG board, LONG mc3XmtSlot) override;
  HRESULT SetCTClockMode(LONG board, LONG mode, LONG subMode, VARIANT arg1, VARIANT arg2, VARIANT arg3,
                         LONG* result) override;
  HRESULT get_Log(LOG_LEVEL* value) override;
  HRESULT put_Log(LOG_LEVEL value) override;
  HRESULT About() override;

 private:
  ~CIcrObj() override;

  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;
  LRESULT OnOtherWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Logs each argument out of its range; true when all fit.
  bool CheckArgs(std::span<const CommandArg> args);
  bool CheckBoard(long board);
  // "@m <name> <arg>=<value> ...".
  void TraceCall(const char* name, std::span<const CommandArg> args);
  // Sends the command with 'args' as its parameters (16-bit values from
  // byte 5, or bytes from byte 5) and waits for the reply; false when no
  // successful reply came (the error is set when one should be).
  bool RunCommand(routing::Opcode opcode, long board, std::span<const CommandArg> args, LastReply* reply);
  bool SendCommand(routing::Opcode opcode, long board, std::span<const CommandArg> args);
  // A switching member: check, command, trace.
  HRESULT Switching(const char* name, routing::Opcode opcode, std::initializer_list<CommandArg> args);
  // A getter answered with the reply's number.
  HRESULT NumberQuery(const char* name, routing::Opcode opcode, long board, LONG* result);
  // Waits for the flag (set by the wake-up messages); false on time-out.
  bool WaitFor(bool& flag);
  void HandleQueuedNotices();
  bool BoardState(const VARIANT& board, const char* name, long* state);

  com::RefCount refs_;
  DEV_STATE state_ = DEV_STATE_Closed;
  bool ownsThread_ = false;
  bool busy_ = false;
  bool replyArrived_ = false;
  bool stateChanged_ = false;
  LOG_LEVEL logProperty_ = LOG_Enabled;
  LOG_LEVEL logLevel_ = LOG_Enabled;
};

}  // namespace icr
