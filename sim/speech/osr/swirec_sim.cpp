// The simulated OpenSpeech Recognizer: grammars, parameters and sessions of
// recognisers that listen to the audio written to them, and once the speech
// in it ends answer with the utterance the scenario says (on the channel of
// the recogniser's session name), as an XML result.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "endpointer.h"
#include "osr_text.h"
#include "speech/osr.h"
#include "speechsim.h"

// One hypothesis of a result: outside the file's private names, as the
// library's result type that holds it is.
namespace swirecsim {

// Holds what both the XML and the key lists are made from. 'grammar' is the URI of the grammar
// credited with the answer.
struct Answer {
  std::u16string text, grammar;
  int confidence = 0;
  speechsim::Slots slots;
};

}  // namespace swirecsim

namespace {

// The one format SWIrecGetXMLResult accepts.
constexpr char16_t kResultType[] = u"application/x-vnd.speechworks.emma+xml";

using swirecsim::Answer;

}  // namespace

// Owns everything the getters hand out by pointer. NewResult fills it once and it isn't changed
// afterwards; the pointers last until the recogniser starts again or is destroyed.
struct SWIrecRecognizerResult {
  std::vector<Answer> answers;
  std::u16string xml;
  // A copy of the audio written since the last start, speech or not, in the coding it came in.
  std::vector<uint8_t> waveform;
  // What GetKeyList and GetKeyValue hand out, kept with the result.
  std::vector<std::vector<std::u16string>> keyTexts;
  // These point into the strings of keyTexts, so keyTexts must not change once they are taken.
  std::vector<std::vector<const char16_t*>> keys;
  // One map for each answer, at the same index as in 'answers'.
  std::vector<std::map<std::u16string, std::u16string>> values;
};

// A loaded grammar, active or not. Among active ones the weight decides which is credited with an
// answer.
struct Grammar {
  bool active = false;
  unsigned int weight = 0;
  std::string id;
};

// One recogniser's state. Audio writes and stops usually come from other threads than the one in
// Compute, so they change the fields under 'lock' and signal 'changed'.
struct SWIrecRecognizer {
  std::mutex lock;
  std::condition_variable changed;
  // Unlike the endpointer's, these can be joined by any name a caller sets. The numeric ones are
  // read through Number, where a text without leading digits counts as 0.
  osrsim::Parameters parameters{{{u"swirec_threshold", u"400"},
                                 {u"swirec_trailing_ms", u"800"},
                                 {u"swirec_maxspeech_ms", u"20000"},
                                 {u"confidencelevel", u"50"},
                                 {u"swirec_language", u"en-US"}}};
  std::map<std::u16string, Grammar> grammars;  // by URI
  std::u16string sessionName;
  bool started = false;
  // Stop only asks: 'started' remains true until Compute has reported the stop or a new start
  // takes over.
  bool stopRequested = false;
  // Lets Compute report the speech only once, and tells a stop before any speech from one after
  // it.
  bool speechReported = false;
  std::unique_ptr<speechsim::Endpointer> endpointer;
  std::vector<uint8_t> audio;
  // The results belong to the recogniser, and callers get plain pointers. They gather here until
  // the next start, those of pressed keys included.
  std::set<std::unique_ptr<SWIrecRecognizerResult>> results;
};

namespace {

std::atomic<int> g_initialised{0};
// Guards the set of live recognisers; each recogniser's fields have their own lock.
std::mutex g_recognizersLock;
std::set<SWIrecRecognizer*> g_recognizers;

SWIrecRecognizer* Find(SWIrecRecognizer* rec) {
  std::lock_guard guard(g_recognizersLock);
  // Only the address is compared, so an unknown or null handle is never read.
  return g_recognizers.count(rec) ? rec : nullptr;
}

// Makes text fit for XML content and double-quoted attributes. Each source character is replaced
// on its own, so the ampersands this adds aren't escaped again.
std::u16string Escaped(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The meaning of an answer: its one slot's value, or its slots written out.
std::u16string Meaning(const Answer& a) {
  // A single slot gives its bare value, without the name. Two slots give, say, "size=large
  // colour=red", and none gives an empty text.
  if (a.slots.size() == 1) return osrsim::Wide(a.slots[0].second.Text());
  std::string text;
  for (const auto& [name, value] : a.slots) text += (text.empty() ? "" : " ") + name + "=" + value.Text();
  return osrsim::Wide(text);
}

// 'noInput' goes before the answers, so silence and a rejection stay distinct though both have no
// answers: the first gives a noinput element, the second nomatch.
std::u16string Xml(const SWIrecRecognizerResult& r, bool noInput) {
  std::u16string xml = u"<?xml version='1.0'?><result>";
  if (noInput) return xml + u"<noinput/></result>";
  if (r.answers.empty()) return xml + u"<nomatch/></result>";
  for (const Answer& a : r.answers) {
    xml += u"<interpretation grammar=\"" + Escaped(a.grammar) + u"\" confidence=\"" +
           osrsim::Wide(std::to_string(a.confidence)) + u"\"><input mode=\"speech\">" + Escaped(a.text) +
           u"</input><instance><SWI_meaning>" + Escaped(Meaning(a)) + u"</SWI_meaning>";
    // A slot named SWI_meaning is left out here, since the element of that name is already written
    // above.
    for (const auto& [name, value] : a.slots)
      if (name != "SWI_meaning")
        xml += u"<" + osrsim::Wide(name) + u">" + Escaped(osrsim::Wide(value.Text())) + u"</" + osrsim::Wide(name) + u">";
    xml += u"</instance></interpretation>";
  }
  return xml + u"</result>";
}

// The keys and values GetKeyList and GetKeyValue give of each answer.
void Index(SWIrecRecognizerResult& r) {
  for (const Answer& a : r.answers) {
    std::map<std::u16string, std::u16string> values{{u"SWI_literal", a.text}, {u"SWI_meaning", Meaning(a)},
                                                    {u"SWI_grammarName", a.grammar}};
    // Slots come after the three standard keys, so a slot of the same name replaces the standard
    // value.
    for (const auto& [name, value] : a.slots) values[osrsim::Wide(name)] = osrsim::Wide(value.Text());
    std::vector<std::u16string> texts;
    // The keys come out in the map's sorted order, not in the order of the slots.
    for (const auto& [key, value] : values) texts.push_back(key);
    r.values.push_back(std::move(values));
    r.keyTexts.push_back(std::move(texts));
  }
  // Pointers are taken in a second pass, when the key texts are complete. Short strings can hold
  // their characters inside the string object, so a pointer taken while a vector still grows could
  // be left behind by a move.
  for (const auto& texts : r.keyTexts) {
    std::vector<const char16_t*> keys;
    for (const std::u16string& t : texts) keys.push_back(t.c_str());
    r.keys.push_back(std::move(keys));
  }
}

// The grammar an answer is credited to: the heaviest active one.
std::u16string ActiveGrammar(const SWIrecRecognizer& rec) {
  // An empty 'best' also means none chosen yet, which lets an active grammar of weight 0 win when
  // it is alone. Equal weights keep the first in URI order: a with 1, b with 3 and c with 3 give
  // b. The result is empty when no grammar is active.
  std::u16string best;
  unsigned int weight = 0;
  for (const auto& [uri, g] : rec.grammars)
    if (g.active && (best.empty() || g.weight > weight)) {
      best = uri;
      weight = g.weight;
    }
  return best;
}

// Builds a result and stores it in the recogniser, whose lock the caller holds. The answers must
// be in place before Xml and Index run, as both read them.
SWIrecRecognizerResult* NewResult(SWIrecRecognizer& rec, std::vector<Answer> answers, bool noInput) {
  auto result = std::make_unique<SWIrecRecognizerResult>();
  result->answers = std::move(answers);
  result->waveform = rec.audio;
  result->xml = Xml(*result, noInput);
  Index(*result);
  // The set owns the result; the object stays at its address as others are added.
  return rec.results.insert(std::move(result)).first->get();
}

// Tells whether a result still belongs to a live recogniser. It compares addresses without reading
// through the argument, so a pointer to a cleared result is refused and not followed.
const SWIrecRecognizerResult* Known(const SWIrecRecognizerResult* result) {
  std::lock_guard guard(g_recognizersLock);
  for (SWIrecRecognizer* rec : g_recognizers)
    for (const auto& r : rec->results)
      if (r.get() == result) return result;
  return nullptr;
}

const std::u16string* GrammarUri(const SWIrecGrammarData* grammar) {
  // The returned pointer is to this string, so it holds until the same thread calls again. Other
  // threads have their own.
  static thread_local std::u16string uri;
  // Null stands for missing data or another type. An empty URI does get through, and
  // SWIrecGrammarLoad checks for it itself.
  if (!grammar || !grammar->type || !grammar->data || std::u16string(grammar->type) != u"uri/2.0") return nullptr;
  uri = grammar->data;
  return &uri;
}

// The answer of the utterance the scenario says once the speech ended; no
// answer for a rejection or when nothing was said.
std::vector<Answer> Listen(const std::string& channel, int confidenceLevel, const std::u16string& grammar) {
  auto utterance = speechsim::Take(channel, 200);
  // The level itself is enough: at 50, a confidence of 50 is accepted and 49 rejected. A rejection
  // looks the same to the caller as no utterance.
  if (!utterance || utterance->text.empty() || utterance->confidence < confidenceLevel) return {};
  return {{osrsim::Wide(utterance->text), grammar, utterance->confidence,
           speechsim::SlotsOf(*utterance, "SWI_meaning")}};
}

}  // namespace

extern "C" {

SWIrecFuncResult SWIrecInit(const char16_t*) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  // Counted, so that nested users can each initialise and terminate.
  ++g_initialised;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecTerminate() {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  // Lowers the count only while it is above zero. A failed exchange reloads 'now'; a successful
  // one leaves the old count in it, which is why a value above zero below means this call took one
  // off.
  int now = g_initialised.load();
  while (now > 0 && !g_initialised.compare_exchange_weak(now, now - 1)) {
  }
  return now > 0 ? SWIrec_SUCCESS : SWIrec_ERROR_INACTIVE;
}

// Nothing to release here: GrammarUri's string goes when its thread ends.
SWIrecFuncResult SWIrecThreadCleanup() { return SWIrec_SUCCESS; }

SWIrecFuncResult SWIrecRecognizerCreate(SWIrecRecognizer** rec, void*, void*) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!rec) return SWIrec_ERROR_INVALID_PARAMETER;
  // SWIrecInit must come first.
  if (g_initialised == 0) return SWIrec_ERROR_INITPROC;
  std::lock_guard guard(g_recognizersLock);
  *rec = *g_recognizers.insert(new SWIrecRecognizer).first;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecRecognizerDestroy(SWIrecRecognizer* rec) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  std::lock_guard guard(g_recognizersLock);
  // Removing the handle first makes a repeated destroy an error. The delete also frees the
  // recogniser's results, and with them every text, key list and waveform handed out from them.
  if (!g_recognizers.erase(rec)) return SWIrec_ERROR_INVALID_PARAMETER;
  delete rec;
  return SWIrec_SUCCESS;
}

// The simulated recogniser adapts to nothing: its acoustic state is empty.
SWIrecFuncResult SWIrecAcousticStateReset(SWIrecRecognizer* rec) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  return Find(rec) ? SWIrec_SUCCESS : SWIrec_ERROR_INVALID_PARAMETER;
}

SWIrecFuncResult SWIrecAcousticStateQuerySize(SWIrecRecognizer* rec, unsigned int* size) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Find(rec) || !size) return SWIrec_ERROR_INVALID_PARAMETER;
  *size = 0;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecAcousticStateLoad(SWIrecRecognizer* rec, const void* buffer, unsigned int len) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Find(rec) || (len && !buffer)) return SWIrec_ERROR_INVALID_PARAMETER;
  // Only an empty state is accepted, in keeping with the size of 0 reported above.
  return len == 0 ? SWIrec_SUCCESS : SWIrec_ERROR_INVALID_DATA;
}

SWIrecFuncResult SWIrecAcousticStateSave(SWIrecRecognizer* rec, void* buffer, unsigned int len) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Find(rec) || (len && !buffer)) return SWIrec_ERROR_INVALID_PARAMETER;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGrammarLoad(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  const std::u16string* uri = GrammarUri(grammar);
  if (!r) return SWIrec_ERROR_INVALID_PARAMETER;
  // An empty URI can't be loaded, because ActiveGrammar uses the empty text to say that there is
  // none.
  if (!uri || uri->empty()) return SWIrec_ERROR_INVALID_DATA;
  std::lock_guard guard(r->lock);
  if (r->grammars.count(*uri)) return SWIrec_ERROR_DUPLICATE_GRAMMAR;
  // The subscript alone inserts the entry, inactive and with weight 0; it takes part only after
  // SWIrecGrammarActivate.
  r->grammars[*uri];
  return SWIrec_SUCCESS;
}

// A compiled grammar of the simulation is its URI.
SWIrecFuncResult SWIrecGrammarCompile(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar, void* buffer,
                                      unsigned int* len) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  const std::u16string* uri = GrammarUri(grammar);
  if (!Find(rec) || !len) return SWIrec_ERROR_INVALID_PARAMETER;
  if (!uri) return SWIrec_ERROR_INVALID_DATA;
  // The length is in bytes here, not characters as for parameters: a URI of 10 characters needs
  // (10 + 1) * 2 = 22.
  const unsigned int needed = static_cast<unsigned int>((uri->size() + 1) * sizeof(char16_t));
  // A null buffer is the way to ask for the size.
  if (!buffer || *len < needed) {
    *len = needed;
    return SWIrec_ERROR_BUFFER_OVERFLOW;
  }
  std::copy(uri->c_str(), uri->c_str() + uri->size() + 1, static_cast<char16_t*>(buffer));
  *len = needed;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGrammarActivate(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar, unsigned int weight,
                                       const char* grammarID) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  const std::u16string* uri = GrammarUri(grammar);
  if (!r) return SWIrec_ERROR_INVALID_PARAMETER;
  if (!uri) return SWIrec_ERROR_INVALID_DATA;
  std::lock_guard guard(r->lock);
  auto it = r->grammars.find(*uri);
  if (it == r->grammars.end()) return SWIrec_ERROR_URI_NOT_FOUND;
  // Activating an active grammar again is allowed and replaces its weight and ID.
  it->second = {true, weight, grammarID ? grammarID : ""};
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGrammarDeactivate(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  const std::u16string* uri = GrammarUri(grammar);
  if (!r) return SWIrec_ERROR_INVALID_PARAMETER;
  if (!uri) return SWIrec_ERROR_INVALID_DATA;
  std::lock_guard guard(r->lock);
  auto it = r->grammars.find(*uri);
  // A grammar never loaded and one merely inactive give the same error.
  if (it == r->grammars.end() || !it->second.active) return SWIrec_ERROR_GRAMMAR_NOT_ACTIVATED;
  // The entry stays loaded, so it can be activated again without another load.
  it->second.active = false;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGrammarFree(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  const std::u16string* uri = GrammarUri(grammar);
  if (!r) return SWIrec_ERROR_INVALID_PARAMETER;
  if (!uri) return SWIrec_ERROR_INVALID_DATA;
  std::lock_guard guard(r->lock);
  // An active grammar may be freed as well. The credited grammar is looked up when the speech
  // ends, so one freed before then no longer counts.
  return r->grammars.erase(*uri) ? SWIrec_SUCCESS : SWIrec_ERROR_URI_NOT_FOUND;
}

SWIrecFuncResult SWIrecRecognizerSetParameter(SWIrecRecognizer* rec, const char16_t* name, const char16_t* value) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r || !name || !value) return SWIrec_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(r->lock);
  // Takes effect where the value is next read: the endpointer's settings at the first write after
  // a start, the confidence level when the speech has ended.
  r->parameters.Set(name, value);
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecRecognizerGetParameter(SWIrecRecognizer* rec, const char16_t* name, char16_t* value,
                                              unsigned int* len) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r || !name || !len) return SWIrec_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(r->lock);
  // Get answers -1 for an unknown name and 1 for a buffer that is null or too small, having put
  // the needed length in *len.
  const int got = r->parameters.Get(name, value, len);
  return got < 0 ? SWIrec_ERROR_INVALID_PARAMETER : got > 0 ? SWIrec_ERROR_BUFFER_OVERFLOW : SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecRecognizerSetSessionName(SWIrecRecognizer* rec, const char16_t* sessionName,
                                                const char16_t*) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r || !sessionName) return SWIrec_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(r->lock);
  // Compute reads the name when the speech ends, and it then picks the channel whose utterance is
  // the answer.
  r->sessionName = sessionName;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecLogEvent(SWIrecRecognizer* rec, const char16_t* event, const char16_t*) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Find(rec) || !event) return SWIrec_ERROR_INVALID_PARAMETER;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecRecognizerStart(SWIrecRecognizer* rec) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r) return SWIrec_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(r->lock);
  // A stopped recognition nobody computed to its end no longer keeps it busy.
  if (r->started && !r->stopRequested) return SWIrec_ERROR_BUSY;
  // At least one grammar must be loaded and activated before a start.
  if (ActiveGrammar(*r).empty()) return SWIrec_ERROR_NO_ACTIVE_GRAMMARS;
  r->started = true;
  r->stopRequested = false;
  r->speechReported = false;
  r->endpointer.reset();
  r->audio.clear();
  // Results of the previous recognition are freed here, so callers must be done with them and with
  // all pointers got from them.
  r->results.clear();
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecRecognizerStop(SWIrecRecognizer* rec) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r) return SWIrec_ERROR_INVALID_PARAMETER;
  std::lock_guard guard(r->lock);
  if (!r->started) return SWIrec_ERROR_INACTIVE;
  // Compute turns the request into a STOPPED result. Until then further audio is refused, though a
  // new start is already possible.
  r->stopRequested = true;
  r->changed.notify_all();
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecAudioWrite(SWIrecRecognizer* rec, const SWIAudioSamples* samples) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r || !samples || (samples->len && !samples->samples)) return SWIrec_ERROR_INVALID_PARAMETER;
  // Depends on the arguments alone, so it is settled before the lock is taken.
  const auto coding = speechsim::CodingOfMediaType(osrsim::Wide(samples->type));
  if (!coding) return SWIrec_ERROR_INVALID_MEDIA_TYPE;
  std::lock_guard guard(r->lock);
  if (!r->started || r->stopRequested) return SWIrec_ERROR_INACTIVE;
  if (!r->endpointer) {
    const osrsim::Parameters& p = r->parameters;
    // The time limit for silence is 1 << 30 ms, about 12 days, so in practice silence doesn't end
    // the listening; the caller ends it with SWIrecRecognizerStop.
    r->endpointer = std::make_unique<speechsim::Endpointer>(
        *coding, speechsim::Endpointer::Settings{p.Number(u"swirec_threshold"), 0, p.Number(u"swirec_trailing_ms"),
                                                 1 << 30, p.Number(u"swirec_maxspeech_ms")});
  }
  const auto* bytes = static_cast<const uint8_t*>(samples->samples);
  // Everything is kept, silence included, for the result's waveform.
  r->audio.insert(r->audio.end(), bytes, bytes + samples->len);
  // What Feed puts here is dropped: the recogniser needs only the endpointer's state.
  std::vector<uint8_t> speech;
  r->endpointer->Feed(bytes, samples->len, &speech);
  // Wakes a waiting Compute, which then looks at the new state for itself.
  r->changed.notify_all();
  return SWIrec_SUCCESS;
}

// Runs until something happens: the speech begins (reported once), the
// speech ends (the result), the recogniser is stopped, or the time runs out.
SWIrecFuncResult SWIrecRecognizerCompute(SWIrecRecognizer* rec, int maxComputeTime, SWIrecRecognizerStatus* status,
                                         SWIrecResultType* type, SWIrecRecognizerResult** result) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r || !status || !type || !result) return SWIrec_ERROR_INVALID_PARAMETER;
  // A unique_lock, as the lock is given up while waiting and while Listen runs.
  std::unique_lock guard(r->lock);
  if (!r->started) return SWIrec_ERROR_INACTIVE;
  // Set once, before the loop, so that wake-ups don't prolong it: with 100 ms and a write every 20
  // ms the call still ends after about 100 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxComputeTime);
  for (;;) {
    const auto state = r->endpointer ? r->endpointer->state() : speechsim::Endpointer::Looking;
    // Comes before the speech states, so a stop wins over speech that has already ended. The
    // result reads noinput if no speech was reported and nomatch if it was.
    if (r->stopRequested) {
      *status = SWIrec_STATUS_STOPPED;
      *type = SWIrec_RESULT_TYPE_COMPLETE;
      *result = NewResult(*r, {}, !r->speechReported);
      r->started = false;
      return SWIrec_SUCCESS;
    }
    // Speech that began and ended between two computations is reported too.
    const bool speechFound = state == speechsim::Endpointer::InSpeech || state == speechsim::Endpointer::Ended ||
                             state == speechsim::Endpointer::TooLong;
    // Even for speech already over, one call reports the detection and the next gives the result,
    // so callers must compute again after SPEECH_DETECTED.
    if (speechFound && !r->speechReported) {
      r->speechReported = true;
      *status = SWIrec_STATUS_SPEECH_DETECTED;
      *type = SWIrec_RESULT_TYPE_NONE;
      *result = nullptr;
      return SWIrec_SUCCESS;
    }
    if (state == speechsim::Endpointer::Ended || state == speechsim::Endpointer::TooLong) {
      // Copied while locked, since the name, the parameters and the grammars may change once the
      // lock is released.
      const std::string channel = osrsim::Narrow(r->sessionName);
      const int level = r->parameters.Number(u"confidencelevel");
      const std::u16string grammar = ActiveGrammar(*r);
      // Listen runs unlocked so that it doesn't hold up writes and stops on other threads. A stop
      // that arrives meanwhile doesn't alter this result.
      guard.unlock();
      std::vector<Answer> answers = Listen(channel, level, grammar);
      guard.lock();
      *status = answers.empty() ? SWIrec_STATUS_NO_MATCH : SWIrec_STATUS_SUCCESS;
      *type = SWIrec_RESULT_TYPE_COMPLETE;
      *result = NewResult(*r, std::move(answers), false);
      r->started = false;
      return SWIrec_SUCCESS;
    }
    // A negative time waits without limit. Zero works as a poll: the state is looked at, then the
    // wait times out.
    if (maxComputeTime < 0) {
      r->changed.wait(guard);
    } else if (r->changed.wait_until(guard, deadline) == std::cv_status::timeout) {
      *status = SWIrec_STATUS_INCOMPLETE;
      *type = SWIrec_RESULT_TYPE_NONE;
      *result = nullptr;
      // Running out of time leaves the recognition started, and the next call carries on with it.
      return SWIrec_SUCCESS;
    }
  }
}

SWIrecFuncResult SWIrecGetNumAnswers(const SWIrecRecognizerResult* result, unsigned int* numAnswers) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  // Known goes first because the result may be read only once it is found to be live.
  if (!Known(result) || !numAnswers) return SWIrec_ERROR_INVALID_PARAMETER;
  *numAnswers = static_cast<unsigned int>(result->answers.size());
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGetKeyList(const SWIrecRecognizerResult* result, unsigned int nbest, const char16_t*** keys,
                                  unsigned int* numKeys) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Known(result) || !keys || !numKeys) return SWIrec_ERROR_INVALID_PARAMETER;
  // Counts from 0. A nomatch or noinput result has no answers, so any index is refused before it
  // reaches the vectors.
  if (nbest >= result->answers.size()) return SWIrec_ERROR_INVALID_NBEST_INDEX;
  *keys = const_cast<const char16_t**>(result->keys[nbest].data());
  *numKeys = static_cast<unsigned int>(result->keys[nbest].size());
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGetKeyValue(const SWIrecRecognizerResult* result, unsigned int nbest, const char16_t* key,
                                   const char16_t** value, int* score) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Known(result) || !key || !value) return SWIrec_ERROR_INVALID_PARAMETER;
  if (nbest >= result->answers.size()) return SWIrec_ERROR_INVALID_NBEST_INDEX;
  auto it = result->values[nbest].find(key);
  // Keys must match exactly, capitals included.
  if (it == result->values[nbest].end()) return SWIrec_ERROR_NO_DATA;
  *value = it->second.c_str();
  // Confidence times ten: 87 gives a score of 870. The score may be left out with null.
  if (score) *score = result->answers[nbest].confidence * 10;
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGetWaveform(const SWIrecRecognizerResult* result, const void** waveform, unsigned int* len) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  // With no audio written the call still succeeds, with a length of 0.
  if (!Known(result) || !waveform || !len) return SWIrec_ERROR_INVALID_PARAMETER;
  *waveform = result->waveform.data();
  *len = static_cast<unsigned int>(result->waveform.size());
  return SWIrec_SUCCESS;
}

SWIrecFuncResult SWIrecGetXMLResult(const SWIrecRecognizerResult* result, const char16_t* resultFormat,
                                    const char16_t** xmlResult) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  if (!Known(result) || !resultFormat || !xmlResult) return SWIrec_ERROR_INVALID_PARAMETER;
  // Compared as a whole, so the same type with anything added is refused.
  if (std::u16string(resultFormat) != kResultType) return SWIrec_ERROR_INVALID_MEDIA_TYPE;
  *xmlResult = result->xml.c_str();
  return SWIrec_SUCCESS;
}

// Keys pressed in place of speech: digits, '*' and '#' match every grammar.
SWIrecFuncResult SWIrecParseDTMFResults(SWIrecRecognizer* rec, const char* str, SWIrecParseStatus* status,
                                        SWIrecRecognizerResult** result) {
  SPEECHSIM_SCRIPTED(SWIrecFuncResult);
  SWIrecRecognizer* r = Find(rec);
  if (!r || !str || !status || !result) return SWIrec_ERROR_INVALID_PARAMETER;
  const std::string keys = str;
  std::lock_guard guard(r->lock);
  // "12#" passes and "12a" doesn't. Bad keys are told by the parse status: the call itself
  // succeeds, with a nomatch result.
  if (keys.empty() || keys.find_first_not_of("0123456789*#") != std::string::npos) {
    *status = SWIrec_PARSE_INVALID;
    *result = NewResult(*r, {}, false);
    return SWIrec_SUCCESS;
  }
  // Keys are taken as certain, with confidence 100 and so a score of 1000, and the confidence
  // level isn't consulted. No start is needed; if no grammar is active, the answer's grammar is
  // empty.
  speechsim::Utterance u{keys, 100, ""};
  *status = SWIrec_PARSE_COMPLETE;
  *result = NewResult(*r, {{osrsim::Wide(keys), ActiveGrammar(*r), 100, speechsim::SlotsOf(u, "SWI_meaning")}}, false);
  return SWIrec_SUCCESS;
}
}
