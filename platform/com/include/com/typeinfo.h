// Type information of objects: classes, interfaces, members with DISPIDs,
// parameter types and flags, enumerations and event interfaces. The compiler
// checks member uses against it and the engine takes DISPIDs and argument
// types from it. It is written by the object generator as a text file (format
// documented in platform/com/tools/comgen.py) and also embedded in each object
// library, where IDispatch::GetTypeInfo hands it out.
#pragma once
#include "com/dispatch.h"
#include <memory>
#include <string>
#include <vector>

namespace com {

enum class MemberKind { Method, PropGet, PropPut };

struct TypeParam {
  std::string name;
  VARTYPE vt = VT_EMPTY;   // VT_USERDEFINED for an enumeration, VT_PTR for an interface
  std::string refType;     // the enumeration or interface of VT_USERDEFINED / VT_PTR
  bool optional = false;
  bool hasDefault = false;
  std::string defaultValue;
};

// A property put's value is not in 'params': 'params' holds only index
// arguments for properties, and 'vt' is the property's value type. For a
// method 'vt' is the result type (VT_VOID for none).
struct TypeMember {
  MemberKind kind = MemberKind::Method;
  std::string name;
  DISPID id = 0;
  VARTYPE vt = VT_VOID;
  std::string refType;   // interface or enumeration named by a VT_PTR / VT_USERDEFINED result
  GUID resultIid = GUID_NULL;   // IID of an interface-valued result, else zero
  std::vector<TypeParam> params;
  std::string help;

  int DeclaredCount() const { return static_cast<int>(params.size()); }
  int RequiredCount() const;
};

struct TypeInterface {
  std::string name;
  IID iid = GUID_NULL;
  bool dual = false;
  std::string help;
  std::vector<TypeMember> members;   // in declaration order

  // Case-insensitive, as IDispatch names are.
  const TypeMember* Find(std::string_view name, MemberKind kind) const;
  const TypeMember* FindById(DISPID id, MemberKind kind) const;
};

struct TypeEnum {
  std::string name;
  std::string help;
  std::vector<std::pair<std::string, std::int32_t>> values;
};

struct TypeImplemented {
  std::string interfaceName;
  bool isDefault = false;
  bool isSource = false;
};

struct TypeCoClass {
  std::string name;
  CLSID clsid = GUID_NULL;
  std::string help;
  std::vector<std::string> progIds;   // the class's own ProgID first
  std::vector<TypeImplemented> interfaces;

  // The incoming interface: among the interfaces without the source flag, the
  // last one that is the first entry or carries the default flag; null when
  // there is none.
  const TypeImplemented* Incoming() const;
  // The first interface with the source flag; null: the class has no events.
  const TypeImplemented* Source() const;
};

class TypeLibrary {
 public:
  std::string name;
  GUID guid = GUID_NULL;
  std::string help;
  std::vector<TypeEnum> enums;
  std::vector<TypeInterface> interfaces;
  std::vector<TypeCoClass> coclasses;

  // False with 'error' set ("<path>:<line>: <what>", "<path>: <what>" for the
  // text as a whole) on a read or format error. A class may name an interface
  // the library lacks: it stays in the library, and an object of it cannot
  // be made (DefaultInterface and EventInterface give null).
  static bool Load(const std::string& path, TypeLibrary& out, std::string& error);
  static bool Parse(std::string_view text, TypeLibrary& out, std::string& error);

  // Names are compared exactly, as type-library lookups are.
  const TypeCoClass* FindCoClass(std::string_view name) const;
  const TypeCoClass* FindCoClassByClsid(const CLSID& clsid) const;
  // ProgIDs without regard to case, as the registry compares them.
  const TypeCoClass* FindCoClassByProgId(std::string_view progId) const;
  const TypeInterface* FindInterface(std::string_view name) const;
  const TypeInterface* FindInterfaceByIid(const IID& iid) const;
  const TypeEnum* FindEnum(std::string_view name) const;

  // The class's incoming and source interfaces (TypeCoClass); null also when
  // the library lacks the interface the class names.
  const TypeInterface* DefaultInterface(const TypeCoClass& c) const;
  const TypeInterface* EventInterface(const TypeCoClass& c) const;
};

}  // namespace com

// Type information handed out by IDispatch::GetTypeInfo. Only the way to the
// containing library is offered; the library is the model above.
inline constexpr IID IID_ITypeInfo{0x00020401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib{0x00020402, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct ITypeLib : IUnknown {
  // Valid while this reference is held; copy the model to keep it longer.
  virtual const com::TypeLibrary* Library() = 0;
};

struct ITypeInfo : IUnknown {
  // 'index': position of this interface in the library's interface list.
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
};

namespace com {
// For generated GetTypeInfo: type info of interface 'interfaceName' of the
// library embedded as 'text' (parsed once per text). TYPE_E_ELEMENTNOTFOUND
// when the interface is not there, TYPE_E_INVDATAREAD when the text is bad.
HRESULT TypeInfoFromText(const char* text, std::string_view interfaceName, ITypeInfo** out);
}  // namespace com
