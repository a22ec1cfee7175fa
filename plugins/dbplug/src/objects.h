// The three kinds of named objects: connections, commands and recordsets.
// Operations are entered with the plug-in lock held; those that call the
// database release it first and take it again only to report a failure.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/dal.h"
#include "registry.h"
#include "wrappers.h"

namespace dbp {

class CADOCmd;

// A connection together with its wrapper, its recordset counts and the errors of its last failure.
// Its destructor also retires the worker that g_state.workers keeps for it, so the object's
// address serves as the key of that worker.
class CADOConn : public CADO {
 public:
  CADOConn() : CADO(kConnection) {}
  // Its worker ends once the calls queued for it have run.
  ~CADOConn() override { g_state.workers.Retire(this); }
  // Gives the base class view of the same object that Wrapper() returns. Both lend the pointer: it
  // is null until wrapper_ is filled and dies with it.
  _my_ADO* GetInterface() override { return wrapper_.get(); }
  _my_Connection* Wrapper() { return wrapper_.get(); }
  const char16_t* TypeName() const override { return u"CADOConn"; }
  // Connections and recordsets override this check; commands keep the one they inherit from CADO.
  int CanBeClosed(int task, bool ignoreOwnRecordsets) override;
  int LogErrorsCollection() override;
  // At unload ~PluginState calls this between MarkDestroyed and Release, so it runs on an object
  // that is already marked and out of its map.
  void Shutdown() override;

  int Init(const std::u16string& name, bool isPublic, int owner);
  int Open(const std::u16string& name, bool isPublic, const std::u16string& connection, const std::u16string& mode,
           const std::u16string& user, const std::u16string& password, const std::u16string& options,
           const std::u16string* extra, int task, bool* woken);
  int StartTrans(int task, bool* woken);
  int Commit(int task, bool* woken);
  int Rollback(int task, bool* woken);
  int IncRsCount(int task);
  int DecRsCount(int task);
  // A count above zero tells the task shutdown code to search the public map and the map of each
  // present task for recordsets on this connection before destroying it.
  int GetOtherRsCount() const { return other_; }
  int GetNrTables(int* count);
  int GetTableName(int index, std::u16string& out);
  int ExecCmdNoRs(const std::u16string& text, int options, int task, bool* woken);
  int GetProperty(const std::u16string& name, std::u16string& out, const std::u16string* extra);
  int SetProperty(const std::u16string& name, const std::u16string& value, const std::u16string* extra);
  int FullDump(int task);
  // The stored errors of the last failure.
  const std::vector<dal::ErrorRecord>& Errors() const { return errors_; }
  // Gives a snapshot that can be out of date as soon as it is returned, because another thread may
  // change the flag.
  bool opening() const { return opening_; }

 private:
  // One body for steps that differ in the wrapper method and the texts. The method is passed as a
  // member pointer and must take no arguments and return an HRESULT.
  int Transaction(const char16_t* label, const char16_t* what, int task, bool* woken,
                  HRESULT (_my_Connection::*member)());
  // Two separate counts, which is why IncRsCount and DecRsCount are told the task. Only other_ can
  // be read from outside.
  int own_ = 0, other_ = 0;
  std::unique_ptr<_my_Connection> wrapper_;
  // Atomic so that opening() can be read while a different thread is changing it.
  std::atomic<bool> opening_{false};
  // Errors() returns a reference to this vector and not a copy, so a caller must not keep
  // iterators into it across a later operation that can fail.
  std::vector<dal::ErrorRecord> errors_;
};

// A command with its own wrapper. It is not tied to a connection when constructed; Bind attaches
// it to whichever connection is current for the task.
class CADOCmd : public CADO {
 public:
  CADOCmd() : CADO(kCommand) {}
  _my_ADO* GetInterface() override { return wrapper_.get(); }
  _my_Command* Wrapper() { return wrapper_.get(); }
  const char16_t* TypeName() const override { return u"CADOCmd"; }
  int LogErrorsCollection() override;
  void Shutdown() override;

  static int New(const std::u16string& name, bool isPublic, int task);
  int Init(const std::u16string& name, bool isPublic, int task);
  int SetCommand(const std::u16string& text, const std::u16string& type);
  int SetPrepared(const std::u16string& value);
  int ExecuteCommand(int options, int task, bool* woken);
  int RefreshParameters(int task);
  int GetParameterCount(int* count);
  int DeleteParameter(int index);
  // The vector holds bare pointers, so the strings belong to the caller and must stay alive for
  // the length of the call.
  int AppendParameter(const std::vector<const std::u16string*>& args);
  int GetParameterProperty(const std::u16string& index, const std::u16string& which, std::u16string& out);
  int SetParameterProperty(const std::u16string& index, const std::u16string& which, const std::u16string* value);
  int GetProperty(const std::u16string& name, std::u16string& out, const std::u16string* extra, int task);
  int SetProperty(const std::u16string& name, const std::u16string& value, const std::u16string* extra, int task);
  int FullDump();
  // Binds the command to the task's current connection (lock held).
  int Bind(int task, bool releaseFirst = false);
  // Null until the command has been bound, so test it before use.
  CADOConn* Bound() const { return bound_; }

 private:
  std::unique_ptr<_my_Command> wrapper_;
  // A plain pointer that does not own the connection; deleting the command does not delete what it
  // points to.
  CADOConn* bound_ = nullptr;
};

// Closes a command for a task: drops the owner's current use, checks and
// unregisters it.
int CloseCommand(CADOCmd* cmd, int task);

// A recordset with its wrapper, the connection it belongs to and the bookmarks set on it. Closing
// it has two parts, bookkeeping and data, so that the data can be freed on the connection's
// worker.
class CADORs : public CADO {
 public:
  CADORs() : CADO(kRecordset) {}
  ~CADORs() override;
  _my_ADO* GetInterface() override { return wrapper_.get(); }
  _my_Recordset15* Wrapper() { return wrapper_.get(); }
  const char16_t* TypeName() const override { return u"CADORs"; }
  int CanBeClosed(int task, bool ignoreOwnRecordsets) override;
  int LogErrorsCollection() override;
  int Dump() override;
  void Shutdown() override;
  // Destroy, with the rows and the data-access objects freed by the worker
  // of the recordset's connection, where they were made, off the engine
  // thread; at once while traced (the trace keeps its order) or busy.
  static void DestroyByWorker(CADORs* rs);

  int Init(const std::u16string& name, bool isPublic, int task);
  int Open(CADOConn* conn, bool isPublic, const std::u16string& name, const std::u16string& source,
           const std::u16string& cursorType, const std::u16string& lockType, const std::u16string* options,
           const std::u16string* cursorLocation, int task, bool* woken);
  int OpenCmd(const std::u16string* cursorType, const std::u16string* lockType, const std::u16string* options, int task,
              bool* woken);
  int Clone(bool isPublic, const std::u16string& name, const std::u16string& lockType, CADORs* source, int task);
  int NextRecordset();
  int Requery(int task, bool* woken, int options);
  int Resync(const std::u16string& affect, const std::u16string& resync, int task, bool* woken);
  int Move(int count, int start);
  int MoveNext();
  int MovePrevious();
  int MoveTop();
  int MoveBottom();
  int AtTop(bool* top);
  int AtBottom(bool* bottom);
  int IsEmpty(bool* empty);
  int GetPos(int* position);
  int SetPos(int position, int task, bool* woken);
  int GetNrRecords(int* count);
  int GetNrFields(int* count);
  int GetFieldName(int index, std::u16string& out);
  int Get(const std::u16string& field, std::u16string& out);
  int GetFirst(const std::u16string& field, std::u16string& out);
  // Takes no field name, so it can only go on from state that an earlier call left in this
  // recordset. There is one such state for each recordset, not one for each task or field.
  int GetMore(std::u16string& out);
  int Set(const std::u16string& field, const std::u16string& value, bool typed, VARTYPE vt);
  int SetSpecial(const std::u16string& field, const std::u16string& special);
  // The two lists belong together by position, and nothing in their types keeps them the same
  // length.
  int AddRecord(const std::vector<std::u16string>& fields, const std::vector<std::u16string>& values, int task,
                bool* woken);
  int SaveField(const std::u16string& file, const std::u16string& field);
  int DeleteRecord(int affect, int task, bool* woken);
  int Update(int task, bool* woken);
  int UpdateBatch(const std::u16string* affect, int task, bool* woken);
  int CancelBatch(const std::u16string* affect, int task, bool* woken);
  int CancelUpdate();
  int Cancel();
  int GetConn(CADOConn** out);
  CADOConn* Conn() const { return conn_; }

  // Bookmarks, search, filters, properties, dumps.
  int SetBk(const std::u16string& name, int task);
  int MoveToBk(const std::u16string& name, int task, bool* woken);
  int DelBk(const std::u16string& name, int task);
  int GetBookmarkVariant(const std::u16string& name, com::Variant& out);
  // Takes no name or task: it concerns the whole map, where DelBk concerns a single entry.
  void DelBkMap();
  int Find(const std::u16string& criteria, int skip, int direction, const std::u16string* startBookmark, int task,
           bool* woken);
  int OptionFilter(const std::u16string& value, int task, bool* woken);
  int ClearFilter(int task, bool* woken);
  int CriteriaFilter(const std::u16string& text, int task, bool* woken);
  int SetSort(const std::u16string& text, int task, bool* woken);
  int Supports(const std::u16string& options, bool* supported);
  int SaveToDisk(const std::u16string& file, const std::u16string& format, int task, bool* woken);
  int GetProperty(const std::u16string& name, std::u16string& out, const std::u16string* extra, int task);
  int SetProperty(const std::u16string& name, const std::u16string& value, const std::u16string* extra, int task);
  int DumpField(const std::u16string& field);

  // Static because the null text does not belong to one recordset: it lives in g_state and holds
  // for all tasks.
  static int SetNullStr(const std::u16string& text);

 private:
  int FieldOf(const std::u16string& field, _my_Field& out, const char16_t* label);
  int ReadValue(const std::u16string& field, std::u16string& out, const char16_t* label);
  int BindForProperties(int task);
  // The two halves of Shutdown: the bookkeeping, and closing the data.
  void Disconnect();
  // Separate from Disconnect so that the slow part, freeing rows and data-access objects, need not
  // happen where the bookkeeping is done.
  void CloseData();
  int Report(HRESULT hr, const char16_t* label, const char16_t* what);
  // The key of a bookmark. The task is part of it, so two tasks can use the same name on a public
  // recordset without touching each other's entry.
  struct Bk {
    int task;
    std::u16string name;
    // Orders by task and then by name: (3, "b") comes before (5, "a"), and (3, "a") before (3,
    // "b"). The entries of one task are therefore adjacent in the map. Names compare unit by unit,
    // so case matters.
    bool operator<(const Bk& o) const { return task != o.task ? task < o.task : name < o.name; }
  };
  // Starts as null and is not owned; Conn() passes it on as it is, so callers have to allow for
  // null.
  CADOConn* conn_ = nullptr;
  // Held through a pointer, so a recordset without bookmarks need not have a map; code that uses
  // it must allow for null.
  std::unique_ptr<std::map<Bk, com::Variant>> bookmarks_;
  std::unique_ptr<_my_Recordset15> wrapper_;
  // Atomic because the engine thread and a worker can both look at it. A busy recordset is not
  // handed to the worker by DestroyByWorker.
  std::atomic<bool> busy_{false};
  // A single slot for a value that is handed out in pieces, with delivered_ as the position in it.
  // The two must change together.
  std::unique_ptr<std::u16string> longValue_;
  std::size_t delivered_ = 0;
};

// The property index of a name in a table (upper-cased, exact), or 41.
int GetPropertyEnum(const std::u16string& name, const char16_t* const* table, int count);
// One function for both directions: read is filled with the value, while write is const and
// supplies it.
int ProviderProperty(_my_ADO& object, const std::u16string& name, std::u16string* read, const std::u16string* write,
                     CADO* reporter, const char16_t* label);

}  // namespace dbp
