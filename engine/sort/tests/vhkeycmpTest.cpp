// The comparison of records by keys: each part kind, the pad rule, null indicators, hidden
// parts, the routine kinds and their message 70, the numeric-text option and the per-record-set
// contexts; and the key-part routines of the definitions.
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhkeyref.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "common/Generic/Utilities/UnicodeComparator.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/tests/KeyTestRecords.h"

namespace TALVANE_UNITY_ID {

// Maps a byte to itself except 'a' to 'z', which drop by 32, so 'a' (97) and 'A' (65) both give
// 65. The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
// not end.
std::array<unsigned char, 256> upperCaseTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return t;
}

// The answer is reduced to its sign, so callers check -1, 0 or 1 whatever magnitude the comparison
// returns.
int compare(const std::string& a, const std::string& b, const KeyTestKey& key) {
  KeyTestRecords records;
  return signOf(vh_compare_records_by_keys(records.add(a), records.add(b), &key.context));
}

TEST(KeyComparison, FixedKindsTable) {
  struct Case {
    int16_t kind;
    int32_t length;
    bool descending;
    std::string a;
    std::string b;
    int expected;
  };
  // Packed bytes hold a decimal digit per half byte and the sign in the last one, C for plus and D
  // for minus: 12 3d is -123 and 01 2c is +12. These strings are built with an explicit length
  // because a plain literal would end at its zero byte. In the descending row, +123 against +12
  // turns from 1 into -1.
  const Case cases[] = {
      {kKeyBytes, 3, false, "abc", "abd", -1},
      {kKeyBytes, 3, false, "ab\xff", "abc", 1},  // unsigned bytes
      {kKeyBytes, 2, false, "abX", "abY", 0},     // only the part's length counts
      {kKeyBytes, 3, true, "abc", "abd", 1},
      {kKeySignedByte, 1, false, "\x80", "\x7f", -1},
      {kKeySignedByte, 1, false, "\xff", "\x01", -1},
      {kKeyUnsignedByte, 1, false, "\x80", "\x7f", 1},
      {kKeySignedByte, 1, true, "\x80", "\x7f", 1},
      {kKeyPacked, 2, false, std::string("\x12\x3d", 2), std::string("\x01\x2c", 2), -1},  // -123 < 12
      {kKeyPacked, 2, false, std::string("\x00\x0c", 2), std::string("\x00\x0d", 2), 0},  // +0 = -0
      {kKeyPacked, 2, true, std::string("\x12\x3c", 2), std::string("\x01\x2c", 2), -1},
      {kKeyUnsignedByte, 1, false, "\x05", "\x05", 0},
      {4, 3, false, "abc", "xyz", 0},  // a kind without a comparison of its own compares equal
  };
  for (const Case& c : cases) {
    KeyTestKey key({keyPart(c.kind, 0, c.length, c.descending)});
    EXPECT_EQ(compare(c.a, c.b, key), c.expected) << c.kind << " " << c.a << " " << c.b;
  }
}

TEST(KeyComparison, BytesToEndPadRule) {
  struct Case {
    int32_t offset;
    int32_t length;
    uint8_t pad;
    std::string a;
    std::string b;
    int expected;
  };
  // With offset 1 and length 4, "xAB" supplies "AB" and "y" supplies nothing, so 'A' is held
  // against pad byte 0 and the longer record is greater. With pad 'Z' the two extra bytes of "AZZ"
  // equal the pad, so a tie does not mean equal lengths.
  const Case cases[] = {
      {0, 8, ' ', "AB", "AB  ", 0},      // extra bytes equal to the pad byte
      {0, 8, ' ', "AB", "AB !", -1},     // first extra byte above the pad: shorter first
      {0, 8, ' ', "AB", "AB\x1f", 1},    // below the pad: shorter last
      {0, 8, ' ', "AB \x01", "AB", -1},
      {0, 4, ' ', "ABCDz", "ABCDa", 0},  // clamped to the part's length
      {1, 4, 0, "xAB", "y", 1},          // shorter record ends before the part: padded with 0
      {3, 4, ' ', "ab", "cd", 0},        // the part lies beyond both records
      {0, 8, 'Z', "AZZ", "A", 0},
  };
  for (const Case& c : cases) {
    KeyTestKey key({keyPart(kKeyBytesToEnd, c.offset, c.length)}, 0, c.pad);
    EXPECT_EQ(compare(c.a, c.b, key), c.expected) << c.a << " / " << c.b;
    // The swapped call must give the opposite sign: a sort depends on this symmetry, and the pad
    // rule has to hold whichever side is shorter.
    EXPECT_EQ(compare(c.b, c.a, key), -c.expected) << c.b << " / " << c.a;
  }
}

// These texts are reached through the addresses that addLocated returns, and their lengths vary
// per record. The located kinds let trailing blanks count for nothing here, while the length-first
// kinds put the shorter text first whatever its bytes: "ZZ" precedes "AAA" because 2 is less than
// 3.
TEST(KeyComparison, LocatedKinds) {
  struct Case {
    int16_t kind;
    bool wide;
    std::string a;
    std::string b;
    int expected;
  };
  const Case cases[] = {
      {kKeyLocated16, false, "AB", "AB  ", 0},  {kKeyLocated16, false, "AB", "AB!", -1},
      {kKeyLocated32, true, "AB", "AB  ", 0},   {kKeyLocated32, true, "ABD", "ABC", 1},
      {kKeyLengthFirst16, false, "ZZ", "AAA", -1}, {kKeyLengthFirst16, false, "AAB", "AAA", 1},
      {kKeyLengthFirst32, true, "ZZ", "AAA", -1},  {kKeyLengthFirst32, true, "", std::string(1, '\0'), -1},
      {kKeyLengthFirst16, false, "", "", 0},
  };
  for (const Case& c : cases) {
    KeyTestKey key({keyPart(c.kind, 0, c.kind == kKeyLengthFirst16 ? 0 : -1)});
    KeyTestRecords records;
    KeyAddress a = records.addLocated({c.a}, c.wide);
    KeyAddress b = records.addLocated({c.b}, c.wide);
    EXPECT_EQ(signOf(vh_compare_records_by_keys(a, b, &key.context)), c.expected)
        << c.kind << " " << c.a << " / " << c.b;
    EXPECT_EQ(signOf(vh_compare_records_by_keys(b, a, &key.context)), -c.expected);
  }
}

TEST(KeyComparison, NullIndicatorIsAZeroByte) {
  // Part 1: one byte at 2 with its indicator at 1; part 2: one byte at 3.
  struct Case {
    bool descending;
    std::string a;
    std::string b;
    int expected;
  };
  // The bytes are the indicator, the value of part 1 and part 2. The literals are split because a
  // hex escape takes in the hex digits that follow, so an unsplit 01A would be read as one number.
  // In the sixth row both indicators are zero, so 'A' and 'Z' are ignored and 'b' against 'a'
  // gives 1.
  const Case cases[] = {
      {false, std::string("\x01" "A" "z", 3), std::string("\x02" "B" "a", 3), -1},  // both non-null
      {false, std::string("\x01" "B" "a", 3), std::string("\x02" "A" "a", 3), 1},
      {false, std::string("\x00" "Z" "z", 3), std::string("\x01" "A" "a", 3), -1},  // null first
      {false, std::string("\x00" "Z" "z", 3), std::string("\x80" "A" "a", 3), -1},  // negative byte
      {true, std::string("\x00" "A" "a", 3), std::string("\x80" "Z" "z", 3), 1},     // null last
      {false, std::string("\x00" "A" "b", 3), std::string("\x00" "Z" "a", 3), 1},   // next part decides
      {true, std::string("\x00" "A" "a", 3), std::string("\x00" "Z" "a", 3), 0},
  };
  for (const Case& c : cases) {
    // Offset 0 means "no indicator", so a filler byte comes first.
    std::vector<KeyPart> parts = {keyPart(kKeyBytes, 2, 1, c.descending), keyPart(kKeyBytes, 3, 1)};
    parts[0].nullIndicatorKind = 1;
    parts[0].nullIndicatorOffset = 1;
    KeyTestKey key(std::move(parts));
    EXPECT_EQ(compare("#" + c.a, "#" + c.b, key), c.expected) << c.descending;
    EXPECT_EQ(compare("#" + c.b, "#" + c.a, key), -c.expected) << c.descending;
  }
}

// A hidden count of 1 takes the last part out, so the records tie on "AB". Setting the count to 0
// in the same key changes the answer, so the count is read from the list at the comparison and not
// fixed when the key is built.
TEST(KeyComparison, HiddenTrailingPartsAreNotCompared) {
  KeyTestKey key({keyPart(kKeyBytes, 0, 2), keyPart(kKeyBytes, 2, 4)}, 1);
  EXPECT_EQ(compare("AB0001", "AB0002", key), 0);
  EXPECT_EQ(compare("AA0002", "AB0001", key), -1);
  key.list.hiddenPartCount = 0;
  EXPECT_EQ(compare("AB0001", "AB0002", key), -1);
}

TEST(KeyComparison, BitStrings) {
  // 5 bits from bit offset 2 of the first byte, parameter in the slot.
  KeyTestKey key({keyPart(kKeyBits, 0, 5)});
  // The bit offset 2 is stored as the pointer value itself. It is not an address, so code that
  // handles a kKeyBits part must not dereference it.
  key.parts[0].parameter = reinterpret_cast<void*>(static_cast<intptr_t>(2));
  EXPECT_EQ(compare("\x3e", "\x3c", key), 1);   // ..11111. vs ..11110.
  EXPECT_EQ(compare("\xc1", "\x01", key), 0);   // bits outside the string do not count
  // 0x20 is 00100000 and 0x1f is 00011111, so bits 2 to 6 give 10000 against 01111.
  EXPECT_EQ(compare("\x20", "\x1f", key), 1);
}

// A routine that answers what its work area holds and keeps the lengths it was given.
struct RoutineProbe {
  int answer;
  int32_t length1;
  int32_t length2;
};

// The slot holds the part's parameter, which the tests point at their RoutineProbe, so the lengths
// passed by the comparison can be read back afterwards. The two byte addresses are ignored, which
// lets a row claim more bytes than a record has.
int probeRoutine(const unsigned char*, const unsigned char*, const int32_t* length1,
                 const int32_t* length2, void** slot) {
  auto* probe = static_cast<RoutineProbe*>(*slot);
  probe->length1 = *length1;
  probe->length2 = *length2;
  return probe->answer;
}

TEST(KeyComparison, RoutineKindsGetTheLengthsTheyCompare) {
  struct Case {
    int16_t kind;
    int32_t fixedLength;
    int32_t expected1;
    int32_t expected2;
  };
  // The part starts at offset 1, so "xAB" leaves 2 bytes and "xABCDEFGH" leaves 8, cut to the part
  // length 5. With a nonzero fixedLength the record ends do not count and both sides get 5.
  const Case cases[] = {
      {kKeyRoutineToEnd, 0, 2, 5},  // bytes to each record's end, clamped to the length 5
      {kKeyRoutineFixed, 0, 2, 5},
      {kKeyRoutineToEnd, 1, 5, 5},  // fixed-length records: the part length on both sides
  };
  for (const Case& c : cases) {
    RoutineProbe probe{-1, 0, 0};
    KeyTestKey key({keyPart(c.kind, 1, 5)});
    key.parts[0].routine = &probeRoutine;
    key.parts[0].parameter = &probe;
    key.context.fixedLength = c.fixedLength;
    EXPECT_EQ(compare("xAB", "xABCDEFGH", key), -1);
    EXPECT_EQ(probe.length1, c.expected1) << c.kind << " " << c.fixedLength;
    EXPECT_EQ(probe.length2, c.expected2);
  }
  // Here the lengths come with the located texts, 3 and 7, and the part length is -1. The routine
  // answers 1 and the descending flag turns that into -1, so a routine need not know the
  // direction.
  RoutineProbe probe{1, 0, 0};
  KeyTestKey located({keyPart(kKeyRoutine16, 0, -1, true)});
  located.parts[0].routine = &probeRoutine;
  located.parts[0].parameter = &probe;
  KeyTestRecords records;
  KeyAddress a = records.addLocated({"abc"});
  KeyAddress b = records.addLocated({"abcdefg"});
  EXPECT_EQ(signOf(vh_compare_records_by_keys(a, b, &located.context)), -1);  // descending
  EXPECT_EQ(probe.length1, 3);
  EXPECT_EQ(probe.length2, 7);
}

TEST(KeyComparison, CollatedRoutinePart) {
  std::array<unsigned char, 256> table = upperCaseTable();
  // The key keeps a bare pointer to the table, so the table has to outlive its use. The part
  // length 8 exceeds the texts, so the routine gets their real lengths.
  KeyTestKey key({keyPart(kKeyRoutineFixed, 0, 8)});
  key.parts[0].routine = &vh_compare_collated;
  key.parts[0].parameter = table.data();
  EXPECT_EQ(compare("abc", "ABC", key), 0);
  EXPECT_EQ(compare("abc", "ABD", key), -1);
  EXPECT_EQ(compare("ab", "ABC", key), -1);  // shorter first with an equal prefix
}

using KeyComparisonCall = DefinitionsTest;

// The error number is the message number plus 1000, so message 70 shows as 1070. The flag stays
// false because control does not come back from the comparison; code placed after such a call,
// cleanup included, cannot count on running.
TEST_F(KeyComparisonCall, RoutineAnsweringOutsideMinusOneToOneEndsTheRunWithMessage70) {
  for (int answer : {2, -2}) {
    setState(2, &handle_);  // the failed call before left the invocation in its error state
    RoutineProbe probe{answer, 0, 0};
    KeyTestKey key({keyPart(kKeyRoutineFixed, 0, 2)});
    key.parts[0].routine = &probeRoutine;
    key.parts[0].parameter = &probe;
    bool returned = false;
    CallOutcome outcome = call([&](StateRecord*) {
      compare("ab", "cd", key);
      returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(outcome.result.errorNumber, 1070) << answer;
  }
}

TEST(KeyComparison, KeyListLeadsWithString) {
  struct Case {
    int16_t kind;
    int32_t length;
    bool collated;
    int expected;
  };
  // The first part alone decides: the second is a four-byte string in every row, yet some rows
  // give 0. Byte kinds and kKeyRoutineToEnd need a length above 1. A routine kind counts when its
  // routine is vh_compare_collated, except kKeyRoutineFixed, which gives 0 even then.
  const Case cases[] = {
      {kKeyBytes, 2, false, 1},         {kKeyBytes, 1, false, 0},
      {kKeyBytesToEnd, 4, false, 1},    {kKeyBytesToEnd, 1, false, 0},
      {kKeyRoutineToEnd, 4, true, 1},   {kKeyRoutineToEnd, 1, true, 0},
      {kKeyRoutineToEnd, 4, false, 0},  {kKeyRoutine16, -1, true, 1},
      {kKeyRoutine16, -1, false, 0},    {kKeyLocated32, -1, false, 1},
      {kKeyLocated16, -1, false, 1},    {kKeyLengthFirst32, 0, false, 1},
      {kKeyLengthFirst16, 0, false, 1}, {kKeyPacked, 4, false, 0},
      {kKeyUnsignedByte, 1, false, 0},  {kKeyRoutineFixed, 4, true, 0},
  };
  for (const Case& c : cases) {
    KeyTestKey key({keyPart(c.kind, 0, c.length), keyPart(kKeyBytes, 4, 4)});
    key.parts[0].routine = c.collated ? &vh_compare_collated : &probeRoutine;
    EXPECT_EQ(vh_key_list_leads_with_string(&key.list), c.expected) << c.kind << " " << c.length;
  }
  KeyTestKey empty({});
  EXPECT_EQ(vh_key_list_leads_with_string(&empty.list), 0);
}

TEST(NumericTextOption, LevelsSetKindAndRoutineAndTheLowestLevelStays) {
  struct Case {
    int16_t kind;
    int32_t level;
    int16_t expectedKind;
    KeyCompareRoutine expectedRoutine;
    int32_t expectedLength;
  };
  // Levels 0 and 1 choose routine a, level 2 routine b, and level 3 switches the part to a
  // length-first kind. The change works in both directions: a part that is already length-first
  // goes back to its routine kind for a lower level. The length ends as 0 for kKeyLengthFirst16
  // and as -1 for the other kinds.
  const Case cases[] = {
      {kKeyRoutine16, 0, kKeyRoutine16, &vh_compare_numeric_text_a, -1},
      {kKeyRoutine16, 1, kKeyRoutine16, &vh_compare_numeric_text_a, -1},
      {kKeyRoutine16, 2, kKeyRoutine16, &vh_compare_numeric_text_b, -1},
      {kKeyRoutine16, 3, kKeyLengthFirst16, &vh_compare_numeric_text_a, 0},
      {kKeyLengthFirst16, 2, kKeyRoutine16, &vh_compare_numeric_text_b, -1},
      {kKeyRoutine32, 2, kKeyRoutine32, &vh_compare_numeric_text_b, -1},
      {kKeyRoutine32, 3, kKeyLengthFirst32, &vh_compare_numeric_text_a, -1},
      {kKeyLengthFirst32, 0, kKeyRoutine32, &vh_compare_numeric_text_a, -1},
  };
  for (const Case& c : cases) {
    NumericTextWorkArea area;
    // The area starts at style 3, the highest level in the table. The lower of the stored and the
    // given level is kept, so starting at 1 would leave groupingStyle at 1 for a key of level 2.
    vh_numeric_text_area_init(&area, '.', ',', 3);
    KeyTestKey key({keyPart(kKeyBytes, 0, 2), keyPart(c.kind, 4, -1)});
    key.parts[1].workArea = &area;
    key.parts[1].parameter = &area;
    std::mutex mutex;
    key.context.keyTableMutex = &mutex;
    NumericTextKey keys[] = {{-1, 0}, {1, c.level}};
    NumericTextKeyList list{2, keys};
    vhseteno(&list, nullptr, &key.context);
    EXPECT_EQ(key.parts[1].kind, c.expectedKind) << c.kind << " " << c.level;
    EXPECT_EQ(key.parts[1].routine, c.expectedRoutine) << c.kind << " " << c.level;
    EXPECT_EQ(key.parts[1].length, c.expectedLength) << c.kind << " " << c.level;
    EXPECT_EQ(area.groupingStyle, c.level);
    EXPECT_EQ(key.parts[0].kind, kKeyBytes);  // the key with part index -1 changed nothing
  }
  // A part shared by keys of levels 1 and 2 keeps level 1, whichever comes first.
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 3);
  KeyTestKey key({keyPart(kKeyRoutine32, 0, -1)});
  key.parts[0].workArea = &area;
  NumericTextKey first[] = {{0, 1}};
  NumericTextKey second[] = {{0, 2}};
  NumericTextKeyList a{1, first};
  NumericTextKeyList b{1, second};
  // The area starts at 3. Taking list a first lowers it to 1, and level 2 then changes nothing;
  // taking b first would go from 3 to 2 to 1.
  vhseteno(&a, &b, &key.context);
  EXPECT_EQ(area.groupingStyle, 1);
  EXPECT_EQ(key.parts[0].routine, &vh_compare_numeric_text_a);
}

// With a single part the valid index is 0, so 1 is the first one outside. EXPECT_DEATH runs the
// call in a child process and matches "VHSETENO" against its error output: this error ends the
// process and is not a message that call could report.
TEST(NumericTextOptionDeathTest, PartIndexBeyondTheListIsAnInternalError) {
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 3);
  KeyTestKey key({keyPart(kKeyRoutine32, 0, -1)});
  key.parts[0].workArea = &area;
  NumericTextKey keys[] = {{1, 0}};
  NumericTextKeyList list{1, keys};
  EXPECT_DEATH(vhseteno(&list, nullptr, &key.context), "VHSETENO");
}

TEST_F(KeyComparisonCall, WorkContextGivesNumericTextAndUnicodePartsPrivateAreas) {
  NumericTextWorkArea shared;
  vh_numeric_text_area_init(&shared, '.', ',', 0);
  std::array<unsigned char, 256> table = upperCaseTable();
  KeyTestKey key({keyPart(kKeyRoutine16, 0, -1), keyPart(kKeyRoutineFixed, 4, 4),
                  keyPart(kKeyRoutine32, 8, -1), keyPart(kKeyRoutineFixed, 16, 8)});
  key.parts[0].routine = &vh_compare_numeric_text_a;
  key.parts[0].parameter = &shared;
  key.parts[1].routine = &vh_compare_collated;
  key.parts[1].parameter = table.data();
  key.parts[2].routine = &vh_compare_numeric_text_b;
  key.parts[2].parameter = &shared;
  key.parts[3].routine = reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf16);
  // vh_new_key_work_context works from the invocation's current context, so that is set first. It
  // is cleared straight after, because key is a local and the invocation would otherwise keep an
  // address that ends with the test.
  vhinvocation_context()->keyCompareContext = &key.context;
  KeyCompareContext* first = vh_new_key_work_context();
  KeyCompareContext* second = vh_new_key_work_context();
  vhinvocation_context()->keyCompareContext = nullptr;
  for (KeyCompareContext* c : {first, second}) {
    ASSERT_NE(c->keys, nullptr);
    EXPECT_EQ(c->keys->partCount, 0);  // a zeroed shell: the refresh fills it
    EXPECT_NE(c->keys->parts[0].workArea, nullptr);
    EXPECT_EQ(c->keys->parts[0].parameter, c->keys->parts[0].workArea);
    EXPECT_EQ(c->keys->parts[1].workArea, nullptr);
    EXPECT_NE(c->keys->parts[2].workArea, nullptr);
    EXPECT_NE(c->keys->parts[3].workArea, nullptr);
    EXPECT_EQ(c->keys->parts[3].parameter, c->keys->parts[3].workArea);
  }
  // Areas differ between contexts and also between parts 0 and 2 of one context, although both
  // parts were given the same shared area as their parameter.
  EXPECT_NE(first->keys->parts[0].workArea, second->keys->parts[0].workArea);
  EXPECT_NE(first->keys->parts[0].workArea, first->keys->parts[2].workArea);
}

TEST_F(KeyComparisonCall, RefreshCopiesThePartsAndKeepsTheLoadsWorkAreas) {
  NumericTextWorkArea shared;
  vh_numeric_text_area_init(&shared, ',', '.', 0);
  std::array<unsigned char, 256> table = upperCaseTable();
  KeyTestKey key({keyPart(kKeyRoutine16, 0, -1), keyPart(kKeyRoutineFixed, 4, 4)});
  key.parts[0].routine = &vh_compare_numeric_text_a;
  key.parts[0].parameter = &shared;
  key.parts[1].routine = &vh_compare_collated;
  key.parts[1].parameter = table.data();
  key.context.lengthPrefixDistance = 6;
  key.context.fixedLength = 1;
  vhinvocation_context()->keyCompareContext = &key.context;
  KeyCompareContext* load = vh_new_key_work_context();
  // Kept to tell the load's own area from the shared one. The refresh copies the parts over the
  // shell, and a plain copy of the numeric part would lose this pointer.
  void* own = load->keys->parts[0].workArea;
  vh_refresh_key_context(load);
  // A later option update of the invocation's parts reaches the load at its next refresh.
  key.parts[1].descending = 1;
  vh_refresh_key_context(load);
  vhinvocation_context()->keyCompareContext = nullptr;
  EXPECT_EQ(load->keys->partCount, 2);
  EXPECT_EQ(load->lengthPrefixDistance, 6);
  EXPECT_EQ(load->fixedLength, 1);
  EXPECT_EQ(load->keys->parts[0].workArea, own);
  EXPECT_EQ(load->keys->parts[0].parameter, own);
  // The settings of the shared area reach the private one, here its decimal character. The
  // collated part has no area and keeps the original table pointer.
  EXPECT_EQ(static_cast<NumericTextWorkArea*>(own)->decimalCharacter, ',');
  EXPECT_EQ(load->keys->parts[1].parameter, table.data());
  EXPECT_EQ(load->keys->parts[1].descending, 1);
}

// --- The key-part routines ---

int callRoutine(KeyCompareRoutine routine, const std::string& a, const std::string& b,
                void* parameter) {
  // The routines take the lengths by address, hence the locals. The slot passed on is this
  // function's own copy of parameter, so a routine that replaced the pointer would not change the
  // caller's.
  int32_t la = static_cast<int32_t>(a.size());
  int32_t lb = static_cast<int32_t>(b.size());
  return routine(reinterpret_cast<const unsigned char*>(a.data()),
                 reinterpret_cast<const unsigned char*>(b.data()), &la, &lb, &parameter);
}

TEST(KeyPartRoutines, EditedNumbersCompareByValue) {
  struct Case {
    int32_t style;
    std::string a;
    std::string b;
    int expected;
  };
  // "-5" against "-3" gives -1 because the larger magnitude is the smaller value when both are
  // negative. With style 1, "012" reads as -12 and is less than 12, and "01" against "02" is -1
  // against -2, which gives 1.
  const Case cases[] = {
      {0, "12", "9", 1},
      {0, "  12", "012", 0},             // blanks and leading zeros
      {0, "-5", "3", -1},
      {0, "-5", "-3", -1},
      {0, "+7", "7", 0},
      {0, "1,234.5", "1234.50", 0},      // grouping separators and trailing fraction zeros
      {0, "1,234.5", "1234.51", -1},
      {0, "-0", "0", 0},                 // zero has no sign
      {0, "-0.0", "0.00", 0},
      {0, "-0.1", "0", -1},
      {0, "0.5", "0.49", 1},
      {0, "12abc", "12", 0},             // the value ends at the first other character
      {0, "", "0", 0},
      {1, "012", "12", -1},              // a leading "0" is a minus sign unless the style is 0
      {1, "01", "02", 1},
      {0, "100", "99.99", 1},
  };
  for (const Case& c : cases) {
    NumericTextWorkArea area;
    vh_numeric_text_area_init(&area, '.', ',', c.style);
    EXPECT_EQ(callRoutine(&vh_compare_numeric_text_a, c.a, c.b, &area), c.expected)
        << c.a << " / " << c.b;
    EXPECT_EQ(callRoutine(&vh_compare_numeric_text_a, c.b, c.a, &area), -c.expected)
        << c.b << " / " << c.a;
  }
}

TEST(KeyPartRoutines, NormalisedNumbersCompareByValue) {
  // The given lengths are the texts' whole lengths; the ';' behind each lies outside them, and
  // each text is compared from a heap block of exactly its length, so that a read past it shows
  // under the address sanitizer.
  struct Case {
    std::string a;
    int32_t la;
    std::string b;
    int32_t lb;
    int expected;
  };
  // A leading '0' and a leading '-' both mean minus, so "012" equals "-12". "-5.5" precedes
  // "-5.25" since 5.5 is the larger magnitude. A text of length 0 comes before "1".
  const Case cases[] = {
      {"12;", 2, "9;", 1, 1},        {"-12;", 3, "9;", 1, -1},     {"-12;", 3, "-9;", 2, -1},
      {"012;", 3, "-12;", 3, 0},     {"5.25;", 4, "5.3;", 3, -1},  {"5.50;", 4, "5;", 1, 1},
      {"5.00;", 4, "5;", 1, 0},      {"-5.5;", 4, "-5.25;", 5, -1}, {";", 0, "1;", 1, -1},
  };
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 2);
  for (const Case& c : cases) {
    void* slot = &area;
    // For a length of 0 the vector is empty and data() may be null, so the routine has to look at
    // the length before it reads a byte.
    const std::vector<unsigned char> blockA(c.a.begin(), c.a.begin() + c.la);
    const std::vector<unsigned char> blockB(c.b.begin(), c.b.begin() + c.lb);
    const unsigned char* a = blockA.data();
    const unsigned char* b = blockB.data();
    EXPECT_EQ(vh_compare_numeric_text_b(a, b, &c.la, &c.lb, &slot), c.expected)
        << c.a << " / " << c.b;
    EXPECT_EQ(vh_compare_numeric_text_b(b, a, &c.lb, &c.la, &slot), -c.expected)
        << c.b << " / " << c.a;
  }
}

TEST(KeyPartRoutines, BitStringsAcrossBytes) {
  struct Case {
    std::string a;
    int32_t bitsA;
    std::string b;
    int32_t bitsB;
    int32_t offset;
    int expected;
  };
  // The lengths count bits from the offset. In the first row, 8 bits from bit 4 take the low half
  // of 0x0f and the high half of the next byte, giving ff on both sides. In the last row the
  // single bit 1 is followed by cleared bits, so 1000000 beats 0111111 although its string is
  // shorter.
  const Case cases[] = {
      {"\x0f\xf1", 8, "\x0f\xf0", 8, 4, 0},   // bits 4-11: the last byte's bits beyond are cleared
      {"\x0f\xf0", 8, "\x0f\xe0", 8, 4, 1},   // bit 9 differs
      {"\xff\xe1", 7, "\x0f\xe0", 7, 4, 0},   // bits before the offset do not count
      {"\xff\x80", 9, "\xff", 8, 0, 1},       // the ended string gives 0 bytes
      {"\xff\x00", 9, "\xff", 8, 0, 0},
      {"\x01", 1, "\x00", 1, 7, 1},
      {"\x80", 1, "\x7f", 7, 0, 1},
  };
  for (const Case& c : cases) {
    // A literal such as "\xff\x00" becomes a one-byte std::string, because construction stops at
    // the zero. The second byte can still be read as the terminator that data() guarantees, so a
    // row may end in one zero byte but not have one in the middle.
    const auto* a = reinterpret_cast<const unsigned char*>(c.a.data());
    const auto* b = reinterpret_cast<const unsigned char*>(c.b.data());
    EXPECT_EQ(vh_compare_bits(a, c.bitsA, b, c.bitsB, c.offset), c.expected) << c.bitsA;
    EXPECT_EQ(vh_compare_bits(b, c.bitsB, a, c.bitsA, c.offset), -c.expected) << c.bitsA;
  }
}

TEST(KeyPartRoutines, CollatedThroughTheTable) {
  std::array<unsigned char, 256> table = upperCaseTable();
  EXPECT_EQ(callRoutine(&vh_compare_collated, "b", "B", table.data()), 0);
  EXPECT_EQ(callRoutine(&vh_compare_collated, "a", "B", table.data()), -1);
  EXPECT_EQ(callRoutine(&vh_compare_collated, "ab", "A", table.data()), 1);
  // 0xff maps to itself, 255, which is above 'Z' (90) only when the bytes are compared unsigned.
  EXPECT_EQ(callRoutine(&vh_compare_collated, "\xff", "z", table.data()), 1);
}

}  // namespace TALVANE_UNITY_ID
