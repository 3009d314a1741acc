/*
 * Checks the message, product and resource lookups through their public functions, partly against
 * literal expected values and partly by sweeping all message slots. Small wrappers turn the
 * buffer-and-length interface into std::string and, where they can, check the terminator or the
 * reported length on the way. The sweeps set one function against another: expansion against the
 * raw template, a mnemonic against its reverse lookup, a template's conversions against those the
 * formatters accept. The tests share only constants, so they can run in any order.
 */
#include "common/ResourceInterlude/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer keeps its full 513 bytes whatever capacity is announced, so a small capacity tests
// the cut without risking the test's own memory.
std::string expand(int productKey, int number, std::string* mnemonic = nullptr,
                   int capacity = kMessageTextCapacity) {
  // A vector would otherwise start zeroed, and a missing terminator would go unnoticed.
  std::vector<char> text(kMessageTextCapacity, 'x');
  char mn[kMessageTextCapacity];
  int textLength = capacity;
  int mnLength = -1;
  message_text_expand(productKey, number, text.data(), &textLength, mn, &mnLength);
  EXPECT_EQ(text[textLength], '\0') << number;
  EXPECT_EQ(mn[mnLength], '\0') << number;
  // The check of text[textLength] alone would accept a NUL in the middle of the text; equality
  // with strlen rules that out.
  EXPECT_EQ(static_cast<size_t>(textLength), strlen(text.data())) << number;
  if (mnemonic) *mnemonic = std::string(mn, mnLength);
  return std::string(text.data(), textLength);
}

// The length starts at -1, which converts to a huge size_t, so a call that leaves it unset fails
// the comparison.
std::string rawText(int number) {
  char buffer[kMessageTextCapacity];
  int length = -1;
  message_text_get(number, buffer, &length);
  EXPECT_EQ(static_cast<size_t>(length), strlen(buffer));
  return std::string(buffer, length);
}

// The default capacity of 26 is the full width of the title column. The '#' filling shows that
// nothing is written behind the copied bytes, so capacity must stay below 64.
std::string title(int productKey, int capacity = 26) {
  char buffer[64];
  memset(buffer, '#', sizeof buffer);
  int length = capacity;
  product_title_get(productKey, buffer, &length);
  EXPECT_EQ(buffer[length], '#') << "the title is not NUL-terminated";
  return std::string(buffer, length);
}

std::string issuer(int productKey) {
  char buffer[64];
  int length = 26;
  product_issuer_get(productKey, buffer, &length);
  return std::string(buffer, length);
}

std::string resource(int id) {
  char buffer[kMessageTextCapacity];
  int length = -1;
  resource_text_get(id, buffer, &length);
  EXPECT_EQ(static_cast<size_t>(length), strlen(buffer));
  return std::string(buffer, length);
}

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa". The piece must not be empty, since an empty one is found at every position.
int countOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The inserts a text takes, in order: 's' for a text insert (length and pointer), 'i' for an
// integer insert. Conversions the message formatters do not know make the result "?<spec>";
// the statistics labels may also use "%s" (a NUL-terminated text, 'z') and "%10d".
std::string insertKinds(const std::string& text, bool statisticsLabel = false) {
  static const char* const kIntegerConversions[] = {"d", "u", "c", "05d", "08X"};
  std::string kinds;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    // "%%" is a literal percent sign. Moving i to the second '%' keeps it from being taken for the
    // start of a conversion.
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    // A braced part straight after the '%' is skipped whatever it holds, so "%{x}05d" is judged as
    // "05d".
    if (j < text.size() && text[j] == '{') {
      size_t close = text.find('}', j);
      if (close == std::string::npos) return "?unclosed";
      j = close + 1;
    }
    // A conversion ends at its first letter, so flags, width and precision stay in the spec:
    // "%08X" gives "08X". A length modifier is therefore unknown: "%ld" stops at 'l' and yields
    // "?l".
    size_t end = j;
    while (end < text.size() && !isalpha(static_cast<unsigned char>(text[end]))) ++end;
    if (end == text.size()) return "?" + text.substr(i);
    std::string spec = text.substr(j, end - j + 1);
    // Both forms take a length and a pointer, which together make one text insert.
    if (spec == ".*s" || spec == "*s") {
      kinds += 's';
    } else if (statisticsLabel && spec == "s") {
      kinds += 'z';
    } else if (statisticsLabel && spec == "10d") {
      kinds += 'i';
    } else {
      bool known = false;
      for (const char* c : kIntegerConversions) known = known || spec == c;
      // Returning here drops the kinds collected so far, so a caller sees either a full list or
      // just the first problem.
      if (!known) return "?" + spec;
      kinds += 'i';
    }
    i = end;
  }
  return kinds;
}

TEST(MessageCatalogueExpansion, FixedMessagesExpandWithTheEngineTitle) {
  // An assertion, because the expected texts below spell this title out.
  ASSERT_EQ(title(kEngineProductKey), "Talvane");
  struct Case {
    int number;
    const char* mnemonic;
    const char* text;
  } cases[] = {
      {0, "ABORT", "Talvane has aborted"},
      {42, "SUCES", "successful operation"},
      {20, "INERR", "an internal error has occurred (%d in %.*s)"},
      {1888, "RECORD", "Record is :\n%.*s"},
      {77, "QUIT", "Talvane product terminates WITHOUT displaying the messages"},
  };
  // The entries for 20 and 1888 show that expansion replaces the placeholder only and leaves "%d"
  // and "%.*s" for the formatter.
  for (const Case& c : cases) {
    std::string mn;
    EXPECT_EQ(expand(kEngineProductKey, c.number, &mn), c.text) << c.number;
    EXPECT_EQ(mn, c.mnemonic) << c.number;
  }
  EXPECT_EQ(kSuccessStatus, 42);
}

TEST(MessageCatalogueExpansion, UndefinedAndOutOfRangeNumbersGiveEmptyResults) {
  // 3170 reports a malformed pipeline output setting; nothing is defined above it.
  EXPECT_NE(message_mnemonic_get(3170), nullptr);
  // 1 and 3172 are slots within the range that have no entry, while -1, 3173 and 100000 lie
  // outside it; a caller must see the same empty result for both.
  for (int number : {-1, 1, 3172, 3173, 100000}) {
    std::string mn = "unset";
    EXPECT_EQ(expand(kEngineProductKey, number, &mn), "") << number;
    EXPECT_EQ(mn, "") << number;
    EXPECT_EQ(message_mnemonic_get(number), nullptr) << number;
    EXPECT_EQ(rawText(number), "") << number;
  }
  for (int number = 3171; number < kMessageSlotCount; ++number) {
    EXPECT_EQ(message_mnemonic_get(number), nullptr) << "3170 is the highest defined number";
  }
}

TEST(MessageCatalogueExpansion, EveryPlaceholderIsReplacedAndTheLengthGrowsPerOccurrence) {
  const int enterprise = product_key_by_name(18, "TALVANE ENTERPRISE");
  const std::string longTitle = title(enterprise);
  ASSERT_EQ(longTitle.size(), 26u) << "a title that fills its whole column";
  for (int number = 0; number < kMessageSlotCount; ++number) {
    std::string raw = rawText(number);
    int placeholders = countOf(raw, kProductTitlePlaceholder);
    for (int key : {kEngineProductKey, enterprise}) {
      std::string expanded = expand(key, number);
      std::string t = title(key);
      // The placeholder has 15 characters. Message 0 shrinks from 27 to 19 with the 7-character
      // "Talvane". The unsigned difference 7 - 15 wraps, but the sum wraps back to the right size.
      EXPECT_EQ(expanded.size(), raw.size() + placeholders * (t.size() - 15)) << number;
      EXPECT_EQ(countOf(expanded, "@{"), 0) << number;
      // A template may also spell the title out, so those occurrences are counted in the raw text
      // and added.
      EXPECT_EQ(countOf(expanded, t), countOf(raw, t) + placeholders) << number;
    }
  }
}

TEST(MessageCatalogueExpansion, TwoPlaceholdersInOneTextAreBothReplaced) {
  std::string raw = rawText(2569);
  std::string mn;
  ASSERT_EQ(countOf(raw, kProductTitlePlaceholder), 2);
  std::string expanded = expand(kEngineProductKey, 2569, &mn);
  EXPECT_EQ(mn, "SRVCDFL");
  EXPECT_EQ(countOf(expanded, "Talvane"), 2);
  // Two replacements of 15 characters by 7 make the text 16 shorter.
  EXPECT_EQ(expanded.size(), raw.size() + 2 * (7 - 15));
}

// The capacity includes the terminator: 8 bytes hold the 7 characters of "Talvane" and a NUL, and
// 1 byte holds the NUL alone.
TEST(MessageCatalogueExpansion, AShortOutputBufferCutsTheTextAndStillTerminatesIt) {
  EXPECT_EQ(expand(kEngineProductKey, 0, nullptr, 8), "Talvane");
  EXPECT_EQ(expand(kEngineProductKey, 0, nullptr, 1), "");
}

TEST(MessageCatalogueExpansion, AnUnknownProductKeyUsesRowZero) {
  EXPECT_EQ(title(999), title(0));
  EXPECT_EQ(issuer(-5), issuer(0));
  // Expansion must fall back to the same row as the direct title lookup.
  EXPECT_EQ(expand(999, 0), title(0) + " has aborted");
}

TEST(MessageCatalogueRawText, RawTextsKeepThePlaceholder) {
  EXPECT_EQ(rawText(0), "@{ProductTitle} has aborted");
  char buffer[kMessageTextCapacity];
  // With the buffer filled, the empty text below can only come from a NUL the call wrote.
  memset(buffer, 'x', sizeof buffer);
  message_text_copy_raw(-1, buffer);
  EXPECT_STREQ(buffer, "");
  message_text_copy_raw(0, buffer);
  EXPECT_STREQ(buffer, "@{ProductTitle} has aborted");
}

TEST(MessageCatalogueRawText, NotFoundTextNamesTheNumber) {
  char buffer[kMessageTextCapacity];
  // 6 characters of "error ", 6 digits and 28 of the remaining text make 40; the NUL is not
  // counted.
  EXPECT_EQ(message_not_found_text(833123, buffer), 40);
  EXPECT_STREQ(buffer, "error 833123 detected; message not found");
  message_not_found_text(-7, buffer);
  EXPECT_STREQ(buffer, "error -7 detected; message not found");
}

TEST(MessageCatalogueMnemonics, LookupByMnemonicIgnoresCaseAndNeedsTheWholeMnemonic) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {
      {"inerr", 20},   {"INERR", 20}, {"InErR", 20},   {"SUCES", 42},      {"record", 1888},
      {"INER", -1},    {"INERRX", -1}, {"", -1},       {"no such", -1},    {"SRVCDFL", 2569},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_number_by_mnemonic(c.text, static_cast<int>(strlen(c.text))), c.number)
        << c.text;
  }
  // Only the given length counts, not a NUL.
  EXPECT_EQ(message_number_by_mnemonic("INERRXYZ", 5), 20);
}

// Labels of the statistics block, printed with the C library's formatter rather than from inserts.
const int kStatisticsLabels[] = {694, 1904, 1969, 1974, 2430, 2434, 2439};

TEST(MessageCatalogueContents, EverySlotIsCompleteAndWellFormed) {
  int defined = 0;
  for (int number = 0; number < kMessageSlotCount; ++number) {
    const char* mn = message_mnemonic_get(number);
    std::string text = rawText(number);
    // Stops the sweep at once, since a half-filled slot has no usable mnemonic or text for the
    // checks below.
    ASSERT_EQ(mn == nullptr, text.empty()) << "slot " << number << " has only half an entry";
    if (mn == nullptr) continue;
    ++defined;
    std::string m = mn;
    EXPECT_FALSE(m.empty()) << number;
    EXPECT_LE(m.size(), 32u) << number;
    EXPECT_TRUE(isupper(static_cast<unsigned char>(m[0]))) << number << " " << m;
    for (char c : m) {
      EXPECT_TRUE(isupper(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c)) ||
                  c == '_')
          << number << " " << m;
    }
    // The lookup returns the first match, so if slots 20 and 50 shared a mnemonic, slot 50 would
    // get 20 back and fail.
    EXPECT_EQ(message_number_by_mnemonic(mn, static_cast<int>(m.size())), number)
        << "mnemonic " << m << " is used by an earlier message too";
    EXPECT_NE(text.back(), '\n') << number;
    bool label = false;
    for (int n : kStatisticsLabels) label = label || n == number;
    EXPECT_EQ(insertKinds(text, label).find('?'), std::string::npos)
        << number << " has a conversion the formatters do not know: " << insertKinds(text, label);
    // Expansion knows one placeholder only; a misspelt "@{" form would reach the user unreplaced.
    EXPECT_EQ(countOf(text, "@{") , countOf(text, kProductTitlePlaceholder)) << number;
  }
  // Undefined slots are skipped, so without this floor an almost empty catalogue would pass.
  EXPECT_GT(defined, 1000);
}

TEST(MessageCatalogueContents, EveryTextFitsItsBufferWithTheLongestTitle) {
  for (int number = 0; number < kMessageSlotCount; ++number) {
    std::string raw = rawText(number);
    // Each placeholder can grow by 26 - 15 = 11 characters, so a template with two may have at
    // most 490. Inserts are not counted here.
    size_t longest = raw.size() + countOf(raw, kProductTitlePlaceholder) * (26 - 15);
    EXPECT_LE(longest, 512u) << number;
  }
}

// The inserts the issuing code passes, in order ('s' text, 'i' integer).
TEST(MessageCatalogueContents, TextsTakeTheInsertsTheirIssuersPass) {
  struct Case {
    int number;
    const char* kinds;
  } cases[] = {
      {0, ""},         // end message, no inserts
      {20, "is"},      // case number and the trace id of the module
      {39, "sssi"},    // record number, source, length as text, maximum
      {42, ""},
      {66, "u"},       // input source number
      {77, ""},
      {84, "is"},      // request and the trace id of the allocator
      {365, "s"},      // the name that could not be deleted
      {405, ""},       // statistics title
      {420, "us"},     // line number and source name of a task-text location
      {421, "s"},      // the line text
      {422, "s"},      // width and an empty text under the column
      {697, "cu"},     // file-handler status: character and number
      {698, "d"},      // indexed-file status
      {833, "d"},      // the source or target number the caller gave
      {975, "ss"},     // the date pattern and the failing component
      {1326, "sss"},   // condition, source file, location
      {1406, "sss"},   // library code, operation code, file name
      {1888, "s"},     // the record bytes
      {1972, "sds"},   // function name, argument number, expected kind
      {2114, "sss"},   // connection, DBMS name, data source
      {2569, ""},
      {2946, "s"},     // status code text
      {3049, "ss"},    // request and class name
  };
  for (const Case& c : cases) {
    std::string expected = c.kinds;
    // Only the kind of insert is compared, so "cu" becomes "ii" and "sds" becomes "sis".
    for (char& k : expected) k = (k == 's') ? 's' : 'i';  // d, u, c all take an integer insert
    EXPECT_EQ(insertKinds(rawText(c.number)), expected) << c.number << ": " << rawText(c.number);
  }
}

TEST(ProductTableLookup, KeyByNameIsCaseBlindExactAndBounded) {
  struct Case {
    const char* name;
    int key;
  } cases[] = {
      {"TALVANE", 13},
      {"talvane", 13},
      {"Talvane Trace", 14},
      {"TALVANE CONNECT SERVER", 5},
      {"talvane connect desktop", 5},
      {"TALVANE CONNECT", 5},
      {"TALVAN", 0},
      {"TALVANEX", 0},
      {"no such product", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(product_key_by_name(static_cast<int>(strlen(c.name)), c.name), c.key) << c.name;
  }
  // Forty characters are still an allowed length, so this mismatch comes from the trailing blanks,
  // which count as part of the name.
  std::string padded = "TALVANE";
  padded.resize(40, ' ');
  EXPECT_EQ(product_key_by_name(40, padded.c_str()), 0);
  // 41 characters never match, even when the first 40 equal a row's whole name column.
  std::string forty = "TALVANE CONNECT SERVER";
  // The 22-character name gets 18 NULs, and the X becomes character 41. The length is passed as a
  // number because strlen would stop at the first NUL.
  forty.resize(40, '\0');
  EXPECT_EQ(product_key_by_name(41, (forty + "X").c_str()), 0);
}

// A cut title gets no terminator either, and a capacity of 0 copies nothing; title() checks the
// byte after the copy in both cases.
TEST(ProductTableLookup, TheEngineRowNamesTheProductAndColumnsAreCutToCapacity) {
  EXPECT_EQ(title(kEngineProductKey), "Talvane");
  EXPECT_EQ(issuer(kEngineProductKey), "Talvane");
  EXPECT_EQ(title(kEngineProductKey, 3), "Tal");
  EXPECT_EQ(title(kEngineProductKey, 0), "");
  EXPECT_EQ(title(product_key_by_name(18, "TALVANE ENTERPRISE"), 26).size(), 26u);
}

TEST(ResourceStrings, StringsStandAtTheirIds) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {10000, ","},
      {10001, "  [A]bort"},
      {10010, "Do you really want to ABORT ([Y]es)? "},
      {10012, "Y"},
      {10016, "  [T]ag sort"},
      {10019, "37"},
      {10060, "following sftp error code (%d) has been encountered"},
      {10066, "(Undefined)"},
      {10075, ", "},
      {10081, "Input from "},
      {10083, "Success"},
      {10086,
       "You are receiving this email as a designated recipient of Talvane job completion "
       "information. "},
      {10091, "Start time: %s\r\nEnd time: %s\nServer: %s\r\n"},
      {10102, "date/time"},
      {10125, "Undefined"},
      {10128, "Operating System"},
      {10152, "calendar%d"},
      {10163, "Undefined Database"},
  };
  // The comparison is exact, so the blanks at either end of 10001 and 10010 and the line ends in
  // 10091 matter.
  for (const Case& c : cases) EXPECT_EQ(resource(c.id), c.text) << c.id;
}

TEST(ResourceStrings, NumbersAreReadAsDecimalIntegers) {
  EXPECT_EQ(resource_text_get_number(10018), 40);
  // The same entry is checked as the text "37" above.
  EXPECT_EQ(resource_text_get_number(10019), 37);
  EXPECT_EQ(resource_text_get_number(10002), 3);
}

TEST(ResourceStringsDeathTest, IdsWithoutAStringAreBrokenInvariants) {
  char buffer[kMessageTextCapacity];
  int length = 0;
  // 9999 and 10164 lie just outside the id range; the other three are inside it but undefined.
  for (int id : {9999, 10020, 10059, 10082, 10164}) {
    // Each call dies in a child process, so the loop goes on; "INERR" must appear in the child's
    // error output.
    EXPECT_DEATH(resource_text_get(id, buffer, &length), "INERR") << id;
  }
}

}  // namespace
