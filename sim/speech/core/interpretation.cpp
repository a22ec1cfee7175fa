// Interpretations written "name=value ...": numbers, words, quoted texts,
// structures in braces and lists in brackets.
#include <cctype>
#include <cstdlib>

#include "speechsim.h"

namespace speechsim {
namespace {

// A recursive parser with one cursor, m_at, that nested calls share and that only moves forward.
// It holds a view, so the text must outlive it. A nullopt at any depth fails the whole parse.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  // Reads pairs up to 'close' or the end of the text and leaves 'close' unread, so the caller must
  // check which of the two stopped it. Repeated names are all kept, in order.
  std::optional<Slots> Members(char close) {
    Slots slots;
    for (;;) {
      SkipBlanks();
      if (AtEnd() || Peek() == close) return slots;
      std::string name = Word();
      // A stray bracket gives an empty name and fails here. Blanks are not skipped before '=', so
      // "a =1" is refused while "a= 1" is accepted.
      if (name.empty() || AtEnd() || Peek() != '=') return std::nullopt;
      ++m_at;
      auto value = ParseValue();
      if (!value) return std::nullopt;
      slots.emplace_back(std::move(name), std::move(*value));
    }
  }

  std::optional<Value> ParseValue() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    Value v;
    if (Peek() == '{') {
      ++m_at;
      auto fields = Members('}');
      // Members also succeeds at the end of the text, so Expect is what catches a missing brace.
      if (!fields || !Expect('}')) return std::nullopt;
      v.kind = Value::Struct;
      v.fields = std::move(*fields);
      return v;
    }
    if (Peek() == '[') {
      ++m_at;
      for (;;) {
        SkipBlanks();
        // When the text ends without a bracket, ParseValue below returns nullopt, which fails the
        // list and ends the loop.
        if (!AtEnd() && Peek() == ']') break;
        auto item = ParseValue();
        if (!item) return std::nullopt;
        v.items.push_back(std::move(*item));
      }
      ++m_at;
      v.kind = Value::List;
      return v;
    }
    if (Peek() == '"') {
      const std::size_t end = m_text.find('"', m_at + 1);
      if (end == std::string_view::npos) return std::nullopt;
      // Returns before the number tests, so "42" in quotes stays text. The quotes may enclose
      // nothing at all.
      v.text = std::string(m_text.substr(m_at + 1, end - m_at - 1));
      m_at = end + 1;
      return v;
    }
    v.text = Word();
    if (v.text.empty()) return std::nullopt;
    char* end = nullptr;
    const long number = std::strtol(v.text.c_str(), &end, 10);
    // The whole word must be used up: 42 is an Int, 42x is not. v.text keeps the spelling, so
    // Text() gives 007 back with its zeros.
    if (*end == '\0') {
      v.kind = Value::Int;
      v.number = number;
      return v;
    }
    const double real = std::strtod(v.text.c_str(), &end);
    // The point is required because strtod also accepts words such as nan, inf and 1e5, which stay
    // text here.
    if (*end == '\0' && v.text.find('.') != std::string::npos) {
      v.kind = Value::Float;
      v.real = real;
    }
    return v;
  }

  bool AtEnd() const { return m_at >= m_text.size(); }

 private:
  char Peek() const { return m_text[m_at]; }
  void SkipBlanks() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek()))) ++m_at;
  }
  bool Expect(char c) {
    SkipBlanks();
    if (AtEnd() || Peek() != c) return false;
    ++m_at;
    return true;
  }
  // A run of characters up to a blank, '=', or a bracket.
  std::string Word() {
    const std::size_t start = m_at;
    while (!AtEnd() && !std::isspace(static_cast<unsigned char>(Peek())) && std::string_view("={}[]").find(Peek()) == std::string_view::npos)
      ++m_at;
    return std::string(m_text.substr(start, m_at - start));
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace

// Flattens nested values depth first and drops the field names: {a=1 b=[2 3]} gives "1 2 3".
std::string Value::Text() const {
  switch (kind) {
    case Struct: {
      std::string out;
      for (const auto& [name, value] : fields) out += (out.empty() ? "" : " ") + value.Text();
      return out;
    }
    case List: {
      std::string out;
      for (const Value& item : items) out += (out.empty() ? "" : " ") + item.Text();
      return out;
    }
    default:
      return text;
  }
}

std::optional<Slots> ParseInterpretation(std::string_view text) {
  Parser parser(text);
  auto slots = parser.Members('\0');
  // Members also stops at a NUL where a name is due; AtEnd refuses such text.
  if (!slots || !parser.AtEnd()) return std::nullopt;
  return slots;
}

// An interpretation that does not parse is treated like a missing one, and the spoken text fills
// the default slot. One made only of blanks parses and gives no slots.
Slots SlotsOf(const Utterance& utterance, const std::string& defaultSlot) {
  if (!utterance.interpretation.empty())
    if (auto slots = ParseInterpretation(utterance.interpretation)) return *slots;
  Value words;
  words.text = utterance.text;
  return {{defaultSlot, words}};
}

// Splits at spaces only, and a run of them counts as one; a tab stays inside its word.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = text.find(' ', start);
    words.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    at = end == std::string_view::npos ? text.size() : end;
  }
  return words;
}

}  // namespace speechsim
