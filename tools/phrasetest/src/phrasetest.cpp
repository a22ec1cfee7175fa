// phrasetest [-t] [-b] Language: builds the phrase of every value in
// Language.TST with the device layer's prompt builder and prints it as the
// spoken texts of Language.TXT.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "prompttexts.h"
#include "testline.h"
#include "velim/errors.h"
#include "velim/prompt.h"
#include "velim/promptbuilder.h"

namespace {

constexpr int kMaxPrompts = 128;
// A longer line is not lost: fgets() hands over its rest as the next line, which is then parsed as
// a test of its own.
constexpr int kMaxLine = 1024;
constexpr int kMaxLanguage = 128;
// Exit code that sets a failed text lookup apart from the other failures, which give 1.
constexpr int kLookupFailed = 10;

// A null text or file name prints as empty, as %s needs a valid string. A text too long for the
// buffer is cut.
void Report(const char* kind, const ERR_DATA& data) {
  char text[2048];
  std::snprintf(text, sizeof text, "%s (%d %s:%d)", data.pszText ? data.pszText : "", data.iErrorNumber,
                data.pszFile ? data.pszFile : "", data.iLine);
  std::printf("%s: %s\n", kind, text);
}

struct Switches {
  bool table = false;
  bool brackets = false;
  std::string language;
};

int Usage() {
  std::printf("Usage: phrasetest.exe [-t] [-b] Language\n       Language.TST and Language.TXT will be used.\n");
  return 1;
}

void PrintLanguages() {
  std::printf("Languages\n-------------\n");
  int count = 0;
  if (!CPromptBuilder::GetLanguageCount(&count)) return;
  for (int i = 0; i < count; ++i) {
    char name[kMaxLanguage] = {};
    int needed = 0;
    if (CPromptBuilder::GetLanguageName(i, name, sizeof name, &needed)) std::printf("%d  %s\n", i, name);
  }
}

// EndTests and Exit both stop the loop in RunTests(). They differ in the exit code: RunLine() sets
// exitCode before Exit and leaves it at 0 for EndTests.
enum class Step { Next, EndTests, Exit };

struct Runner {
  const Switches& sw;
  const PromptTexts& texts;
  int exitCode = 0;

  Step RunLine(const std::string& line);
};

Step Runner::RunLine(const std::string& line) {
  PhraseTest test;
  std::string bad;
  switch (ParseTestLine(line, &test, &bad)) {
    case TestLineKind::Empty: return Step::Next;
    case TestLineKind::Comment:
      // Comments are echoed in table mode alone, cut at the line end so that one newline is
      // printed.
      if (sw.table) std::printf("%s\n", line.substr(0, line.find_first_of("\r\n")).c_str());
      return Step::Next;
    case TestLineKind::NoValue:
      ErrStore(__FILE__, __LINE__);
      Err_(5, "No value found in test file line!");
      return Step::EndTests;
    case TestLineKind::BadToken:
      std::printf("Unknown token in test file : %s\n", bad.c_str());
      exitCode = 1;
      return Step::Exit;
    case TestLineKind::Test: break;
  }
  if (test.language.empty()) {
    char name[kMaxLanguage] = {};
    int needed = 0;
    if (!CPromptBuilder::GetLanguageName(0, name, sizeof name, &needed)) return Step::EndTests;
    test.language = name;
  }
  std::vector<CPrompt> prompts(kMaxPrompts);
  int count = 0;
  if (!CPromptBuilder::BuildPromptList(test.value.c_str(), test.language.c_str(), test.type, test.gender,
                                       prompts.data(), kMaxPrompts, &count)) {
    std::printf("BuildPromptList returned an error\n");
    exitCode = 1;
    return Step::Exit;
  }
  if (sw.table) {
    std::printf("\nIPFID   Index\n_____________\n");
    for (int i = 0; i < count; ++i) std::printf("%-8s%d\n", prompts[i].GetIPFName(), prompts[i].GetIndex());
  }
  std::printf("%-16s %-16s %-6d", test.value.c_str(), test.language.c_str(), test.gender);
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (!texts.Get(prompts[i].GetIndex(), &text)) {
      // Starts with a newline because the phrase line is already partly printed.
      std::printf("\nVUX GetPromptName failed\n");
      exitCode = kLookupFailed;
      return Step::Exit;
    }
    // The text goes in as an argument, not as the format, so a % in it prints as it is.
    std::printf(sw.brackets ? "(%s) " : "%s ", text.c_str());
  }
  std::printf("\n");
  return Step::Next;
}

int RunTests(const Switches& sw, const PromptTexts& texts) {
  std::printf("\nGender 0 - Neuter\nGender 1 - Masculine\nGender 2 - Feminine\n\n");
  std::printf("Value            Language         Gender\n----------------------------------------\n");
  std::FILE* tests = std::fopen((sw.language + ".TST").c_str(), "r");
  // A missing test file leaves just the headings and exit code 0.
  if (!tests) return 0;
  Runner runner{sw, texts};
  char line[kMaxLine + 1];
  Step step = Step::Next;
  while (step == Step::Next && std::fgets(line, sizeof line, tests)) step = runner.RunLine(line);
  std::fclose(tests);
  return runner.exitCode;
}

}  // namespace

// Errors go to standard output, so they appear among the phrases in the order they arise.
extern "C" bool OrvelErr(const ERR_DATA& data) {
  Report("Error", data);
  return false;
}

extern "C" void OrvelWarning(const ERR_DATA& data) { Report("Warning", data); }

int main(int argc, char** argv) {
  // The program name, up to two switches and the language make 2 to 4 entries.
  if (argc < 2 || argc > 4) return Usage();
  Switches sw;
  for (int i = 1; i < argc - 1; ++i) {
    // The second character alone decides, so "/B" works like "-b". An empty argument gives '\0'
    // and is refused as invalid.
    const char option = argv[i][0] ? argv[i][1] : '\0';
    if (option == 't' || option == 'T') {
      sw.table = true;
    } else if (option == 'b' || option == 'B') {
      sw.brackets = true;
    } else {
      std::printf("Error: invalid option '%s'.\n", argv[i]);
      return 1;
    }
  }
  sw.language = argv[argc - 1];
  PromptTexts texts;
  // A text file that cannot be loaded ends the run with exit code 0, before any heading is
  // printed.
  if (!texts.Load((sw.language + ".TXT").c_str())) return 0;
  PrintLanguages();
  int result = RunTests(sw, texts);
  // The phrases are pushed out first, so trouble during the shutdown cannot hold them back.
  std::fflush(stdout);
  CPromptBuilder::Shutdown();
  return result;
}
