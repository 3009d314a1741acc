// Compare routines of keys under collating transforms whose weights are not one byte per byte:
// the weight strings produced while comparing must order as the built transforms do, and the
// locale's order changed by a task drops and folds characters before collating.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/definitions/vhkeyrtn.h"

namespace {

// Reduces a result to -1, 0 or 1, so that a value such as memcmp's, of which just the sign has a
// meaning, can be set against another routine's.
int sign(int v) { return (v > 0) - (v < 0); }

// Calls a compare routine the way its signature asks: both lengths by address, and the parameter
// through the address of a pointer to it. What the parameter must point to depends on the routine:
// a CollationTable for the plain weight compares, a CollatedPadding for the padded one.
int routineCompare(int (*routine)(const unsigned char*, const unsigned char*, const int32_t*,
                                  const int32_t*, void**),
                   const std::string& a, const std::string& b, const void* parameter) {
  const int32_t la = static_cast<int32_t>(a.size());
  const int32_t lb = static_cast<int32_t>(b.size());
  // The slot is a plain void pointer in the routine's signature, so the const of the caller's
  // table or padding has to be cast away here.
  void* slot = const_cast<void*>(parameter);
  return routine(reinterpret_cast<const unsigned char*>(a.data()),
                 reinterpret_cast<const unsigned char*>(b.data()), &la, &lb, &slot);
}

class WeightStringCompare : public DefinitionsTest {
 protected:
  // Takes its successor as an argument, so nested calls read in list order: character('-',
  // character('.')) is the list '-' then '.'.
  static SequenceCharacter* character(unsigned char b, SequenceCharacter* next = nullptr) {
    SequenceCharacter* c = vh_new_sequence_character();
    c->bytes[0] = b;
    c->next = next;
    return c;
  }
  // An entry of two bytes that stands as one element of the order. Kind 1 sets it apart from a
  // single character, and the text must have at least two characters.
  static SequenceCharacter* pair(const char* two, SequenceCharacter* next = nullptr) {
    SequenceCharacter* c = character(static_cast<unsigned char>(two[0]), next);
    c->kind = 1;
    c->bytes[1] = static_cast<unsigned char>(two[1]);
    return c;
  }
  // One modification: first relation second (0 EQ, 1 LT, 2 GT); a second of two characters.
  static CollatingChange* modification(char first, int relation, const char* second) {
    // The second argument of vhisqchg is the kind of change: 0 here goes with elements, 1 in
    // ignoring() goes with characters, and 2 is used further down for folding.
    CollatingChange* change = vhisqchg(nullptr, 0);
    SequenceChangeElement* e = vh_new_sequence_change_element();
    e->first[0] = static_cast<unsigned char>(first);
    e->relation = relation;
    e->second[0] = static_cast<unsigned char>(second[0]);
    // For a text of one character this reads its terminating NUL, so the second text must not be
    // empty. "KS" sets both bytes and the two-byte flag; "B" leaves them as they were created.
    if (second[1] != '\0') {
      e->second[1] = static_cast<unsigned char>(second[1]);
      e->secondTwoBytes = 1;
    }
    change->elements = e;
    return change;
  }
  static CollatingChange* ignoring(SequenceCharacter* characters) {
    CollatingChange* change = vhisqchg(nullptr, 1);
    change->characters = characters;
    return change;
  }
  // Builds the definition by hand and lets vhasini turn it into a table. Base 0 is used with an
  // explicit list of characters, the other bases without one. The table is returned unchecked, so
  // tests that go through many tables assert that it isn't null before using it.
  static const CollationTable* tableOf(int32_t base, CollatingChange* changes,
                                       SequenceCharacter* baseCharacters = nullptr) {
    AlternateSequence* definition = vh_new_alternate_sequence();
    definition->baseCode = base;
    definition->changes = changes;
    definition->baseCharacters = baseCharacters;
    return vhasini(definition)->table;
  }
  struct NamedTable {
    const char* what;
    const CollationTable* table;
  };
  // A table of each kind of weights: several levels, ignored bytes, two weights a byte, two-byte
  // weights, contractions.
  static std::vector<NamedTable> tablesOfEveryWidth() {
    CollatingChange* twoChanges = modification('X', 0, "KS");
    // Both changes hang on one list and so shape a single table: X gets the weights of two
    // characters while '-' gets none.
    twoChanges->next = ignoring(character('-'));
    return {
        {"multinational levels", vh_standard_collation(5)},
        {"one-to-one ignoring '-' and '.'", tableOf(1, ignoring(character('-', character('.'))))},
        {"one-to-two: X weighs as KS, '-' ignored", tableOf(1, twoChanges)},
        {"two-byte weights: Z just below B", tableOf(1, modification('Z', 1, "B"))},
        {"explicit order with the contraction CH",
         tableOf(0, nullptr,
                 character('A', character('C', pair("CH", character('D', character('H'))))))},
    };
  }
};

// Checks the compare that produces weights as it goes against vh_collation_compare, run on an
// instance made from the same table. The generators have fixed seeds, so a failing pair comes up
// again on the next run.
TEST_F(WeightStringCompare, OrdersValuesOfOneLengthAsTheBuiltWeightStringsForEveryWidth) {
  const std::vector<NamedTable> cases = tablesOfEveryWidth();
  const std::string alphabet = "abcABCHDKSXZ-. \xE0\xC0\xDF";
  std::mt19937 rng(12);
  for (const NamedTable& c : cases) {
    ASSERT_NE(c.table, nullptr) << c.what;
    CollationDescriptor descriptor{};
    descriptor.tableBased = 1;
    descriptor.table = c.table;
    // The descriptor repeats the table's own width, which is read through the pointer and so needs
    // the null check above.
    descriptor.width = c.table->width;
    CollationInstance* instance = vh_collation_instance(&descriptor, 12);
    for (int i = 0; i < 3000; ++i) {
      std::string a, b;
      // Equal lengths, as fixed keys have; often sharing a prefix.
      const size_t length = rng() % 7;
      // A length of 0 to 6 is drawn once for both values, so two empty values are compared as
      // well.
      for (size_t k = 0; k < length; ++k) a += alphabet[rng() % alphabet.size()];
      for (size_t k = 0; k < length; ++k) b += alphabet[rng() % alphabet.size()];
      // Copies the first half of a over the same bytes of b, which keeps the length: at 6 bytes
      // the first 3 agree, and the order is decided later in the value.
      if (i % 3 == 0 && length > 1) b.replace(0, length / 2, a, 0, length / 2);
      const int expected = sign(vh_collation_compare(
          reinterpret_cast<const uint8_t*>(a.data()), static_cast<int32_t>(a.size()),
          reinterpret_cast<const uint8_t*>(b.data()), static_cast<int32_t>(b.size()), instance));
      // The routine's result isn't passed through sign(), so it must be exactly -1, 0 or 1, not
      // just of the right sign.
      ASSERT_EQ(routineCompare(&vh_compare_weight_strings, a, b, c.table), expected)
          << c.what << ": '" << a << "' against '" << b << "'";
    }
  }
}

// Weight strings written out in advance must give, by a plain byte comparison, the order that the
// comparing routine finds for the values themselves.
TEST_F(WeightStringCompare, LevelWeightStringsOrderAsTheComparisonAtAnyLengths) {
  const std::vector<NamedTable> cases = tablesOfEveryWidth();
  // Bytes whose weights are 0 or 1 (NUL under MULTINATIONAL), and values of different lengths
  // whose first level fills all its room ("\xDF" weighs two bytes), which the transform's own
  // output would set against the other value's second level.
  const std::string alphabet = std::string("abAB-XCHZ \xDF\xE0", 12) + std::string(1, '\0') + "\x01";
  std::mt19937 rng(31);
  std::vector<unsigned char> x, y;
  for (const NamedTable& c : cases) {
    ASSERT_NE(c.table, nullptr) << c.what;
    for (int i = 0; i < 4000; ++i) {
      std::string a, b;
      const size_t la = rng() % 9;
      const size_t lb = i % 4 == 0 ? la : rng() % 9;
      for (size_t k = 0; k < la; ++k) a += alphabet[rng() % alphabet.size()];
      for (size_t k = 0; k < lb; ++k) b += alphabet[rng() % alphabet.size()];
      // The shorter value becomes a prefix of the longer one. When i is a multiple of 12 the
      // lengths are equal too, so b becomes a copy of a and the order must be 0.
      if (i % 3 == 0) b.replace(0, std::min(a.size(), b.size()), a, 0, std::min(a.size(), b.size()));
      // The buffers are used again for each pair and resize keeps old bytes, so just the first n
      // and m bytes, as returned by the calls below, belong to the current strings.
      x.resize(static_cast<size_t>(vh_level_weights_room(c.table, static_cast<int32_t>(la))));
      y.resize(static_cast<size_t>(vh_level_weights_room(c.table, static_cast<int32_t>(lb))));
      const int32_t n = vh_level_weight_string(
          c.table, reinterpret_cast<const unsigned char*>(a.data()), static_cast<int32_t>(la),
          x.data());
      const int32_t m = vh_level_weight_string(
          c.table, reinterpret_cast<const unsigned char*>(b.data()), static_cast<int32_t>(lb),
          y.data());
      ASSERT_LE(static_cast<size_t>(n), x.size());
      ASSERT_LE(static_cast<size_t>(m), y.size());
      int order = sign(std::memcmp(x.data(), y.data(), static_cast<size_t>(std::min(n, m))));
      // With equal common bytes the shorter string goes first: lengths 3 and 5 give -1.
      if (order == 0) order = (n > m) - (n < m);
      ASSERT_EQ(order, routineCompare(&vh_compare_weight_strings, a, b, c.table))
          << c.what << ": value " << i;
    }
  }
}

TEST_F(WeightStringCompare, TwoByteWeightsAndContractionsPlaceCharactersBetweenOthers) {
  const CollationTable* zBelowB = tableOf(1, modification('Z', 1, "B"));
  // The explicit order is C, CH, D. "CH" is weighed as one element above C, so it follows "CZ",
  // whose first element is a plain C, and still precedes "DA".
  const CollationTable* ch = tableOf(0, nullptr, character('C', pair("CH", character('D'))));
  struct Case {
    const CollationTable* table;
    std::string a;
    std::string b;
    int expected;
  };
  const std::vector<Case> cases = {
      {zBelowB, "AZ", "AB", -1}, {zBelowB, "Z", "A", 1}, {zBelowB, "ZZ", "BA", -1},
      {ch, "CH", "CZ", 1},       {ch, "CH", "DA", -1},   {ch, "CHA", "CH", 1},
      {ch, "CA", "CH", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routineCompare(&vh_compare_weight_strings, c.a, c.b, c.table), c.expected)
        << c.a << " against " << c.b;
    // Swapping the values must turn the sign, which also shows that neither side is treated
    // specially.
    EXPECT_EQ(routineCompare(&vh_compare_weight_strings, c.b, c.a, c.table), -c.expected);
  }
}

TEST_F(WeightStringCompare, IgnoredCharactersLeaveNoTraceWhateverTheLengths) {
  const CollationTable* noDash = tableOf(1, ignoring(character('-')));
  const CollationTable* levels = vh_standard_collation(5);
  struct Case {
    const CollationTable* table;
    std::string a;
    std::string b;
    int expected;
  };
  // "A-" goes before "AB" because it is weighed as "A", a prefix. In the levels, "\xE0" follows
  // "A" since the accent is weighed before case, yet precedes "b" by its base letter.
  const std::vector<Case> cases = {
      {noDash, "--A", "A", 0},   {noDash, "A-", "AB", -1}, {noDash, "A--", "A", 0},
      {noDash, "-", "", 0},      {noDash, "B-", "AB", 1},
      // Levels: base letters first over the whole value, then accents, then case.
      {levels, "ab", "Ab", -1},  {levels, "Ab", "abc", -1}, {levels, "\xE0", "A", 1},
      {levels, "\xE0", "b", -1}, {levels, "", "a", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routineCompare(&vh_compare_weight_strings, c.a, c.b, c.table), c.expected)
        << c.a << " against " << c.b;
    EXPECT_EQ(routineCompare(&vh_compare_weight_strings, c.b, c.a, c.table), -c.expected);
  }
}

TEST_F(WeightStringCompare, PaddedToALengthWeighsBothValuesFilledToIt) {
  // Filled, values may order otherwise than alone: "A-" before "A\t" with '-' ignored, after it
  // filled with blanks to three bytes; "SS" before "\xDF\t" by its levels, after it filled.
  const CollationTable* noDash = tableOf(1, ignoring(character('-')));
  const CollationTable* levels = vh_standard_collation(5);
  struct Case {
    const CollationTable* table;
    std::string a;
    std::string b;
    int alone;
    int filled;
  };
  // The fill counts bytes, ignored ones included: "A-" gets one blank to reach 3 and weighs as "A"
  // and a blank, which follows "A\t". Against "A " it stays lower, as that value then has two
  // blanks to weigh.
  const std::vector<Case> cases = {
      {noDash, "A-", "A\t", -1, 1},
      {levels, "SS", "\xDF\t", -1, 1},
      {noDash, "A-", "A ", -1, -1},
  };
  for (const Case& c : cases) {
    // The padded routine finds its table inside this structure, so it gets the padding's address
    // where the plain one gets the table.
    const CollatedPadding padding{c.table, ' ', 3};
    EXPECT_EQ(sign(routineCompare(&vh_compare_weight_strings, c.a, c.b, c.table)), c.alone);
    EXPECT_EQ(sign(routineCompare(&vh_compare_weight_strings_padded, c.a, c.b, &padding)),
              c.filled)
        << c.a << " against " << c.b;
  }
  // Whatever the table, the same order as both values filled to the length by hand.
  std::mt19937 random(53);
  const std::string letters = "AB-\t .KSXZCH\xDF";
  // Draws 0 to 3 letters, always fewer than the 5 bytes filled to below, so resize only ever adds
  // blanks and never cuts a value.
  const auto draw = [&] {
    std::string v;
    for (int n = static_cast<int>(random() % 4); n > 0; --n) v += letters[random() % letters.size()];
    return v;
  };
  for (const NamedTable& t : tablesOfEveryWidth()) {
    const CollatedPadding padding{t.table, ' ', 5};
    for (int k = 0; k < 400; ++k) {
      const std::string a = draw();
      const std::string b = draw();
      std::string fa = a;
      std::string fb = b;
      fa.resize(5, ' ');
      fb.resize(5, ' ');
      EXPECT_EQ(sign(routineCompare(&vh_compare_weight_strings_padded, a, b, &padding)),
                sign(routineCompare(&vh_compare_weight_strings, fa, fb, t.table)))
          << t.what << ": " << a << " against " << b;
    }
  }
}

TEST_F(WeightStringCompare, TheChangedLocaleOrderDropsAndFoldsBeforeCollating) {
  // Under the C locale collation is byte order: what remains after the table decides.
  CollatingChange* changes = ignoring(character('-'));
  changes->next = vhisqchg(nullptr, 2);  // FOLDED
  const CollationTable* table = tableOf(4, changes);
  ASSERT_NE(table, nullptr);
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  // The values agree for 1500 characters once folded, and the last letter decides. Unfolded, 'q'
  // would follow 'Q' in byte order and the result would be 1 instead of -1.
  const std::string longA = std::string(1500, 'q') + "-a";
  const std::string longB = std::string(1500, 'Q') + "B";
  const std::vector<Case> cases = {
      {"a-b", "AB", 0}, {"ab", "A-C", -1}, {"--", "", 0}, {"b", "A-", 1}, {longA, longB, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routineCompare(&vh_locale_compare_weighted, c.a, c.b, table), c.expected)
        << c.a.substr(0, 8) << " against " << c.b.substr(0, 8);
  }
}

}  // namespace
