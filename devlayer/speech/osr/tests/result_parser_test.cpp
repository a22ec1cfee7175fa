// The OSR result parser: fixtures of the recogniser's XML read into
// hypotheses, the length filter, refusals, and a short fuzz run of mutated
// results (the sanitizers watch it).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../../../core/tests/layer_env.h"
#include "../src/osrresult.h"
#include "velim/errors.h"

namespace {

// Runs result XML through a CSAXParser that reports to one COsrContentHandler, then asks the
// handler for hypothesis texts, scores and grammars. Each test gets its own handler and parser
// from the fixture. Hypotheses are numbered from 1, and a new Parse replaces what the previous one
// left, which several tests rely on when they parse twice. FilterLength and Empty then work on the
// parsed result in place. The last test runs the same path over randomly damaged text.
constexpr const char* kTwoInterpretations =
    "<?xml version='1.0'?><result>"
    "<interpretation grammar=\"builtin:grammar/digits\" confidence=\"80\">"
    "<input mode=\"speech\">one two three</input><instance>123</instance></interpretation>"
    "<interpretation grammar=\"builtin:grammar/number\" confidence=\"45\">"
    "<input mode=\"speech\">one twenty three</input><instance>123.0</instance></interpretation>"
    "</result>";

class ResultParser : public LayerEnv {
 protected:
  // The base environment comes up first and goes down last, so the parser lives wholly inside it.
  // A failed ASSERT here skips the test body, but TearDown still runs, and deleting a null parser
  // does nothing.
  void SetUp() override {
    LayerEnv::SetUp();
    parser = CSAXParser::Create(&handler);
    ASSERT_NE(parser, nullptr);
  }
  void TearDown() override {
    delete parser;
    LayerEnv::TearDown();
  }

  // A refusal becomes "(none)". That covers a number without a hypothesis as well as a text that
  // does not fit into 256 bytes with its terminator.
  std::string Text(int n) {
    char buffer[256];
    int needed = 0;
    return handler.Text(n, buffer, sizeof buffer, &needed) ? buffer : "(none)";
  }
  // Gives -1 when the handler refuses the number, which keeps a refusal distinct from a real score
  // of 0.
  int Score(int n) {
    int score = -1;
    return handler.Score(n, &score) ? score : -1;
  }
  // The instance goes in unescaped, so a caller could pass markup as well as text. There is no
  // grammar attribute and no input element.
  static std::string Interpretation(int confidence, const std::string& instance) {
    return "<interpretation confidence=\"" + std::to_string(confidence) + "\"><instance>" + instance +
           "</instance></interpretation>";
  }

  // The parser keeps working with this object's address, so the handler must outlive it: TearDown
  // deletes the parser before the fixture's members are destroyed.
  COsrContentHandler handler;
  CSAXParser* parser = nullptr;
};

TEST_F(ResultParser, TwoInterpretationsWithTheirConfidencesAndGrammars) {
  ASSERT_TRUE(parser->Parse(std::string(kTwoInterpretations)));
  EXPECT_EQ(handler.HypothesisCount(), 2);
  EXPECT_EQ(Score(1), 80);
  EXPECT_EQ(Score(2), 45);
  EXPECT_EQ(Text(1), "123");
  // The instance text comes back as written; "123.0" is not turned into a number.
  EXPECT_EQ(Text(2), "123.0");
  char grammar[64];
  int needed = 0;
  ASSERT_TRUE(handler.Grammar(2, grammar, sizeof grammar, &needed));
  EXPECT_STREQ(grammar, "builtin:grammar/number");
  EXPECT_EQ(Score(3), -1) << "no third hypothesis";
  EXPECT_EQ(Score(0), -1);
}

// After a nomatch, an interpretation with confidence 0 is not counted while one with 12 is.
// Neither nomatch nor noinput makes the parse itself fail.
TEST_F(ResultParser, NoMatchCountsOnlyAConfidentFirstInterpretation) {
  struct Case {
    std::string xml;
    int count;
  } cases[] = {
      {"<result><nomatch/></result>", 0},
      {"<result><nomatch/>" + Interpretation(0, "x") + "</result>", 0},
      {"<result><nomatch/>" + Interpretation(12, "x") + "</result>", 1},
      {"<result><noinput/></result>", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(parser->Parse(c.xml)) << c.xml;
    EXPECT_EQ(handler.HypothesisCount(), c.count) << c.xml;
  }
}

TEST_F(ResultParser, TheMeaningAnswersBeforeTheInstance) {
  // Takes the UTF-16 overload of Parse, where the other tests pass byte strings. In the first
  // interpretation "outer" stands before SWI_meaning, yet the meaning's text is the answer.
  ASSERT_TRUE(parser->Parse(std::u16string(
      u"<result><interpretation confidence='0.85'><instance>outer<SWI_meaning>20040229</SWI_meaning>"
      u"<other>ignored</other></instance></interpretation>"
      u"<interpretation confidence='70'><instance>own<day>29</day></instance></interpretation></result>")));
  EXPECT_EQ(Text(1), "20040229");
  // "0.85" is read up to the point, which leaves 0.
  EXPECT_EQ(Score(1), 0) << "only leading digits count";
  EXPECT_EQ(Text(2), "own") << "text inside other children belongs to them";
}

TEST_F(ResultParser, TextBufferMustHoldTheTerminator) {
  ASSERT_TRUE(parser->Parse(std::string(kTwoInterpretations)));
  // "123" needs three characters and a terminator, so a buffer of 3 is one short. The refusal
  // still reports the full size of 4.
  char buffer[3];
  int needed = 0;
  EXPECT_FALSE(handler.Text(1, buffer, 3, &needed));
  EXPECT_EQ(needed, 4);
}

TEST_F(ResultParser, DigitsFilterCutsLongAndDropsShortHypotheses) {
  const std::string xml = "<result>" + Interpretation(90, "12345678") + Interpretation(80, "123") +
                          Interpretation(70, "1234") + "</result>";
  ASSERT_TRUE(parser->Parse(xml));
  // With limits 4 and 6, "12345678" is cut to "123456", "123" is dropped for being too short, and
  // "1234" moves up from third to second place.
  handler.FilterLength(4, 6);
  ASSERT_EQ(handler.HypothesisCount(), 2);
  EXPECT_EQ(Text(1), "123456");
  EXPECT_EQ(Text(2), "1234");
  // The filter has changed the stored hypotheses, so the text is parsed again before other limits
  // are tried. "123" now just meets the minimum of 3.
  ASSERT_TRUE(parser->Parse(xml));
  handler.FilterLength(3, -1);
  EXPECT_EQ(handler.HypothesisCount(), 3) << "no limit above";
}

TEST_F(ResultParser, RefusedTextsGoThroughTheErrorPath) {
  // A good parse comes first, so the refusals below are made by a parser that has already been
  // used.
  ASSERT_TRUE(parser->Parse(std::string(kTwoInterpretations)));
  EXPECT_FALSE(parser->Parse(std::string()));
  EXPECT_EQ(LastError(), FileToHelpIndex("SAXParser", 3));
  EXPECT_NE(LastText().find("No message to parse"), std::string::npos) << LastText();
  // An unclosed element, a closing tag that does not match, text without markup and crossed tags
  // all end in the same error, code 4, while the empty text above has its own code 3.
  for (const char* bad : {"<result><interpretation>", "<result></interpretation>", "not xml at all", "<a><b></a>"}) {
    EXPECT_FALSE(parser->Parse(std::string(bad))) << bad;
    EXPECT_EQ(LastError(), FileToHelpIndex("SAXParser", 4)) << bad;
    EXPECT_NE(LastText().find("parse failed with HRESULT 0x80004005"), std::string::npos) << LastText();
  }
}

TEST_F(ResultParser, ThePoolGrowsAndNodesComeBack) {
  std::string xml = "<result>";
  for (int i = 0; i < 60; ++i) xml += Interpretation(i, std::to_string(i));
  xml += "</result>";
  ASSERT_TRUE(parser->Parse(xml));
  // The first interpretation has confidence 0 and is still counted, because no nomatch precedes
  // it.
  EXPECT_EQ(handler.HypothesisCount(), 60);
  handler.Empty();
  // The baseline is taken after one full parse and Empty, when the pool has already grown for this
  // text. A second round that left a node behind would lower the count.
  const size_t free = osrnodes::FreeCount();
  ASSERT_TRUE(parser->Parse(xml));
  handler.Empty();
  EXPECT_EQ(osrnodes::FreeCount(), free) << "every node of a result is reused";
}

// Mutations of real results: cut, flipped, doubled and dropped bytes. Every
// parse ends (true or false) and the answers stay within the tree.
TEST_F(ResultParser, MutatedResultsNeverCrash) {
  const std::string seeds[] = {
      kTwoInterpretations,
      "<result><nomatch/>" + Interpretation(12, "x") + "</result>",
      "<result><interpretation confidence='99'><instance><SWI_meaning>1</SWI_meaning></instance>"
      "</interpretation></result>",
  };
  // The fixed seed makes every run produce the same sequence of mutations, so a failure can be
  // repeated.
  std::mt19937 random(36);
  // The written \0 is meant to be drawn too: sizeof counts it and the literal's own terminator,
  // and the "- 1" below leaves out only the latter.
  const char alphabet[] = "<>/=\"' &;!?[]-xabc01\0";
  for (int run = 0; run < 3000; ++run) {
    std::string xml = seeds[run % std::size(seeds)];
    const int edits = 1 + static_cast<int>(random() % 6);
    // The check for an empty text guards the modulo by xml.size() below; a cut at position 0 or an
    // erase can empty it before all edits are done.
    for (int e = 0; e < edits && !xml.empty(); ++e) {
      const size_t at = random() % xml.size();
      switch (random() % 4) {
        case 0: xml[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
        case 1: xml.erase(at, 1 + random() % 8); break;
        case 2: xml.insert(at, xml.substr(at, 1 + random() % 16)); break;
        default: xml.resize(at); break;
      }
    }
    parser->Parse(xml);
    const int count = handler.HypothesisCount();
    // Goes one past each end, so number 0 and count + 1 are asked for as well as the valid ones.
    for (int n = 0; n <= count + 1; ++n) {
      Text(n);
      Score(n);
    }
    handler.FilterLength(1, 4);
    // The count is read anew because the filter may have dropped hypotheses. A refused Text would
    // give "(none)", six characters, so this also fails when a counted hypothesis cannot be read.
    for (int n = 1; n <= handler.HypothesisCount(); ++n) ASSERT_LE(Text(n).size(), 4u) << xml;
  }
}

}  // namespace
