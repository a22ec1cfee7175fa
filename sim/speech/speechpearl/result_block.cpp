/*
 * Turns an utterance into a hypothesis, and a list of hypotheses into one contiguous block of
 * records and texts. BlockSize and WriteBlock both run Lay over the same Result, first with a null
 * base that only counts, then with the caller's buffer, so the counted size and the written layout
 * follow one path. The Result must stay unchanged between the two calls, or the buffer may be too
 * small.
 */
#include "result_block.h"

#include <cstring>

namespace spsim {

namespace {

// Lays the block out from 'base' (null: only counts) and gives its size.
// Records come first, in the order a reader walks them; texts follow.
class Layout {
 public:
  explicit Layout(char* base) : m_base(base) {}

  template <class T>
  T* Records(std::size_t count) {
    // Rounds the offset up to T's alignment: offset 20 with alignment 8 gives (20 + 7) / 8 * 8 =
    // 24. Only the offset is rounded, so the base itself must be aligned.
    m_at = (m_at + alignof(T) - 1) / alignof(T) * alignof(T);
    // Zero records give null, so an empty list reaches the reader as a null pointer with count 0.
    T* at = m_base && count ? reinterpret_cast<T*>(m_base + m_at) : nullptr;
    m_at += count * sizeof(T);
    return at;
  }

  // Texts are placed after every record: their room is counted first.
  void ReserveText(const std::string& text) { m_textBytes += text.size() + 1; }
  // Must follow the last Records call: records laid out later would overlap the texts.
  void StartTexts() { m_textAt = m_at; }
  const char* Text(const std::string& text) {
    const char* at = m_base ? m_base + m_textAt : nullptr;
    if (m_base) std::memcpy(m_base + m_textAt, text.c_str(), text.size() + 1);
    m_textAt += text.size() + 1;
    return at;
  }
  std::size_t Size() const { return m_at + m_textBytes; }

 private:
  char* m_base;
  std::size_t m_at = 0;
  std::size_t m_textBytes = 0;
  std::size_t m_textAt = 0;
};

std::size_t Lay(const Result& result, char* base) {
  Layout layout(base);
  auto* data = layout.Records<DS_SP_RESULT_DATA>(1);
  auto* hypotheses = layout.Records<DS_SP_HYPOTHESIS>(result.size());
  // Record pointers are kept per hypothesis because the records can be filled only once the start
  // of the texts is known.
  std::vector<DS_SP_ATTRIBUTE*> attributes;
  std::vector<DS_SP_WORDRESULT*> words;
  for (const Hypothesis& h : result) {
    attributes.push_back(layout.Records<DS_SP_ATTRIBUTE>(h.attributes.size()));
    words.push_back(layout.Records<DS_SP_WORDRESULT>(h.words.size()));
    for (const Attribute& a : h.attributes) {
      layout.ReserveText(a.name);
      layout.ReserveText(a.text);
    }
    for (const Word& w : h.words) layout.ReserveText(w.text);
  }
  layout.StartTexts();
  if (!base) return layout.Size();
  *data = {static_cast<uint32_t>(result.size()), result.empty() ? nullptr : hypotheses};
  for (std::size_t i = 0; i < result.size(); ++i) {
    const Hypothesis& h = result[i];
    for (std::size_t j = 0; j < h.attributes.size(); ++j) {
      const Attribute& a = h.attributes[j];
      const char* name = layout.Text(a.name);
      attributes[i][j] = {name, a.type, a.confidence, a.value, a.real, layout.Text(a.text), a.date};
    }
    for (std::size_t j = 0; j < h.words.size(); ++j)
      words[i][j] = {layout.Text(h.words[j].text), h.words[j].id, h.words[j].score};
    hypotheses[i] = {h.confidence, static_cast<uint32_t>(h.attributes.size()), attributes[i],
                     static_cast<uint32_t>(h.words.size()), words[i]};
  }
  return layout.Size();
}

// A {year month day} structure of numbers as a date.
bool DateOf(const speechsim::Value& value, DS_SP_DATE* out) {
  int found = 0;
  for (const auto& [name, field] : value.fields) {
    // A field of another kind or name refuses the date. Slots filled before that stay written, so
    // the attribute's type decides whether its date counts.
    if (field.kind != speechsim::Value::Int) return false;
    int32_t* slot = name == "year" ? &out->year : name == "month" ? &out->month : name == "day" ? &out->day : nullptr;
    if (!slot) return false;
    *slot = static_cast<int32_t>(field.number);
    ++found;
  }
  return found == 3;
}

Attribute AttributeOf(const std::string& name, const speechsim::Value& value, int32_t confidence) {
  // The text form is kept whatever the type, and a structure that is no full date stays a String.
  Attribute a{name, DS_SP_TYPE_STRING, confidence, 0, 0, value.Text()};
  if (value.kind == speechsim::Value::Int) {
    a.type = DS_SP_TYPE_INTEGER;
    a.value = static_cast<int32_t>(value.number);
  } else if (value.kind == speechsim::Value::Float) {
    a.type = DS_SP_TYPE_FLOAT;
    a.real = value.real;
  } else if (value.kind == speechsim::Value::String && (value.text == "true" || value.text == "false")) {
    a.type = DS_SP_TYPE_BOOLEAN;
    a.value = value.text == "true";
  } else if (value.kind == speechsim::Value::Struct) {
    if (DateOf(value, &a.date)) a.type = DS_SP_TYPE_DATE;
  }
  return a;
}

}  // namespace

Hypothesis HypothesisOf(const speechsim::Utterance& utterance) {
  Hypothesis h;
  // Scales to per mille: 87 becomes 870.
  h.confidence = utterance.confidence * 10;
  for (const auto& [name, value] : speechsim::SlotsOf(utterance, "meaning"))
    h.attributes.push_back(AttributeOf(name, value, h.confidence));
  // Word ids start at 1, and each word takes the hypothesis's confidence as its score.
  int32_t id = 0;
  for (const std::string& w : speechsim::Words(utterance.text)) h.words.push_back({w, ++id, h.confidence});
  return h;
}

std::size_t BlockSize(const Result& result) { return Lay(result, nullptr); }

void WriteBlock(const Result& result, void* buffer) { Lay(result, static_cast<char*>(buffer)); }

}  // namespace spsim
