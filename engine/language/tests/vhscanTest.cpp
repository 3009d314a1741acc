// The lexer of the task language: numbers, words, names, operators, keywords, strings, literals,
// free items, pushed-back tokens and the messages of lexical errors.
#include "engine/language/vhscan.h"

// pcre2.h needs the code unit width before it is included; with 8, the generic names such as
// pcre2_compile stand for the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhrc.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhgrammar.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsakw.h"

namespace TALVANE_UNITY_ID {

// One token as text: "number:kind=value", followed by "!message" when one was issued.
std::string describe(int token, const ParserValue& v) {
  std::string out = std::to_string(token) + ":" + std::to_string(v.kind);
  // A negative length, which a regular expression without a closing slash carries, is shown as
  // empty text instead of being turned into a huge size.
  auto text = [](const char* t, int n) { return std::string(t == nullptr ? "" : t, n < 0 ? 0 : n); };
  switch (v.kind) {
    case 0: out += "=" + std::to_string(v.first.integer); break;
    // Unpacks 31 decimal digits, two to a byte with the high half first; the last one, i = 30, is
    // the high half of packed[15], and that byte's low half is not read. Leading zeros are
    // dropped, so 0002147483648 shows as 2147483648, followed by the digit count 10 from the
    // second field.
    case 1: {
      const auto* packed = static_cast<const unsigned char*>(v.first.pointer);
      std::string digits;
      for (int i = 0; i < 31; ++i) {
        int nibble = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 15;
        if (!digits.empty() || nibble != 0) digits += static_cast<char>('0' + nibble);
      }
      out += "=" + digits + "/" + std::to_string(v.second.integer);
      break;
    }
    case 4: case 5: case 7: case 10: case 12:
      out += "=" + text(v.second.text, v.first.integer);
      // Tells a quoted name such as I"two words" from a plain word, since both arrive as token 262
      // of kind 7.
      if (v.kind == 7 && v.lexerKind == 8) out += "(quoted)";
      break;
    case 6: out += "=" + std::to_string(v.first.integer); break;
    case 9: {
      out += "=";
      // Prints the chain in its own order, which holds the last part first: A.B[2].C comes out as
      // C,[2],B,A. A part without text is a subscript.
      for (auto* p = static_cast<const QualifiedNamePart*>(v.first.pointer); p; p = p->next) {
        out += p->text == nullptr ? "[" + std::to_string(p->subscript) + "]" : text(p->text, p->length);
        if (p->next) out += ",";
      }
      break;
    }
    // Here the length shares its field with a flag: the low half is the length and the high half
    // is set when the closing slash is followed by u.
    case 13: out += "=" + text(v.second.text, v.first.halves.low) + (v.first.halves.high ? "/u" : ""); break;
    // Other kinds, such as the 11 of operators and of the end token, show no value, as in 46:11.
    default: break;
  }
  return out;
}

// Fixture for lexing outside the call interface, where a lexical error leaves a message number
// behind and reading goes on. Most tests compare the strings of lex; those that need the raw value
// or a pushed-back token prepare reader_ and call vhscan_next_token themselves.
class Lexer : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // Removed so that a setting in the environment the tests run in cannot influence them.
    unsetenv("VARNHOLT_INSERT");
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);  // outside the call interface: errors are reported, not raised
  }

  // Lexes text to the end: each token described, with the message it caused.
  std::vector<std::string> lex(const std::string& text, void (*before)() = nullptr) {
    reader_ = TaskTextReader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    // Runs after vhscan_init and before the first token. The regular-expression tests use this
    // moment to ask for a literal, a request that holds for one token only.
    if (before != nullptr) before();
    std::vector<std::string> tokens;
    // The bound makes a lexer that does not reach the end token fail its comparison instead of
    // hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
      // Cleared before every token, so that the number read afterwards belongs to this token
      // alone. The loop takes 42 as the number that stands when no message was issued.
      vhrc_reset();
      ParserValue value{};
      TokenLocation location{};
      const int token = vhscan_next_token(&reader_, sources, &value, &location);
      const bool end = token == 258;
      // A silent end is left out of the result, so the expected lists need not mention it; an end
      // with a message stays, as in 258:11!190 for an open comment.
      if (end && vhrc_message_number() == 42) break;
      std::string d = describe(token, value);
      if (vhrc_message_number() != 42) d += "!" + std::to_string(vhrc_message_number());
      tokens.push_back(d);
      // Grows in step with the tokens but is not emptied between calls of lex, so its indexes
      // match the returned tokens only for the first text of a test.
      locations_.push_back(location);
      if (end) break;  // a message at the end of the text is the end token's
    }
    return tokens;
  }

  TaskTextReader reader_{};
  std::vector<TokenLocation> locations_;
};

using Tokens = std::vector<std::string>;

// One row of a table: a text and the descriptions of all its tokens in order. Some later tests
// declare a Case of their own that hides this one.
struct Case {
  std::string text;
  Tokens tokens;
};


// A whole number up to 2147483647 is an integer, and from 2147483648 on it is packed decimal.
// Leading zeros do not count towards the limit of 31 digits, while a 32nd significant digit gives
// 0 with message 24. Numbers with a point or an exponent keep their text, with the e made upper
// case. A minus sign joins only if more of a word follows: 123- is two tokens, but 123-45 is one
// word.
TEST_F(Lexer, Numbers) {
  const Case cases[] = {
      {"123", {"260:0=123"}},
      {"12abc", {"262:7=12abc"}},
      {"12.5abc", {"260:10=12.5", "262:7=abc"}},
      {"1e5", {"260:10=1E5"}},
      {"1.5e-3", {"260:10=1.5E-3"}},
      {"1exy", {"262:7=1EXy"}},
      {"1e q", {"260:0=1", "262:7=e", "262:7=q"}},
      {"1.2.3", {"260:0=0!21"}},
      {".", {"46:11"}},
      {".e", {"46:11", "262:7=e"}},
      {"123-", {"260:0=123", "45:11"}},
      {"123-45", {"262:7=123-45"}},
      {"1e5-", {"260:10=1E5", "45:11"}},
      {"1e-5--)", {"260:10=1E-5", "45:11", "45:11", "41:11"}},
      {"1e5-x", {"262:7=1E5-x"}},
      {"2147483647", {"260:0=2147483647"}},
      {"2147483648", {"260:1=2147483648/10"}},
      {"0002147483648", {"260:1=2147483648/10"}},
      {std::string(31, '9'), {"260:1=" + std::string(31, '9') + "/31"}},
      {"12345678901234567890123456789012", {"260:0=0!24"}},
      {"1e999", {"260:10=1E999!567"}},
      {".5", {"260:10=.5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

// Subscripts run from 1 to 2147483647. A bad list is read through to its bracket, or to the end of
// the text if there is none, and the name is returned without it: A[1 x 2] y gives A with 467 and
// then y. Blanks may follow the dot of a qualified name but not precede it, whereas a comment may
// stand between a name and its bracket.
TEST_F(Lexer, WordsNamesAndSubscripts) {
  const Case cases[] = {
      {"a-b-", {"262:7=a-b", "45:11"}},
      {"Total_1", {"262:7=Total_1"}},
      {"A.B[2].C", {"262:9=C,[2],B,A"}},
      {"A[1, 2]", {"262:9=[2],[1],A"}},
      {"A[0]", {"262:7=A!467"}},
      {"A[2147483648] zz", {"262:7=A!467", "262:7=zz"}},
      {"A[2147483647]", {"262:9=[2147483647],A"}},
      {"A[1 x 2] y", {"262:7=A!467", "262:7=y"}},
      {"A[]", {"262:7=A!467"}},
      {"A[ 1 /*x*/ , 2 ]", {"262:9=[2],[1],A"}},
      {"A[1, /* open", {"262:7=A!467"}},
      {"A[1, 2", {"262:7=A!467"}},
      {"A.)", {"262:7=A!1043", "41:11"}},
      {"A. B", {"262:9=B,A"}},
      {"A .B", {"262:7=A", "46:11", "262:7=B"}},
      {"A /* note */ [3]", {"262:9=[3],A"}},
      {"I\"two words\"", {"262:7=two words(quoted)"}},
      {"I\"\"", {"262:7=(quoted)!1043"}},
      {"/NOSUCH", {"47:11", "262:7=NOSUCH"}},
      {"a/2", {"262:7=a", "47:11", "260:0=2"}},
      {"q /* open", {"262:7=q", "258:11!190"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

// Different spellings share a number: !< equals >= (484) and !> equals <= (513). The pair <> is
// not a spelling of != but two tokens, 519 and 487.
TEST_F(Lexer, OperatorsAndCharacters) {
  // In the C++ literals a hex escape takes in every hex digit that follows, so the blank or quote
  // after \x04 also keeps the b from becoming part of the byte.
  const Case cases[] = {
      {"= != > >= !< < <= !>", {"458:11", "548:11", "487:11", "484:11", "484:11", "519:11",
                                "513:11", "513:11"}},
      {"<>", {"519:11", "487:11"}},
      {"!q", {"33:11", "262:7=q"}},
      {"(a,b)+*", {"40:11", "262:7=a", "44:11", "262:7=b", "41:11", "43:11", "42:11"}},
      {std::string("a\x04 b"), {"262:7=a"}},  // a byte 4 reads as the end
      // ... also inside a string, a quoted item or a comment
      {std::string("'a\x04' b"), {"261:4=!50"}},
      {std::string("'a\\\x04' b"), {"261:4=!50"}},
      {std::string("/INFILE \"a\x04\" b"), {"259:6=309", "262:7=a"}},
      {std::string("q /* \x04 */ r"), {"262:7=q", "258:11!190"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

// Statement keywords ignore case and may be shortened: /INF is still 309, but /IN is too short and
// falls apart into a slash and a word. The item after /INFILE or /OUTF is read as a whole, so
// slashes, dots and commas stay inside it, where (a,b) above splits at the comma. Words such as
// descending become keywords within /KEYS and carry their text along.
TEST_F(Lexer, KeywordsAndFreeItems) {
  const Case cases[] = {
      {"/infile /data/in.dat", {"259:6=309", "262:7=/data/in.dat"}},
      {"/INF \"a b.dat\" /OUTF out,x", {"259:6=309", "262:7=a b.dat", "259:6=327", "262:7=out,x"}},
      {"/KEYS amount descending x", {"259:6=314", "262:7=amount", "440:12=descending", "706:12=x"}},
      {"/COPY /MERGE", {"259:6=277", "259:6=317"}},
      {"/IN", {"47:11", "262:7=IN"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

// A doubled quote stands for one quote, and an unknown or incomplete escape is kept as written
// with message 915. Hex strings need an even number of digits, so abc is refused. Octal digits
// come in threes for one byte: 101 is 65, the letter A, while 400 would be 256 and does not fit.
// Bit strings are tokens of their own and keep their digits as text.
TEST_F(Lexer, StringsAndLiterals) {
  const Case cases[] = {
      {"\"say \"\"hi\"\"\"", {"261:4=say \"hi\""}},
      {"'it\\'s'", {"261:4=it's"}},
      {"'a\\tb'", {"261:4=a\tb"}},
      {"'a\\q'", {"261:4=a\\q!915"}},
      {"'\\x41\\x4'", {"261:4=A\\x4!915"}},
      {"X\"0a1B\"", {"261:4=\x0a\x1b"}},
      {"x\"abc\"", {"261:4=!207"}},
      {"O\"101\"", {"261:4=A"}},
      {"O\"400\"", {"261:4=!207"}},
      {"B\"0110\"", {"265:5=0110"}},
      {"B\"0102\"", {"265:5=!207"}},
      {"X\"\"", {"261:4="}},
      {"\"open", {"261:4=!50"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

TEST_F(Lexer, BackReferencesBecomeSegments) {
  reader_ = TaskTextReader{};
  TaskTextSource* sources = nullptr;
  const std::string text = "'a\\1b\\2'";
  vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
  vhscan_init();
  ParserValue value{};
  TokenLocation location{};
  ASSERT_EQ(vhscan_next_token(&reader_, sources, &value, &location), 261);
  // The token's text still holds the references as they were written; the split into segments
  // hangs separately from the third field.
  EXPECT_EQ(std::string(value.second.text, value.first.integer), "a\\1b\\2");
  std::string segments;
  // For a segment that is not text, the length field holds the number of the reference, so it is
  // printed instead of used to cut text.
  for (auto* s = static_cast<const StringSegment*>(value.third); s; s = s->next)
    segments += s->kind == 0 ? "t:" + std::string(s->text, s->length) + " " : "r:" + std::to_string(s->length) + " ";
  EXPECT_EQ(segments, "t:a r:1 t:b r:2 ");
}

TEST_F(Lexer, RegularExpressionsWhenAskedFor) {
  const Case cases[] = {
      {"/a\\/b/ q", {"266:13=a\\/b", "262:7=q"}},
      {"/[/]x/", {"266:13=[/]x"}},
      {"/abc/u", {"266:13=abc/u"}},
      {"/abc", {"266:13=!919"}},
      {"word /zz/", {"262:7=word", "47:11", "262:7=zz", "47:11"}},  // asked for once only
      // The character after a slash that does not close is read on: it may close the literal.
      {"/a\\// q", {"266:13=a\\/", "262:7=q"}},
      {"/a\\/u/", {"266:13=a\\/u"}},
      {"/[[:alpha:]/]/u", {"266:13=[[:alpha:]/]/u"}},
  };
  // lex asks anew for each text, since the request is used up by the first token, as the word /zz/
  // row shows.
  for (const Case& c : cases) EXPECT_EQ(lex(c.text, [] { vhlxa_expect_regex(); }), c.tokens) << c.text;
}

// Where a regular-expression literal closes is defined by the validation pattern: the first slash
// at which the text from the opening slash on is a whole match. PCRE2 matches the pattern itself
// over every short text of the characters that matter and over random longer ones.
TEST_F(Lexer, ARegularExpressionClosesWhereTheValidationPatternMatches) {
  // The anchors at both ends force the whole stretch to match, so a slash inside a bracket or
  // after a backslash cannot count as the closing one.
  static const char kPattern[] =
      R"(^/(\\.|((\[\[]|\[\^]]|\[]])|((\[|\[]|\[\^|\[\^])(\[:([a-z]|[A-Z])+:]|[^]^[\\]|\\.|\[[^:])(\[:([a-z]|[A-Z])+:]|[^]^[\\]|\\.|\^|\[[^:])*(]|\[])))|[^[/\\])*/$)";
  // Guards the pattern against an accidental edit, since every expected result below depends on
  // it; sizeof also counts the terminating zero, hence the minus one.
  ASSERT_EQ(sizeof kPattern - 1, 155u);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* pattern = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                                      0, &error, &offset, nullptr);
  ASSERT_NE(pattern, nullptr);
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern, nullptr);
  // The literal's text by the pattern, or "!" when no slash closes it.
  auto expected = [&](const std::string& text) {
    // Tries the slashes from left to right, starting behind the opening one. For /a\/b/ the slash
    // at 3 fails, because the backslash claims it, and the one at 5 matches, which gives a\/b. The
    // length is passed explicitly, so zero bytes in the text are ordinary characters.
    for (size_t k = 1; k < text.size(); ++k) {
      if (text[k] != '/') continue;
      if (pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(text.data()), k + 1, 0, 0, match,
                      nullptr) >= 0)
        return text.substr(1, k - 1);
    }
    return std::string("!");
  };
  // Reads one literal and returns its bare text. Neither "?" for another token nor "!" for an
  // unclosed literal can be confused with a literal's text, as the alphabet below contains neither
  // character.
  auto lexed = [&](const std::string& text) {
    reader_ = TaskTextReader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    vhlxa_expect_regex();
    ParserValue value{};
    TokenLocation location{};
    if (vhscan_next_token(&reader_, sources, &value, &location) != 266) return std::string("?");
    if (value.first.halves.low < 0) return std::string("!");
    return std::string(value.second.text, value.first.halves.low);
  };
  // The explicit length of 10 keeps the final zero byte, which would otherwise end the string.
  const std::string alphabet("/[]\\^:aZ\n\0", 10);
  std::vector<std::string> texts;
  std::vector<std::string> shorter{""};
  // Each round appends all 10 characters to every text of the round before, giving 10 + 100 + 1000
  // + 10000 + 100000 = 111110 texts of one to five characters.
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : shorter)
      for (char c : alphabet) longer.push_back(t + c);
    texts.insert(texts.end(), longer.begin(), longer.end());
    shorter.swap(longer);
  }
  // The fixed seed gives the same 20000 texts on every run, so a failure can be repeated. Their
  // lengths lie between 6 and 25, taken from the seed once before the inner loop changes it.
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (int n = 6 + static_cast<int>(seed % 20); n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      // Uses the upper bits, because the low bits of such a generator repeat after short cycles.
      t += alphabet[(seed >> 16) % alphabet.size()];
    }
    texts.push_back(t);
  }
  int mismatches = 0;
  for (const std::string& middle : texts) {
    const std::string text = "/" + middle;
    const std::string want = expected(text);
    const std::string got = lexed(text);
    // Counts every difference but prints only the first ten, so that a broken lexer does not flood
    // the output.
    if (got != want && ++mismatches <= 10) ADD_FAILURE() << testing::PrintToString(text) << " gives " << testing::PrintToString(got) << ", the pattern " << testing::PrintToString(want);
  }
  EXPECT_EQ(mismatches, 0);
  pcre2_match_data_free(match);
  pcre2_code_free(pattern);
}

// A literal full of slashes that never close is read once, not matched again at every slash.
TEST_F(Lexer, ALongRegularExpressionIsReadInOnePass) {
  const std::string body = "[" + std::string(30000, '/') + "]";
  EXPECT_EQ(lex("/" + body + "/", [] { vhlxa_expect_regex(); }), Tokens{"266:13=" + body});
}

TEST_F(Lexer, AnOpenCommentAfterAWordIsReportedOnce) {
  vhmsgctl_set_disposition(1);  // print every message to the message log
  for (const std::string text : {"A /* open", "A.B /* open", "A[1] /* open"}) {
    // Captured separately for each text, so the count below covers a single run of lex.
    testing::internal::CaptureStderr();
    lex(text);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t reports = 0;
    // The mnemonic must appear exactly once, although the open comment both follows the name,
    // where a subscript might still come, and precedes the next token.
    for (size_t at = log.find("UNTCM"); at != std::string::npos; at = log.find("UNTCM", at + 1))
      ++reports;
    EXPECT_EQ(reports, 1u) << text << "\n" << log;
  }
}

// Columns count from 1 and the end column is the token's last character: in "abc  12" the word
// covers 1 to 3 and the number 6 to 7.
TEST_F(Lexer, APushedBackTokenComesBackFirstAndLocationsAreColumns) {
  Tokens tokens = lex("abc  12");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(locations_[0].startColumn, 1);
  EXPECT_EQ(locations_[0].endColumn, 3);
  EXPECT_EQ(locations_[1].startColumn, 6);
  EXPECT_EQ(locations_[1].endColumn, 7);

  reader_ = TaskTextReader{};
  TaskTextSource* sources = nullptr;
  vhread_program_text(&reader_, &sources, "p q", 3);
  vhscan_init();
  ParserValue value{};
  TokenLocation location{};
  ASSERT_EQ(vhscan_next_token(&reader_, sources, &value, &location), 262);
  // Pushed back under another number than the 262 it was read with: the next call must return 259
  // with the same value and location, and the one after that goes on in the text with q.
  vhlxa_push_back(&value, &location, 259);
  ParserValue again{};
  TokenLocation againLocation{};
  EXPECT_EQ(vhscan_next_token(&reader_, sources, &again, &againLocation), 259);
  EXPECT_EQ(std::string(again.second.text, again.first.integer), "p");
  EXPECT_EQ(againLocation.startColumn, location.startColumn);
  EXPECT_EQ(vhscan_next_token(&reader_, sources, &again, &againLocation), 262);
  EXPECT_EQ(std::string(again.second.text, again.first.integer), "q");
  EXPECT_EQ(std::string(vhtokid(&again, &againLocation), again.first.integer), "q");
}

TEST_F(Lexer, TheWordAsWrittenKeepsItsCase) {
  reader_ = TaskTextReader{};
  TaskTextSource* sources = nullptr;
  vhread_program_text(&reader_, &sources, "1exy", 4);
  vhscan_init();
  ParserValue value{};
  TokenLocation location{};
  ASSERT_EQ(vhscan_next_token(&reader_, sources, &value, &location), 262);
  // The token's value holds 1EXy, as the table of numbers shows, but vhtokid returns the spelling
  // of the source. Both have the same length, so the value's length serves for either.
  EXPECT_EQ(std::string(vhtokid(&value, &location), value.first.integer), "1exy");
}

TEST_F(Lexer, ASecondPushBackStopsTheProcess) {
  // In this style the child process runs the test from its start instead of continuing from a
  // fork, which is sturdier if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ParserValue value{};
  TokenLocation location{};
  vhscan_init();
  // Only one token can wait at a time. This first one must succeed, as it stands outside the death
  // check; the second must end the process with vhlxapt in its error output.
  vhlxa_push_back(&value, &location, 262);
  EXPECT_DEATH(vhlxa_push_back(&value, &location, 262), "vhlxapt");
}

// Fixture for lexing inside a call, where an error ends the call instead of being only reported.
// It sets no message or run mode, and it ends the invocations even if a test stops early.
class LexerUnderTheCallInterface : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(LexerUnderTheCallInterface, TheFirstLexicalErrorEndsTheCall) {
  int handle = 0;
  setState(0, &handle);
  // Lives outside the call so that the count survives when the call is cut short.
  int tokensRead = 0;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        TaskTextReader reader{};
        TaskTextSource* sources = nullptr;
        const std::string text = "a 1.2.3 A[0] b";
        vhread_program_text(&reader, &sources, text.data(), static_cast<int>(text.size()));
        vhscan_init();
        ParserValue value{};
        TokenLocation location{};
        while (vhscan_next_token(&reader, sources, &value, &location) != 258) ++tokensRead;
      },
      StatePair{0, 7}, &handle);
  // Only the word a is counted. The next token, 1.2.3, causes message 21, which the call returns
  // as 1021, so A[0] with its own error is not reached.
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.errorNumber, 1021);
  EXPECT_EQ(tokensRead, 1);
}


// The lexer as the parser's callback over the task grammar.
class LexerDrivingTheTaskGrammar : public Lexer {
 protected:
  // Lets vhparse fetch its tokens through vhscan_next_token. The reader, the lexer and the grammar
  // descriptor must all be set up first, because the parser starts reading at once.
  void parse(const std::string& text) {
    reader_ = TaskTextReader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    GrammarDescriptor task{};
    vhgrammar_task_init(&task);
    vhparse(vhctx()->firstTask, &reader_, sources, &task, vhscan_next_token, vhsakw, kRetryWord);
  }
};

TEST_F(LexerDrivingTheTaskGrammar, OutsideTheCallInterfaceEveryErrorIsReported) {
  vhmsgctl_set_disposition(1);  // print every message to the message log
  testing::internal::CaptureStderr();
  // Holds three separate errors: a malformed number, an unknown statement and a number of 32
  // digits. Finding all three mnemonics shows that the parse went on after each of the first two.
  parse("1.2.3 /NOSUCH 12345678901234567890123456789012");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("INFLO"), std::string::npos) << log;
  EXPECT_NE(log.find("PUPAR"), std::string::npos) << log;
  EXPECT_NE(log.find("INTOF"), std::string::npos) << log;
}

TEST_F(LexerUnderTheCallInterface, AnUnknownStatementOrTheFirstLexicalErrorEndsTheParse) {
  struct Case {
    std::string text;
    int errorNumber;
  };
  // The first error in the text decides: /NOSUCH alone gives 1132, but with 1.2.3 before it the
  // call ends with 1021. Likewise A[0] wins over the 1.2.3 behind it.
  const Case cases[] = {{"/NOSUCH", 1132}, {"1.2.3 /NOSUCH", 1021}, {"A[0] 1.2.3", 1467}};
  for (const Case& c : cases) {
    int handle = 0;
    setState(0, &handle);
    CallOutcome outcome = callMapped(
        [&](StateRecord* state) {
          TaskTextReader reader{};
          TaskTextSource* sources = nullptr;
          vhread_program_text(&reader, &sources, c.text.data(), static_cast<int>(c.text.size()));
          vhscan_init();
          GrammarDescriptor task{};
          vhgrammar_task_init(&task);
          vhparse(state->task, &reader, sources, &task, vhscan_next_token, vhsakw, kRetryWord);
        },
        StatePair{0, 7}, &handle);
    EXPECT_EQ(outcome.returned, -1) << c.text;
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.text;
    // Ends this row's invocation before the next row makes its own with a new handle.
    endAllInvocations();
  }
}

TEST_F(LexerUnderTheCallInterface, ATokenLongerThan32768CharactersEndsTheParse) {
  struct Case {
    size_t length;
    int errorNumber;
  };
  // The longest accepted token and the first refused one, on either side of the limit.
  const Case cases[] = {{32768, 0}, {32769, 1208}};
  for (const Case& c : cases) {
    int handle = 0;
    setState(0, &handle);
    int wordLength = -1;
    // One w and length - 1 further letters make a single word of exactly the wanted length.
    const std::string text = "w" + std::string(c.length - 1, 'q');
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          TaskTextReader reader{};
          TaskTextSource* sources = nullptr;
          vhread_program_text(&reader, &sources, text.data(), static_cast<int>(text.size()));
          vhscan_init();
          ParserValue value{};
          TokenLocation location{};
          vhscan_next_token(&reader, sources, &value, &location);
          wordLength = value.first.integer;
        },
        StatePair{0, 7}, &handle);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.length;
    // The word's length is compared only for the accepted row; the refused one is judged by its
    // error number alone.
    if (c.errorNumber == 0) {
      EXPECT_EQ(wordLength, static_cast<int>(c.length));
    }
    endAllInvocations();
  }
}

}  // namespace TALVANE_UNITY_ID
