// Factory rules of the single-step converters.
#include "cvtfactories.h"
#include <iterator>
#include <new>
#include "velim/converters.h"
#include "velim/errors.h"

namespace {

// Describes each single-step converter as a row of data and puts one factory class over all the
// rows. A chain search can call Constrain to learn whether a step applies to a format and what
// format comes out, and Create to obtain the converter itself. The rows reach callers through
// kTable and RegisteredFactories; the copy converter is kept apart and is reached through
// CopyFactory.
template <class T>
CConverter* Make() {
  return new (std::nothrow) T;
}

// Short for the table: as a coding it accepts any source, and as a target coding it leaves the
// coding unchanged.
constexpr int A = kCvtAny;

// name, source, make, coding, bits, channels, exact, to coding, to bits, to channels, any rate
const CvtRule kRules[] = {
    {"16LinTo8Mu", "CF16LinTo8Mu", Make<CCvt16LinTo8Mu>, CODING_Linear, 16, 0, false, CODING_Mulaw, 8, 0, false},
    {"8MuTo16Lin", "CF8MuTo16Lin", Make<CCvt8MuTo16Lin>, CODING_Mulaw, 8, 0, false, CODING_Linear, 16, 0, false},
    {"16LinTo8A", "CF16LinTo8A", Make<CCvt16LinTo8A>, CODING_Linear, 16, 0, false, CODING_Alaw, 8, 0, false},
    {"8ATo16Lin", "CF8ATo16Lin", Make<CCvt8ATo16Lin>, CODING_Alaw, 8, 0, false, CODING_Linear, 16, 0, false},
    {"82To1", "CF82To1", Make<CCvt82To1>, A, 8, 2, false, A, 0, 1, false},
    {"4ADPCMTo16Lin", "CF4ADPCMTo16Lin", Make<CCvt4ADPCMTo16Lin>, CODING_ADPCM, 4, 0, false, CODING_Linear, 16, 0, false},
    {"81To2", "CF81To2", Make<CCvt81To2>, A, 8, 1, false, A, 0, 2, false},
    {"162To1", "CF162To1", Make<CCvt162To1>, A, 16, 2, false, A, 0, 1, false},
    {"161To2", "CF161To2", Make<CCvt161To2>, A, 16, 1, false, A, 0, 2, false},
    {"16LinTo4ADPCM", "CF16LinTo4ADPCM", Make<CCvt16LinTo4ADPCM>, CODING_Linear, 16, 1, false, CODING_ADPCM, 4, 0, false},
    {"8LinTo16Lin", "CF8LinTo16Lin", Make<CCvt8LinTo16Lin>, CODING_Linear, 8, 0, false, A, 16, 0, false},
    {"16LinRate", "CF16LinRate", Make<CCvt16LinRate>, CODING_Linear, 16, 0, false, A, 0, 0, true},
    {"16LinTo8Lin", "CF16LinTo8Lin", Make<CCvt16LinTo8Lin>, CODING_Linear, 16, 0, false, A, 8, 0, false},
    {"AsciiToUc", "CFAsciiToUc", Make<CCvtAsciiToUc>, CODING_ASCII, 8, 1, true, CODING_Unicode, 16, 0, false},
    {"UcToAscii", "CFUcToAscii", Make<CCvtUcToAscii>, CODING_Unicode, 16, 1, true, CODING_ASCII, 8, 0, false},
};
// Demands nothing and changes nothing. It stays out of kTable, where it would be a step that leads
// back to the same format.
const CvtRule kCopyRule = {"Copy", "CFCopy", Make<CCvtCopy>, A, 0, 0, false, A, 0, 0, false};

// Entry i belongs to row i of kRules. A new rule needs a row there, an entry here and a pointer in
// kTable.
CCvtRuleFactory s_factories[] = {
    CCvtRuleFactory(kRules[0]),  CCvtRuleFactory(kRules[1]),  CCvtRuleFactory(kRules[2]),
    CCvtRuleFactory(kRules[3]),  CCvtRuleFactory(kRules[4]),  CCvtRuleFactory(kRules[5]),
    CCvtRuleFactory(kRules[6]),  CCvtRuleFactory(kRules[7]),  CCvtRuleFactory(kRules[8]),
    CCvtRuleFactory(kRules[9]),  CCvtRuleFactory(kRules[10]), CCvtRuleFactory(kRules[11]),
    CCvtRuleFactory(kRules[12]), CCvtRuleFactory(kRules[13]), CCvtRuleFactory(kRules[14]),
};
CCvtFactory* const kTable[] = {
    &s_factories[0],  &s_factories[1],  &s_factories[2],  &s_factories[3],  &s_factories[4],
    &s_factories[5],  &s_factories[6],  &s_factories[7],  &s_factories[8],  &s_factories[9],
    &s_factories[10], &s_factories[11], &s_factories[12], &s_factories[13], &s_factories[14],
};
CCvtRuleFactory s_copy(kCopyRule);

// A field that must be n; kCvtAny in the format passes and becomes n.
bool Require(int have, int want, int* fixed) {
  // A wanted 0 demands nothing, so the value passes through, even when it is kCvtAny.
  if (want == 0) return *fixed = have, true;
  // With 8 wanted, 16 fails and leaves fixed alone, while kCvtAny goes on and becomes 8.
  if (have != want && have != kCvtAny) return false;
  return *fixed = want, true;
}

}  // namespace

// Makes a new converter at each call, not yet opened; when memory runs out, out is null and code 1
// is stored under the rule's own source name.
bool CCvtRuleFactory::Create(CConverter** out) {
  *out = m_Rule.make();
  if (*out) return true;
  ErrStore(m_Rule.source, __LINE__);
  return Err_(1, "Not enough memory to allocate converter."), false;
}

// Returns true in every case; ok tells whether the rule applies. When it does, from has its open
// bits and channels narrowed to what the step needs and to receives the result. When it does not,
// both formats stay as they were.
bool CCvtRuleFactory::Constrain(CDataFormat& from, CDataFormat& to, bool* ok) {
  *ok = false;
  // An open coding in from is not resolved here: it fails unless the rule takes any coding.
  if (m_Rule.coding != kCvtAny && from.GetCoding() != m_Rule.coding) return true;
  int bits = 0, channels = 0;
  if (m_Rule.exact) {
    // An exact rule takes no open values; bits and channels must already be the rule's own.
    if (from.GetBitsPerSample() != m_Rule.bits || from.GetChannelCount() != m_Rule.channels)
      return true;
    bits = m_Rule.bits;
    channels = m_Rule.channels;
  } else if (!Require(from.GetBitsPerSample(), m_Rule.bits, &bits) ||
             !Require(from.GetChannelCount(), m_Rule.channels, &channels)) {
    return true;
  }
  // Written back so that the caller sees what was settled: for 82To1, open bits and 2 channels
  // become 8 bits and 2 channels.
  from.SetBitsPerSample(bits);
  from.SetChannelCount(channels);
  // Starting from a copy carries over what the rule leaves at 0 or any: 82To1 then changes only
  // the channels, to 1.
  to.Set(from);
  if (m_Rule.toCoding != kCvtAny) to.SetCoding(static_cast<CODING>(m_Rule.toCoding));
  if (m_Rule.toBits) to.SetBitsPerSample(m_Rule.toBits);
  if (m_Rule.toChannels) to.SetChannelCount(m_Rule.toChannels);
  // The step can lead to any rate, so the rate is left open for the caller to settle.
  if (m_Rule.anyRate) to.SetSamplesPerSecond(kCvtAny);
  *ok = true;
  return true;
}

// The count follows from kTable itself, and an index into this table identifies a factory.
CCvtFactory* const* RegisteredFactories(long* count) {
  *count = static_cast<long>(std::size(kTable));
  return kTable;
}

// The same static object is returned at each call.
CCvtFactory& CopyFactory() { return s_copy; }
