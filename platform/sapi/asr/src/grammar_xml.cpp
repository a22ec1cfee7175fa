/*
 * Turns an XML command grammar into JSGF text plus a map from spoken phrases to display forms.
 * Expat drives Parser, whose Start, End and Text build a tree of nodes for each rule. Emit then
 * writes each tree as a JSGF expression, and JsgfFromXml joins them under one public rule that
 * lists the active top-level rules. An error does not stop the parse: the latest reason is kept in
 * why and makes the conversion fail at the end. DisplayText serves afterwards, on the recognised
 * words.
 */
#include "grammar_xml.h"
#include "platform/path.h"

#include <expat.h>

#include <cctype>
#include <memory>
#include <sstream>
#include <vector>

namespace spasr {
namespace {

struct Node {
  enum Kind { Seq, Alt, Opt, Ref } kind = Seq;
  std::string text;  // Ref: the rule's name; Seq: its words so far are children
  int min = 1, max = 1;  // max -1: no limit
  std::vector<std::unique_ptr<Node>> children;
};

struct Rule {
  std::string name;
  bool topLevel = false;
  Node body;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Lower-cases the words and reduces the space between them to single blanks, so "  Call   HOME "
// becomes "call home". Display keys rely on this form.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string out, w;
  while (in >> w) out += (out.empty() ? "" : " ") + Lower(w);
  return out;
}

struct Parser {
  std::vector<Rule> rules;
  // Path from the rule's body to the innermost open element. Nodes are held by unique_ptr, so
  // these pointers stay good when a list of children grows.
  std::vector<Node*> open;
  std::vector<std::string> disp;  // DISP of each open P ("" when none)
  // Runs parallel to disp: the words heard so far in each open phrase.
  std::vector<std::string> spoken;
  JsgfGrammar* out = nullptr;
  std::string why;
  bool sawGrammar = false;

  // Expat passes names and values in turn, ended by a null. Case is ignored.
  static const char* Attr(const char** attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
      if (Lower(attrs[i]) == Lower(name)) return attrs[i + 1];
    return nullptr;
  }

  void Start(const std::string& tag, const char** attrs) {
    const std::string t = Lower(tag);
    if (t == "grammar") {
      sawGrammar = true;
      return;
    }
    if (t == "rule") {
      const char* name = Attr(attrs, "NAME");
      const char* top = Attr(attrs, "TOPLEVEL");
      // An unnamed rule is called after its position, the first being rule0. Growing the list may
      // move earlier rules, so the path below is started afresh.
      rules.push_back({name ? name : "rule" + std::to_string(rules.size()), top && Lower(top) == "active", {}});
      open.assign(1, &rules.back().body);
      return;
    }
    if (open.empty()) {
      why = "<" + tag + "> outside a rule";
      return;
    }
    auto node = std::make_unique<Node>();
    if (t == "l") node->kind = Node::Alt;
    else if (t == "o") node->kind = Node::Opt;
    else if (t == "ruleref") {
      node->kind = Node::Ref;
      const char* name = Attr(attrs, "NAME");
      node->text = name ? name : "";
    } else if (t == "p" || t == "phrase") {
      const char* min = Attr(attrs, "MIN");
      const char* max = Attr(attrs, "MAX");
      if (min) node->min = std::atoi(min);
      if (max) node->max = Lower(max) == "inf" ? -1 : std::atoi(max);
      const char* d = Attr(attrs, "DISP");
      disp.push_back(d ? d : "");
      spoken.emplace_back();
    } else {
      why = "unknown element <" + tag + ">";
      return;
    }
    // The bare pointer is taken before ownership moves to the parent.
    Node* raw = node.get();
    open.back()->children.push_back(std::move(node));
    open.push_back(raw);
  }

  void End(const std::string& tag) {
    const std::string t = Lower(tag);
    if (t == "grammar") return;
    if (t == "rule") {
      open.clear();
      return;
    }
    // The lowest entry is the rule's own body, which only the end of the rule removes.
    if (open.size() < 2) return;
    if ((t == "p" || t == "phrase") && !disp.empty()) {
      // A closing phrase hands its words to the phrase around it. In <P DISP="911">nine <P>one
      // one</P></P> the inner one adds "one one" to "nine", so the outer one is stored as "nine
      // one one" with the display form 911.
      const std::string words = Words(spoken.back());
      if (!disp.back().empty() && !words.empty()) out->displayOf[words] = disp.back();
      disp.pop_back();
      spoken.pop_back();
      if (!spoken.empty()) spoken.back() += " " + words;
    }
    open.pop_back();
  }

  void Text(const std::string& text) {
    if (open.empty()) return;
    const std::string words = Words(text);
    // Blank text between elements makes no node.
    if (words.empty()) return;
    auto node = std::make_unique<Node>();
    node->kind = Node::Seq;
    node->text = words;
    open.back()->children.push_back(std::move(node));
    if (!spoken.empty()) spoken.back() += " " + words;
  }
};

// Definitions and references both pass through here, so they agree: "phone number" becomes
// <r_phone_number>. The prefix keeps a rule from clashing with qel_top.
std::string RuleName(const std::string& name) {
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return "<r_" + out + ">";
}

// One unit for a repetition or an alternative: bracketed unless one token.
std::string Unit(const std::string& x) {
  const bool bracketed = !x.empty() && ((x.front() == '(' && x.back() == ')') || (x.front() == '[' && x.back() == ']'));
  return x.find(' ') == std::string::npos || bracketed ? x : "( " + x + " )";
}

// Returns an empty string for a node with nothing to say, and parents leave such parts out.
std::string Emit(const Node& n) {
  if (n.kind == Node::Ref) return RuleName(n.text);
  std::string inner;
  const char* sep = n.kind == Node::Alt ? " | " : " ";
  for (const auto& c : n.children) {
    const std::string part = Emit(*c);
    if (!part.empty()) inner += (inner.empty() ? "" : sep) + part;
  }
  // Only nodes made by Text carry words of their own. An element without children ends up empty.
  if (n.children.empty()) inner = n.text;
  if (inner.empty()) return {};
  // The bar binds more loosely than a sequence in JSGF, so alternatives need brackets among other
  // words.
  if (n.kind == Node::Alt) return n.children.size() > 1 ? "( " + inner + " )" : inner;
  if (n.kind == Node::Opt) return "[ " + inner + " ]";
  if (n.min == 1 && n.max == 1) return inner;
  // MIN copies, then up to MAX: one more optional copy each, or any number.
  const std::string one = Unit(inner);
  std::string out;
  // For "go", MIN 1 and MAX 3 give "go [ go ] [ go ]", while MIN 2 and MAX INF give "go go go*".
  for (int i = 0; i < n.min; ++i) out += (out.empty() ? "" : " ") + one;
  if (n.max == -1) {
    if (n.min == 0) return one + "*";
    return n.min == 1 ? one + "+" : out + " " + one + "*";
  }
  for (int i = n.min; i < n.max; ++i) out += std::string(out.empty() ? "" : " ") + "[ " + inner + " ]";
  return out;
}

}  // namespace

// On failure text stays empty, but displayOf may hold phrases read before the error, so use the
// result only when this returns true.
bool JsgfFromXml(const std::string& xml, JsgfGrammar* out, std::string* why) {
  *out = {};
  Parser p;
  p.out = out;
  XML_Parser x = XML_ParserCreate("UTF-8");
  XML_SetUserData(x, &p);
  XML_SetElementHandler(
      x, [](void* u, const char* tag, const char** attrs) { static_cast<Parser*>(u)->Start(tag, attrs); },
      [](void* u, const char* tag) { static_cast<Parser*>(u)->End(tag); });
  XML_SetCharacterDataHandler(x, [](void* u, const char* s, int n) { static_cast<Parser*>(u)->Text(std::string(s, n)); });
  const bool parsed = XML_Parse(x, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  if (!parsed) p.why = std::string("XML error at line ") + std::to_string(XML_GetCurrentLineNumber(x)) + ": " +
                       XML_ErrorString(XML_GetErrorCode(x));
  XML_ParserFree(x);
  if (p.why.empty() && !p.sawGrammar) p.why = "no <GRAMMAR> element";
  std::string rules, tops;
  for (const Rule& r : p.rules) {
    const std::string body = Emit(r.body);
    // An empty rule is left out of the top-level list too, so a grammar whose active rules are all
    // empty fails below.
    if (body.empty()) continue;
    rules += RuleName(r.name) + " = " + body + ";\n";
    if (r.topLevel) tops += (tops.empty() ? "" : " | ") + RuleName(r.name);
  }
  if (p.why.empty() && tops.empty()) p.why = "no active top-level rule";
  if (!p.why.empty()) return *why = p.why, false;
  out->text = "#JSGF V1.0;\ngrammar qel;\npublic <qel_top> = " + tops + ";\n" + rules;
  return true;
}

bool JsgfFromXmlFile(const std::string& path, JsgfGrammar* out, std::string* why) {
  std::string text;
  if (!plat::ReadWholeFile(path, text)) return *why = "cannot read " + path, false;
  return JsgfFromXml(text, out, why);
}

// At each position the phrase grows to the end of the words and the last match found is the
// longest. With "nine one one" shown as 911, "call nine one one now" gives "call 911 now": the
// match takes 3 words and the search resumes at "now". Keys are lower case, so the words must be
// too.
std::string DisplayText(const JsgfGrammar& grammar, const std::string& words) {
  std::vector<std::string> w;
  std::istringstream in(words);
  for (std::string s; in >> s;) w.push_back(s);
  std::string out;
  for (size_t i = 0; i < w.size();) {
    size_t taken = 1;
    std::string shown = w[i];
    std::string phrase;
    for (size_t j = i; j < w.size(); ++j) {
      phrase += (j == i ? "" : " ") + w[j];
      auto f = grammar.displayOf.find(phrase);
      if (f != grammar.displayOf.end()) taken = j - i + 1, shown = f->second;
    }
    out += (out.empty() ? "" : " ") + shown;
    i += taken;
  }
  return out;
}

}  // namespace spasr
