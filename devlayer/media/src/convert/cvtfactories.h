// The converter factories: one rule each, the table order being the index
// that chains record.
#pragma once
#include "velim/cvtmgr.h"

struct CvtRule {
  const char* name;    // the converter's name
  const char* source;  // error source of the factory
  CConverter* (*make)();
  int coding;          // required coding, or kCvtAny for none
  int bits;            // required bits (kCvtAny in from also passes), or 0
  int channels;        // required channels (likewise), or 0
  bool exact;          // bits and channels must be given exactly
  int toCoding;        // coding of the result, or kCvtAny to keep
  int toBits;          // bits of the result, or 0 to keep
  int toChannels;      // channels of the result, or 0 to keep
  bool anyRate;        // the result's rate is left open
};

class CCvtRuleFactory : public CCvtFactory {
 public:
  constexpr explicit CCvtRuleFactory(const CvtRule& rule) : m_Rule(rule) {}
  bool Create(CConverter** out) override;
  bool Constrain(CDataFormat& from, CDataFormat& to, bool* ok) override;
  const char* Name() override { return m_Rule.name; }

 private:
  const CvtRule& m_Rule;
};

// The fifteen factories in registration order, and the copy factory.
CCvtFactory* const* RegisteredFactories(long* count);
CCvtFactory& CopyFactory();
