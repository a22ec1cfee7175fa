// ActiveX objects of a program: the declared type libraries, the declared
// objects with their interfaces, the event handlers, and the object and event
// tables of the program file.
#pragma once
#include "diagnostics.h"

#include <com/classreg.h>
#include <com/typeinfo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKxFile;

namespace qelc {

struct DeclaredObject {
  int number = 0;
  std::string name;
  const com::TypeInterface* dispatch = nullptr;  // default dispinterface
  const com::TypeInterface* events = nullptr;    // source dispinterface or none
  const com::TypeCoClass* coclass = nullptr;
  bool hasEvents = false;
};

struct EventHandler {
  int object;
  std::string handler;
  std::uint32_t offset;
  DISPID dispid;
  int args;
};

class ActiveXObjects {
 public:
  explicit ActiveXObjects(Diagnostics& diag) : diag_(diag) {}

  // typelib "path": a counted error when it cannot be read.
  void loadTypeLibrary(const std::string& path);
  void declareByCoClass(const std::string& object, const std::string& name);
  void declareByTypelibAndCoClass(const std::string& object, const std::string& lib,
                                  const std::string& name);
  void declareByProgId(const std::string& object, const std::string& progId);

  DeclaredObject* find(const std::string& name);
  bool isObject(const std::string& name) const { return objects_.count(name) != 0; }

  // The event entry of func X.E; null (reported) when E is no event of X.
  const com::TypeMember* addEventHandler(const std::string& object, const std::string& event,
                                         std::uint32_t offset);
  // Object table in number order, then the event table; false when a write
  // fails (reported).
  bool write(CKxFile& kx, int verbose) const;
  bool empty() const { return objects_.empty(); }

 private:
  // The default and event dispinterfaces of a class; false with the error
  // text when it has no incoming one or the library lacks one it names.
  static bool interfacesOf(const com::TypeLibrary& lib, const com::TypeCoClass& coclass,
                           const com::TypeInterface*& dispatch, const com::TypeInterface*& events,
                           std::string& error);
  void declare(const std::string& object, const com::TypeCoClass* coclass, const com::TypeInterface* dispatch,
               const com::TypeInterface* events);
  // The class or dispinterface 'name' of the library; an error when the class
  // cannot give its interfaces.
  void declareFrom(const std::string& object, const com::TypeLibrary& lib, const std::string& name);
  // The registered class of a ProgID and the coclass of its type library;
  // false with 'hr' and the error text ("<code name> <failing call>").
  bool resolveProgId(const std::string& progId, const com::TypeLibrary*& lib,
                     const com::TypeCoClass*& coclass, HRESULT& hr, std::string& error);
  // The library an instance of the class hands out, read once per library.
  const com::TypeLibrary* libraryOfClass(const CLSID& clsid, HRESULT& hr, std::string& error);

  Diagnostics& diag_;
  std::vector<std::unique_ptr<com::TypeLibrary>> libraries_;
  std::vector<std::unique_ptr<com::TypeLibrary>> classLibraries_;   // read from objects
  std::vector<com::RegisteredClass> registered_;
  bool registeredRead_ = false;
  std::map<std::string, DeclaredObject> objects_;
  std::vector<const DeclaredObject*> byNumber_;
  std::vector<EventHandler> events_;
};

}  // namespace qelc
