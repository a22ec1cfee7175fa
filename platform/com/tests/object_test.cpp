// The sample object library, registered, created by ProgID and driven through
// IDispatch by name, as the engine and customers' programs use objects.
#include "counter.h"

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "com/typeinfo.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using com::Variant;

class Objects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/qel-com-object-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("QEL_WINDIR", dir, 1);
    setenv("QEL_RUNDIR", dir, 1);
    const char* lib = std::getenv("QEL_COM_SAMPLE_LIB");
    ASSERT_NE(lib, nullptr);
    char full[PATH_MAX];
    ASSERT_NE(realpath(lib, full), nullptr);
    libPath = full;
    ASSERT_EQ(com::RegisterServerLibrary(libPath), S_OK);
  }

  void SetUp() override {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"QelTest.Counter", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, obj.PutVoid()),
              S_OK);
  }

  HRESULT Call(std::u16string_view name, WORD flags, std::vector<Variant> args,
               Variant* result = nullptr, EXCEPINFO* excep = nullptr) {
    Variant ignored;
    return com::CallByName(obj.Get(), name, flags, args.data(), static_cast<UINT>(args.size()),
                           result ? result : &ignored, excep);
  }
  LONG Count() {
    Variant v;
    EXPECT_EQ(Call(u"Count", DISPATCH_PROPERTYGET, {}, &v), S_OK);
    return v.lVal;
  }

  static inline std::string libPath;
  com::ComPtr<IDispatch> obj;
};

TEST_F(Objects, RegistrationWritesTheClassKeys) {
  const std::string key = "CLSID\\" + com::GuidToString(CLSID_Counter);
  std::string value;
  ASSERT_TRUE(plat::RegGetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", value));
  EXPECT_EQ(value, libPath);
  ASSERT_TRUE(plat::RegGetString(HKEY_CLASSES_ROOT, key + "\\ProgID", "", value));
  EXPECT_EQ(value, "QelTest.Counter.1");
  ASSERT_TRUE(plat::RegGetString(HKEY_CLASSES_ROOT, "QelTest.Counter\\CurVer", "", value));
  EXPECT_EQ(value, "QelTest.Counter.1");
  ASSERT_TRUE(plat::RegGetString(HKEY_CLASSES_ROOT, "QelTest.Counter", "", value));
  EXPECT_EQ(value, "Sample Counter");
  ASSERT_TRUE(plat::RegGetString(HKEY_CLASSES_ROOT, "OldMaker.Counter", "", value));
  EXPECT_EQ(value, "Counter of the old maker");

  bool listed = false;
  for (const com::RegisteredClass& c : com::RegisteredClasses())
    if (c.clsid == CLSID_Counter) listed = c.progId == "QelTest.Counter.1";
  EXPECT_TRUE(listed);
}

TEST_F(Objects, ProgIdLookup) {
  ASSERT_TRUE(plat::RegSetString(HKEY_CLASSES_ROOT, "Alias.Counter\\CurVer", "", "OldMaker.Counter"));
  struct Case {
    const char16_t* progId;
    HRESULT hr;
  };
  const Case cases[] = {
      {u"QelTest.Counter.1", S_OK},
      {u"QelTest.Counter", S_OK},
      {u"OldMaker.Counter", S_OK},
      {u"Alias.Counter", S_OK},   // through CurVer only
      {u"QelTest.Nothing", CO_E_CLASSSTRING},
  };
  for (const Case& c : cases) {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(clsid, CLSID_Counter);
    }
  }
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_Counter, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"QelTest.Counter.1");
  CoTaskMemFree(progId);
}

TEST_F(Objects, CreationFailures) {
  const CLSID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  com::ComPtr<IDispatch> d;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IDispatch, d.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_Counter, obj.Get(), CLSCTX_ALL, IID_IDispatch, d.PutVoid()),
            CLASS_E_NOAGGREGATION);
  const IID other{0x1, 2, 3, {4}};
  EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, other, d.PutVoid()),
            E_NOINTERFACE);
  const std::string key = "CLSID\\" + com::GuidToString(unknown) + "\\InprocServer32";
  ASSERT_TRUE(plat::RegSetString(HKEY_CLASSES_ROOT, key, "", "/nonexistent/libnothing.so"));
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IDispatch, d.PutVoid()),
            CO_E_DLLNOTFOUND);
  EXPECT_FALSE(d);
}

TEST_F(Objects, PropertiesAndMethodsByName) {
  EXPECT_EQ(Call(u"Count", DISPATCH_PROPERTYPUT, {Variant::I4(5)}), S_OK);
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Call(u"count", DISPATCH_PROPERTYPUT, {Variant::Str(u"6")}), S_OK);   // converted
  EXPECT_EQ(Count(), 6);

  struct Case {
    const char16_t* name;
    WORD flags;
    std::vector<Variant> args;
    std::u16string result;
  };
  const Case cases[] = {
      {u"Add", DISPATCH_METHOD, {Variant::I4(2)}, u"8"},                        // Times omitted
      {u"ADD", DISPATCH_METHOD, {Variant::I4(1), Variant::Missing()}, u"9"},    // passed as missing
      {u"Add", DISPATCH_METHOD, {Variant::Str(u"2"), Variant::Str(u"3")}, u"15"},
      {u"Scale", DISPATCH_METHOD, {Variant::R8(0.5)}, u"7.50"},                // Digits defaults to 2
      {u"Scale", DISPATCH_METHOD, {Variant::R8(0.5), Variant::I4(0)}, u"8"},
      {u"Greet", DISPATCH_METHOD, {}, u"Hello, World"},
      {u"Greet", DISPATCH_METHOD, {Variant::Str(u"Ann")}, u"Hello, Ann"},
      {u"Round", DISPATCH_METHOD, {Variant::R8(2.5), Variant::I4(RoundUp)}, u"3"},
      {u"Version", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, u"3"},
      {u"Enabled", DISPATCH_PROPERTYGET, {}, u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    Variant r;
    ASSERT_EQ(Call(c.name, c.flags, c.args, &r), S_OK);
    EXPECT_EQ(r.Text(), c.result);
  }

  // An indexed property: index first, value last.
  EXPECT_EQ(Call(u"Slot", DISPATCH_PROPERTYPUT, {Variant::I4(2), Variant::I4(99)}), S_OK);
  Variant slot;
  ASSERT_EQ(Call(u"Slot", DISPATCH_PROPERTYGET, {Variant::I4(2)}, &slot), S_OK);
  EXPECT_EQ(slot.lVal, 99);

  Variant twin;
  ASSERT_EQ(Call(u"Twin", DISPATCH_METHOD, {}, &twin), S_OK);
  ASSERT_EQ(twin.vt, VT_DISPATCH);
  Variant twinCount;
  ASSERT_EQ(com::CallByName(twin.pdispVal, u"Count", DISPATCH_PROPERTYGET, nullptr, 0, &twinCount),
            S_OK);
  EXPECT_EQ(twinCount.lVal, Count());

  // Converting the object reads its value property.
  EXPECT_EQ(Variant::Dispatch(obj.Get()).Text(), std::u16string(twinCount.Text()));
  Variant number;
  Variant self = Variant::Dispatch(obj.Get());
  EXPECT_EQ(VariantChangeType(&number, &self, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);

  // An object argument reaches the member as its interface.
  LONG before = Count();
  Variant absorbed;
  ASSERT_EQ(Call(u"Absorb", DISPATCH_METHOD, {twin}, &absorbed), S_OK);
  EXPECT_EQ(absorbed.lVal, 2 * before);
}

TEST_F(Objects, NamedArguments) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"greet"), const_cast<LPOLESTR>(u"WHOM")};
  DISPID ids[2];
  ASSERT_EQ(obj->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], DISPID_ICounter_Greet);
  EXPECT_EQ(ids[1], 0);
  Variant arg = Variant::Str(u"Bo");
  DISPPARAMS p{&arg, &ids[1], 1, 1};
  Variant r;
  ASSERT_EQ(obj->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(r.Text(), u"Hello, Bo");
}

TEST_F(Objects, DispatchFailures) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Nope")};
  DISPID id = 0;
  EXPECT_EQ(obj->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  LPOLESTR badParam[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"Nope")};
  DISPID ids[2];
  EXPECT_EQ(obj->GetIDsOfNames(IID_NULL, badParam, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_ICounter_Add);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  struct Case {
    const char* what;
    const char16_t* name;
    WORD flags;
    std::vector<Variant> args;
    HRESULT hr;
  };
  const Case cases[] = {
      {"too few", u"Add", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
      {"too many", u"Add", DISPATCH_METHOD, {Variant::I4(1), Variant::I4(1), Variant::I4(1)},
       DISP_E_BADPARAMCOUNT},
      {"one short", u"Round", DISPATCH_METHOD, {Variant::R8(1)}, DISP_E_BADPARAMCOUNT},
      {"required passed as missing", u"Round", DISPATCH_METHOD, {Variant::R8(1), Variant::Missing()},
       DISP_E_PARAMNOTOPTIONAL},
      {"not a number", u"Add", DISPATCH_METHOD, {Variant::Str(u"abc")}, DISP_E_TYPEMISMATCH},
      {"too big", u"Scale", DISPATCH_METHOD, {Variant::R8(1), Variant::I4(70000)}, DISP_E_OVERFLOW},
      {"read-only", u"Version", DISPATCH_PROPERTYPUT, {Variant::I4(1)}, DISP_E_MEMBERNOTFOUND},
      {"put without value", u"Count", DISPATCH_PROPERTYPUT, {}, DISP_E_PARAMNOTOPTIONAL},
      {"method as property", u"Reset", DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
      {"number for an object", u"Absorb", DISPATCH_METHOD, {Variant::I4(1)}, DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(com::HResultName(Call(c.name, c.flags, c.args)), com::HResultName(c.hr));
  }

  // argErr names the offending argument by its DISPPARAMS position.
  Variant args[2] = {Variant::I4(1), Variant::Str(u"x")};   // reversed: Amount is args[1]
  DISPPARAMS p{args, nullptr, 2, 0};
  UINT argErr = 99;
  EXPECT_EQ(obj->Invoke(DISPID_ICounter_Add, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr,
                        &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u);
  EXPECT_EQ(obj->Invoke(999, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(Objects, ErrorsComeBackAsExceptionInfo) {
  EXCEPINFO e{};
  EXPECT_EQ(Call(u"Fail", DISPATCH_METHOD, {Variant::Str(u"boom")}, nullptr, &e), DISP_E_EXCEPTION);
  EXPECT_EQ(e.scode, E_FAIL);
  EXPECT_EQ(com::BstrView(e.bstrSource), u"QelTest.Counter");
  EXPECT_EQ(com::BstrView(e.bstrDescription), u"boom");
  com::ClearExcepInfo(&e);

  EXPECT_EQ(Call(u"Slot", DISPATCH_PROPERTYGET, {Variant::I4(7)}, nullptr, &e), DISP_E_EXCEPTION);
  EXPECT_EQ(e.scode, DISP_E_BADINDEX);
  EXPECT_EQ(com::BstrView(e.bstrDescription), u"No slot 7");
  com::ClearExcepInfo(&e);

  // A member failing without error info does not inherit an older one.
  com::RaiseError(E_FAIL, IID_ICounter, u"Elsewhere", u"stale");
  EXPECT_EQ(Call(u"Refuse", DISPATCH_METHOD, {}, nullptr, &e), DISP_E_EXCEPTION);
  EXPECT_EQ(e.scode, E_ACCESSDENIED);
  EXPECT_EQ(e.bstrDescription, nullptr);
  EXPECT_EQ(e.bstrSource, nullptr);
  com::ClearExcepInfo(&e);

  // Without EXCEPINFO the member's own code returns and the info stays with
  // the thread.
  EXPECT_EQ(Call(u"Fail", DISPATCH_METHOD, {Variant::Str(u"again")}), E_FAIL);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  com::Bstr text;
  info->GetDescription(text.Put());
  EXPECT_EQ(text.View(), u"again");
  info->Release();

  com::ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(obj.As(IID_ISupportErrorInfo, support), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICounter), S_OK);
}

class Sink final : public _ICounterEventsSink {
 public:
  Sink(std::string name, std::vector<std::string>& log, HRESULT answer)
      : name_(std::move(name)), log_(log), answer_(answer) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__ICounterEvents) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Changed(LONG oldValue, LONG newValue) override {
    log_.push_back(name_ + " Changed " + std::to_string(oldValue) + "->" + std::to_string(newValue));
    return answer_;
  }
  HRESULT Named(BSTR label) override {
    log_.push_back(name_ + " Named " + com::BstrToUtf8(label));
    return answer_;
  }
  ULONG refs = 1;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  HRESULT answer_;
};

TEST_F(Objects, EventsReachEverySinkInOrder) {
  std::vector<std::string> log;
  Sink failing("first", log, E_FAIL);
  Sink second("second", log, S_OK);

  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(obj.As(IID_IConnectionPointContainer, container), S_OK);
  com::ComPtr<IConnectionPoint> cp;
  ASSERT_EQ(container->FindConnectionPoint(DIID__ICounterEvents, cp.Put()), S_OK);
  DWORD c1 = 0, c2 = 0;
  ASSERT_EQ(cp->Advise(&failing, &c1), S_OK);
  ASSERT_EQ(cp->Advise(&second, &c2), S_OK);

  EXPECT_EQ(Call(u"Count", DISPATCH_PROPERTYPUT, {Variant::I4(7)}), S_OK);
  EXPECT_EQ(Call(u"Label", DISPATCH_PROPERTYPUT, {Variant::Str(u"north")}), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"first Changed 0->7", "second Changed 0->7",
                                           "first Named north", "second Named north"}));

  log.clear();
  ASSERT_EQ(cp->Unadvise(c1), S_OK);
  EXPECT_EQ(Call(u"Reset", DISPATCH_METHOD, {}), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"second Changed 7->0"}));
  ASSERT_EQ(cp->Unadvise(c2), S_OK);
  EXPECT_EQ(failing.refs, 1u);
  EXPECT_EQ(second.refs, 1u);

  // An object of another interface is refused as an argument, and every
  // reference taken on it is given back.
  EXPECT_EQ(Call(u"Absorb", DISPATCH_METHOD, {Variant::Dispatch(&second)}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(second.refs, 1u);
}

TEST_F(Objects, TypeInformationFromTheInstance) {
  UINT count = 0;
  ASSERT_EQ(obj->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  com::ComPtr<ITypeInfo> info;
  ASSERT_EQ(obj->GetTypeInfo(0, 0, info.Put()), S_OK);
  com::ComPtr<ITypeLib> lib;
  UINT index = 99;
  ASSERT_EQ(info->GetContainingTypeLib(lib.Put(), &index), S_OK);
  const com::TypeLibrary* model = lib->Library();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->interfaces.at(index).name, "ICounter");
  const com::TypeCoClass* c = model->FindCoClassByClsid(CLSID_Counter);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(model->EventInterface(*c)->iid, DIID__ICounterEvents);
  EXPECT_EQ(obj->GetTypeInfo(1, 0, info.Put()), DISP_E_BADINDEX);
}

// Registers the class again at the end, so the order of tests does not matter.
TEST_F(Objects, UnregisterRemovesTheClass) {
  ASSERT_EQ(com::UnregisterServerLibrary(libPath), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"QelTest.Counter.1", &clsid), CO_E_CLASSSTRING);
  com::ComPtr<IDispatch> d;
  EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_ALL, IID_IDispatch, d.PutVoid()),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(com::RegisterServerLibrary(libPath), S_OK);
  EXPECT_EQ(com::RegisterServerLibrary("/nonexistent/libnothing.so"), CO_E_DLLNOTFOUND);
}

}  // namespace
