// The edit-mask language: element lists and classes of whole masks, single and floating signs,
// counts in brackets, the faults that are reported, and skipping a mask whose kind is not known.
#include "engine/language/vhedt.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/language/tests/MaskCall.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/language/vhmasklex.h"

namespace TALVANE_UNITY_ID {

// "N3" "Z2" "*2" digit positions, "L'x'" a literal, "s+" a single sign, "f+3" a floating sign,
// "S" one S, "F3" a floating S, "V" the decimal point.
std::string render(const MaskNode* node) {
  // A sign code is an index into this string: 1 is '+', 2 '-', 3 'C', 4 'D' and 5 'P', with '?'
  // for code 0. Codes must stay within 0 to 5.
  const char signs[] = "?+-CDP";
  std::string out;
  for (; node != nullptr; node = node->next) {
    if (!out.empty()) out += ' ';
    switch (node->kind) {
      // The literal's length comes from count, so the text needs no terminating NUL.
      case kEditLiteral: out += "L'" + std::string(node->text, node->count) + "'"; break;
      case kEditNines: out += "N" + std::to_string(node->count); break;
      case kEditZees: out += "Z" + std::to_string(node->count); break;
      case kEditStars: out += "*" + std::to_string(node->count); break;
      // A single sign keeps its code in count; a floating sign needs count for its positions and
      // keeps the code in signCode instead.
      case kEditSign: out += std::string("s") + signs[node->count]; break;
      case kEditFloatingSign:
        out += std::string("f") + signs[node->signCode] + std::to_string(node->count);
        break;
      case kEditEss: out += "S"; break;
      case kEditFloatingEss: out += "F" + std::to_string(node->count); break;
      case kEditDecimalPoint: out += "V"; break;
      default: out += "?" + std::to_string(node->kind);
    }
  }
  return out;
}

struct Parsed {
  std::string elements;
  int maskClass;
  int next;  // the character after the mask
  MaskCall call;
};

// Parses a mask; as the command program errors are written and the parse goes on.
Parsed parse(const std::string& text, bool asCommand) {
  // The class starts at -1, so a parse that ends early cannot be taken for one that found class 1
  // to 5.
  Parsed parsed{"", -1, 0, {}};
  parsed.call = runMaskCall(
      [&] {
        TaskTextReader reader;
        TaskTextLine line;
        vhmask_text_reader(&reader, &line, text.data(), static_cast<int32_t>(text.size()));
        MaskHolder mask{0, -1, nullptr};
        vhedt_parse(&mask, &reader);
        // The list is turned into a string inside the call, so no node is used after runMaskCall
        // returns.
        parsed.elements = render(mask.elements);
        parsed.maskClass = mask.maskClass;
        // The peek must come before the line is released, because the reader was set up over that
        // line.
        parsed.next = vhmask_peek(&reader);
        vhmask_text_reader_free(&line);
      },
      asCommand);
  return parsed;
}

// The tokens of a text until the second end of mask: codes, numbers as "#n", literals as "'x'".
std::string lexTokens(const std::string& text) {
  std::string out;
  runMaskCall(
      [&] {
        TaskTextReader reader;
        TaskTextLine line;
        vhmask_text_reader(&reader, &line, text.data(), static_cast<int32_t>(text.size()));
        // The lexer keeps state between calls, so it is reset here; otherwise a bracket left open
        // by an earlier text could change how this one is read.
        vhedt_reset_lexer();
        // Reading on to a second end shows that the end of mask repeats instead of running into
        // the text behind it. The cap of 20 tokens stops the loop if no end comes.
        for (int ends = 0, count = 0; ends < 2 && count < 20; ++count) {
          ParserValue value{};
          SourceLocation location{};
          int token = vhedt_next_token(&reader, nullptr, &value, &location);
          if (!out.empty()) out += ' ';
          if (token == kEditTokenNumber) {
            out += "#" + std::to_string(value.first.integer);
          } else if (token == kEditTokenLiteral) {
            // For a literal token the text is in the first half of the value and its length in the
            // second.
            out += "'" + std::string(value.first.text, value.second.integer) + "'";
          } else if (token == kEditTokenEnd) {
            out += "END";
            ++ends;
          } else {
            // The remaining tokens are their own character codes, letters in upper case: "z" comes
            // back as Z.
            out += static_cast<char>(token);
          }
        }
        vhmask_text_reader_free(&line);
      },
      false);
  return out;
}

TEST(EditMask, TheLexerReadsCountsInsideBracketsAndLiteralsBetweenSymbols) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  // Digits form a number inside brackets, but "1,2" outside them is literal text. A bracket that
  // follows literal text stays part of it, as in "x[y]9". A number too large for the lexer gives
  // -1, and a quoted parenthesis does not end the mask.
  const Case cases[] = {
      {"9[12])", "9 [ #12 ] END END"},
      {"9[x1]", "9 [ 'x1' ] END END"},
      {"9[99999999999]", "9 [ #-1 ] END END"},
      {"z.c", "Z '.' C END END"},
      {"x[y]9", "'x[y]' 9 END END"},
      {"%e+", "% E + END END"},
      {"1,2", "'1,2' END END"},
      {"\"9)\"9", "'9)' 9 END END"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lexTokens(c.text), c.tokens) << c.text;
  }
}

TEST(EditMask, WholeMasksBecomeElementListsWithTheirClass) {
  struct Case {
    const char* mask;
    const char* elements;
    // In these cases the class follows the digit positions: 1 for plain nines, 2 with Z, 3 with
    // stars, 4 with a floating sign and 5 with a floating S. A single sign or S does not change
    // it, so "S++9" is 4.
    int maskClass;
  };
  // Adjacent equal symbols join into one run and a bracket count adds to it: "9[65534]9" is 65534
  // + 1 = 65535 positions. A literal splits runs, so "--,--9" has two floating runs of 2. One sign
  // stands alone; two or more float.
  const Case cases[] = {
      {"ZZ,ZZ9.99", "Z2 L',' Z2 N1 L'.' N2", 2},
      {"9[5]V99", "N5 V N2", 1},
      {"+++9", "f+3 N1", 4},
      {"+9", "s+ N1", 1},
      {"999-", "N3 s-", 1},
      {"999C", "N3 sC", 1},
      {"999S", "N3 S", 1},
      {"999DS", "N3 sD S", 1},
      {"***,**9", "*3 L',' *2 N1", 3},
      {"SSS9", "F3 N1", 5},
      {"S9", "S N1", 1},
      {"S[2]ZZ", "F2 Z2", 5},
      {"-[3]9", "f-3 N1", 4},
      {"+[4]", "f+4", 4},
      {"S[3]P", "F3 sP", 5},
      {"P ZZ9", "sP L' ' Z2 N1", 2},
      {"$ZZ9.99", "L'$' Z2 N1 L'.' N2", 2},
      {"zz9v99", "Z2 N1 V N2", 2},
      {"\"CR \"999", "L'CR ' N3", 1},
      {"\"a\"\"b\"9", "L'a\"b' N1", 1},
      {"V99", "V N2", 1},
      {"Z[2]9[3]", "Z2 N3", 2},
      {"--,--9", "f-2 L',' f-2 N1", 4},
      {"+ SS9", "s+ L' ' F2 N1", 5},
      {"S++9", "S f+2 N1", 4},
      {"9[65534]9", "N65535", 1},
      {"9[65535],9[65535]", "N65535 L',' N65535", 1},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.mask, false);
    EXPECT_EQ(parsed.call.errorNumber, 0) << c.mask;
    EXPECT_EQ(parsed.elements, c.elements) << c.mask;
    EXPECT_EQ(parsed.maskClass, c.maskClass) << c.mask;
  }
}

TEST(EditMask, FaultsEndTheCallWithTheirNumbers) {
  struct Case {
    std::string mask;
    int errorNumber;
  };
  // A count that is itself out of range gives 1664, while valid counts whose sum passes 65535 give
  // 1661: "9[65535]9" would have 65536 positions. The number too large for the lexer ends like a
  // non-number, with 1235. Mixed signs are found across a decimal point too.
  const Case cases[] = {
      {"", 1661},
      {"Q", 1661},
      {"V", 1661},
      {"9%", 1661},
      {"9E", 1661},
      {"+[1]", 1661},
      {"S[1]", 1661},
      {"++-9", 1663},
      {"+--+9", 1663},
      {"+V+-", 1663},
      {"9[0]", 1664},
      {"9[X]", 1235},
      {"9[]", 1664},
      {"Z[99999999999]", 1235},
      // A run has at most 65535 positions: one count above it, or runs that add up past it.
      {"9[65536]", 1664},
      {"9[2147483647]9", 1664},
      {"9[65535]9", 1661},
      {"9[65535]9[65535]", 1661},
      {"V9[65535]9", 1661},
      {"+[65535]+9", 1661},
      {"+V+[65535]+", 1661},
      {"9[3", 1662},
      {"9\"open", 1050},
      {"9" + std::string(kMaskTokenLimit + 1, ','), 1208},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.mask, false).call.errorNumber, c.errorNumber) << c.mask.substr(0, 20);
  }
}

TEST(EditMask, EachFaultIsReportedOnceAndWhatWasReadIsKept) {
  struct Case {
    const char* mask;
    const char* mnemonic;
    int reports;
    const char* elements;
  };
  // In "9[0]9" the refused count leaves the first 9 as one position, and the second 9 makes it N2.
  // "ZZ9" is the control: a good mask writes no message.
  const Case cases[] = {
      {"", "(BADNUMEDIT)", 1, ""},
      {"9%%%%", "(BADNUMEDIT)", 1, "N1"},
      {"V%", "(BADNUMEDIT)", 1, ""},
      {"++-9", "(MIXEDSIGNS)", 1, "f+2"},
      {"9[0]9", "(SUBSCRIPTIV)", 1, "N2"},
      {"ZZ9", "(BADNUMEDIT)", 0, "Z2 N1"},
      {"+[1]", "(BADNUMEDIT)", 1, ""},
      {"9[3", "(EXCLOSEBRACKET)", 1, "N3"},
  };
  for (const Case& c : cases) {
    Parsed parsed = parse(c.mask, true);
    EXPECT_EQ(occurrences(parsed.call.log, c.mnemonic), c.reports) << c.mask << "\n" << parsed.call.log;
    EXPECT_EQ(parsed.elements, c.elements) << c.mask;
  }
}

TEST(EditMask, AMaskInsideATaskTextEndsBeforeItsParenthesis) {
  Parsed parsed = parse("ZZZ)rest", false);
  EXPECT_EQ(parsed.elements, "Z3");
  // The parenthesis is left unread, so the statement around the mask can still match it.
  EXPECT_EQ(parsed.next, ')');
}

TEST(EditMask, SkippingStopsAtTheFirstParenthesisOutsideQuotes) {
  struct Case {
    std::string text;
    int next;         // the character the statement reads next
    int errorNumber;
  };
  const Case cases[] = {
      {"ZZ9.99)rest", ')', 0},
      {"\"a)b\")x", ')', 0},
      {"\"a\"\")\")y", ')', 0},
      {"YEAR-MM", kEndOfInput, 0},
      {"\"open)", kEndOfInput, 1050},
  };
  for (const Case& c : cases) {
    int next = 0;
    int column = 0;
    MaskCall call = runMaskCall(
        [&] {
          TaskTextReader reader;
          TaskTextLine line;
          vhmask_text_reader(&reader, &line, c.text.data(), static_cast<int32_t>(c.text.size()));
          vhskpmsk(&reader);
          next = vhmask_peek(&reader);
          column = reader.column;
          vhmask_text_reader_free(&line);
        },
        false);
    EXPECT_EQ(call.errorNumber, c.errorNumber) << c.text;
    // After an error the skip may not have reached its end, so position and next character are
    // checked for the cases without one.
    if (c.errorNumber == 0) {
      EXPECT_EQ(next, c.next) << c.text;
      if (c.next == ')') {
        // The column counts from 1: in "ZZ9.99)rest" the parenthesis has index 6 and column 7.
        EXPECT_EQ(c.text[column - 1], ')') << c.text;
        // The search starts just behind the parenthesis reached. In "\"a)b\")x" a stop at the
        // quoted one, column 3, would still find the other at index 5 and fail.
        EXPECT_EQ(c.text.find(')', column), std::string::npos) << c.text << ": the last ) is next";
      }
    }
  }
}

}  // namespace TALVANE_UNITY_ID
