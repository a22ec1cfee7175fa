// Common base of the conferences a board keeps by board handle and conference
// id. The board's conference exists exactly while at least one party is in
// it; each party's listening slot is recorded in the conference table.
#pragma once
#include "velim/confdev.h"

// The board's party descriptor. On return from DoEstablishConf and
// DoAddToConf, chan_attr holds the bus time slot the party hears.
struct CONF_PARTY_DESC {
  int chan_num;  // station number or bus time slot
  int chan_sel;  // kSelStation or kSelTimeSlot
  int chan_attr;
};

class CR4XxConf : public CConfDev {
 public:
  static constexpr int kSelStation = 0;
  static constexpr int kSelTimeSlot = 16;

  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool DoCreateConf() override;
  bool DoDestroyConf() override;
  bool OnPartyRemoved(TECHTYPE tech, int index) override;
  bool DoRemoveParty(TECHTYPE tech, int index) override;
  bool DoRemoveAllParties() override;
  bool DoAddParty(const CONFPARTYPARAMS& params) override;
  bool DoSetPartyParams(const CONFPARTYPARAMS& params) override;

  virtual bool OpenConfBoard(const char* name, int* handle) = 0;                         // 46
  virtual bool CloseConfBoard(int handle) = 0;                                           // 47
  virtual bool DoEstablishConf(int handle, CONF_PARTY_DESC* party, int count, int attr,
                               int* confId) = 0;                                         // 48
  virtual bool DoDeleteConf(int handle, int confId) = 0;                                 // 49
  virtual bool DoAddToConf(int handle, int confId, CONF_PARTY_DESC* party) = 0;          // 50
  virtual bool DoRemoveFromConf(int handle, int confId, CONF_PARTY_DESC* party) = 0;     // 51
  virtual bool DoSetPartyAttributes(int handle, int confId, CONF_PARTY_DESC* party) = 0;  // 52

  int GetBoardHandle() const { return m_boardHandle; }
  int GetConfId() const { return m_confId; }
  void SetConfAttrBits(int bits) { m_confAttrBits = bits; }
  void SetAddPartyAttrBits(int bits) { m_addPartyAttrBits = bits; }
  bool MakePartyDescriptor(const CONFPARTYPARAMS& params, CONF_PARTY_DESC* desc);

  // The codes of AddTimeslot's refusals, reported under the technology's source.
  struct TimeslotCodes {
    const char* source;
    int notReady, badListenOnly, noParties;
  };
  // Adds a bus time slot to the conference (it does not become a party); the
  // add-party bits apply to it and are cleared. *listenSlot = the slot on
  // which the time slot's owner hears the conference.
  bool AddTimeslot(int slot, int listenOnly, const TimeslotCodes& codes, int* listenSlot);

 private:
  void DeleteBoardConf();
  void CloseBoard();
  // Entries of every party of this conference leave the conference table.
  void RemoveTableEntries();

  int m_boardHandle = -1;
  int m_confId = -1;
  int m_confAttrBits = 0;
  int m_addPartyAttrBits = 0;
};
