// The prompt slots of the prompt-file builtins, as PR.PAR defines them, and
// each voice line's phrase word list. PR.PAR is a text file found along the
// [SearchPaths] Par list: one slot per line, in slot order, giving the
// largest number of prompts its directory holds; blank lines and lines
// starting with ";" do not count. Without PR.PAR there are no slots.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kIpfHeaderBytes = 24, kIpfEntryBytes = 12;

struct PromptSlot {
  std::uint32_t capacity = 0;
  int fd = -1;
  std::array<std::uint8_t, kIpfHeaderBytes> header{};
  std::vector<std::uint8_t> directory;  // capacity entries of 12 bytes
  std::uint32_t prompts() const;
  // Byte offset and length of prompt n (from 1).
  std::uint32_t offset(std::uint32_t n) const;
  std::uint32_t length(std::uint32_t n) const;
};

struct PhraseWord {
  std::uint32_t prompt = 0, slot = 0;
};

struct PromptTables {
  std::vector<PromptSlot> slots;  // slot 1 first
  unsigned wordsPerLine = 0;      // [R4] scPhraseWords
  // Per line: the word count, then its words.
  std::vector<std::uint32_t> counts;
  std::vector<PhraseWord> words;  // lines × wordsPerLine
  PromptSlot* slot(long n) { return n >= 1 && n <= static_cast<long>(slots.size()) ? &slots[n - 1] : nullptr; }
  PhraseWord* word_list(unsigned line) { return &words[(line - 1) * static_cast<std::size_t>(wordsPerLine)]; }
};
PromptTables& prompt_tables();

// The slot capacities of a PR.PAR text; false with the reason.
bool parse_pr_par(const std::string& text, std::vector<std::uint32_t>* capacities, std::string* why);

bool PrParOnPymStart();
void PrParOnPymStop();
