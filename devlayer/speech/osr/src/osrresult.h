// The OSR recogniser's XML result as a small tree: a result node whose
// children are the interpretations (hypotheses), each holding its input and
// instance, the instance possibly a meaning. Expat reads the XML; the content
// handler builds the tree and answers the device's result questions.
#pragma once
#include <expat.h>

#include <string>
#include <vector>

// Node kinds: indexes into the handler's element names.
enum OsrNodeKind {
  OSRNODE_Fresh = -1,
  OSRNODE_Result = 0,
  OSRNODE_Interpretation = 1,
  OSRNODE_Instance = 2,
  OSRNODE_Input = 3,
  OSRNODE_NoInput = 4,
  OSRNODE_NoMatch = 5,
  OSRNODE_Meaning = 8,
  OSRNODE_Other = 9,
};

class CNodeContent {
 public:
  virtual ~CNodeContent() = default;
  void Reset(int k);

  int kind = OSRNODE_Fresh;
  int confidence = 0;
  std::string text;  // UTF-8
  std::string grammar;
  bool nomatch = false;
  bool noinput = false;
};

class CNode {
 public:
  CNode();
  virtual ~CNode();

  std::vector<CNode*> children;
  CNode* parent = nullptr;
  CNodeContent* content;
};

// The process-wide pool of free nodes.
namespace osrnodes {
// A node reset to 'kind' without parent or children; null when none can be made.
CNode* Take(int kind);
// Returns the node and, first, its children.
void Give(CNode* node);
// Free nodes in the pool (for tests).
size_t FreeCount();
}  // namespace osrnodes

class COsrContentHandler {
 public:
  COsrContentHandler();
  virtual ~COsrContentHandler();

  // The callbacks of the reader, in document order; false stops the parse.
  void StartDocument() { Empty(); }
  bool StartElement(const std::string& localName, const char** attributes);
  void EndElement(const std::string& localName);
  void Characters(const char* text, int length);

  int HypothesisCount() const;
  bool Score(int n, int* score) const;
  // Text of the meaning, else of the instance; a buffer too small reports
  // the size needed and fails without a message.
  bool Text(int n, char* buffer, int size, int* needed) const;
  bool Grammar(int n, char* buffer, int size, int* needed) const;
  bool Remove(int n);
  bool SetTextLength(int n, size_t length);
  // Keeps hypotheses whose text is minLen to maxLen long (-1: no limit),
  // cutting longer ones to maxLen.
  void FilterLength(int minLen, int maxLen);
  void Empty();

 private:
  CNode* Hypothesis(int n) const;
  CNode* AnswerNode(int n) const;
  int Kind(const std::string& name) const;

  std::vector<std::string> names;
  CNode* root = nullptr;
  CNode* current = nullptr;
};

// Runs expat over one result text, reporting to the handler.
class CSAXParser {
 public:
  // A parser that reports to 'handler'; null (after error 1) when expat
  // cannot make one.
  static CSAXParser* Create(COsrContentHandler* handler);
  virtual ~CSAXParser();

  bool Parse(const std::u16string& text);
  bool Parse(const std::string& utf8);

 private:
  explicit CSAXParser(COsrContentHandler* handler) : handler(handler) {}

  COsrContentHandler* handler;
};
