// The hub's wire format: URIs, building messages byte for byte, parsing
// good and malformed input, and the helpers under them.
#include "fifo_stream.h"
#include "hub_utf8.h"
#include "message_parser.h"
#include "nxch_message.h"
#include "nxch_uri.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hub {
namespace {

// Collects what a message puts into a FIFO; refuses beyond 'room'.
struct StringFifo : OutboundFifo {
  std::string bytes;
  // Total capacity, not what is left: a test lowers it to make the FIFO refuse a message.
  std::size_t room = kFifoBytes;
  // All or nothing: the size is checked before anything is appended, so a refused write leaves
  // 'bytes' as it was. A write that fills the room exactly is taken.
  bool WriteOutbound(std::string_view b) override {
    if (bytes.size() + b.size() > room) return false;
    bytes.append(b);
    return true;
  }
  // The interface demands a number; no test here looks at it.
  int SocketNumber() const override { return 7; }
};

TEST(HubUri, ParsesEveryForm) {
  // 'rebuilt' is the text made from the fields, which may differ from the input: the scheme word
  // comes out in lower case, "client:" is dropped, and a port of 0 is not written. An unknown
  // scheme such as "ftp" still fills name, host and port but gives an empty text. The name is
  // decoded from UTF-8, while the host keeps its raw bytes; a host byte 0xE9 is widened with its
  // sign, so it shows up in the text as 0xFFE9.
  struct Case {
    const char* text;
    std::uint8_t scheme;
    const char16_t* name;
    const char* host;
    std::uint16_t port;
    const char16_t* rebuilt;
  } cases[] = {
      {"127.0.0.1:2222", SCHEME_CLIENT, u"", "127.0.0.1", 2222, u"127.0.0.1:2222"},
      {"bob@10.0.0.1:2222", SCHEME_CLIENT, u"bob", "10.0.0.1", 2222, u"bob@10.0.0.1:2222"},
      {"var:list(1-3)@127.0.0.1:2222", SCHEME_VAR, u"list(1-3)", "127.0.0.1", 2222, u"var:list(1-3)@127.0.0.1:2222"},
      {"SEMAPHORE:s@h:9", SCHEME_SEMAPHORE, u"s", "h", 9, u"semaphore:s@h:9"},
      {"client:c@h", SCHEME_CLIENT, u"c", "h", 0, u"c@h"},
      {"ftp:x@h:1", SCHEME_NONE, u"x", "h", 1, u""},
      {"bob@host", SCHEME_CLIENT, u"bob", "host", 0, u"bob@host"},
      {"var:host:12", SCHEME_VAR, u"", "host", 12, u"var:host:12"},
      {"semaphore:host", SCHEME_SEMAPHORE, u"", "host", 0, u"semaphore:host"},
      {"host:", SCHEME_CLIENT, u"", "host", 0, u"host"},
      {"justhost", SCHEME_CLIENT, u"", "justhost", 0, u"justhost"},
      {"@h:1", SCHEME_CLIENT, u"", "h", 1, u"h:1"},
      {"n\xc3\xa9@h", SCHEME_CLIENT, u"n\u00e9", "h", 0, u"n\u00e9@h"},
      {"a@h\xe9:7", SCHEME_CLIENT, u"a", "h\xe9", 7, u"a@h\uffe9:7"},
  };
  for (const Case& c : cases) {
    NXCHUri u;
    u.Parse(c.text);
    EXPECT_EQ(u.Scheme(), c.scheme) << c.text;
    EXPECT_EQ(u.Name(), c.name) << c.text;
    EXPECT_EQ(u.Host(), c.host) << c.text;
    EXPECT_EQ(u.Port(), c.port) << c.text;
    EXPECT_EQ(u.Text(), c.rebuilt) << c.text;
    // The UTF-8 text has to agree with the UTF-16 one for odd input too, such as the host byte
    // above 0x7F in the last row.
    EXPECT_EQ(u.TextUtf8(), ToUtf8(c.rebuilt)) << c.text;
  }
}

TEST(HubUri, LimitsSuffixesAndEquality) {
  // Names and hosts over their limits are cut to the limit, not refused: 1300 units of name come
  // back as kUriNameUnits, and 600 bytes of host as kUriHostChars.
  NXCHUri longName(SCHEME_CLIENT, "h", std::u16string(1300, u'a'), 1);
  EXPECT_EQ(longName.Name().size(), kUriNameUnits);
  NXCHUri longHost(SCHEME_CLIENT, std::string(600, 'h'), u"n", 1);
  EXPECT_EQ(longHost.Host().size(), kUriHostChars);

  // Without a host there is no text at all, even though scheme, name and port are set.
  NXCHUri noHost(SCHEME_SEMAPHORE, "", u"s", 2222);
  EXPECT_TRUE(noHost.Text().empty());

  NXCHUri v(SCHEME_VAR, "h", u"list", 5);
  // Changing the name has to refresh both the UTF-16 and the UTF-8 text, so both are compared
  // after the append and again after the strip.
  v.AppendToName(u"(1-3)");
  EXPECT_EQ(v.Text(), u"var:list(1-3)@h:5");
  EXPECT_EQ(v.TextUtf8(), "var:list(1-3)@h:5");
  // A suffix that does not match returns false and must leave the name alone; the strip on the
  // next line succeeds only because "(1-3)" is still there.
  EXPECT_FALSE(v.StripSuffix(u"(1-4)"));
  EXPECT_TRUE(v.StripSuffix(u"(1-3)"));
  EXPECT_EQ(v.Text(), u"var:list@h:5");
  EXPECT_EQ(v.TextUtf8(), "var:list@h:5");

  // Equality ignores the port but not the scheme, and names compare with their case. The host is
  // the same in these three pairs, so they say nothing about it.
  EXPECT_TRUE(NXCHUri(SCHEME_VAR, "h", u"a", 1) == NXCHUri(SCHEME_VAR, "h", u"a", 2));
  EXPECT_FALSE(NXCHUri(SCHEME_VAR, "h", u"a", 1) == NXCHUri(SCHEME_SEMAPHORE, "h", u"a", 1));
  EXPECT_FALSE(NXCHUri(SCHEME_VAR, "h", u"a", 1) == NXCHUri(SCHEME_VAR, "h", u"A", 1));
}

// Text parsed in the written form is kept as read; any other is rebuilt:
// either way the text is the one the fields make.
TEST(HubUri, TextIsTheOneItsFieldsMake) {
  // The NUL piece is built by count because the literal "\0" would convert to an empty string. The
  // lone 0xE9 is malformed UTF-8, and the empty piece yields shorter texts and more variety in
  // length.
  const std::string pieces[] = {"@", ":", "a", "Z", "7", "0", "1", "var", "client", "semaphore", "SEMAPHORE", "\xc3\xa9", "\xe9", std::string(1, '\0'), ""};
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Joins 0 to 8 pieces, so the empty text is tried as well as runs like "::@@" that no sender
    // would write.
    for (int n = static_cast<int>(rng() % 9); n > 0; --n) text += pieces[rng() % std::size(pieces)];
    NXCHUri parsed;
    parsed.Parse(text);
    // Building a second URI from the parsed fields gives the reference text: if the parser kept
    // its input where the fields say something else, the two differ.
    NXCHUri made(parsed.Scheme(), parsed.Host(), parsed.Name(), parsed.Port());
    ASSERT_EQ(parsed.TextUtf8(), made.TextUtf8()) << text;
  }
  // Here the input cannot be kept as read, because the name is cut: the text must hold the
  // kUriNameUnits characters that remain, not the 1300 that came in.
  NXCHUri longName;
  longName.Parse(std::string(1300, 'n') + "@h");
  EXPECT_EQ(longName.TextUtf8(), std::string(kUriNameUnits, 'n') + "@h");
}

// Only ASCII letters match in the other case: bytes 0x20 apart that are
// not letters are different words.
TEST(HubWords, SameWordIgnoresTheCaseOfLettersOnly) {
  // The unequal pairs include bytes exactly 0x20 apart, such as '@' (0x40) and '`' (0x60), or '1'
  // (0x31) and 0x11. A comparison that merely masks out that bit would call them the same. 0xC9
  // and 0xE9 are a letter pair in Latin-1 but not in ASCII, so they differ as well.
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"Content-Length", "content-length", true}, {"POST", "post", true}, {"AZ", "az", true}, {"", "", true},
      {"post", "posts", false}, {"@", "`", false}, {"[", "{", false}, {"]", "}", false}, {"^", "~", false},
      {"\xc9", "\xe9", false}, {"1", "\x11", false}, {"a", "b", false}, {"A", "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameWord(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Tried in both orders, since a comparison that folds only one of its arguments could pass in
    // one order and fail in the other.
    EXPECT_EQ(SameWord(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(HubMessages, RequestsAndResponsesByteForByte) {
  const std::string host = "127.0.0.1";
  // An empty name makes the request line carry just host and port, as the REGISTER row shows.
  NXCHUri server(SCHEME_CLIENT, host, u"", 2222);
  NXCHUri me(SCHEME_CLIENT, host, u"alice", 2222);
  NXCHUri bob(SCHEME_CLIENT, host, u"bob", 2222);
  // A default URI as the sender leaves out the Contact line, as in the GET row.
  NXCHUri none;
  NXCHUri sem(SCHEME_SEMAPHORE, host, u"s", 2222);
  // The rows fix which lines are optional. Without a body there is neither Content-Length nor
  // Content-Type; CONTENT_NONE drops only the type; normal priority is not written, while 2 is
  // written as "non-urgent". Content-Length counts bytes, so "h\xc3\xa9" is 3. Requests spell the
  // header "CSeq" and responses "Cseq". Status 7 is padded with blanks to three places, and the
  // unknown method 200 leaves its word empty, giving "Cseq: 1".
  struct Case {
    // A string of its own, because each row builds its message as a temporary that is gone once
    // the row is initialized.
    std::string built;
    std::string expected;
  } cases[] = {
      {std::string(NXCHRequest(METHOD_REGISTER, server, me, 57, {}, PRIORITY_NORMAL, CONTENT_TEXT).Bytes()),
       "REGISTER 127.0.0.1:2222 NXCH/1.1\r\nContact:alice@127.0.0.1:2222\r\nCSeq:REGISTER 57\r\n\r\n"},
      {std::string(NXCHRequest(METHOD_POST, bob, me, 58, "h\xc3\xa9", PRIORITY_URGENT, CONTENT_TEXT).Bytes()),
       "POST bob@127.0.0.1:2222 NXCH/1.1\r\nContact:alice@127.0.0.1:2222\r\nCSeq:POST 58\r\n"
       "Content-Length:3\r\nContent-Type:text;charset=utf8\r\nPriority:urgent\r\n\r\nh\xc3\xa9"},
      {std::string(NXCHRequest(METHOD_GET, sem, none, 59, {}, 2, CONTENT_TEXT).Bytes()),
       "GET semaphore:s@127.0.0.1:2222 NXCH/1.1\r\nCSeq:GET 59\r\nPriority:non-urgent\r\n\r\n"},
      {std::string(NXCHRequest(METHOD_POST, bob, me, 60, "x", PRIORITY_NORMAL, CONTENT_NONE).Bytes()),
       "POST bob@127.0.0.1:2222 NXCH/1.1\r\nContact:alice@127.0.0.1:2222\r\nCSeq:POST 60\r\n"
       "Content-Length:1\r\n\r\nx"},
      {std::string(NXCHResponse(status::Ok, METHOD_REGISTER, 57, "3").Bytes()),
       "NXCH/1.1 200 OK\r\nCseq:REGISTER 57\r\nContent-Length:1\r\nContent-Type:text;charset=utf8\r\n\r\n3"},
      {std::string(NXCHResponse(status::Queued, METHOD_GET, 9).Bytes()), "NXCH/1.1 182 Queued\r\nCseq:GET 9\r\n\r\n"},
      {std::string(NXCHResponse(Status{7, "Odd"}, 200, 1).Bytes()), "NXCH/1.1   7 Odd\r\nCseq: 1\r\n\r\n"},
      {std::string(NXCHRequest(METHOD_POST, bob, me, 61, "hi", PRIORITY_NORMAL, CONTENT_TEXT).Bytes()),
       "POST bob@127.0.0.1:2222 NXCH/1.1\r\nContact:alice@127.0.0.1:2222\r\nCSeq:POST 61\r\n"
       "Content-Length:2\r\nContent-Type:text;charset=utf8\r\n\r\nhi"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
  // Values around changes in the number of digits, from 0 to the largest 32-bit number, where
  // hand-made number formatting tends to slip.
  for (std::uint32_t cseq : {0u, 9u, 10u, 99u, 100u, 1000001u, 4294967295u})
    EXPECT_EQ(NXCHResponse(status::Trying, METHOD_POST, cseq).Bytes(),
              "NXCH/1.1 100 Trying\r\nCseq:POST " + std::to_string(cseq) + "\r\n\r\n");
}

TEST(HubMessages, OverflowLeavesAnEmptyMessageThatSendRefuses) {
  NXCHUri bob(SCHEME_CLIENT, "127.0.0.1", u"bob", 2222);
  // Leaves 200 bytes for the start line and headers, which is enough for this POST.
  std::string fits(kMaxMessageBytes - 200, 'x');
  std::string big(kMaxMessageBytes - 20, 'x');
  StringFifo fifo;
  NXCHRequest ok(METHOD_POST, bob, bob, 1, fits, PRIORITY_NORMAL, CONTENT_TEXT);
  EXPECT_FALSE(ok.Empty());
  EXPECT_LE(ok.Bytes().size(), kMaxMessageBytes);
  EXPECT_TRUE(ok.Send(fifo));

  // The constructor reports overflow only through Empty(); a caller that skips that check still
  // learns of it from Send, which returns false.
  NXCHRequest tooBig(METHOD_POST, bob, bob, 2, big, PRIORITY_NORMAL, CONTENT_TEXT);
  EXPECT_TRUE(tooBig.Empty());
  EXPECT_FALSE(tooBig.Send(fifo));
  NXCHResponse tooBigResponse(status::Ok, METHOD_GET, 3, std::string(kMaxMessageBytes, 'y'));
  EXPECT_TRUE(tooBigResponse.Empty());

  // A FIFO without room for the whole message takes none of it.
  StringFifo small;
  small.room = 10;
  // The same message is sent a second time, so sending must not use it up. Since StringFifo
  // refuses per write, an empty 'small' also shows that no short first piece went out ahead of the
  // rest.
  EXPECT_FALSE(ok.Send(small));
  EXPECT_TRUE(small.bytes.empty());
}

struct ParseCase {
  const char* what;
  std::string bytes;
  bool ok;
  // 0 when the parse succeeds, otherwise one of MessageParser's PARSE_ codes.
  int error;
  std::size_t consumed;   // npos: all of the bytes
};

// A request whose header (up to its empty line) is 'size' bytes.
std::string headerOf(std::size_t size) {
  const std::string head = "GET var:x(1)@h NXCH/1.1\r\nCSeq:GET 1\r\nX-Pad:";
  // The 4 is the closing "\r\n\r\n". The head is 43 bytes, so headerOf(100) pads with 53. 'size'
  // must be at least 47, or the unsigned subtraction wraps round.
  return head + std::string(size - head.size() - 4, 'p') + "\r\n\r\n";
}

TEST(HubParser, GoodAndMalformedInput) {
  // A complete message without a body. Cutting its last two bytes removes the empty line and
  // leaves the header unfinished.
  const std::string reg = "REGISTER 127.0.0.1:2222 NXCH/1.1\r\nContact:a@127.0.0.1:2222\r\nCSeq:REGISTER 5\r\n\r\n";
  const std::size_t npos = std::string::npos;
  // The last column is what a reader of a stream relies on. An unfinished header consumes nothing,
  // so the bytes can be offered again with more behind them; a malformed message is consumed, so
  // reading can go on after it. Leading blanks count as consumed but not towards the header's size
  // limit: "\r\n " plus a header of kMaxMessageBytes is still accepted. CSeq is limited in digits
  // as well as in value: 00000000001 is refused although it is only 1.
  const ParseCase cases[] = {
      {"a whole request", reg, true, 0, reg.size()},
      {"leading blank lines", "\r\n \t" + reg, true, 0, reg.size() + 4},
      {"two messages: the first", reg + reg, true, 0, reg.size()},
      {"a body", "POST b@h NXCH/1.1\r\nCSeq:POST 1\r\nContent-Length:2\r\n\r\nhi", true, 0, npos},
      {"lower-case version tag is a response", "nxch/1.1 200 OK\r\nCseq:GET 1\r\n\r\n", true, 0, npos},
      {"no reason phrase is accepted", "NXCH/1.1 200\r\nCseq:GET 1\r\n\r\n", true, 0, npos},
      {"longer version tag is still a response", "NXCH/1.10 200 OK\r\nCseq:GET 1\r\n\r\n", true, 0, npos},
      {"folded header line", "GET var:x(1)@h NXCH/1.1\r\nCSeq:GET\r\n 9\r\n\r\n", true, 0, npos},
      {"unknown header is ignored", "GET var:x(1)@h NXCH/1.1\r\nX-Thing:1\r\nCSeq:GET 9\r\n\r\n", true, 0, npos},
      {"largest CSeq", "GET var:x(1)@h NXCH/1.1\r\nCSeq:GET 4294967295\r\n\r\n", true, 0, npos},
      {"parameter without value is ignored",
       "POST b@h NXCH/1.1\r\nCSeq:POST 1\r\nContent-Type:text;charset\r\nContent-Length:1\r\n\r\nx", true, 0, npos},

      {"empty", "", false, MessageParser::PARSE_EMPTY, 0},
      {"only white space", " \r\n\t\r\n", false, MessageParser::PARSE_BLANK, npos},
      {"one byte", "G", false, MessageParser::PARSE_HEADER_INCOMPLETE, 0},
      {"no empty line yet", reg.substr(0, reg.size() - 2), false, MessageParser::PARSE_HEADER_INCOMPLETE, 0},
      {"missing terminator: bare LFs", "GET x NXCH/1.1\nCSeq:GET 1\n\n", false, MessageParser::PARSE_HEADER_INCOMPLETE, 0},
      {"body not all here", "POST b@h NXCH/1.1\r\nCSeq:POST 1\r\nContent-Length:5\r\n\r\nhi", false,
       MessageParser::PARSE_BODY_INCOMPLETE, npos},
      {"status code of two digits", "NXCH/1.1 20 OK\r\nCseq:GET 1\r\n\r\n", false, MessageParser::PARSE_BAD_START_LINE, npos},
      {"status code of four digits", "NXCH/1.1 2000 OK\r\nCseq:GET 1\r\n\r\n", false, MessageParser::PARSE_BAD_START_LINE, npos},
      {"status code not numeric", "NXCH/1.1 2x0 OK\r\nCseq:GET 1\r\n\r\n", false, MessageParser::PARSE_BAD_START_LINE, npos},
      {"request line without version", "GET var:x(1)@h\r\nCSeq:GET 1\r\n\r\n", false, MessageParser::PARSE_BAD_START_LINE, npos},
      {"CSeq above 32 bits", "GET var:x(1)@h NXCH/1.1\r\nCSeq:GET 4294967296\r\n\r\n", false, MessageParser::PARSE_BAD_HEADER, npos},
      {"CSeq of eleven digits", "GET var:x(1)@h NXCH/1.1\r\nCSeq:GET 00000000001\r\n\r\n", false, MessageParser::PARSE_BAD_HEADER, npos},
      {"negative Content-Length", "GET var:x(1)@h NXCH/1.1\r\nCSeq:GET 1\r\nContent-Length:-1\r\n\r\n", false, MessageParser::PARSE_BAD_HEADER, npos},
      {"header without value", "GET var:x(1)@h NXCH/1.1\r\nCSeq:\r\n\r\n", false, MessageParser::PARSE_BAD_HEADER, npos},
      {"latin1 charset", "POST b@h NXCH/1.1\r\nCSeq:POST 3\r\nContent-Type:text;charset=latin1\r\n\r\n", false,
       MessageParser::PARSE_BAD_HEADER, npos},
      {"Content-Length past the message limit", "POST b@h NXCH/1.1\r\nCSeq:POST 3\r\nContent-Length:99999\r\n\r\nab", false,
       MessageParser::PARSE_TOO_LARGE, npos},
      {"header longer than a message", "GET " + std::string(kMaxMessageBytes, 'a'), false, MessageParser::PARSE_TOO_LARGE, npos},
      {"CR before the line end", "GET var:x(1)@h NXCH/1.1\r\r\nCSeq:GET 1\r\n\r\n", true, 0, npos},
      {"bare LF inside a line", "GET var:x(1)@h NXCH/1.1\r\nX:a\nb\r\nCSeq:GET 1\r\n\r\n", true, 0, npos},
      {"header of the largest size, after blanks", "\r\n " + headerOf(kMaxMessageBytes), true, 0, npos},
      {"header a byte too long, after blanks", "\r\n " + headerOf(kMaxMessageBytes + 1), false,
       MessageParser::PARSE_TOO_LARGE, npos},
  };
  for (const ParseCase& c : cases) {
    MessageParser m;
    // A junk start value, so that a Parse that forgets to set the count cannot pass the cases that
    // expect 0.
    std::size_t consumed = 12345;
    EXPECT_EQ(m.Parse(c.bytes, &consumed), c.ok) << c.what;
    EXPECT_EQ(m.error, c.error) << c.what;
    EXPECT_EQ(consumed, c.consumed == npos ? c.bytes.size() : c.consumed) << c.what;
  }
}

TEST(HubParser, FieldsOfARequestAndAResponse) {
  MessageParser m;
  std::size_t used = 0;
  // Method, header names, content type and charset are in unusual case on purpose: all must still
  // be recognized. Content-Length is 4 because it counts bytes: 'h', two for U+00E9, and '!'.
  std::string post = "post bob@127.0.0.1:2222 NXCH/1.1\r\ncontact:alice@127.0.0.1:2222\r\nCSEQ:Post 77\r\n"
                     "Content-Length:4\r\ncontent-type:TEXT;charset=UTF8\r\nPriority:urgent\r\n\r\nh\xc3\xa9!";
  ASSERT_TRUE(m.Parse(post, &used));
  EXPECT_EQ(m.type, MSG_REQUEST);
  EXPECT_EQ(m.method, METHOD_POST);
  EXPECT_EQ(m.cseqMethod, METHOD_POST);
  EXPECT_EQ(m.cseq, 77u);
  EXPECT_EQ(m.requestUri.Name(), u"bob");
  EXPECT_EQ(m.contact.Name(), u"alice");
  EXPECT_EQ(m.priority, PRIORITY_URGENT);
  EXPECT_EQ(m.contentType, CONTENT_TEXT);
  // The record's sender is the name from the Contact header, and its text is the decoded body:
  // three units from four bytes.
  EXPECT_EQ(m.message.sender, u"alice");
  EXPECT_EQ(m.message.text, u"h\u00e9!");
  // Body takes the buffer again, so it must be given the same bytes that were parsed; it returns
  // them undecoded.
  EXPECT_EQ(m.Body(post), "h\xc3\xa9!");
  EXPECT_EQ(m.version, "NXCH/1.1");

  // Reading is coarser than writing: "non-urgent", which a request writes for priority 2, comes
  // back as PRIORITY_NORMAL. A word that is not known gives PRIORITY_UNKNOWN and does not fail the
  // parse.
  struct Priority {
    const char* word;
    std::uint8_t code;
  } priorities[] = {{"normal", PRIORITY_NORMAL}, {"URGENT", PRIORITY_URGENT}, {"non-urgent", PRIORITY_NORMAL},
                    {"soon", PRIORITY_UNKNOWN}};
  for (const Priority& p : priorities) {
    // One parser serves all rows, so it is reset before each parse to drop the fields of the one
    // before.
    m.Reset();
    std::string text = std::string("POST b@h NXCH/1.1\r\nCSeq:POST 1\r\nPriority:") + p.word + "\r\n\r\n";
    ASSERT_TRUE(m.Parse(text, &used)) << p.word;
    EXPECT_EQ(m.priority, p.code) << p.word;
  }

  m.Reset();
  std::string resp = "NXCH/1.1 409 Conflict (Duplicate Request)\r\nCseq:GET 12\r\n\r\n";
  ASSERT_TRUE(m.Parse(resp, &used));
  EXPECT_EQ(m.type, MSG_RESPONSE);
  EXPECT_EQ(m.status, 409);
  // The reason is the whole rest of the line, blanks and parentheses included, not just its first
  // word.
  EXPECT_EQ(m.reason, "Conflict (Duplicate Request)");
  EXPECT_EQ(m.cseqMethod, METHOD_GET);
  EXPECT_EQ(m.cseq, 12u);

  // A start line of another version is a request with an unknown method.
  m.Reset();
  ASSERT_TRUE(m.Parse("NXCH/1.2 200 OK\r\nCseq:GET 1\r\n\r\n", &used));
  EXPECT_EQ(m.type, MSG_REQUEST);
  EXPECT_EQ(m.method, METHOD_UNKNOWN);

  // A variable's value ends at its NUL, which Content-Length counts.
  m.Reset();
  std::string withNul = "POST var:v(1)@h NXCH/1.1\r\nCSeq:POST 2\r\nContent-Length:3\r\n\r\nab";
  // Appended by hand, because a NUL inside the literal would end the string when it is built from
  // a char pointer.
  withNul.push_back('\0');
  ASSERT_TRUE(m.Parse(withNul, &used));
  EXPECT_EQ(m.message.text, u"ab");
  // Without a Contact header there is no name to take the sender from.
  EXPECT_TRUE(m.message.sender.empty());
}

// Lines continued on the next (a blank starts it) belong to the line
// before, the start line too, however many lines come before them.
TEST(HubParser, FoldedLinesAmongMany) {
  // The second line looks like a header but starts with a blank, so it continues the start line
  // and must not set a length of 5.
  std::string text = "GET var:x(1)@h NXCH/1.1\r\n Content-Length:5\r\n";
  // Forty unknown headers push the folded ones far down, so a reader that kept only a small fixed
  // number of lines would miss them.
  for (int i = 0; i < 40; ++i) text += "X-" + std::to_string(i) + ":v\r\n";
  // CSeq is folded between its two words and joins to "GET 9". Content-Length has nothing on its
  // own line, and its value 2 stands wholly on the next, after a tab.
  text += "CSeq:GET\r\n 9\r\nContent-Length:\r\n\t2\r\n\r\nok";
  MessageParser m;
  std::size_t used = 0;
  ASSERT_TRUE(m.Parse(text, &used));
  EXPECT_EQ(used, text.size());
  EXPECT_EQ(m.cseqMethod, METHOD_GET);
  EXPECT_EQ(m.cseq, 9u);
  EXPECT_EQ(m.contentLength, 2u);
  EXPECT_EQ(m.Body(text), "ok");
}

// Every field of a parse, as text, to compare two parses whole.
std::string fields(const MessageParser& m) {
  // The tests for the general reading, for Reset and for late decoding compare parsers only
  // through this string. A field added to MessageParser has to be added here too, or those tests
  // will not notice when it differs. The bars keep neighbouring numbers apart, so that 1 and 12 do
  // not read like 11 and 2.
  auto u8 = [](const std::u16string& s) { return ToUtf8(s); };
  return m.version + "|" + std::to_string(m.type) + "|" + std::to_string(m.contentLength) + "|" +
         std::to_string(m.contentType) + "|" + std::to_string(m.cseqMethod) + "|" + std::to_string(m.cseq) + "|" +
         std::to_string(m.bodyOffset) + "|" + std::to_string(m.method) + "|" + std::to_string(m.requestUri.Scheme()) +
         u8(m.requestUri.Name()) + m.requestUri.Host() + std::to_string(m.requestUri.Port()) +
         u8(m.requestUri.Text()) + "|" + std::to_string(m.priority) + "|" + std::to_string(m.contact.Scheme()) +
         u8(m.contact.Name()) + m.contact.Host() + std::to_string(m.contact.Port()) + u8(m.contact.Text()) + "|" +
         std::to_string(m.status) + "|" + m.reason + "|" + u8(m.message.sender) + "|" + u8(m.message.text) + "|" +
         std::to_string(m.error);
}

// Messages of every kind, good and bad, with and without bodies.
const std::vector<std::string>& sampleMessages() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. Two of the messages promise more body than follows, 9 bytes against 2 and 4
  // against 3, so unfinished bodies are covered along with bad start lines and headers.
  static const std::vector<std::string> messages = {
      "POST bob@127.0.0.1:2222 NXCH/1.1\r\nContact:alice@127.0.0.1:2222\r\nCSeq:POST 77\r\n"
      "Content-Length:4\r\nContent-Type:xml;charset=utf8\r\nPriority:urgent\r\n\r\nh\xc3\xa9!",
      "NXCH/1.1 409 Conflict\r\nCseq:GET 12\r\nContent-Length:2\r\n\r\nok",
      "GET var:v(1)@h NXCH/1.1\r\nCSeq:GET 8\r\n\r\n",
      "NXCH/1.1 20 OK\r\nCseq:GET 1\r\n\r\n",
      "GET x NXCH/1.1\r\nCSeq:GET 1\r\nContent-Length:-1\r\n\r\n",
      "REGISTER h:1 NXCH/1.1\r\nContact:a@h:1\r\nCSeq:REGISTER 5\r\n\r\n",
      "POST b@h NXCH/1.1\r\nCSeq:POST 1\r\nContent-Length:9\r\n\r\nhi",
      "POST var:v(2)@h NXCH/1.1\r\nContact:a@h\r\nCSeq:POST 3\r\nContent-Length:4\r\n\r\n\xe2\x82\xac",
  };
  return messages;
}

// Lines in the spelling hub messages are written in are read by a shorter
// path than other lines. Each line below, good or malformed, must read as
// its twin, which only the general path reads: a header's name in another
// case, a start line's first blank a tab. The line goes into a whole POST
// with a body (or stands as the start line of one).
TEST(HubParser, WrittenSpellingReadsAsTheGeneralReading) {
  // Near misses matter as much as good lines: doubled or trailing blanks, a missing version,
  // status codes of the wrong length. These are where a shorter path could accept or refuse what
  // the general one does not.
  const std::string startLines[] = {
      "POST bob@127.0.0.1:2222 NXCH/1.1", "POST bob@h NXCH/1.1 more", "POST bob@h NXCH/1.0", "POST bob@h",
      "POST  bob@h NXCH/1.1", "POST bob@h  NXCH/1.1", "POST bob@h NXCH/1.1 ", "REGISTER 127.0.0.1:2 NXCH/1.1",
      "GET var:v(1)@h NXCH/1.1", "PUT var:v(1-2)@h:3 NXCH/1.1", "CANCEL semaphore:s@h NXCH/1.1",
      "FETCH bob@h NXCH/1.1", "POST var:x@h:0 NXCH/1.1", "POST n\xc3\xa9@h NXCH/1.1", "POST ;@h NXCH/1.1",
      "NXCH/1.1 200 OK", "NXCH/1.1 499 Internal Error (Queue Full)", "NXCH/1.1 200  OK", "NXCH/1.1 200 OK ",
      "NXCH/1.1 200", "NXCH/1.1 200 ", "NXCH/1.1 099 Low", "NXCH/1.1 20 OK", "NXCH/1.1 2000 OK",
      "NXCH/1.1 2x0 OK", "NXCH/1.1 100 Trying", "NXCH/1.1 999 \t x",
  };
  // Each value is tried at its edges: ten and eleven digits, the largest 32-bit number and the one
  // above it, an empty value, a second colon, a blank after the colon, and parameters where none
  // are expected.
  const std::string headerLines[] = {
      "CSeq:POST 1", "CSeq:POST 4294967295", "CSeq:POST 4294967296", "CSeq:POST 00000000001",
      "CSeq:POST 0000000001", "CSeq:POST 12x", "CSeq:POST 12 ", "CSeq:POST  12", "CSeq:POST 12;3", "CSeq:POST",
      "CSeq:POST ", "CSeq:POST;12", "CSeq:REGISTER 5", "CSeq:CANCEL 5", "CSeq:Post 5", "CSeq:FOO 5",
      "CSeq::POST 5", "CSeq: POST 5", "Cseq:GET 7", "CSeq:GET 7", "CSeq:", "CSeq:POST -1",
      "Content-Length:10", "Content-Length:0", "Content-Length:", "Content-Length:1a", "Content-Length:99999999999",
      "Content-Length:10;x", "Content-Length:10 5", "Content-Length: 10", "Content-Length::10",
      "Content-Type:text;charset=utf8", "Content-Type:xml;charset=utf8", "Content-Type:text",
      "Content-Type:text;charset=utf16", "Content-Type:text;charset=", "Content-Type:text;foo=utf8",
      "Content-Type:text; charset=utf8", "Content-Type:html;charset=utf8", "Content-Type:text;charset=utf8 ",
      "Content-Type:", "Contact:bob@h:1", "Contact:bob@h:1;x", "Contact:bob@h:1 x", "Contact:",
      "Contact:;", "Contact::bob@h", "Contact: bob@h", "Contact:var:x@h:2", "Contact:h\xe9@h",
  };
  // Flips the case of the letters before the first colon and stops there, since a change in the
  // value could change the fields: "CSeq:POST 1" becomes "csEQ:POST 1". The length stays the same,
  // so the consumed counts can be compared.
  auto twinOfHeader = [](std::string line) {
    for (std::size_t i = 0; i < line.size() && line[i] != ':'; ++i)
      line[i] = static_cast<char>(std::isupper(static_cast<unsigned char>(line[i])) ? std::tolower(line[i]) : std::toupper(line[i]));
    return line;
  };
  auto twinOfStart = [](std::string line) {
    // The line must contain a blank, or find gives npos and the index is out of range; the start
    // lines above all have one.
    line[line.find(' ')] = '\t';
    return line;
  };
  // Ends the line under test and adds a valid CSeq, the empty line and ten bytes.
  // "Content-Length:10" takes those ten as its body; without a length they lie beyond the message,
  // and the consumed count shows whether both readings stop at the same place.
  const std::string rest = "\r\nCSeq:POST 3\r\n\r\n0123456789";
  auto expectAlike = [](const std::string& bytes, const std::string& twin) {
    MessageParser written, general;
    std::size_t writtenUsed = 0, generalUsed = 0;
    // Many of these lines are malformed, so success is not required: the two parsers only have to
    // agree on the result, the bytes used and the fields.
    EXPECT_EQ(written.Parse(bytes, &writtenUsed), general.Parse(twin, &generalUsed)) << bytes;
    EXPECT_EQ(writtenUsed, generalUsed) << bytes;
    EXPECT_EQ(fields(written), fields(general)) << bytes;
  };
  for (const std::string& line : startLines) expectAlike(line + rest, twinOfStart(line) + rest);
  const std::string post = "POST bob@h:1 NXCH/1.1\r\n";
  for (const std::string& line : headerLines) expectAlike(post + line + rest, post + twinOfHeader(line) + rest);
}

// A loop parses every message into one parser: after a Reset nothing of
// the message before shows through, whichever two follow each other.
TEST(HubParser, AResetParserParsesAsANewOne) {
  for (const std::string& before : sampleMessages()) {
    // Pairs each sample with every sample, itself included, so a parse that failed halfway also
    // comes before a good one.
    for (const std::string& after : sampleMessages()) {
      MessageParser fresh, reused;
      std::size_t used = 0;
      // The results are not looked at here because a failure shows in the error field, which
      // fields() includes.
      fresh.Parse(after, &used);
      reused.Parse(before, &used);
      reused.Reset();
      reused.Parse(after, &used);
      EXPECT_EQ(fields(reused), fields(fresh)) << before << "\nthen\n" << after;
    }
  }
}

// A parser that leaves bodies undecoded gives the same record once asked
// to decode one, and an empty text until then.
TEST(HubParser, TextDecodedWhenAskedIsTheSame) {
  for (const std::string& bytes : sampleMessages()) {
    // The argument false turns off decoding during Parse; the default parser decodes at once.
    MessageParser eager, lazy(false);
    std::size_t used = 0;
    EXPECT_EQ(lazy.Parse(bytes, &used), eager.Parse(bytes, &used)) << bytes;
    EXPECT_TRUE(lazy.message.text.empty() && lazy.message.sender.empty()) << bytes;
    // Called after failed parses too, where it must not add anything that the eager parser lacks.
    // It needs the bytes that were parsed.
    lazy.DecodeText(bytes);
    EXPECT_EQ(fields(lazy), fields(eager)) << bytes;
  }
}

// Feeds a stream in pieces as a connection would: parse from the start of
// what is held, keep the tail. The messages come out whole and in order
// however the stream was cut.
std::vector<std::uint32_t> feed(const std::string& stream, const std::vector<std::size_t>& cuts) {
  std::vector<std::uint32_t> seen;
  std::string held;
  std::size_t from = 0;
  // Runs once more than there are cuts, the last piece reaching the end of the stream: one cut at
  // 3 in 10 bytes gives the pieces 0-3 and 3-10. The cuts must ascend and lie within the stream.
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
    held += stream.substr(from, to - from);
    from = to;
    std::size_t pos = 0;
    while (pos < held.size()) {
      // A new parser for each attempt, since an unfinished message is parsed again from its first
      // byte when more has arrived.
      MessageParser m;
      std::size_t used = 0;
      if (m.Parse(std::string_view(held).substr(pos), &used)) {
        seen.push_back(m.cseq);
      } else if (m.Incomplete()) {
        // Leaves without adding 'used': a parse that lacks part of the body reports the bytes as
        // consumed, and skipping them would lose the start of the message.
        break;
      }
      // Reached after a good message and after a malformed one, so a bad message is skipped and
      // the next one still gets read.
      pos += used;
    }
    // Only what was dealt with is dropped; the unfinished tail stays in front of the next piece.
    held.erase(0, pos);
  }
  // A message still unfinished at the end is not reported; the caller sees it as a missing number.
  return seen;
}

TEST(HubParser, SplitAndMergedStreams) {
  std::string stream;
  std::vector<std::uint32_t> expected;
  for (std::uint32_t n = 1; n <= 5; ++n) {
    // Bodies of 3, 6, 9, 12 and 15 bytes, so a wrong length in one message would put the start of
    // the next in the wrong place.
    std::string body(n * 3, 'b');
    stream += "POST x@h NXCH/1.1\r\nCSeq:POST " + std::to_string(n) + "\r\nContent-Length:" +
              std::to_string(body.size()) + "\r\n\r\n" + body;
    expected.push_back(n);
  }
  std::vector<std::size_t> everyByte;
  // Cuts at 1 up to size - 1 make every piece one byte long.
  for (std::size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
  std::vector<std::size_t> atTerminators;
  // Searching on from i + 1 finds both line ends of an empty line: in "\r\n\r\n" the matches are
  // at 0 and 2, and the cuts fall at 1 and 3.
  for (std::size_t i = stream.find("\r\n"); i != std::string::npos; i = stream.find("\r\n", i + 1)) {
    atTerminators.push_back(i + 1);   // between CR and LF
  }
  EXPECT_EQ(feed(stream, {}), expected) << "all in one read";
  EXPECT_EQ(feed(stream, everyByte), expected) << "one byte at a time";
  EXPECT_EQ(feed(stream, atTerminators), expected) << "cut inside every line end";
}

// Mutated messages and random bytes, cut anywhere: every parse stays inside
// the bytes it was given, and a stream is always either consumed or kept
// for more input, never stuck with a whole message in hand.
TEST(HubParser, FuzzedInput) {
  // Valid to begin with, so that the edits land near the boundaries the parser cares about; purely
  // random bytes would seldom get past the start line.
  const std::vector<std::string> seeds = {
      "REGISTER 127.0.0.1:2222 NXCH/1.1\r\nContact:a@127.0.0.1:2222\r\nCSeq:REGISTER 5\r\n\r\n",
      "POST b@h:1 NXCH/1.1\r\nContact:a@h:1\r\nCSeq:POST 6\r\nContent-Length:5\r\n"
      "Content-Type:text;charset=utf8\r\nPriority:urgent\r\n\r\nh\xc3\xa9ll",
      "NXCH/1.1 200 OK\r\nCseq:GET 7\r\nContent-Length:2\r\n\r\nok",
      "GET var:v(1)@h NXCH/1.1\r\nCSeq:GET\r\n\t8\r\n\r\n",
  };
  std::mt19937 rng(42);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    int parts = 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < parts; ++p) bytes += seeds[rng() % seeds.size()];
    // 0 to 5 edits, so some rounds run unchanged messages back to back.
    int edits = static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // The check avoids a remainder by zero once edits have erased everything; position 0 is
      // still valid for erase and insert on an empty string.
      std::size_t at = bytes.empty() ? 0 : rng() % bytes.size();
      switch (rng() % 4) {
        case 0: if (!bytes.empty()) bytes[at] = static_cast<char>(rng()); break;
        case 1: bytes.erase(at, rng() % 6); break;
        case 2: bytes.insert(at, std::string(rng() % 5, static_cast<char>(rng()))); break;
        // A stray line end can split a line or close the header early, and the extra length
        // announces a body far longer than what follows.
        case 3: bytes.insert(at, rng() % 2 ? "\r\n" : "Content-Length:9999\r\n"); break;
      }
    }
    // Exactly the bytes, in a buffer of their own, so a read past them is caught.
    std::unique_ptr<char[]> exact(new char[bytes.size() + 1]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    std::string_view all(exact.get(), bytes.size());
    std::size_t pos = 0;
    while (pos < all.size()) {
      MessageParser m;
      std::size_t used = 0;
      bool ok = m.Parse(all.substr(pos), &used);
      ASSERT_LE(used, all.size() - pos);
      // No more input comes in this test, so an unfinished message ends the round.
      if (!ok && m.Incomplete()) break;
      // An oversized message ends the round as well, without asking that it consumed anything.
      if (!ok && m.error == MessageParser::PARSE_TOO_LARGE) break;
      // Whatever else comes back, a good message or a malformed one, must use at least one byte,
      // or this loop would run forever at the same position.
      ASSERT_GT(used, 0u) << "no progress at " << pos;
      pos += used;
    }
  }
}

TEST(HubUtf8, UnitsRoundTripAndTraceRendering) {
  // Conversion works unit by unit, so a surrogate pair becomes two sequences of three bytes, not
  // one of four, and comes back as the same two units. In the last row the literal is split after
  // \xa9 because the 'c' behind it would be read as another hex digit.
  struct Case {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"abc", "abc"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\xd83d\xde00", "\xed\xa0\xbd\xed\xb8\x80"},   // each surrogate on its own
      {u"ab\u00e9c\u20ac", "ab\xc3\xa9" "c\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(c.text), c.bytes);
    std::string appended = "x:";
    // The form with a target appends and returns only the bytes it added: the "x:" already there
    // is kept and not counted.
    EXPECT_EQ(ToUtf8(appended, c.text), c.bytes.size());
    EXPECT_EQ(appended, "x:" + c.bytes);
    EXPECT_EQ(Utf8Length(c.text), c.bytes.size());
    EXPECT_EQ(FromUtf8(c.bytes), c.text);
  }
  // 0xE2 gives 0x2000 and 0x82 adds 0x80; the missing third byte adds nothing, hence 0x2080.
  EXPECT_EQ(FromUtf8("\xe2\x82"), std::u16string(1, char16_t(0x2080)));   // cut short: no read past the end
  // The length 6 is given because the text holds a NUL. NUL, CR and LF have short escapes; other
  // unprintable bytes become a backslash and two hex digits.
  EXPECT_EQ(EscapeForTrace(std::string("a\0\r\n\x7f\xff", 6)), "a\\0\\r\\n\\7f\\ff");
  // Long input is cut: the rendering of 2000 plain characters stops at 960.
  EXPECT_EQ(EscapeForTrace(std::string(2000, 'x')).size(), 960u);
}

TEST(HubFifo, WrapsAroundAndNeverOverfills) {
  FifoStream f;
  std::size_t n = 0;
  EXPECT_FALSE(f.Write("x", 1, &n));   // no buffer yet
  ASSERT_TRUE(f.SetBufferSize(8));
  // Once a buffer is set, a second size is refused.
  EXPECT_FALSE(f.SetBufferSize(16));
  std::string out;
  // Each round puts six bytes through a buffer of eight. If positions carry on from round to
  // round, the second round starts at offset 6 and runs over the end.
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(f.Write("abcdef", 6, &n));
    EXPECT_EQ(n, 6u);
    char buf[8];
    bool empty = false;
    // Takes only 4 of the 6 bytes, so the stream must report that it is not yet empty; the next
    // read asks for 8 and gets the 2 that remain.
    ASSERT_TRUE(f.Read(buf, sizeof buf, 4, &n, &empty));
    out.append(buf, n);
    EXPECT_FALSE(empty);
    ASSERT_TRUE(f.Read(buf, sizeof buf, 8, &n, &empty));
    out.append(buf, n);
    EXPECT_TRUE(empty);
  }
  EXPECT_EQ(out, "abcdefabcdefabcdefabcdefabcdef");
  // A write larger than the free space succeeds in part: it returns true and n says 8 of 10. A
  // caller must check n, not just the result.
  ASSERT_TRUE(f.Write("0123456789", 10, &n));
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(f.FreeBytes(), 0u);
}

// What a sender takes straight from the buffer: the bytes in order, in two
// parts where they wrap round its end, kept until consumed.
TEST(HubFifo, PeeksInPlaceAndConsumes) {
  FifoStream f;
  std::string_view parts[2];
  EXPECT_EQ(f.Peek(parts), 0u);   // no buffer yet
  ASSERT_TRUE(f.SetBufferSize(8));
  std::size_t n = 0;
  char buf[8];
  ASSERT_TRUE(f.Write("abcdef", 6, &n));
  // Leaves 'f' unread at offset 5, so the stream is not empty when the next write comes. That
  // write puts "gh" at the end of the buffer and "ijk" at its start. The flag for empty may be
  // null.
  ASSERT_TRUE(f.Read(buf, sizeof buf, 5, &n, nullptr));
  ASSERT_TRUE(f.Write("ghijk", 5, &n));
  ASSERT_EQ(f.Peek(parts), 6u);
  EXPECT_EQ(std::string(parts[0]) + std::string(parts[1]), "fghijk");
  EXPECT_FALSE(parts[1].empty()) << "wrapped round the end";
  // Drops 'f' and 'g', so the rest still spans the wrap: 'h' at the end and "ijk" at the start.
  f.Consume(2);
  ASSERT_EQ(f.Peek(parts), 4u);
  EXPECT_EQ(std::string(parts[0]) + std::string(parts[1]), "hijk");
  // Consuming more than is held empties the stream and no more, so all 8 bytes are free again.
  f.Consume(100);
  EXPECT_EQ(f.Peek(parts), 0u);
  EXPECT_EQ(f.FreeBytes(), 8u);
}

}  // namespace
}  // namespace hub
