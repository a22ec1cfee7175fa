// XML command grammars as JSGF: what the engine is given, the display forms,
// and the grammars refused.
#include <gtest/gtest.h>

#include "../src/grammar_xml.h"

namespace {

// Feeds small XML grammars to JsgfFromXml and compares the complete JSGF text, checks that bad
// grammars fail with a reason, and checks DisplayText on a grammar with display forms. The cases
// are tables, and each message carries its input so that a failing row can be told apart.
struct Case {
  const char* xml;
  const char* jsgfRules;  // after the header and the public rule line
  const char* top;
};

// The rows cover alternatives, repetition, optional parts and counted repeats. MIN 2 with MAX 3 is
// written out as two required copies and one optional, while MIN 1 with MAX INF becomes a plus
// sign. "Yes" comes out in lower case.
TEST(GrammarXml, RulesBecomeJsgf) {
  const Case cases[] = {
      {"<GRAMMAR><RULE NAME=\"yn\" TOPLEVEL=\"ACTIVE\"><L><P>Yes</P><P>no</P></L></RULE></GRAMMAR>",
       "<r_yn> = ( yes | no );\n", "<r_yn>"},
      {"<GRAMMAR><RULE NAME=\"d\"><L><P>one</P><P>two</P></L></RULE>"
       "<RULE NAME=\"ds\" TOPLEVEL=\"ACTIVE\"><P MIN=\"1\" MAX=\"INF\"><RULEREF NAME=\"d\"/></P></RULE></GRAMMAR>",
       "<r_d> = ( one | two );\n<r_ds> = <r_d>+;\n", "<r_ds>"},
      {"<GRAMMAR><RULE NAME=\"p\" TOPLEVEL=\"ACTIVE\"><P>please</P><O>thank you</O></RULE></GRAMMAR>",
       "<r_p> = please [ thank you ];\n", "<r_p>"},
      {"<GRAMMAR><RULE NAME=\"pin\" TOPLEVEL=\"ACTIVE\"><P MIN=\"2\" MAX=\"3\"><L><P>one</P><P>two</P></L>"
       "</P></RULE></GRAMMAR>",
       "<r_pin> = ( one | two ) ( one | two ) [ ( one | two ) ];\n", "<r_pin>"},
  };
  for (const Case& c : cases) {
    spasr::JsgfGrammar g;
    std::string why;
    ASSERT_TRUE(spasr::JsgfFromXml(c.xml, &g, &why)) << c.xml << ": " << why;
    // The whole text is compared, so spacing and the order of the rules count as well.
    EXPECT_EQ(g.text, std::string("#JSGF V1.0;\ngrammar qel;\npublic <qel_top> = ") + c.top + ";\n" + c.jsgfRules)
        << c.xml;
  }
}

TEST(GrammarXml, RefusedGrammars) {
  const char* cases[] = {
      "<GRAMMAR><RULE NAME=\"x\"><P>hello</P></RULE></GRAMMAR>",          // no active top-level rule
      "<RULES><RULE NAME=\"x\" TOPLEVEL=\"ACTIVE\">hi</RULE></RULES>",      // not a grammar
      "<GRAMMAR><RULE NAME=\"x\" TOPLEVEL=\"ACTIVE\"><Q>hi</Q></RULE></GRAMMAR>",  // unknown element
      "<GRAMMAR><RULE NAME=\"x\" TOPLEVEL=\"ACTIVE\"><P>hi</RULE></GRAMMAR>",      // not well formed
  };
  for (const char* xml : cases) {
    spasr::JsgfGrammar g;
    std::string why;
    EXPECT_FALSE(spasr::JsgfFromXml(xml, &g, &why)) << xml;
    // A refusal has to explain itself; the wording is left open.
    EXPECT_FALSE(why.empty()) << xml;
  }
}

// "one hundred two" must become "100 2": the longer phrase wins although "one" has a form of its
// own. "oh" has no DISP and stays as spoken.
TEST(GrammarXml, DisplayFormsReplaceTheirPhrases) {
  spasr::JsgfGrammar g;
  std::string why;
  ASSERT_TRUE(spasr::JsgfFromXml("<GRAMMAR><RULE NAME=\"d\" TOPLEVEL=\"ACTIVE\"><P MIN=\"1\" MAX=\"INF\"><L>"
                                 "<P DISP=\"1\">one</P><P DISP=\"2\">two</P><P DISP=\"100\">one hundred</P>"
                                 "<P>oh</P></L></P></RULE></GRAMMAR>",
                                 &g, &why))
      << why;
  const std::pair<const char*, const char*> cases[] = {
      {"one two", "1 2"}, {"one hundred two", "100 2"}, {"oh one", "oh 1"}, {"", ""}};
  for (const auto& [words, shown] : cases) EXPECT_EQ(spasr::DisplayText(g, words), shown) << words;
}

}  // namespace
