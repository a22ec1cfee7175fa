#include "com/connpoint.h"
#include "com/errorinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Guid, ParsesAndFormats) {
  struct Case {
    const char* text;
    const char* formatted;   // nullptr: must be refused
  };
  const Case cases[] = {
      {"{0152367C-035F-47AA-AA96-E8403498B9FA}", "{0152367C-035F-47AA-AA96-E8403498B9FA}"},
      {"{0152367c-035f-47aa-aa96-e8403498b9fa}", "{0152367C-035F-47AA-AA96-E8403498B9FA}"},
      {"0152367C-035F-47AA-AA96-E8403498B9FA", "{0152367C-035F-47AA-AA96-E8403498B9FA}"},
      {"{00000000-0000-0000-C000-000000000046}", "{00000000-0000-0000-C000-000000000046}"},
      {"{0152367C-035F-47AA-AA96-E8403498B9FA", nullptr},
      {"{0152367C_035F-47AA-AA96-E8403498B9FA}", nullptr},
      {"{0152367G-035F-47AA-AA96-E8403498B9FA}", nullptr},
      {"{0152367C-035F-47AA-AA96-E8403498B9F}", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    GUID g{};
    bool ok = com::GuidFromString(c.text, g);
    EXPECT_EQ(ok, c.formatted != nullptr) << c.text;
    if (ok) {
      EXPECT_EQ(com::GuidToString(g), c.formatted);
    }
  }
  GUID a{}, b{};
  ASSERT_TRUE(com::GuidFromString("{00000000-0000-0000-C000-000000000046}", a));
  EXPECT_EQ(a, IID_IUnknown);
  ASSERT_TRUE(com::GuidFromString("{00020400-0000-0000-C000-000000000046}", b));
  EXPECT_EQ(b, IID_IDispatch);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(com::IsNullGuid(GUID_NULL));
}

TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
  const char16_t text[] = u"ab\0cd";
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(SysStringByteLen(s), 10u);
  EXPECT_EQ(s[5], 0);
  EXPECT_EQ(com::BstrView(s), std::u16string_view(text, 5));
  SysFreeString(s);

  BSTR z = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(std::u16string_view(z, 3), std::u16string_view(u"\0\0\0", 3));
  SysFreeString(z);

  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  BSTR r = SysAllocString(u"x");
  ASSERT_TRUE(SysReAllocString(&r, u"hello"));
  EXPECT_EQ(com::BstrView(r), u"hello");
  SysFreeString(r);
  com::Bstr u(u"\u00e9t\u00e9");
  EXPECT_EQ(u.Utf8(), "\xc3\xa9t\xc3\xa9");
}

// An object that only counts references.
class Counted final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(Variant, CopyAndClearOwnWhatTheyHold) {
  Counted obj;
  {
    com::Variant a;
    a.vt = VT_UNKNOWN;
    a.punkVal = &obj;
    obj.AddRef();
    com::Variant b = a;
    EXPECT_EQ(obj.refs, 3u);
    VariantClear(&b);
    EXPECT_EQ(b.vt, VT_EMPTY);
    EXPECT_EQ(obj.refs, 2u);
  }
  EXPECT_EQ(obj.refs, 1u);

  com::Variant s = com::Variant::Str(u"text");
  com::Variant t;
  ASSERT_EQ(VariantCopy(&t, &s), S_OK);
  EXPECT_NE(t.bstrVal, s.bstrVal);
  EXPECT_EQ(com::BstrView(t.bstrVal), u"text");

  // A by-reference variant is followed to its value.
  LONG target = 42;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  com::Variant byValue;
  ASSERT_EQ(VariantCopyInd(&byValue, &ref), S_OK);
  EXPECT_EQ(byValue.vt, VT_I4);
  EXPECT_EQ(byValue.lVal, 42);
  VARIANT outer;
  VariantInit(&outer);
  outer.vt = VT_VARIANT | VT_BYREF;
  outer.pvarVal = &s;
  ASSERT_EQ(VariantCopyInd(&byValue, &outer), S_OK);
  EXPECT_EQ(com::BstrView(byValue.bstrVal), u"text");
}

// A sink that records its calls and answers with a fixed result.
class RecordingSink final : public IDispatch {
 public:
  RecordingSink(std::string name, std::vector<std::string>& log, HRESULT answer,
                const IID& iid)
      : name_(std::move(name)), log_(log), answer_(answer), iid_(iid) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != iid_) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    log_.push_back(name_ + ":" + std::to_string(id) + ":" + std::to_string(flags) + ":" +
                   std::to_string(p->cArgs ? p->rgvarg[0].lVal : -1));
    return answer_;
  }
  ULONG refs = 1;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  HRESULT answer_;
  IID iid_;
};

constexpr IID kEvents{0x95EAFE09, 0x74DA, 0x4A36, {0xAC, 0x71, 0x7E, 0x9B, 0xD5, 0xAA, 0x52, 0x4A}};

class Owner final : public IConnectionPointContainer {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    com::ConnectionPoint* points[] = {&point};
    return com::FindConnectionPointIn(points, 1, iid, out);
  }
  ULONG refs = 1;
  com::ConnectionPoint point{this, kEvents};
};

TEST(ConnectionPoint, FiresInAdviseOrderPastAFailingSink) {
  std::vector<std::string> log;
  RecordingSink first("first", log, E_FAIL, kEvents);
  RecordingSink second("second", log, S_OK, kEvents);
  RecordingSink third("third", log, S_OK, kEvents);
  RecordingSink stranger("stranger", log, S_OK, IID_IDispatch);
  Owner owner;

  IConnectionPoint* cp = nullptr;
  ASSERT_EQ(owner.FindConnectionPoint(kEvents, &cp), S_OK);
  EXPECT_EQ(owner.refs, 2u);   // the point's reference is the owner's
  IConnectionPoint* none = nullptr;
  EXPECT_EQ(owner.FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);

  DWORD c1 = 0, c2 = 0, c3 = 0, c4 = 7;
  ASSERT_EQ(cp->Advise(&first, &c1), S_OK);
  ASSERT_EQ(cp->Advise(&second, &c2), S_OK);
  ASSERT_EQ(cp->Advise(&third, &c3), S_OK);
  EXPECT_EQ(cp->Advise(&stranger, &c4), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(c4, 0u);
  EXPECT_TRUE(c1 != c2 && c2 != c3 && c1 != c3);
  EXPECT_EQ(first.refs, 2u);

  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = 9;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXPECT_EQ(owner.point.Fire(5, &params), E_FAIL);
  EXPECT_EQ(log, (std::vector<std::string>{"first:5:1:9", "second:5:1:9", "third:5:1:9"}));

  log.clear();
  EXPECT_EQ(cp->Unadvise(c2), S_OK);
  EXPECT_EQ(cp->Unadvise(c2), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(second.refs, 1u);
  EXPECT_EQ(owner.point.Fire(6, nullptr), E_FAIL);
  EXPECT_EQ(log, (std::vector<std::string>{"first:6:1:-1", "third:6:1:-1"}));

  owner.point.UnadviseAll();
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(third.refs, 1u);
  EXPECT_EQ(owner.point.Fire(7, nullptr), S_OK);
  cp->Release();
  EXPECT_EQ(owner.refs, 1u);
}

// A sink that, while being called, unadvises itself and advises another.
class ReentrantSink final : public IDispatch {
 public:
  ReentrantSink(IConnectionPoint* cp, IDispatch* next, std::vector<std::string>& log)
      : cp_(cp), next_(next), log_(log) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    log_.push_back("reentrant");
    EXPECT_EQ(cp_->Unadvise(cookie), S_OK);
    DWORD c = 0;
    EXPECT_EQ(cp_->Advise(next_, &c), S_OK);
    return S_OK;
  }
  DWORD cookie = 0;
  ULONG refs = 1;

 private:
  IConnectionPoint* cp_;
  IDispatch* next_;
  std::vector<std::string>& log_;
};

TEST(ConnectionPoint, ChangesDuringFiringTakeEffectNextTime) {
  std::vector<std::string> log;
  Owner owner;
  RecordingSink later("later", log, S_OK, kEvents);
  RecordingSink after("after", log, S_OK, kEvents);
  ReentrantSink reentrant(&owner.point, &later, log);
  DWORD c = 0;
  ASSERT_EQ(owner.point.Advise(&reentrant, &reentrant.cookie), S_OK);
  ASSERT_EQ(owner.point.Advise(&after, &c), S_OK);
  EXPECT_EQ(owner.point.Fire(1, nullptr), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"reentrant", "after:1:1:-1"}));
  EXPECT_EQ(reentrant.refs, 1u);   // released once the firing ended
  log.clear();
  EXPECT_EQ(owner.point.Fire(2, nullptr), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"after:2:1:-1", "later:2:1:-1"}));
  owner.point.UnadviseAll();
}

std::u16string Text(HRESULT (IErrorInfo::*get)(BSTR*), IErrorInfo* info) {
  com::Bstr b;
  (info->*get)(b.Put());
  return std::u16string(b.View());
}

TEST(ErrorInfo, IsPerThreadAndTakenOnce) {
  EXPECT_EQ(com::RaiseError(E_FAIL, kEvents, u"Source", u"It broke"), E_FAIL);

  std::thread other([] {
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
  });
  other.join();

  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  EXPECT_EQ(Text(&IErrorInfo::GetSource, info), u"Source");
  EXPECT_EQ(Text(&IErrorInfo::GetDescription, info), u"It broke");
  GUID g{};
  info->GetGUID(&g);
  EXPECT_EQ(g, kEvents);
  info->Release();
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);

  com::RaiseError(E_FAIL, kEvents, u"A", u"first");
  com::RaiseError(E_FAIL, kEvents, u"B", u"second");
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  EXPECT_EQ(Text(&IErrorInfo::GetDescription, info), u"second");
  info->Release();
}

TEST(HResultName, NamesKnownCodesAndFormatsOthers) {
  struct Case {
    HRESULT hr;
    const char* name;
  };
  const Case cases[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
      {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
      {CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {MakeHResult(0x8001FFFF), "RPC_E_UNEXPECTED"},
      {MakeHResult(0x80040140), "VIEW_E_DRAW"},
      {MakeHResult(0x80044E24), "0x80044e24"},
      {7, "0x00000007"},
  };
  for (const Case& c : cases) EXPECT_EQ(com::HResultName(c.hr), c.name);
}

}  // namespace
