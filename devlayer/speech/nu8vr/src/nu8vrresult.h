// The last recognition result of a Nuance 8 speech channel, read through the
// recognition client: hypotheses, confidences, word counts, the text result
// and the natural-language interpretation as one text. The filter applies
// the running command's minimum and maximum counts (Digits, Alpha and
// AlphaNum) to what the device reads. Hypotheses are numbered from 1.
// Written on the dispatch thread, read on the device's owner thread after
// the recognition has ended.
#pragma once
#include "speech/rcapi.h"

class CNu8VrResultHandler {
 public:
  static constexpr int kLevels = 3;

  CNu8VrResultHandler();
  ~CNu8VrResultHandler();
  CNu8VrResultHandler(const CNu8VrResultHandler&) = delete;
  CNu8VrResultHandler& operator=(const CNu8VrResultHandler&) = delete;

  // False when a client object could not be made (reported).
  bool IsValid() const { return valid; }
  bool CopyResult(const RecResult* clientResult);
  bool GetTextResult(char* buffer, int size, int* needed);
  bool FormatTextResult(const char* format, char* buffer, int size, int* needed);
  bool GetHypoCount(int* count);
  bool CheckHypo(int n);
  bool GetOverallConfidence(int n, int* confidence);
  bool GetNumWords(int n, int* words);
  bool GetNLText(int n, char* buffer, int size, int* needed);

 private:
  enum class Fragment { Ok, Failed, TooSmall };
  Fragment FormatValue(NLValue* value, int type, const char* feature, char* out, int room);
  Fragment FormatStructure(NLValue* value, char* out, int room);
  Fragment FormatList(NLValue* value, char* out, int room);
  Fragment FormatNested(NLValue* parent, const char* feature, int type, char* out, int room);

  RecResult* recResult = nullptr;
  NLResult* nlResult = nullptr;
  NLValue* values[kLevels] = {};
  int level = 0;
  bool valid = false;
};

class CNu8VrResultFilter {
 public:
  explicit CNu8VrResultFilter(CNu8VrResultHandler& handler) : handler(handler) {}

  // Every recognition: its counts (-1: no limit), the word count forgotten.
  void Start(int minimum, int maximum);
  bool GetHypoCount(int* count) { return handler.GetHypoCount(count); }
  bool GetHypoScore(int n, int* score);
  bool GetHypoStr(int n, char* buffer, int size, int* needed);
  bool GetWordCount(int n, int* count);
  bool GetWordScore(int n, int* score) { return handler.GetOverallConfidence(n, score); }
  CNu8VrResultHandler& Handler() { return handler; }

 private:
  bool ReadWordCount(int n);

  CNu8VrResultHandler& handler;
  int minCount = -1;
  int maxCount = -1;
  int wordCount = -1;
};
