// Errors, properties, parameters and fields: small objects and the
// collections that hand them out by index or by name.
#include "model.h"
#include "platform/text.h"

namespace dal {

namespace {

// An index variant as a number, or -1 when it is a name.
long IndexOf(const VARIANT& v) {
  // A by-reference variant is followed one level. With a null pvarVal the outer variant is used,
  // whose type matches no case below, so the result is -1.
  const VARIANT* p = v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal ? v.pvarVal : &v;
  switch (p->vt) {
    case VT_I2: return p->iVal;
    case VT_I4: case VT_INT: return p->lVal;
    case VT_UI1: return p->bVal;
    // The cast drops the fraction, so 2.9 picks item 2. A negative number can come back as well,
    // which is why callers test for i < 0 and not for -1 alone.
    case VT_R8: return static_cast<long>(p->dblVal);
    default: return -1;
  }
}

// The view borrows the text, so it is good only while the variant is alive and unchanged. A
// variant that is no string gives an empty view, just like an empty name, so ask IsName first.
std::u16string_view NameOf(const VARIANT& v) {
  const VARIANT* p = v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal ? v.pvarVal : &v;
  return p->vt == VT_BSTR ? com::BstrView(p->bstrVal) : std::u16string_view();
}

// Goes by the type alone: an empty string is still a name, and a string of digits such as "2" is
// looked up as a name and not as position 2.
bool IsName(const VARIANT& v) {
  const VARIANT* p = v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal ? v.pvarVal : &v;
  return p->vt == VT_BSTR;
}

// Shared by the lookups here, so that an unknown name and a position out of range report the same
// error.
HRESULT NotFound() {
  return Raise(adErrItemNotFound, u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

}  // namespace

// Errors ---------------------------------------------------------------

HRESULT Error::get_Number(long* out) { return out ? (*out = r_.number, S_OK) : E_POINTER; }
// The getters of Error need no lock: the record is filled by the constructor and no method changes
// it.
HRESULT Error::get_Source(BSTR* out) { return PutText(out, r_.source); }
HRESULT Error::get_Description(BSTR* out) { return PutText(out, r_.description); }
HRESULT Error::get_HelpFile(BSTR* out) { return PutText(out, r_.helpFile); }
HRESULT Error::get_HelpContext(long* out) { return out ? (*out = r_.helpContext, S_OK) : E_POINTER; }
HRESULT Error::get_SQLState(BSTR* out) { return PutText(out, r_.sqlState); }
HRESULT Error::get_NativeError(long* out) { return out ? (*out = r_.nativeError, S_OK) : E_POINTER; }

// Swaps the whole list under the lock, so a reader going through the same mutex sees the old
// errors or the new ones, not a mixture.
void ErrorList::Set(std::vector<ErrorRecord> errors) {
  std::lock_guard<std::mutex> g(mu);
  list = std::move(errors);
}

// Returns a copy, made while the lock is still held, so the caller can walk it without the mutex.
std::vector<ErrorRecord> ErrorList::Get() {
  std::lock_guard<std::mutex> g(mu);
  return list;
}

HRESULT Errors::get_Count(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(list_->mu);
  *out = static_cast<long>(list_->list.size());
  return S_OK;
}

HRESULT Errors::get_Item(const VARIANT& index, Error** out) {
  if (!out) return E_POINTER;
  // Held from the range check to the copy of the record, so that a concurrent Set or Clear cannot
  // shrink the list in between.
  std::lock_guard<std::mutex> g(list_->mu);
  long i = IndexOf(index);
  // Positions start at 0: with two errors 0 and 1 are valid and 2 is not found. The Error made
  // below owns a copy of its record and so outlives a later Clear.
  if (i < 0 || i >= static_cast<long>(list_->list.size())) return NotFound();
  *out = Make<Error>(list_->list[static_cast<std::size_t>(i)]).Detach();
  return S_OK;
}

HRESULT Errors::Clear() {
  // Set takes the mutex itself. Locking here too would lock a non-recursive mutex twice.
  list_->Set({});
  return S_OK;
}

// Properties -----------------------------------------------------------

void PropertyBag::Set(std::u16string name, long type, com::Variant value, bool writable) {
  std::lock_guard<std::mutex> g(mu);
  for (PropertyData& p : items)
    if (p.name == name) {
      // Only the value of a known entry changes; its type and attributes stay as first set,
      // whatever this call passes. The entry also keeps its place, which matters because Property
      // objects refer to it by position.
      p.value = std::move(value);
      return;
    }
  items.push_back({std::move(name), type, adPropRead | (writable ? adPropWrite : 0), std::move(value)});
}

HRESULT Property::get_Name(BSTR* out) {
  std::lock_guard<std::mutex> g(bag_->mu);
  // index_ was checked by Properties::get_Item when the object was made and is not checked again,
  // so entries must not be removed from a bag or reordered.
  return PutText(out, bag_->items[index_].name);
}
HRESULT Property::get_Type(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(bag_->mu);
  *out = bag_->items[index_].type;
  return S_OK;
}
HRESULT Property::get_Attributes(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(bag_->mu);
  *out = bag_->items[index_].attributes;
  return S_OK;
}
HRESULT Property::get_Value(VARIANT* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(bag_->mu);
  // Frees what the caller's variant holds, so out must point to an initialised variant.
  VariantClear(out);
  return VariantCopy(out, &bag_->items[index_].value);
}
HRESULT Property::put_Value(const VARIANT& v) {
  std::u16string name;
  {
    // The lock covers just the attribute test and the copy of the name. It has to be free again
    // before the hook runs, since a hook that touched this bag would otherwise block on it.
    std::lock_guard<std::mutex> g(bag_->mu);
    if (!(bag_->items[index_].attributes & adPropWrite))
      return Raise(adErrFeatureNotAvailable, u"The property is read-only.");
    name = bag_->items[index_].name;
  }
  // The owner decides before the value is stored: when the hook fails, its code goes back to the
  // caller and the bag keeps the old value.
  if (bag_->onPut) {
    HRESULT hr = bag_->onPut(name, v);
    if (FAILED(hr)) return hr;
  }
  std::lock_guard<std::mutex> g(bag_->mu);
  VariantClear(&bag_->items[index_].value);
  return VariantCopy(&bag_->items[index_].value, &v);
}

HRESULT Properties::get_Count(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(bag_->mu);
  *out = static_cast<long>(bag_->items.size());
  return S_OK;
}

HRESULT Properties::get_Item(const VARIANT& index, Property** out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(bag_->mu);
  long i = -1;
  if (IsName(index)) {
    std::u16string_view name = NameOf(index);
    // The loop runs on after a match, so of several matching names the last one counts. Without a
    // match i stays -1 and ends in NotFound.
    for (std::size_t k = 0; k < bag_->items.size(); ++k)
      if (plat::U16ICompare(bag_->items[k].name, name) == 0) i = static_cast<long>(k);
  } else {
    i = IndexOf(index);
  }
  if (i < 0 || i >= static_cast<long>(bag_->items.size())) return NotFound();
  *out = Make<Property>(bag_, static_cast<std::size_t>(i)).Detach();
  return S_OK;
}

// Parameters -----------------------------------------------------------

#define DAL_PARAM_LONG(Name, field)                    \
  HRESULT Parameter::get_##Name(long* out) {           \
    if (!out) return E_POINTER;                        \
    std::lock_guard<std::mutex> g(mu_);                \
    *out = field;                                      \
    return S_OK;                                       \
  }                                                    \
  HRESULT Parameter::put_##Name(long v) {              \
    std::lock_guard<std::mutex> g(mu_);                \
    field = v;                                         \
    return S_OK;                                       \
  }
// Each line defines a getter and a setter that lock the parameter. These setters store the number
// as given, with no range check, unlike put_Direction.
DAL_PARAM_LONG(Type, type_)
DAL_PARAM_LONG(Size, size_)
DAL_PARAM_LONG(Attributes, attributes_)
#undef DAL_PARAM_LONG

HRESULT Parameter::get_Direction(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = direction_;
  return S_OK;
}
HRESULT Parameter::put_Direction(long v) {
  // Accepts 0 to 4; -1 and 5 are refused and the old direction stays.
  if (v < adParamUnknown || v > adParamReturnValue)
    return Raise(adErrInvalidArgument, u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
  std::lock_guard<std::mutex> g(mu_);
  direction_ = v;
  return S_OK;
}
HRESULT Parameter::get_Name(BSTR* out) {
  std::lock_guard<std::mutex> g(mu_);
  return PutText(out, name_);
}
HRESULT Parameter::put_Name(BSTR v) {
  std::lock_guard<std::mutex> g(mu_);
  // name_ is a string of its own, so the caller keeps ownership of the BSTR.
  name_ = com::BstrView(v);
  return S_OK;
}
HRESULT Parameter::get_Value(VARIANT* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  VariantClear(out);
  return VariantCopy(out, &value_);
}
HRESULT Parameter::put_Value(const VARIANT& v) {
  std::lock_guard<std::mutex> g(mu_);
  VariantClear(&value_);
  return VariantCopy(&value_, &v);
}
HRESULT Parameter::get_NumericScale(BYTE* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = scale_;
  return S_OK;
}
HRESULT Parameter::put_NumericScale(BYTE v) {
  std::lock_guard<std::mutex> g(mu_);
  scale_ = v;
  return S_OK;
}
HRESULT Parameter::get_Precision(BYTE* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = precision_;
  return S_OK;
}
HRESULT Parameter::put_Precision(BYTE v) {
  std::lock_guard<std::mutex> g(mu_);
  precision_ = v;
  return S_OK;
}

HRESULT Parameters::get_Count(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(list_->mu);
  *out = static_cast<long>(list_->items.size());
  return S_OK;
}

HRESULT Parameters::get_Item(const VARIANT& index, Parameter** out) {
  if (!out) return E_POINTER;
  // Lock order: the list first, then the single parameter, whose get_Name below takes its own
  // mutex. Taking the list's mutex while holding a parameter's would risk a deadlock.
  std::lock_guard<std::mutex> g(list_->mu);
  long i = -1;
  if (IsName(index)) {
    std::u16string_view name = NameOf(index);
    for (std::size_t k = 0; k < list_->items.size(); ++k) {
      com::Bstr n;
      list_->items[k]->get_Name(n.Put());
      // Append allows equal names, and the last match wins: with the same name at positions 0 and
      // 2 the result is position 2.
      if (plat::U16ICompare(n.View(), name) == 0) i = static_cast<long>(k);
    }
  } else {
    i = IndexOf(index);
  }
  if (i < 0 || i >= static_cast<long>(list_->items.size())) return NotFound();
  // A second reference, which Detach passes to the caller. The list keeps its own, so the
  // parameter survives a Delete for as long as the caller holds it.
  Ref<Parameter> p = list_->items[static_cast<std::size_t>(i)];
  *out = p.Detach();
  return S_OK;
}

HRESULT Command::get_ParameterItem(long index, Parameter** out) {
  if (!out) return E_POINTER;
  // Works on the same list that the Parameters collection shares, so it takes the same mutex.
  std::lock_guard<std::mutex> g(params_->mu);
  if (index < 0 || index >= static_cast<long>(params_->items.size())) return NotFound();
  Ref<Parameter> p = params_->items[static_cast<std::size_t>(index)];
  *out = p.Detach();
  return S_OK;
}

HRESULT Parameters::Append(Parameter* p) {
  if (!p) return Raise(adErrObjectNotSet, u"Object is no longer valid.");
  std::lock_guard<std::mutex> g(list_->mu);
  // The list takes its own reference and the caller keeps his. Neither names nor objects are
  // checked for duplicates, and the place in the list decides which value Command::Statement binds
  // first.
  list_->items.emplace_back(p);
  return S_OK;
}

HRESULT Parameters::Delete(const VARIANT& index) {
  std::lock_guard<std::mutex> g(list_->mu);
  long i = IndexOf(index);
  if (i < 0 || i >= static_cast<long>(list_->items.size())) return NotFound();
  // Later parameters move up: after deleting 0 of three, the former 1 is 0, and the values bind in
  // that new order.
  list_->items.erase(list_->items.begin() + i);
  return S_OK;
}

// Takes no lock, because the hook a command installs, RefreshParameters, locks the list itself.
// Without a hook this succeeds and changes nothing.
HRESULT Parameters::Refresh() { return refresh_ ? refresh_() : S_OK; }

// Fields ---------------------------------------------------------------

HRESULT Fields::get_Count(long* out) {
  if (!out) return E_POINTER;
  // Without a store the count is 0 and the call succeeds, whereas get_Item raises an error on a
  // closed recordset.
  std::lock_guard<std::recursive_mutex> g(rs_->mu);
  *out = rs_->store ? static_cast<long>(rs_->store->columns.size()) : 0;
  return S_OK;
}

HRESULT Fields::get_Item(const VARIANT& index, Field** out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> g(rs_->mu);
  // Tested before the lookup, so that a closed recordset is reported as closed and not as a
  // missing item.
  if (!rs_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  int c = rs_->ColumnOf(index);
  if (c < 0) return NotFound();
  *out = Make<Field>(rs_, c).Detach();
  return S_OK;
}

// Takes no lock, so the caller must hold the state's mutex, as Fields::get_Item does. Every miss
// gives -1: no store, an unknown name or a position out of range.
int RecordsetState::ColumnOf(const VARIANT& index) const {
  if (!store) return -1;
  if (IsName(index)) {
    std::u16string_view name = NameOf(index);
    // Here the first match wins, unlike in the property and parameter lookups: for columns id,
    // name, id the name "id" gives 0. The second one can be reached by its position 2 only.
    for (std::size_t k = 0; k < store->columns.size(); ++k)
      if (plat::U16ICompare(store->columns[k].name, name) == 0) return static_cast<int>(k);
    return -1;
  }
  long i = IndexOf(index);
  return i >= 0 && i < static_cast<long>(store->columns.size()) ? static_cast<int>(i) : -1;
}

}  // namespace dal
