// The simulated recogniser: plays the prompt on its media partner, then takes
// its result from the next line of the results file.
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "inikeys/ini_keys.h"
#include "platform/path.h"
#include "simdevclasses.h"
#include "velim/errors.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"

namespace {

// Each recognition consumes one line of the results file and parses it into hypotheses and named
// fields, which the DoGet methods then read. ChoosePlayMode marks that a prompt is waiting;
// Recognize then plays it and the line is taken in OnMediaCommandComplete, while without a prompt
// it is taken at once. The position in the file is shared by the whole process and guarded by a
// lock, so two recognisers never get the same line from one pass through the file.
#define SIMVRSTORE() ErrStore("SimVr", __LINE__)

class CSimVrHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};

// Lines already taken from the results file, shared by every recogniser.
std::mutex g_resultLock;
// Counts lines, not bytes, and goes back to 0 only when the configured path changes.
size_t g_linesTaken = 0;
std::string g_resultFile;

// Reads the file afresh on each call and skips the lines already taken. Past the last line it
// returns an empty string and leaves the count alone, so a line appended later is still found. A
// blank line counts as taken and gives an empty result.
std::string NextLine() {
  const std::string path = ini_read(ini_key::SimVR_ResultFile);
  std::lock_guard lock(g_resultLock);
  if (g_resultFile != path) {
    g_resultFile = path;
    g_linesTaken = 0;
  }
  std::string text;
  plat::ReadWholeFile(path, text);   // a regular file only, never a FIFO to wait on
  std::istringstream in(text);
  std::string line;
  for (size_t n = 0; std::getline(in, line); ++n)
    if (n == g_linesTaken) {
      ++g_linesTaken;
      // getline leaves the carriage return of a CRLF file on the line, where it would end up in
      // the last word or field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
  return {};
}

// Empty parts between separators are kept, but a trailing one is not: "a||b" gives three parts,
// "a|" gives one.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// A token is text/id/score, the last two optional. With a hypothesis score of 80, "yes/7/95" gives
// id 7 and score 95, while plain "yes" gives id 0 and score 80.
CSimVr::Word ParseWord(const std::string& token, int hypoScore) {
  std::vector<std::string> p = Split(token, '/');
  CSimVr::Word w{p.empty() ? token : p[0], 0, hypoScore};
  if (p.size() > 1) w.id = std::atoi(p[1].c_str());
  if (p.size() > 2) w.score = std::atoi(p[2].c_str());
  return w;
}

// "80:yes/7 please" gives score 80 and two words. Without a colon the whole text is read as the
// score and there are no words; a score that is not a number becomes 0.
CSimVr::Hypo ParseHypo(const std::string& text) {
  CSimVr::Hypo h;
  const size_t colon = text.find(':');
  h.score = std::atoi(text.substr(0, colon).c_str());
  std::istringstream words(colon == std::string::npos ? std::string() : text.substr(colon + 1));
  for (std::string token; words >> token;) h.words.push_back(ParseWord(token, h.score));
  return h;
}

}  // namespace

bool CSimVr::DoOpen() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimVr::DoClose() { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
bool CSimVr::DoReset() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimVr::DoAbort() { return SetState(DEVSTATE_Idle, false, __FILE__, __LINE__); }

bool CSimVr::GetDependentServerResType(RESTYPE* res) { return *res = RESTYPE_Media, true; }
bool CSimVr::NeedMedia(bool* need) { return *need = true, true; }

bool CSimVr::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleFactory<CSimVrHandle> f;
  *out = &f;
  return true;
}

// Called only for a recognition with a prompt, which the partner plays as it is.
bool CSimVr::ChoosePlayMode(CStream*, bool* handle, bool* memory, bool* convert, CDataFormat&) {
  *handle = false;
  *memory = true;
  *convert = false;
  m_bPromptPending = true;
  return true;
}

// Old results are cleared before anything can fail, so a failed prompt leaves no hypotheses from
// the previous recognition.
bool CSimVr::Recognize(const char* termDigits) {
  m_hypos.clear();
  m_fields.clear();
  if (m_bPromptPending) {
    // Cleared before the play starts, so the next recognition without a prompt does not try to
    // play one.
    m_bPromptPending = false;
    CStream* prompt = nullptr;
    return GetStream(&prompt) && MediaPlay(*prompt, termDigits);
  }
  return TakeResult() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimVr::OnMediaCommandComplete(bool success) {
  // A failed or aborted prompt takes no line; it stays for the next recognition.
  if (success) TakeResult();
  return SetState(DEVSTATE_Idle, success, __FILE__, __LINE__);
}

// Parses "80:yes|40:no#city=Rome;n=2" into two hypotheses and two fields. It appends, so it relies
// on Recognize having emptied both lists.
bool CSimVr::TakeResult() {
  const std::string line = NextLine();
  const size_t hash = line.find('#');
  for (const std::string& h : Split(line.substr(0, hash), '|'))
    if (!h.empty()) m_hypos.push_back(ParseHypo(h));
  if (hash == std::string::npos) return true;
  for (const std::string& f : Split(line.substr(hash + 1), ';')) {
    const size_t eq = f.find('=');
    // Only the first '=' splits, so a value may contain more of them; a part without one is
    // dropped.
    if (eq != std::string::npos) m_fields.emplace_back(f.substr(0, eq), f.substr(eq + 1));
  }
  return true;
}

// Hypotheses count from 0, while the words in FindWord count from 1. The pointer handed out leads
// into m_hypos and dies with the next Recognize.
bool CSimVr::FindHypo(int hypo, const Hypo** out) {
  if (hypo < 0 || hypo >= static_cast<int>(m_hypos.size()))
    return SIMVRSTORE(), Err(1, "Hypothesis %d does not exist (%d found)", hypo,
                             static_cast<int>(m_hypos.size()));
  *out = &m_hypos[static_cast<size_t>(hypo)];
  return true;
}

bool CSimVr::FindWord(int hypo, int word, const Word** out) {
  const Hypo* h = nullptr;
  if (!FindHypo(hypo, &h)) return false;
  if (word < 1 || word > static_cast<int>(h->words.size()))
    return SIMVRSTORE(), Err(2, "Word %d does not exist in hypothesis %d", word, hypo);
  *out = &h->words[static_cast<size_t>(word - 1)];
  return true;
}

bool CSimVr::DoGetHypoCount(int* count) { return *count = static_cast<int>(m_hypos.size()), true; }

bool CSimVr::DoGetHypoScore(int hypo, int* score) {
  const Hypo* h = nullptr;
  // The comma expression makes the result true whatever the score is; a score of 0 would otherwise
  // read as failure.
  return FindHypo(hypo, &h) && (*score = h->score, true);
}

bool CSimVr::DoGetHypoStr(int hypo, char* buffer, int size, int* length) {
  const Hypo* h = nullptr;
  if (!FindHypo(hypo, &h)) return false;
  std::string text;
  for (const Word& w : h->words) text += (text.empty() ? "" : " ") + w.text;
  return OvCopyString(text.c_str(), buffer, size, length);
}

bool CSimVr::DoGetWordCount(int hypo, int* count) {
  const Hypo* h = nullptr;
  return FindHypo(hypo, &h) && (*count = static_cast<int>(h->words.size()), true);
}

bool CSimVr::DoGetWordId(int hypo, int word, int* id) {
  const Word* w = nullptr;
  return FindWord(hypo, word, &w) && (*id = w->id, true);
}

bool CSimVr::DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) {
  const Word* w = nullptr;
  return FindWord(hypo, word, &w) && OvCopyString(w->text.c_str(), buffer, size, length);
}

bool CSimVr::DoGetWordScore(int hypo, int word, int* score) {
  const Word* w = nullptr;
  return FindWord(hypo, word, &w) && (*score = w->score, true);
}

bool CSimVr::DoGetFieldValue(const char* field, char* buffer, int size, int* length) {
  // With a repeated field name the first one in the line wins.
  for (const auto& [name, value] : m_fields)
    if (name == field) return OvCopyString(value.c_str(), buffer, size, length);
  return SIMVRSTORE(), Err(3, "Field %s is not in the result", field);
}
