// The date-mask language: the lexer's longest keyword match, the element lists of whole masks,
// the fraction of seconds with its digit count, and the faults that are reported.
#include "engine/language/vhdte.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/language/tests/MaskCall.h"
#include "engine/language/vhmasklex.h"

namespace TALVANE_UNITY_ID {

// "K12" a keyword element with its code, "L'-'" a literal, "F3/0" a fraction (digits/form).
std::string render(const DateMaskElement* element) {
  // The element list is flattened to one string with blanks between the elements, so a test can
  // compare a whole mask at once and a failure shows the full list.
  std::string out;
  for (; element != nullptr; element = element->next) {
    if (!out.empty()) out += ' ';
    switch (element->kind) {
      // The value member changes its meaning with the kind: the keyword's code here, the number of
      // text bytes for a literal.
      case kDateMaskKeyword:
        out += "K" + std::to_string(element->value);
        break;
      case kDateMaskLiteral:
        out += "L'" + std::string(element->text, element->value) + "'";
        break;
      case kDateMaskFraction:
        // For a fraction the text member is no address but holds the form number, 0 for SF and 1
        // for SF0, so it must not be read as text.
        out += "F" + std::to_string(element->digits) + "/" +
               std::to_string(reinterpret_cast<intptr_t>(element->text));
        // The "!" makes the comparison fail when a fraction carries an unexpected value, which the
        // digits and the form alone would not show.
        if (element->value != kDateMaskFractionValue) out += "!";
        break;
      default:
        out += "?" + std::to_string(element->kind);
    }
  }
  return out;
}

struct Parsed {
  std::string elements;
  int maskType;
  int clean;  // the entry's verdict
  MaskCall call;
};

// Parses a mask given as text; as the command program errors are written and the parse goes on.
Parsed parse(const std::string& text, bool asCommand = false) {
  // The verdict starts at -1, which is neither 1 for a clean mask nor 0 for a reported fault, so a
  // call that ends early stays distinguishable.
  Parsed parsed{"", 0, -1, {}};
  parsed.call = runMaskCall(
      [&] {
        // The mask type starts at 7 so that the -1 expected later proves the parse wrote it. The
        // elements are turned into a string inside the call, so nothing refers to the list
        // afterwards.
        DateMaskRecord mask{7, nullptr};
        parsed.clean =
            vhparse_date_mask_text(&mask, text.data(), static_cast<int32_t>(text.size()));
        parsed.elements = render(mask.elements);
        parsed.maskType = mask.maskType;
      },
      asCommand);
  return parsed;
}

class DateMask : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(DateMask, WholeMasksBecomeElementLists) {
  struct Case {
    const char* mask;
    const char* elements;
  };
  // There is no four-letter year in YYYY: it is read as YY twice, while YEAR is one keyword. A
  // zero after a keyword selects a code of its own, as in MM 6 and MM0 7. Neighbouring characters
  // such as ", " form one literal, and a doubled quote inside a quoted literal stands for one
  // quote.
  const Case cases[] = {
      {"YEAR-MM-DD", "K12 L'-' K6 L'-' K0"},
      {"YYYY", "K11 K11"},
      {"MMDD", "K6 K0"},
      {"HH:MI:SE.SF[3]", "K13 L':' K17 L':' K19 L'.' F3/0"},
      {"SF0[9]", "F9/1"},
      {"\"Day \"DD", "L'Day ' K0"},
      {"\"a\"\"b\"MM", "L'a\"b' K6"},
      {"dd0/mm0/year", "K1 L'/' K7 L'/' K12"},
      {"DAYDY, MON MN", "K2 K3 L', ' K8 L' ' K9"},
      {"DDTH MMTH", "K5 L' ' K10"},
      {"HH0HR0HR MI0SE0", "K14 K16 K15 L' ' K18 K20"},
      {"HH AM", "K13 L' ' K23"},
      {"HH A.M.", "K13 L' ' K24"},
      {"YY\"-\"MM", "K11 L'-' K6"},
      {"YEAR ", "K12 L' '"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.mask);
    EXPECT_EQ(parsed.call.errorNumber, 0) << c.mask;
    EXPECT_EQ(parsed.elements, c.elements) << c.mask;
    EXPECT_EQ(parsed.maskType, -1) << c.mask;
  }
}

TEST_F(DateMask, FaultsEndTheCallWithTheirNumbers) {
  struct Case {
    std::string mask;
    int errorNumber;
  };
  // The digit count must lie between 1 and 9. The value with eleven nines is refused with the same
  // number as 0 and 10, so a count too large for 32 bits must not wrap into the range. The last
  // row has one dash more than a literal may hold; YY is a token of its own and does not count.
  const Case cases[] = {
      {"SF[0]", 2877},
      {"SF[10]", 2877},
      {"SF0[99999999999]", 2877},
      {"Q", 1231},
      {"YEAR-Q", 1231},
      {"MMM", 1231},
      {")", 1231},
      {"SF3]", 2870},
      {"SF[]", 1235},
      {"SF[X]", 1235},
      {"SF[3", 1662},
      {"DD\"open", 1050},
      {"", 2059},
      {"YY" + std::string(kMaskTokenLimit + 1, '-'), 1208},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.mask).call.errorNumber, c.errorNumber) << c.mask.substr(0, 20);
  }
  EXPECT_EQ(parse("YY" + std::string(kMaskTokenLimit, '-')).call.errorNumber, 0)
      << "a literal of the largest length is read";
}

TEST_F(DateMask, EachFaultIsReportedOnceAndTheParseGoesOn) {
  struct Case {
    const char* mask;
    const char* mnemonic;
    int reports;
    const char* elements;  // null: the mask stays incomplete
  };
  // A run of bad characters such as QQQQ is one fault, but two that are parted by good elements
  // are reported separately. A bad element is dropped and its neighbours stay as they were, so "DD
  // SF[12] MM" keeps two separate blanks.
  const Case cases[] = {
      {"SF[0]-DD", "(SECFLNIV)", 1, "L'-' K0"},
      {"DD SF[12] MM", "(SECFLNIV)", 1, "K0 L' ' L' ' K6"},
      {"QQQQ", "(PEXDK)", 1, ""},
      {"DD-Q-MM-Q-YY", "(PEXDK)", 2, "K0 L'-' L'-' K6 L'-' L'-' K11"},
      {"\"unclosed", "(UNTST)", 1, nullptr},
      {"YEAR", "(PEXDK)", 0, "K12"},
      {"DD SF", "(EXOPENBRACKET)", 1, nullptr},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.mask, true);
    EXPECT_EQ(occurrences(parsed.call.log, c.mnemonic), c.reports) << c.mask << "\n" << parsed.call.log;
    EXPECT_EQ(parsed.clean, c.reports == 0 ? 1 : 0) << c.mask;
    if (c.elements != nullptr) {
      EXPECT_EQ(parsed.elements, c.elements) << c.mask;
    }
  }
}

// Runs the lexer over a text and lists the token codes until the second end of mask.
struct Lexed {
  std::vector<int> tokens;
  std::vector<std::string> spans;  // first-last column of each token; the end of mask its column
  int nextCharacter;
};

// Calls the lexer without the grammar, so the number mode, which lives in the shared context, has
// to be set here by hand.
Lexed lex(const std::string& text, int numberMode) {
  Lexed lexed{};
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        TaskTextReader reader;
        TaskTextLine line;
        vhmask_text_reader(&reader, &line, text.data(), static_cast<int32_t>(text.size()));
        vhctx()->dateMaskNumberMode = numberMode;
        int ends = 0;
        // Reading on to a second end shows that the end of mask can be asked for again without
        // moving forward. The limit of 20 tokens stops the loop if no end arrives.
        while (ends < 2 && lexed.tokens.size() < 20) {
          ParserValue value{};
          SourceLocation location{};
          int token = vhdte_next_token(&reader, nullptr, &value, &location);
          lexed.tokens.push_back(token);
          std::string span = std::to_string(location.startColumn);
          if (token != kDateTokenEnd) span += "-" + std::to_string(location.endColumn);
          lexed.spans.push_back(span);
          if (token == kDateTokenEnd) ++ends;
        }
        // Peeking does not consume the character, so this shows what the lexer left for its
        // caller. It has to happen before the line is freed.
        lexed.nextCharacter = vhmask_peek(&reader);
        // The context is shared, so the mode is put back for whatever reads a mask next.
        vhctx()->dateMaskNumberMode = 0;
        vhmask_text_reader_free(&line);
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
  return lexed;
}

TEST(DateMaskLexer, TakesTheLongestKeywordAndLeavesTheClosingParenthesis) {
  struct Case {
    const char* text;
    int numberMode;
    std::vector<int> tokens;
    std::vector<std::string> spans;
    int next;
  };
  // In "YYYY)x" both ends report column 5, where the parenthesis stands, and it is still the next
  // character. Number mode decides how digits are read: "[3]" is one literal in mode 0, while
  // "[12]" in mode 1 gives a bracket, a number and a bracket. Characters that start no keyword
  // come back as their own codes.
  const Case cases[] = {
      {"YYYY)x", 0, {289, 289, 258, 258}, {"1-2", "3-4", "5", "5"}, ')'},
      {"MMDD)", 0, {279, 269, 258, 258}, {"1-2", "3-4", "5", "5"}, ')'},
      {"MON)", 0, {283, 258, 258}, {"1-3", "4", "4"}, ')'},
      {"A.M.", 0, {267, 258, 258}, {"1-4", "5", "5"}, kEndOfInput},
      {"MQ", 0, {'M', 'Q', 258, 258}, {"1-1", "2-2", "3", "3"}, kEndOfInput},
      {"D\"x\"", 0, {'D', 261, 258, 258}, {"1-1", "2-4", "5", "5"}, kEndOfInput},
      {"[3]", 0, {261, 258, 258}, {"1-3", "4", "4"}, kEndOfInput},
      {"[12]", 1, {'[', 260, ']', 258, 258}, {"1-1", "2-3", "4-4", "5", "5"}, kEndOfInput},
  };
  for (const Case& c : cases) {
    Lexed lexed = lex(c.text, c.numberMode);
    EXPECT_EQ(lexed.tokens, c.tokens) << c.text;
    EXPECT_EQ(lexed.spans, c.spans) << c.text;
    EXPECT_EQ(lexed.nextCharacter, c.next) << c.text;
  }
}

TEST_F(DateMask, AMaskInsideATaskTextEndsBeforeItsParenthesis) {
  int handle = 0;
  std::string elements;
  int next = 0;
  callMapped(
      [&](StateRecord*) {
        // The parse stops at the parenthesis and leaves it to the surrounding statement, so the
        // next character taken must be ')' and nothing of REST may appear in the elements.
        const std::string text = "YEAR/MM0)REST";
        TaskTextReader reader;
        TaskTextLine line;
        vhmask_text_reader(&reader, &line, text.data(), static_cast<int32_t>(text.size()));
        DateMaskRecord mask{};
        vhparse_date_mask(&mask, &reader);
        elements = render(mask.elements);
        next = vhmask_take(&reader);
        vhmask_text_reader_free(&line);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(elements, "K12 L'/' K7");
  EXPECT_EQ(next, ')');
}

}  // namespace TALVANE_UNITY_ID
