// Recogniser tokens: one per installed acoustic model, its attributes kept
// under the token's registry key where the scanners read them.
#include <cstring>

#include "platform/error.h"
#include <filesystem>

#include "com/classreg.h"
#include "engine.h"
#include "objects.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace spasr {
namespace {

// Presents the one installed model through COM objects: a category makes an enumerator, which
// makes tokens, and a token's id leads back to a token through GetTokenFromId. Whether the model
// exists is looked up on disk at each enumeration and each lookup, not remembered. SetId has to
// succeed on a category before EnumTokens will answer. Enumeration also writes the attributes to
// the registry.
constexpr char kTokenKey[] = "SOFTWARE\\Microsoft\\Speech\\Recognizers\\Tokens\\PocketSphinxEnUS";

// The id that GetId gives out and GetTokenFromId compares with. Its last part must stay the same
// as in kTokenKey, or the id and the registry attributes would name different tokens.
std::u16string TokenId() { return std::u16string(SPCAT_RECOGNIZERS) + u"\\Tokens\\PocketSphinxEnUS"; }

bool ModelInstalled() {
  std::error_code ec;
  // With the error code overload a missing or unreadable directory gives false instead of
  // throwing.
  return std::filesystem::is_directory(Engine::ModelDir() + "/en-us", ec);
}

// The token's attributes, written where the registry layout puts them.
void WriteAttributes() {
  HKEY key = nullptr;
  const std::string path = std::string(kTokenKey) + "\\Attributes";
  // A failure, such as no right to write the machine's hive, is passed over, and the token is
  // still listed.
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const std::pair<const char*, const char*> values[] = {
      {"Vendor", "PocketSphinx"}, {"Language", "409"}, {"SpeakingStyle", "Discrete;Continuous"}};
  // A REG_SZ size counts the terminator, so "409" is stored as 4 bytes.
  for (const auto& [name, value] : values)
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
}

// Carries no state besides its reference count, so tokens are interchangeable and a new one is
// made wherever one is needed.
class Token final : public ISpObjectToken {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) return *out = static_cast<IUnknown*>(this), AddRef(), S_OK;
    return *out = nullptr, E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    const ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  // The caller owns the string and frees it with CoTaskMemFree, as SetRecognizer does.
  HRESULT GetId(char16_t** id) override {
    if (!id) return E_POINTER;
    const std::u16string t = TokenId();
    *id = static_cast<char16_t*>(CoTaskMemAlloc((t.size() + 1) * sizeof(char16_t)));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, t.c_str(), (t.size() + 1) * sizeof(char16_t));
    return S_OK;
  }

 private:
  com::RefCount refs_;
};

class TokenEnum final : public IEnumSpObjectTokens {
 public:
  explicit TokenEnum(int count) : left_(count) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) return *out = static_cast<IUnknown*>(this), AddRef(), S_OK;
    return *out = nullptr, E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    const ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  // Hands out what is left, up to count, and gives S_FALSE when that falls short. With one token
  // left, a request for 2 stores one, sets fetched to 1 and returns S_FALSE; a further request for
  // 1 stores none. The caller releases the tokens.
  HRESULT Next(ULONG count, ISpObjectToken** tokens, ULONG* fetched) override {
    if (!tokens) return E_POINTER;
    ULONG n = 0;
    for (; n < count && left_ > 0; ++n, --left_) tokens[n] = new Token;
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }

 private:
  com::RefCount refs_;
  int left_;
};

class Category final : public ISpObjectTokenCategory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) return *out = static_cast<IUnknown*>(this), AddRef(), S_OK;
    return *out = nullptr, E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    const ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  HRESULT SetId(const char16_t* id, BOOL) override {
    // Null is tested first, since a string cannot be built from it. The comparison is exact,
    // including case.
    if (!id || std::u16string(id) != SPCAT_RECOGNIZERS) return SPERR_NOT_FOUND;
    known_ = true;
    return S_OK;
  }
  HRESULT EnumTokens(const char16_t*, const char16_t*, IEnumSpObjectTokens** out) override {
    if (!out) return E_POINTER;
    if (!known_) return SPERR_UNINITIALIZED;
    const bool installed = ModelInstalled();
    // Written before the enumerator is returned, so the attributes are in place when the caller
    // looks up the token's key.
    if (installed) WriteAttributes();
    *out = new TokenEnum(installed ? 1 : 0);
    return S_OK;
  }

 private:
  com::RefCount refs_;
  bool known_ = false;
};

}  // namespace

HRESULT CreateTokenCategory(ISpObjectTokenCategory** out) {
  if (!out) return E_POINTER;
  *out = new Category;
  return S_OK;
}

// The output is cleared before the checks, so a failed lookup leaves null. A known id is still
// refused once the model directory is gone.
HRESULT GetTokenFromId(const char16_t* id, ISpObjectToken** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!id || std::u16string(id) != TokenId() || !ModelInstalled()) return SPERR_NOT_FOUND;
  *out = new Token;
  return S_OK;
}

}  // namespace spasr
