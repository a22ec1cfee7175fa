/*
 * Turns a recogniser's XML result into a tree of pooled nodes and answers questions about its
 * hypotheses. Parse hands the text to expat, whose callbacks strip the namespace and drive the
 * handler: a start tag hangs a node below the current one, an end tag climbs back. Hypotheses are
 * the root's direct children, counted from 1. Create has to succeed before Parse, because it
 * checks that the reader library could be loaded. The node pool is shared by the process and
 * locked; a handler's tree has no lock of its own.
 */
#include "osrresult.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "expat_api.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"

// A macro, so that __LINE__ gives the line of the failing statement.
#define SAXSTORE() ErrStore("SAXParser", __LINE__)

namespace {

constexpr size_t kChildCapacity = 10;
constexpr size_t kTextCapacity = 256;
constexpr size_t kPoolSize = 100;
constexpr size_t kLongestFilteredText = 1023;
// XML text cannot contain this character, so it cannot be part of a name or namespace, and
// splitting at it is unambiguous.
constexpr char kNamespaceSeparator = '\x01';
constexpr unsigned kParseFailed = 0x80004005;
constexpr unsigned kOutOfMemory = 0x8007000E;
constexpr unsigned kClassNotRegistered = 0x80040154;   // the reader's library is missing

// Owns the nodes that are in the list. A node on loan belongs to its tree and is not deleted here
// unless it has been given back.
struct Pool {
  std::mutex lock;
  std::vector<CNode*> free;
  Pool() {
    free.reserve(kPoolSize);
    for (size_t i = 0; i < kPoolSize; ++i) free.push_back(new CNode);
  }
  ~Pool() {
    for (CNode* n : free) delete n;
  }
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

// "85" gives 85, "0.85" gives 0: the leading decimal digits.
int LeadingNumber(const char* text) {
  int n = 0;
  // The bound is checked before each digit: n is at most 99999999 then, so the result stays within
  // 999999999 and cannot overflow. Text without a leading digit gives 0.
  for (const char* p = text; *p >= '0' && *p <= '9' && n < 100000000; ++p) n = n * 10 + (*p - '0');
  return n;
}

const char* Attribute(const char** attributes, const char* name) {
  // Expat passes names and values alternately, ended by a null name, hence the step of two.
  for (const char** a = attributes; a && a[0]; a += 2)
    if (std::strcmp(a[0], name) == 0) return a[1];
  return nullptr;
}

// Copies 'text' when the buffer holds it with its terminator.
bool CopyOut(const std::string& text, char* buffer, int size, int* needed) {
  *needed = static_cast<int>(text.size()) + 1;
  // The size is stored before this test, so a call with a null buffer can ask for it: a text of 5
  // bytes reports 6.
  if (!buffer || size < *needed) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

std::string LocalName(const XML_Char* name) {
  const char* sep = std::strrchr(name, kNamespaceSeparator);
  return sep ? sep + 1 : name;
}

}  // namespace

void CNodeContent::Reset(int k) {
  kind = k;
  confidence = 0;
  text.clear();
  // Clearing a string normally keeps its memory, so a reused node can mostly take its text without
  // allocating.
  text.reserve(kTextCapacity);
  grammar.clear();
  nomatch = noinput = false;
}

CNode::CNode() : content(new CNodeContent) { children.reserve(kChildCapacity); }

// Children are not deleted with the node; osrnodes::Give hands them back to the pool separately.
CNode::~CNode() { delete content; }

namespace osrnodes {

CNode* Take(int kind) {
  Pool& pool = ThePool();
  CNode* node = nullptr;
  {
    std::lock_guard l(pool.lock);
    if (pool.free.empty()) {
      // Grows by the list's capacity, at least 100: with the first 100 nodes all on loan, another
      // 100 are made.
      const size_t grow = std::max(pool.free.capacity(), kPoolSize);
      for (size_t i = 0; i < grow; ++i) pool.free.push_back(new (std::nothrow) CNode);
      // Failed allocations left null entries. Removing them lets a partly successful growth still
      // serve this call.
      std::erase(pool.free, nullptr);
    }
    if (pool.free.empty()) return nullptr;
    node = pool.free.back();
    pool.free.pop_back();
  }
  // Done outside the lock, since the node has left the list and no other thread can reach it
  // through the pool.
  node->content->Reset(kind);
  node->parent = nullptr;
  node->children.clear();
  return node;
}

void Give(CNode* node) {
  if (!node) return;
  // Children go back before the lock is taken: each recursive call locks the same mutex, which is
  // not recursive. The node is not unlinked from its parent, so the caller must do that first.
  for (CNode* child : node->children) Give(child);
  node->children.clear();
  node->parent = nullptr;
  Pool& pool = ThePool();
  std::lock_guard l(pool.lock);
  pool.free.push_back(node);
}

size_t FreeCount() {
  Pool& pool = ThePool();
  std::lock_guard l(pool.lock);
  return pool.free.size();
}

}  // namespace osrnodes

// The order must match OsrNodeKind, as a name's position is its kind: "SWI_meaning" stands at 8,
// OSRNODE_Meaning. Positions 6 and 7 have no kind of their own and StartElement turns them into
// OSRNODE_Other.
COsrContentHandler::COsrContentHandler()
    : names{"result",     "interpretation", "instance", "input",       "noinput",
            "nomatch",    "confidence",     "grammar",  "SWI_meaning", "Velim_dontcare"} {}

COsrContentHandler::~COsrContentHandler() { Empty(); }

int COsrContentHandler::Kind(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return OSRNODE_Other;
}

void COsrContentHandler::Empty() {
  osrnodes::Give(root);
  // current points into the tree just given back, so it has to be cleared along with the root.
  root = current = nullptr;
}

bool COsrContentHandler::StartElement(const std::string& localName, const char** attributes) {
  int kind = Kind(localName);
  if (kind == OSRNODE_NoInput || kind == OSRNODE_NoMatch) {
    // These two leave a flag on the root and make no node, so current does not move; EndElement
    // skips them to match. Without a root the flag is dropped.
    if (root) (kind == OSRNODE_NoInput ? root->content->noinput : root->content->nomatch) = true;
    return true;
  }
  // Unknown elements still get a node. EndElement climbs for them as well, and without one it
  // would leave the parent too early.
  if (kind != OSRNODE_Result && kind != OSRNODE_Interpretation && kind != OSRNODE_Instance && kind != OSRNODE_Input &&
      kind != OSRNODE_Meaning)
    kind = OSRNODE_Other;
  CNode* node = osrnodes::Take(kind);
  if (!node) return false;
  if (!root) {
    root = node;
  } else if (current) {
    node->parent = current;
    current->children.push_back(node);
  } else {
    // A second top-level element: keep it under the root.
    node->parent = root;
    root->children.push_back(node);
  }
  current = node;
  if (kind == OSRNODE_Interpretation || kind == OSRNODE_Input) {
    if (const char* c = Attribute(attributes, "confidence")) node->content->confidence = LeadingNumber(c);
  }
  if (kind == OSRNODE_Interpretation) {
    if (const char* g = Attribute(attributes, "grammar")) node->content->grammar = g;
  }
  return true;
}

void COsrContentHandler::EndElement(const std::string& localName) {
  const int kind = Kind(localName);
  // Closing the result leaves current at its node, so a later top-level element still lands below
  // it.
  if (kind == OSRNODE_Result || kind == OSRNODE_NoInput || kind == OSRNODE_NoMatch) return;
  if (current) current = current->parent;
}

void COsrContentHandler::Characters(const char* text, int length) {
  // Expat may deliver one run of text in several calls, so the pieces are appended.
  if (current && length > 0) current->content->text.append(text, static_cast<size_t>(length));
}

int COsrContentHandler::HypothesisCount() const {
  if (!root) return 0;
  // A no-match counts as no hypothesis when the first child has confidence 0 or there is none;
  // with a first confidence of 40 the children are still counted.
  if (root->content->nomatch && (root->children.empty() || root->children[0]->content->confidence == 0)) return 0;
  return static_cast<int>(root->children.size());
}

CNode* COsrContentHandler::Hypothesis(int n) const {
  if (!root || n < 1 || n > static_cast<int>(root->children.size())) return nullptr;
  return root->children[static_cast<size_t>(n - 1)];
}

// The first instance decides: its first direct meaning child is the answer, else the instance
// itself. Null means no such hypothesis or no instance in it.
CNode* COsrContentHandler::AnswerNode(int n) const {
  CNode* h = Hypothesis(n);
  if (!h) return nullptr;
  for (CNode* instance : h->children) {
    if (instance->content->kind != OSRNODE_Instance) continue;
    for (CNode* meaning : instance->children)
      if (meaning->content->kind == OSRNODE_Meaning) return meaning;
    return instance;
  }
  return nullptr;
}

bool COsrContentHandler::Score(int n, int* score) const {
  CNode* h = Hypothesis(n);
  if (!h) return false;
  *score = h->content->confidence;
  return true;
}

bool COsrContentHandler::Text(int n, char* buffer, int size, int* needed) const {
  CNode* answer = AnswerNode(n);
  // Without an answer node, needed keeps its old value, so a false result alone does not mean that
  // the buffer was too small.
  return answer && CopyOut(answer->content->text, buffer, size, needed);
}

bool COsrContentHandler::Grammar(int n, char* buffer, int size, int* needed) const {
  CNode* h = Hypothesis(n);
  return h && CopyOut(h->content->grammar, buffer, size, needed);
}

bool COsrContentHandler::Remove(int n) {
  CNode* h = Hypothesis(n);
  if (!h) return false;
  // Taken out of the root before it is given back, or the root would keep pointing to a node the
  // pool can lend again. Later hypotheses move down by one.
  root->children.erase(root->children.begin() + (n - 1));
  osrnodes::Give(h);
  return true;
}

bool COsrContentHandler::SetTextLength(int n, size_t length) {
  CNode* answer = AnswerNode(n);
  if (!answer) return false;
  answer->content->text.resize(length, '\0');
  return true;
}

void COsrContentHandler::FilterLength(int minLen, int maxLen) {
  // Runs from the last to the first, because removing n renumbers those after it.
  for (int n = HypothesisCount(); n >= 1; --n) {
    CNode* answer = AnswerNode(n);
    // Applies without limits too: a hypothesis with no answer, or with more than 1023 bytes of
    // text, is dropped.
    if (!answer || answer->content->text.size() > kLongestFilteredText) {
      Remove(n);
      continue;
    }
    const int length = static_cast<int>(answer->content->text.size());
    // Lengths are bytes. With limits 3 and 5, "1234567" is cut to "12345" and "12" is removed.
    if (maxLen != -1 && length > maxLen) SetTextLength(n, static_cast<size_t>(maxLen));
    if (minLen != -1 && length < minLen) Remove(n);
  }
}

namespace {

const ExpatApi* Expat() {
  // Looked up once, on the first call; a null result is kept as well, so a failed load is not
  // tried again.
  static const ExpatApi* api = LoadTable<ExpatApi>(kExpatLibrary, kExpatExport);
  return api;
}

// Expat passes back a single user pointer, and OnStart needs the reader as well as the handler to
// stop a parse.
struct ParseState {
  COsrContentHandler* handler;
  XML_Parser reader;
};

void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* s = static_cast<ParseState*>(user);
  // XML_FALSE makes the stop final, so running out of nodes surfaces as a failed parse in Parse.
  if (!s->handler->StartElement(LocalName(name), attributes)) Expat()->stopParser(s->reader, XML_FALSE);
}

void OnEnd(void* user, const XML_Char* name) { static_cast<ParseState*>(user)->handler->EndElement(LocalName(name)); }

void OnText(void* user, const XML_Char* text, int length) {
  static_cast<ParseState*>(user)->handler->Characters(text, length);
}

}  // namespace

CSAXParser* CSAXParser::Create(COsrContentHandler* handler) {
  const ExpatApi* xml = Expat();
  if (!xml) return SAXSTORE(), Err_(1, "CoCreateInstance failed with HRESULT 0x%x", kClassNotRegistered), nullptr;
  // A trial reader, freed at once: it shows early whether expat can make one, while Parse makes
  // its own for the text.
  XML_Parser probe = xml->parserCreateNS(nullptr, kNamespaceSeparator);
  if (!probe) return SAXSTORE(), Err_(1, "CoCreateInstance failed with HRESULT 0x%x", kOutOfMemory), nullptr;
  xml->parserFree(probe);
  return new (std::nothrow) CSAXParser(handler);
}

CSAXParser::~CSAXParser() = default;

bool CSAXParser::Parse(const std::u16string& text) { return Parse(plat::U16ToUtf8(text)); }

// A reader per text: nothing of one result carries into the next.
bool CSAXParser::Parse(const std::string& utf8) {
  // Returns before StartDocument, so the tree of the previous result stays in place.
  if (utf8.empty()) return SAXSTORE(), Err_(3, "No message to parse");
  // Made only after the reader's library was found (Create).
  const ExpatApi* xml = Expat();
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> reader(xml->parserCreateNS(nullptr, kNamespaceSeparator),
                                                                  xml->parserFree);
  if (!reader) return SAXSTORE(), Err_(4, "parse failed with HRESULT 0x%x", kOutOfMemory);
  ParseState state{handler, reader.get()};
  xml->setUserData(reader.get(), &state);
  xml->setElementHandler(reader.get(), &OnStart, &OnEnd);
  xml->setCharacterDataHandler(reader.get(), &OnText);
  handler->StartDocument();
  // The whole text goes in at once and is marked final, so an element left open is an error. After
  // a failure the nodes built so far stay until the handler is next emptied.
  if (xml->parse(reader.get(), utf8.data(), static_cast<int>(utf8.size()), XML_TRUE) != XML_STATUS_OK)
    return SAXSTORE(), Err_(4, "parse failed with HRESULT 0x%x", kParseFailed);
  return true;
}
