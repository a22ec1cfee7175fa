// The little of the control protocol that hosts of our controls use: a host
// hands a control its site (the site's IDispatch answers the ambient
// properties, of which only the user mode is read) and tells it when an
// ambient property changed; FreezeEvents holds events back while the host is
// not ready for them. A control without a site, or whose site does not
// answer, runs in user (run) mode. Drawing, persistence and property pages
// are not part of this protocol: there is no in-place window to draw in and
// nothing is saved with a container.
#pragma once
#include "com/dispatch.h"

inline constexpr IID IID_IOleClientSite{0x00000118, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleObject{0x00000112, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleControl{0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Ambient properties of the site's IDispatch.
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;

// The host's site of one control; its ambient properties are read through
// QueryInterface for IDispatch.
struct IOleClientSite : IUnknown {};

struct IOleObject : IUnknown {
  // Null detaches the control from its host.
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
};

struct IOleControl : IUnknown {
  // DISPID_UNKNOWN: several ambient properties may have changed.
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
  // TRUE adds one to the freeze count, FALSE takes one away.
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};

namespace com {
// The site's ambient user mode; false when there is no site or it does not
// answer with a value that converts to a boolean.
bool AmbientUserMode(IOleClientSite* site, bool* userMode);
}  // namespace com
