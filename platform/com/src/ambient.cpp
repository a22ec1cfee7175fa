// Ambient properties read from a control's site.
#include "com/olecontrol.h"

namespace com {

// The output is written only on success, so the caller's preset value survives a false return.
bool AmbientUserMode(IOleClientSite* site, bool* userMode) {
  if (!site) return false;
  ComPtr<IDispatch> ambient;
  if (FAILED(site->QueryInterface(IID_IDispatch, ambient.PutVoid())) || !ambient) return false;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  Variant value;
  if (FAILED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                             &value, nullptr, nullptr)))
    return false;
  // A site may answer with some other variant type, so the value is converted before boolVal is
  // read.
  Variant flag;
  if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL))) return false;
  *userMode = flag.boolVal != VARIANT_FALSE;
  return true;
}

}  // namespace com
