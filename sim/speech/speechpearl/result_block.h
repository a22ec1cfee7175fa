// A SpeechPearl recognition result and the one block DS_SP_retrieveResult
// hands out: the records first, then the texts they point at, every pointer
// into the block itself so that the caller may free it at once.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "speech/speechpearl.h"
#include "speechsim.h"

namespace spsim {

struct Attribute {
  std::string name;
  int32_t type = DS_SP_TYPE_STRING;
  int32_t confidence = 0;
  int32_t value = 0;
  double real = 0;
  std::string text;
  DS_SP_DATE date{0, 0, 0};
};

struct Word {
  std::string text;
  int32_t id = 0;
  int32_t score = 0;
};

struct Hypothesis {
  int32_t confidence = 0;  // 0 to 1000
  std::vector<Attribute> attributes;
  std::vector<Word> words;
};

using Result = std::vector<Hypothesis>;

// The hypothesis of an utterance: its words, and its interpretation's slots
// as attributes ("meaning" with the words when it has none). Numbers are
// Integer or Float attributes, the words true and false Boolean ones, a
// {year=... month=... day=...} a Date, anything else a String.
Hypothesis HypothesisOf(const speechsim::Utterance& utterance);

// Bytes the block of 'result' takes.
std::size_t BlockSize(const Result& result);
// Writes the block into 'buffer', which holds at least BlockSize bytes and is
// aligned for a pointer.
void WriteBlock(const Result& result, void* buffer);

}  // namespace spsim
