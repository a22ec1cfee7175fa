// The three kinds of shared board device.
#pragma once
#include "sharedboard.h"

class CSharedGlobalCallDevice : public CSharedDevice {
 public:
  using CSharedDevice::CSharedDevice;
  // Each kind does this itself: in the base destructor the kind's Lock and CloseVendor could no
  // longer be reached.
  ~CSharedGlobalCallDevice() override { CloseAll(); }

 protected:
  // Shared with the library's line counts, which OpenVendor and CloseVendor change.
  CStaticCritSec& Lock() override { return g_globalCallLock; }
  bool OpenVendor(int* handle) override;
  bool CloseVendor(int handle) override;
};

class CSharedVoiceDevice : public CSharedDevice {
 public:
  using CSharedDevice::CSharedDevice;
  ~CSharedVoiceDevice() override { CloseAll(); }

 protected:
  // One lock per device, so opening one voice device does not hold up another.
  CStaticCritSec& Lock() override { return m_lock; }
  bool OpenVendor(int* handle) override;
  bool CloseVendor(int handle) override;

 private:
  CStaticCritSec m_lock;
};

class CSharedCnfDevice : public CSharedDevice {
 public:
  using CSharedDevice::CSharedDevice;
  ~CSharedCnfDevice() override { CloseAll(); }

 protected:
  CStaticCritSec& Lock() override;
  bool OpenVendor(int* handle) override;
  bool CloseVendor(int handle) override;
};
