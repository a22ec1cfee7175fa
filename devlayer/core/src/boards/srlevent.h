// An event of the board event library, copied out of the vendor's buffers.
// Built on the stack by the event pump; a clone owns copies of everything the
// vendor pointed at (extension data, conference lists).
#pragma once
#include <cstdint>

#include "vendor/cnf.h"
#include "vendor/gc.h"
#include "velim/event.h"

class CSrlEvent : public TEvent<CSrlEvent> {
 public:
  static constexpr int kMaxData = 64;
  static constexpr int kMaxParmBlk = 8192;

  CSrlEvent() = default;
  ~CSrlEvent() override;
  CSrlEvent(const CSrlEvent&) = delete;
  CSrlEvent& operator=(const CSrlEvent&) = delete;

  bool Describe(char* text, int size, int* needed) const override;
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;
  bool CopyFrom(const CSrlEvent& other) override;

  // The data is a conference list record whose list this event duplicates.
  static bool IsCnfListType(int type);
  // Replaces the list pointer of the data's record by an owned duplicate.
  bool DuplicateCnfList();

  int32_t Type = -1;
  int32_t Device = -1;
  int32_t Length = -1;
  unsigned char Data[kMaxData] = {};
  int32_t LastError = -1;
  METAEVENT Meta{};
  bool OwnsExtension = false;

 private:
  bool CopyExtension();
  void FreeOwned();

  uint32_t* m_ownedList = nullptr;
};
