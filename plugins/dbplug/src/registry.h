// Named database objects, the maps that register them by name, and the
// per-task states with their private maps and current objects. Everything
// here is read and written under the plug-in lock.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/dal.h"
#include "plugin_state.h"

namespace dbp {

class _my_ADO;
class CADOMap;

class CADO {
 public:
  enum Kind { kConnection = 1, kRecordset = 2, kCommand = 3 };
  explicit CADO(int kind) : kind_(kind) {}
  virtual ~CADO() = default;
  CADO(const CADO&) = delete;
  CADO& operator=(const CADO&) = delete;

  virtual _my_ADO* GetInterface() = 0;
  virtual const char16_t* TypeName() const = 0;
  int GetKind() const { return kind_; }
  virtual int CanBeClosed(int task, bool ignoreOwnRecordsets);
  virtual int LogErrorsCollection() = 0;
  virtual int Dump();
  // What closing does to the database object (the object stays in memory
  // while a call thread still holds it).
  virtual void Shutdown() {}

  int Init(const std::u16string& name, bool isPublic, int owner);
  int GetName(std::u16string& out) const;
  int IncUseCount();
  int DecUseCount();
  int GetOwningMap(CADOMap** map);
  void SetAsync(unsigned bits) { flags_ |= bits; }
  void ClrAsync(unsigned bits) { flags_ &= ~bits; }
  unsigned flags() const { return flags_; }
  void WakeIfAsync(int task, bool* woken);
  int DumpProperties(dal::Properties* props);

  void AddRef() { ++refs_; }
  void Release() {
    if (--refs_ == 0) delete this;
  }

  bool initialised() const { return initialised_; }
  const std::u16string& name() const { return name_; }
  bool isPublic() const { return public_; }
  int owner() const { return owner_; }
  int useCount() const { return useCount_; }
  bool destroyed() const { return destroyed_; }
  void MarkDestroyed() { destroyed_ = true; }

  static constexpr unsigned kAsyncAllowed = 1, kAsyncRequested = 2;

 protected:
  bool initialised_ = false;
  int kind_;
  std::u16string name_;
  bool public_ = false;
  int owner_ = -1;
  int useCount_ = 0;
  std::atomic<unsigned> flags_{0};
  std::atomic<int> refs_{1};
  std::atomic<bool> destroyed_{false};
};

// Keeps an object in memory for the length of a scope.
class CADORef {
 public:
  explicit CADORef(CADO* o = nullptr) : o_(o) {
    if (o_) o_->AddRef();
  }
  ~CADORef() {
    if (o_) o_->Release();
  }
  CADORef(const CADORef&) = delete;
  CADORef& operator=(const CADORef&) = delete;

 private:
  CADO* o_;
};

// Runs the object's closing work, forgets it as any task's current object
// and drops the registry's reference.
void Destroy(CADO* obj);

class CADOConn;

class CADOMap {
 public:
  int Init();
  int Add(CADO* obj);
  int Find(const std::u16string& name, CADO** obj);
  int FindFirstByTID(int task, CADO** obj);
  int DelByString(const std::u16string& name);
  int DelByObject(CADO* obj);
  int Dump();
  int CanWeCloseAllOurs(int task);
  int CloseAllOurs(int task);
  int ShutdownAllByTID(int task);
  int ShutdownAllRsByConn(CADOConn* conn);
  // Empties the map and hands its objects over.
  std::vector<CADO*> TakeAll();
  bool initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
  std::map<std::u16string, CADO*> entries_;
};

class CPYMTask {
 public:
  int Init(int task);
  CADOMap* GetConnMap() { return conns_.get(); }
  CADOMap* GetRsMap() { return rs_.get(); }
  CADOMap* GetCmdMap() { return cmds_.get(); }
  int GetCurrConn(CADOConn** out);
  int GetCurrRs(class CADORs** out);
  int GetCurrCmd(class CADOCmd** out);
  CADOConn* CurrConn() const { return conn_; }
  CADORs* CurrRs() const { return rs_cur_; }
  CADOCmd* CurrCmd() const { return cmd_; }
  int SetCurrConn(CADOConn* obj);
  int SetCurrRs(CADORs* obj);
  int SetCurrCmd(CADOCmd* obj);
  int ClrCurrConn();
  int ClrCurrRs();
  int ClrCurrCmd();
  int SetOrClrCurrConn(CADOConn* obj) { return obj ? SetCurrConn(obj) : ClrCurrConn(); }
  int SetOrClrCurrRs(CADORs* obj) { return obj ? SetCurrRs(obj) : ClrCurrRs(); }
  // Forgets a destroyed object without touching it.
  void Forget(CADO* obj);
  // Drops the current objects without the use counts (plug-in unload).
  void ForgetAll();
  int Dump();
  int task() const { return task_; }

 private:
  bool initialised_ = false;
  int task_ = -1;
  std::unique_ptr<CADOMap> conns_, rs_, cmds_;
  CADOConn* conn_ = nullptr;
  CADORs* rs_cur_ = nullptr;
  CADOCmd* cmd_ = nullptr;
};

class CTaskVect {
 public:
  static constexpr int kSlots = 65536;
  int Init();
  int GetPYMTask(int task, CPYMTask** out);
  int SetPYMTask(std::unique_ptr<CPYMTask> state);
  int PrvConnExists(const std::u16string& name, bool* found);
  int PrvRsExists(const std::u16string& name, bool* found);
  int PrvCmdExists(const std::u16string& name, bool* found);
  int DumpAll();
  // The states present, in task order.
  const std::vector<CPYMTask*>& Present() const { return present_; }

 private:
  int PrvExists(const std::u16string& name, bool* found, CADOMap* (CPYMTask::*map)(), const char16_t* label);
  bool initialised_ = false;
  std::vector<std::unique_ptr<CPYMTask>> slots_;
  std::vector<CPYMTask*> present_;
};

// Lookups by name for a task: its private map first, then the public one.
int FindConnByName(int task, const std::u16string& name, CADOConn** out);
int FindRsByName(int task, const std::u16string& name, CADORs** out);
int FindCmdByName(int task, const std::u16string& name, CADOCmd** out);

}  // namespace dbp
