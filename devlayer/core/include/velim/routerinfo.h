// Routing information: which technologies and index ranges of each a device
// can listen to, answered from the listen entries the scanners wrote into the
// profile and from a process-wide table of technology groups (runs of
// devices of one technology that route alike), built once by the first Open
// of the process. Every operation but the constructor returns bool; false
// means an error was reported.
#pragma once
#include <new>

#include "velim/enums.h"

class CTechProfile;

// {resource type, technology, technology index} of a listen pair.
struct LISTENPAIR {
  RESTYPE eResType;
  TECHTYPE eTechType;
  int iTechIndex;
};

constexpr int kMaxListenPairs = 7;

class CRouterInfo {
 public:
  CRouterInfo();
  virtual ~CRouterInfo();
  CRouterInfo(const CRouterInfo&) = delete;
  CRouterInfo& operator=(const CRouterInfo&) = delete;

  virtual bool CanListenToTechTypeCount(int* count);
  // 'techs' must hold CanListenToTechTypeCount entries.
  virtual bool CanListenToTechTypes(TECHTYPE* techs);
  virtual bool CanListenToTechIndexRangeCount(TECHTYPE tech, int* count);
  // Both arrays must hold CanListenToTechIndexRangeCount entries.
  virtual bool CanListenToTechIndexRanges(TECHTYPE tech, int* firsts, int* lasts);
  // Last step of Open / first step of Close / last step of reading the
  // listen entries (the profile still in the entry read).
  virtual bool OnOpen();
  virtual bool OnClose();
  virtual bool OnLoadProfile(CTechProfile& profile);

  bool Open(TECHTYPE tech, int index);
  bool Close();
  bool GetTechType(TECHTYPE* tech);
  bool GetTechIndex(int* index);
  bool ListenIsSupported(bool* supported);
  bool UnlistenIsSupported(bool* supported);
  bool IsFixedListen(bool* fixed);
  bool IsOpen() const { return m_bOpen; }
  // The one device a Fixed device listens to (0 and -1 otherwise).
  TECHTYPE FixedTechType() const { return m_eFixedTechType; }
  int FixedTechIndex() const { return m_iFixedTechIndex; }

  // Listen bus type and, when asked, listen type and proxy server technology
  // (0 when none) of any device, from its profile entry (a proxy client's
  // server standing for it).
  static bool GetDevListenType(TECHTYPE tech, int index, LISTENBUSTYPE* bus, LISTENTYPE* type,
                               TECHTYPE* proxyServer);

 protected:
  bool m_bOpen = false;
  TECHTYPE m_eTechType = TECHTYPE_Undefined;
  int m_iTechIndex = -1;
  bool m_bListenIsSupported = false;
  bool m_bUnlistenIsSupported = false;
  LISTENTYPE m_eListenType = LISTENTYPE_None;
  LISTENBUSTYPE m_eListenBusType = LISTENBUSTYPE_Undefined;
  TECHTYPE m_eFixedTechType = TECHTYPE_Undefined;
  int m_iFixedTechIndex = -1;
  int m_iRestrictCount = 0;
  LISTENPAIR m_aRestrict[kMaxListenPairs] = {};
  int m_iCanListenCount = 0;
  LISTENPAIR m_aCanListen[kMaxListenPairs] = {};

 private:
  bool LoadProfile();
  bool Query(TECHTYPE tech, TECHTYPE* techs, int* techCount, int* firsts, int* lasts,
             int* rangeCount);
};

// Router information of the SC-bus devices: adds the transmit slot lookup.
class CScBusRouterInfo : public CRouterInfo {
 public:
  ~CScBusRouterInfo() override;
  // The SC-bus slot on which device (tech, index) transmits.
  bool GetScBusTransmitSlot(TECHTYPE tech, int index, int* slot);
};

// The conference table's ReadConfTableSlot (tech, index, out slot), installed
// by the conference table; without it a conference's slot cannot be found.
using ReadConfTableSlotFn = bool (*)(TECHTYPE tech, int index, int* slot);
void SetReadConfTableSlot(ReadConfTableSlotFn fn);

class CRouterInfoFactory {
 public:
  virtual ~CRouterInfoFactory() = default;
  // A new closed router information owned by the caller.
  virtual bool NewRouterInfo(CRouterInfo** info) = 0;
};

// Reports error 240 "'Factory new RouterInfo failed'" when T cannot be made.
bool RouterInfoFactoryFailed();

template <class T>
class TRouterInfoFactory : public CRouterInfoFactory {
 public:
  bool NewRouterInfo(CRouterInfo** info) override {
    *info = new (std::nothrow) T();
    return *info ? true : RouterInfoFactoryFailed();
  }
};

// Forgets the technology group table (last release of the layer; tests).
void ResetRouterGroups();
