// Collating sequences: the standard sequences against iconv's IBM 500 table, folding, ignored
// and equated characters of alternate sequences, the multinational levels, and the two-to-two
// table with its contractions.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/vhlocale.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/sort/vh2to2.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// Returns the text converted by the iconv program, or an empty string when the temporary file
// cannot be made or iconv yields no output. The caller has to tell that case from a real result.
std::string ibm500(const std::string& ascii) {
  // mkstemp replaces the X characters in place, so the name must be a writable array.
  char name[] = "/tmp/colseqXXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "w");
  std::fwrite(ascii.data(), 1, ascii.size(), f);
  // Closing flushes the text to disk before iconv opens the file by name, and also closes the
  // descriptor that fdopen took over.
  std::fclose(f);
  std::string command = std::string("iconv -f ASCII -t IBM500 ") + name;
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  size_t n;
  while (p != nullptr && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  if (p != nullptr) pclose(p);
  // The file can go only now: pclose has waited for iconv to finish reading it.
  std::remove(name);
  return out;
}

class CollationTest : public DefinitionsTest {
 protected:
  // Sorts through the comparison routine. The sort is stable, so values that collate equal stay in
  // input order, which lets a test see equality in the result.
  static std::vector<std::string> sortedBy(const CollationDescriptor* d,
                                           std::vector<std::string> values) {
    CollationInstance* instance = vh_collation_instance(d, 32);
    std::stable_sort(values.begin(), values.end(), [&](const std::string& a, const std::string& b) {
      return vh_collation_compare(reinterpret_cast<const uint8_t*>(a.data()),
                                  static_cast<int32_t>(a.size()),
                                  reinterpret_cast<const uint8_t*>(b.data()),
                                  static_cast<int32_t>(b.size()), instance) < 0;
    });
    return values;
  }
  // Goes to the table directly and returns the weight bytes themselves. The buffer has room for
  // the full width per character, and the extra byte keeps it from being empty for an empty
  // string; the result is then cut to the returned count.
  static Bytes transform(const CollationTable* t, const std::string& s) {
    Bytes out(s.size() * static_cast<size_t>(t->width) + 1);
    const int32_t n = vh_collation_transform(t, reinterpret_cast<const uint8_t*>(s.data()),
                                             static_cast<int32_t>(s.size()), out.data(), 0);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  CollationDescriptor* standard(int32_t number) {
    return vh_collation_get_or_add(task_, nullptr, number, nullptr);
  }
  // Makes an entry for a single byte; a caller that wants a pair sets the kind and the second byte
  // itself.
  static SequenceCharacter* character(unsigned char b) {
    SequenceCharacter* c = vh_new_sequence_character();
    c->bytes[0] = b;
    return c;
  }
};

TEST_F(CollationTest, EbcdicOrderMatchesIbm500) {
  std::vector<std::string> values = {"abc", "ABC", "9z",  "Zed", "z9", "a-b", "a b", "0",
                                     "#1",  "a.b", "Q",   "q",   "5a", "!x", "~",   "{A"};
  // One letter must convert to exactly one byte. Anything else means iconv or its IBM500 table is
  // missing, and the test is skipped, not failed.
  const std::string probe = ibm500("A");
  if (probe.size() != 1) GTEST_SKIP() << "iconv with IBM500 is not available";
  // One iconv run converts every value; IBM 500 writes the line feed as 0x25.
  std::string joined;
  // The line feed ends each value so that the joined output can be split again; no value contains
  // one.
  for (const auto& v : values) joined += v + "\n";
  const std::string converted = ibm500(joined);
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  for (const auto& v : values) {
    const size_t end = converted.find('\x25', start);
    // A missing separator has to stop the test here, since end + 1 would wrap round to 0 and the
    // next search would start over.
    ASSERT_NE(end, std::string::npos);
    pairs.emplace_back(converted.substr(start, end - start), v);
    start = end + 1;
  }
  // Orders by the converted bytes alone, which std::string compares as unsigned. Comparing whole
  // pairs would break ties by the ASCII text, whereas sortedBy keeps input order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> expected;
  for (const auto& p : pairs) expected.push_back(p.second);
  EXPECT_EQ(sortedBy(standard(2), values), expected);
  // Digits after letters; '|' weighs 0x6A, between '/' (0x61) and ',' (0x6B).
  EXPECT_EQ(sortedBy(standard(2), {"9", "Z", "a", ",", "|", "/"}),
            (std::vector<std::string>{"/", "|", ",", "a", "Z", "9"}));
  const CollationTable* t = vh_standard_collation(2);
  EXPECT_EQ(transform(t, "|\xC8\xFF"), (Bytes{0x6A, 0x3F, 0xFF}));
}

TEST_F(CollationTest, FoldedAsciiMakesCaseVariantsEqualKeepingInputOrder) {
  EXPECT_EQ(sortedBy(standard(3), {"abc", "b", "ABC", "Abc", "a"}),
            (std::vector<std::string>{"a", "abc", "ABC", "Abc", "b"}));
  const CollationTable* t = vh_standard_collation(3);
  EXPECT_EQ(transform(t, "\xDF\xFF"), (Bytes{0xDF, 0xFF}));  // sharp s and y-diaeresis stay
  // Small a with grave, 0xE0, folds to its capital 0xC0, a step of 0x20 down. The same step would
  // turn 0xFF into 0xDF, an unrelated letter, so those two bytes are exceptions.
  EXPECT_EQ(transform(t, "\xE0"), (Bytes{0xC0}));
}

TEST_F(CollationTest, MultinationalLevelsOrderCaseAndAccents) {
  // The byte 0xE0 is a with grave. Accent and case only separate forms of the same letter: all
  // three forms of a come before b.
  EXPECT_EQ(sortedBy(standard(5), {"b", "\xE0", "A", "a", "B"}),
            (std::vector<std::string>{"a", "A", "\xE0", "b", "B"}));
  const CollationTable* t = vh_standard_collation(5);
  EXPECT_EQ(t->width, 4);
  // Sharp s gets no more room than other characters: one source byte gives the four weight bytes
  // of the table's width.
  EXPECT_EQ(transform(t, "\xDF").size(), 4u);
}

TEST_F(CollationTest, AlternateSequenceIgnoringBlankCollatesWithoutIt) {
  AlternateSequence* seq = vh_new_alternate_sequence();
  seq->baseCode = 1;
  CollatingChange* ignore = vhisqchg(nullptr, 1);
  ignore->characters = character(' ');
  seq->changes = ignore;
  // The sequence is turned into a table here, so its changes must be attached before this call.
  CollationDescriptor* d = vhasini(seq);
  ASSERT_NE(d->table, nullptr);
  // The ignored blank leaves no weight behind; the later weights close up and a zero fills the
  // result to the source length. That is why "A B" equals the three bytes 'A', 'B', 0 below.
  EXPECT_EQ(transform(d->table, "A B"), (Bytes{'A', 'B', 0}));
  CollationInstance* instance = vh_collation_instance(d, 8);
  EXPECT_EQ(vh_collation_compare(reinterpret_cast<const uint8_t*>("A B"), 3,
                                 reinterpret_cast<const uint8_t*>("AB\0"), 3, instance),
            0);
  // Ignoring a character rules out a bytewise comparison at once. The folded standard sequence
  // does so only when the second argument is 1.
  EXPECT_EQ(vh_collation_not_bytewise(d, 0, 0), 1);
  EXPECT_EQ(vh_collation_not_bytewise(standard(3), 0, 0), 0);
  EXPECT_EQ(vh_collation_not_bytewise(standard(3), 1, 0), 1);
}

TEST_F(CollationTest, EquatesAndFoldOnBases) {
  AlternateSequence* seq = vh_new_alternate_sequence();
  seq->baseCode = 2;
  CollatingChange* equate = vhisqchg(nullptr, 0);
  SequenceChangeElement* e = vh_new_sequence_change_element();
  // Both characters are given in ASCII, although the weights of base 2 are EBCDIC. The equate
  // gives '#' the weight of 'A', 0xC1, and the fold change linked below brings 'a' to the same
  // value.
  e->first[0] = '#';
  e->second[0] = 'A';
  equate->elements = e;
  seq->changes = equate;
  // A record made without a ring is not linked to anything, so the chain is joined by hand and
  // ends in null.
  equate->next = vhisqchg(nullptr, 2);
  CollationDescriptor* d = vhasini(seq);
  EXPECT_EQ(transform(d->table, "#aA"), (Bytes{0xC1, 0xC1, 0xC1}));

  // An equate with a two-character weight needs two weight bytes: 'x' weighs as "ks".
  AlternateSequence* two = vh_new_alternate_sequence();
  two->baseCode = 1;
  CollatingChange* change = vhisqchg(nullptr, 0);
  SequenceChangeElement* x = vh_new_sequence_change_element();
  x->first[0] = 'x';
  x->secondTwoBytes = 1;
  x->second[0] = 'k';
  x->second[1] = 's';
  change->elements = x;
  two->changes = change;
  EXPECT_EQ(vh_collation_width_class(two), 1);
  CollationDescriptor* d2 = vhasini(two);
  // Every character now takes two weight bytes: 'x' fills both with "ks", while 'a' has one weight
  // and a zero as filler.
  EXPECT_EQ(transform(d2->table, "xa"), (Bytes{'k', 's', 'a', 0}));
}

TEST_F(CollationTest, EquateOnTheLocaleBaseIsRefused) {
  AlternateSequence* seq = vh_new_alternate_sequence();
  seq->baseCode = 4;
  CollatingChange* equate = vhisqchg(nullptr, 0);
  SequenceChangeElement* e = vh_new_sequence_change_element();
  e->first[0] = 'a';
  e->second[0] = 'b';
  equate->elements = e;
  seq->changes = equate;
  // call() hands the error back as an outcome, so the test can check its number and carry on.
  CallOutcome outcome = call([&](StateRecord*) { vhasini(seq); });
  EXPECT_EQ(outcome.result.errorNumber, 1514);
}

TEST_F(CollationTest, ExplicitOrderWithAContractionUsesTwoByteWeights) {
  // Order: c, then the pair "ch", then h; the rest after.
  AlternateSequence* seq = vh_new_alternate_sequence();
  // Here the order comes from the listed characters in baseCharacters, not from a standard
  // sequence.
  seq->baseCode = 0;
  seq->highLow = 1;
  SequenceCharacter* c = character('c');
  SequenceCharacter* ch = character('c');
  // Kind 1 makes the entry a pair, so its second byte counts and "ch" is weighed as one unit.
  ch->kind = 1;
  ch->bytes[1] = 'h';
  SequenceCharacter* h = character('h');
  c->next = ch;
  ch->next = h;
  seq->baseCharacters = c;
  EXPECT_EQ(vh_collation_width_class(seq), 2);
  CollationDescriptor* d = vhasini(seq);
  // "cz" starts with the weight of plain c, which is lower than that of the pair, so it comes
  // before "ch" although z follows h in the alphabet. The unlisted a comes last, after h.
  EXPECT_EQ(sortedBy(d, {"h", "a", "ch", "c", "cz"}),
            (std::vector<std::string>{"c", "cz", "ch", "h", "a"}));
}

TEST_F(CollationTest, WeightRoutinesFillToTheirWidth) {
  // Each byte value owns two adjacent weight slots, at 2 * b and 2 * b + 1, and lengths tells how
  // many of them are in use.
  uint8_t weights[512] = {};
  uint8_t lengths[256] = {};
  for (int b = 0; b < 256; ++b) {
    weights[2 * b] = static_cast<uint8_t>(b);
    lengths[b] = 1;
  }
  weights[2 * 0xDF] = 's';
  weights[2 * 0xDF + 1] = 's';
  lengths[0xDF] = 2;
  uint8_t out[8];
  const uint8_t sharp = 0xDF;
  EXPECT_EQ(vh_weight_1to2(weights, lengths, &sharp, 1, out, 0xEE), 2);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{'s', 's'}));
  const uint8_t a = 'a';
  vh_weight_1to2(weights, lengths, &a, 1, out, 0xEE);
  // The letter has a weight length of 1, so the second output byte is the filler 0xEE and not the
  // unused slot of the table.
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{'a', 0xEE}));

  TwoToTwoTable* t = vh_2to2_new();
  for (int b = 0; b < 256; ++b) {
    const uint8_t key = static_cast<uint8_t>(b);
    const uint8_t w[2] = {0, static_cast<uint8_t>(b)};
    vh_2to2_put(t, &key, 1, w, 2, 0);
  }
  const uint8_t pair[2] = {'c', 'h'};
  const uint8_t pairWeight[2] = {0x01, 0x01};
  vh_2to2_put(t, pair, 2, pairWeight, 2, 1);
  uint8_t twelve[12];
  // Three source bytes give twelve output bytes, four for each. The pair "ch" takes one two-byte
  // weight and 'a' another; the remaining eight bytes are filled with 00 EE, so the filler too is
  // written as two-byte weights.
  EXPECT_EQ(vh_weight_2to2(t, reinterpret_cast<const uint8_t*>("cha"), 3, twelve, 0xEE), 12);
  EXPECT_EQ(Bytes(twelve, twelve + 12),
            (Bytes{0x01, 0x01, 0, 'a', 0, 0xEE, 0, 0xEE, 0, 0xEE, 0, 0xEE}));
}

// NONPRINTABLE and NONDICTIONARY name the bytes outside the C locale's classes: printable is
// 0x20-0x7E; dictionary bytes are letters, digits, blank and tab (also under the locale base
// when the invocation's locale is C; under a native one the sorts of ContextCollationFilesTest
// show blank and tab named too). Mode 2 adds the named bytes to a set, another mode clears
// their entries.
TEST_F(CollationTest, DictionaryAndPrintableOptionsNameTheBytesOutsideTheirClasses) {
  // A null locale only asks for the current setting. The answer is copied into a string because
  // the text behind the returned pointer may change with the next setlocale call.
  const std::string savedCtype = std::setlocale(LC_CTYPE, nullptr);
  const std::string savedCollate = std::setlocale(LC_COLLATE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  std::setlocale(LC_COLLATE, "C");
  auto printable = [](int b) { return b >= 0x20 && b <= 0x7E; };
  auto dictionary = [](int b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
           b == ' ' || b == '\t';
  };
  struct Case {
    // Option 1 selects the printable class and 2 the dictionary class; the rows with 0 and 3 must
    // leave the table untouched.
    int32_t option;
    int32_t base;
    int32_t mode;
    uint8_t start;      // every entry of the table before the call
    bool namesNothing;  // an option that is neither
  };
  const Case cases[] = {
      {1, 1, 2, 0, false}, {2, 1, 2, 0, false}, {2, 4, 2, 0, false}, {1, 1, 0, 1, false},
      {2, 1, 0, 1, false}, {0, 1, 2, 0, true},  {3, 4, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " base " << c.base << " mode "
                                    << c.mode);
    const bool nativeLocale =
        vhlocale_is_native("LC_COLLATE") != 0 || vhlocale_is_native("LC_CTYPE") != 0;
    // Only a row whose result depends on the locale is skipped. The row with option 3 also has
    // base 4 but names nothing, so it runs under every locale.
    if (c.base == 4 && !c.namesNothing && nativeLocale) continue;
    uint8_t table[256];
    std::fill(table, table + 256, c.start);
    vh_mark_dictionary_characters(c.option, c.base, c.mode, table);
    // Each start value is the opposite of what its mode writes: mode 2 sets 1 over 0, and mode 0
    // clears 1 to 0. A byte wrongly named or wrongly left out therefore shows.
    const uint8_t named = c.mode == 2 ? 1 : 0;
    for (int b = 0; b < 256; ++b) {
      const bool kept = c.namesNothing || (c.option == 1 ? printable(b) : dictionary(b));
      EXPECT_EQ(table[b], kept ? c.start : named) << "byte " << b;
    }
  }
  // The locale belongs to the whole process, so later tests would run under C if it were not put
  // back.
  std::setlocale(LC_CTYPE, savedCtype.c_str());
  std::setlocale(LC_COLLATE, savedCollate.c_str());
}

TEST_F(CollationTest, TwoToTwoTableOperations) {
  TwoToTwoTable* t = vh_2to2_new();
  // Every single byte gets a weight first, 0x01 followed by the byte itself, since unlisted pairs
  // are weighed from these.
  for (int b = 0; b < 256; ++b) {
    const uint8_t key = static_cast<uint8_t>(b);
    const uint8_t w[2] = {0x01, static_cast<uint8_t>(b)};
    vh_2to2_put(t, &key, 1, w, 2, 0);
  }
  // An unlisted pair weighs as its two bytes.
  uint8_t w[8];
  int32_t n = 0;
  int mark = 0;
  const uint8_t ab[2] = {'a', 'b'};
  vh_2to2_get(t, ab, 2, w, &n, &mark);
  EXPECT_EQ(Bytes(w, w + n), (Bytes{0x01, 'a', 0x01, 'b'}));
  EXPECT_EQ(mark, 0);

  // Sixteen contractions starting with 'c'; one lost keeps the list, all lost frees it.
  for (int i = 0; i < 16; ++i) {
    // The pairs run from "ca" to "cp", with weights 0x0200 to 0x020F.
    const uint8_t key[2] = {'c', static_cast<uint8_t>('a' + i)};
    const uint8_t pw[2] = {0x02, static_cast<uint8_t>(i)};
    vh_2to2_put(t, key, 2, pw, 2, 1);
  }
  // Contractions hang on the entry of their first byte, so all sixteen are found under 'c'.
  ASSERT_NE(t->entries['c'].list, nullptr);
  EXPECT_EQ(t->entries['c'].list->count, 16);
  const uint8_t single = 'd';  // 'd' ends the contraction "cd"
  const uint8_t dw[2] = {0x01, 'd'};
  // Giving a single byte a new weight drops the contractions that contain it, even as the second
  // byte: "cd" goes and fifteen remain.
  vh_2to2_put(t, &single, 1, dw, 2, 0);
  ASSERT_NE(t->entries['c'].list, nullptr);
  EXPECT_EQ(t->entries['c'].list->count, 15);
  const uint8_t c = 'c';
  const uint8_t cw[2] = {0x01, 'c'};
  vh_2to2_put(t, &c, 1, cw, 2, 0);  // 'c' starts every remaining one
  // When the last contraction goes, the pointer itself becomes null; code that reads the count has
  // to test the pointer first.
  EXPECT_EQ(t->entries['c'].list, nullptr);

  // Renumbering moves 0x01FF up to 0x0200.
  const uint8_t z = 'z';
  const uint8_t zw[2] = {0x01, 0xFF};
  vh_2to2_put(t, &z, 1, zw, 2, 0);
  // Adding one to the low byte 0xFF has to carry into the high byte, so the weight is treated as
  // one 16-bit number.
  vh_2to2_renumber(t, 0x01FF, 0, 2);
  vh_2to2_get(t, &z, 1, w, &n, &mark);
  EXPECT_EQ(Bytes(w, w + n), (Bytes{0x02, 0x00}));
  vh_2to2_free(t);
}

// The ring pointer names the newest record, and that record's next leads to the oldest. An append
// thus needs no walk: the new record goes between the two and becomes the ring pointer.
TEST_F(CollationTest, ChangeRecordsAreAppendedToTheRingInWrittenOrder) {
  CollatingChange* ring = nullptr;
  CollatingChange* first = vhisqchg(&ring, 0);
  EXPECT_EQ(ring, first);
  // A lone record points to itself, so a reader has to stop on coming back to the start and not on
  // null.
  EXPECT_EQ(first->next, first);
  CollatingChange* second = vhisqchg(&ring, 1);
  CollatingChange* third = vhisqchg(&ring, 2);
  EXPECT_EQ(ring, third);
  // The last record leads to the first: the ring reads in the order the changes were written.
  EXPECT_EQ(third->next, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, third);
  EXPECT_EQ(second->kind, 1);
  EXPECT_EQ(vhisqchg(nullptr, 2)->next, nullptr);
}

using CollationDeathTest = CollationTest;

TEST_F(CollationDeathTest, AChangeOfAnotherKindIsAnInternalError) {
  CollatingChange* ring = nullptr;
  // Kinds 0, 1 and 2 are accepted, as the tests above use them; 3 is the first value beyond and
  // stops the program.
  EXPECT_DEATH(vhisqchg(&ring, 3), "VHISQCHG");
}

}  // namespace TALVANE_UNITY_ID
