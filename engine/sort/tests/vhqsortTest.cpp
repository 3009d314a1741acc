// The comparison sort kernels: runs of every shape come out ordered and whole, each class agrees
// with the comparison by keys, byte keys agree with GNU sort, and the class rules of variable
// and translated keys hold.
#include "engine/sort/vhqsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/Generic/Utilities/tests/OutsideFilter.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/tests/KeyTestRecords.h"

namespace TALVANE_UNITY_ID {

using Kernel = void (*)(KeyAddress*, int32_t, KeyCompareContext*);
using ClassCompare = int (*)(const unsigned char*, const unsigned char*, const KeyCompareContext*);

// Maps each byte to itself, so a key part read through this table must order exactly as its raw
// bytes do.
std::array<unsigned char, 256> identityTable() {
  std::array<unsigned char, 256> t{};
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach 256.
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  return t;
}

// Folds only a to z, for example 'b' (98) to 'B' (66); every other byte, those above 0x7F
// included, keeps its value. Two keys that differ only in ASCII case therefore compare equal
// through it.
std::array<unsigned char, 256> upperCaseTable() {
  std::array<unsigned char, 256> t = identityTable();
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  return t;
}

// Sorts a copy of the entries with the kernel; checks that it is a permutation of them and that
// neighbours are ordered by the class comparison and by the comparison by keys.
std::vector<KeyAddress> sortAndCheck(Kernel kernel, ClassCompare compare,
                                     const std::vector<KeyAddress>& input, KeyTestKey& key) {
  // The kernels sort in place, so they get a copy; callers pass the same unsorted input on to
  // further kernels.
  std::vector<KeyAddress> out = input;
  kernel(out.data(), static_cast<int32_t>(out.size()), &key.context);
  // Sorting the addresses themselves, not the records, keeps this check independent of the key. If
  // one record were lost and an equal one taken twice, the run would still look ordered, but the
  // two address lists would differ.
  std::vector<KeyAddress> a = input;
  std::vector<KeyAddress> b = out;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b) << "entries lost or duplicated";
  // Checking neighbours is enough because an order is transitive. Entries with equal keys may
  // stand either way round, so 0 passes as well as a negative result.
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_LE(compare(out[i - 1], out[i], &key.context), 0) << "class order at " << i;
    EXPECT_LE(vh_compare_records_by_keys(out[i - 1], out[i], &key.context), 0)
        << "key order at " << i;
    // Keeps one bad sort from printing thousands of messages. HasFailure covers the whole running
    // test, so after a failure in an earlier call this loop ends after its first pair.
    if (::testing::Test::HasFailure()) break;
  }
  return out;
}

// Writes the number with its high byte first, so that comparing the four bytes from the left
// orders them like the unsigned numbers: 258 becomes 00 00 01 02 and sorts after 255, which is 00
// 00 00 FF.
std::string fixedKey(uint32_t value) {
  std::string s(4, '\0');
  // The shift runs through 24, 16, 8 and 0, and the cast keeps the low eight bits of each result.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(value >> (24 - 8 * i));
  return s;
}

TEST(SortKernels, EmptyAndSingleRunsAreLeftAlone) {
  const Kernel kernels[] = {&vh_qsort_fixed_bytes, &vh_qsort_var_bytes, &vh_qsort_translated,
                            &vh_qsort_general};
  KeyTestRecords records;
  KeyAddress one = records.addLocated({"x"});
  // Runs of fewer than two entries have nothing to compare, so one key serves all four kernels,
  // whatever class of key each of them expects.
  KeyTestKey key({keyPart(kKeyLengthFirst16, 0, 0)});
  std::array<unsigned char, 256> table = identityTable();
  key.parts[0].parameter = table.data();
  for (Kernel kernel : kernels) {
    // With a count of 0 the address may be null, so a kernel must look at the count before it
    // reads an entry.
    kernel(nullptr, 0, &key.context);
    KeyAddress entry = one;
    kernel(&entry, 1, &key.context);
    EXPECT_EQ(entry, one);
  }
}

TEST(SortKernels, RunShapesComeOutOrdered) {
  struct Shape {
    const char* name;
    std::vector<uint32_t> keys;
  };
  std::vector<Shape> shapes;
  // Calls the value function once per entry, in order, with the index and the run length. Random
  // shapes are drawn here, once, so both directions below sort the same keys.
  auto add = [&](const char* name, int n, auto value) {
    Shape s{name, {}};
    for (int i = 0; i < n; ++i) s.keys.push_back(static_cast<uint32_t>(value(i, n)));
    shapes.push_back(std::move(s));
  };
  // A fixed seed gives the same sequence on every run, so a shape that fails can be reproduced.
  std::mt19937 random(7);
  add("reverse 11", 11, [](int i, int n) { return n - i; });
  add("reverse 12", 12, [](int i, int n) { return n - i; });
  add("ordered 100", 100, [](int i, int) { return i; });
  // Entries 0 to 88 hold 100 to 188 and entries 89 to 99 hold 0 to 10, so the run looks ordered
  // until its end, whose entries all belong at the front.
  add("ordered but last 11 smallest", 100, [](int i, int) { return i < 89 ? i + 100 : i - 89; });
  // The entries at multiples of 9 hold 1000, 991 and so on down to 901. They are larger than all
  // the others and descend among themselves, while the rest already ascend.
  add("ordered with 11 out of place", 100, [](int i, int) { return i % 9 == 0 ? 1000 - i : i; });
  add("all equal", 1000, [](int, int) { return 5; });
  add("two values", 1000, [&](int, int) { return random() % 2; });
  // Rises from 0 to 499, then falls from 501 to 1, so the values 1 to 499 each occur once on
  // either side.
  add("organ pipe", 1001, [](int i, int n) { return i < n / 2 ? i : n - i; });
  add("sawtooth", 1000, [](int i, int) { return i % 37; });
  add("reverse 5000", 5000, [](int i, int n) { return n - i; });
  add("random 20000", 20000, [&](int, int) { return random(); });
  // About 400 entries share each value, so most comparisons between neighbours in the result are
  // ties.
  add("few distinct 20000", 20000, [&](int, int) { return random() % 50; });

  for (bool descending : {false, true}) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(shape.name) + (descending ? " descending" : ""));
      KeyTestRecords records;
      std::vector<KeyAddress> entries;
      for (uint32_t k : shape.keys) entries.push_back(records.add(fixedKey(k) + "tail"));
      // One part (the memcmp path), then the same key as two parts (the general loop), then class 1.
      KeyTestKey one({keyPart(kKeyBytes, 0, 4, descending)});
      sortAndCheck(&vh_qsort_fixed_bytes, &vh_cmp_fixed_bytes, entries, one);
      // Parts of 1 and 3 bytes cover the same four bytes in the same direction, so the order
      // wanted is that of the single part.
      KeyTestKey two({keyPart(kKeyBytes, 0, 1, descending), keyPart(kKeyBytes, 1, 3, descending)});
      sortAndCheck(&vh_qsort_fixed_bytes, &vh_cmp_fixed_bytes, entries, two);
      KeyTestKey general({keyPart(kKeyBytesToEnd, 0, 4, descending)});
      sortAndCheck(&vh_qsort_general, &vh_cmp_general, entries, general);
    }
  }
}

TEST(SortKernels, OrderedRunKeepsItsEntries) {
  KeyTestRecords records;
  std::vector<KeyAddress> entries;
  for (uint32_t i = 0; i < 100; ++i) entries.push_back(records.add(fixedKey(i)));
  KeyTestKey key({keyPart(kKeyBytes, 0, 4)});
  // The keys 0 to 99 are all different, so only one order is right and the result can be compared
  // with the input address by address.
  EXPECT_EQ(sortAndCheck(&vh_qsort_fixed_bytes, &vh_cmp_fixed_bytes, entries, key), entries);
}

TEST(SortKernels, HiddenSequencePartMakesTheOrderTotal) {
  // Keys with many duplicates and an ascending hidden record number: exactly one order is right,
  // the stable order of the keys, whatever direction the hidden part claims.
  std::mt19937 random(11);
  KeyTestRecords records;
  std::vector<KeyAddress> entries;
  // Only 20 key values for 3000 records leave about 150 records to each value. The number in bytes
  // 4 to 7 rises with the position in the input, so among equal keys ascending numbers and input
  // order are the same thing.
  for (uint32_t i = 0; i < 3000; ++i)
    entries.push_back(records.add(fixedKey(random() % 20) + fixedKey(i)));
  // The last argument says that one part, the last, is hidden. The visible part descends while the
  // hidden number ascends, so reversing the whole order would not give the right result.
  KeyTestKey key({keyPart(kKeyBytes, 0, 4, true), keyPart(kKeyBytes, 4, 4)}, 1);
  std::vector<KeyAddress> expected = entries;
  std::stable_sort(expected.begin(), expected.end(), [&](KeyAddress a, KeyAddress b) {
    // Testing for less than 0 gives the strict order that stable_sort requires; accepting 0 as
    // well would call equal records smaller than each other.
    return vh_compare_records_by_keys(a, b, &key.context) < 0;
  });
  std::vector<KeyAddress> sorted = entries;
  vh_qsort_fixed_bytes(sorted.data(), static_cast<int32_t>(sorted.size()), &key.context);
  EXPECT_EQ(sorted, expected);
  // Starts again from the unsorted entries, so the general kernel has to find the order by itself.
  sorted = entries;
  vh_qsort_general(sorted.data(), static_cast<int32_t>(sorted.size()), &key.context);
  EXPECT_EQ(sorted, expected);
}

// Key bytes of the printable alphabet and a few bytes above 0x7F, no blank (GNU sort's field
// separator) and no newline.
std::string randomBytes(std::mt19937& random, size_t n) {
  // The bytes from 0x80 up are negative as signed chars, so a kernel that compared bytes as signed
  // would misplace them. A hex escape takes in every hex digit after it, so a digit or a letter
  // from a to f must not be added directly behind one of them.
  static const std::string alphabet = "ABCabc019~!\x80\x9f\xc3\xff";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
  return s;
}

TEST(SortKernels, BucketSizedRunsOrderByTheWholeKeyWhateverItsFirstEightBytesSay) {
  // Runs of a distribution bucket's size, whose first parts are shorter than, as long as and
  // longer than eight bytes; many records share their first eight bytes and differ only after
  // them or in a later part, and a hidden record number makes one order right: the stable order
  // by the comparison by keys. A record ends with its first part where the part is last.
  struct Case {
    const char* name;
    std::vector<KeyPart> parts;
    // Number of hidden parts at the end of the key. It also decides which records the case sorts
    // and how strictly the result is checked.
    int16_t hidden;
  };
  const Case cases[] = {
      {"1 byte", {keyPart(kKeyBytes, 0, 1)}, 0},
      {"3 bytes ending the record", {keyPart(kKeyBytes, 9, 3)}, 0},
      {"7 bytes descending", {keyPart(kKeyBytes, 2, 7, true)}, 0},
      {"8 bytes", {keyPart(kKeyBytes, 0, 8)}, 0},
      {"8 bytes descending", {keyPart(kKeyBytes, 1, 8, true)}, 0},
      {"12 bytes", {keyPart(kKeyBytes, 0, 12)}, 0},
      {"12 bytes descending", {keyPart(kKeyBytes, 0, 12, true)}, 0},
      {"5 bytes then 4 descending, hidden number",
       {keyPart(kKeyBytes, 0, 5), keyPart(kKeyBytes, 5, 4, true), keyPart(kKeyBytes, 12, 4)},
       1},
      {"10 bytes descending then 2, hidden number",
       {keyPart(kKeyBytes, 0, 10, true), keyPart(kKeyBytes, 10, 2), keyPart(kKeyBytes, 12, 4)},
       1},
  };
  std::mt19937 random(13);
  for (int32_t count : {2, 11, 12, 113, 2047, 2048, 2049}) {
    KeyTestRecords records;
    std::vector<KeyAddress> entries;
    std::vector<KeyAddress> shortRecords;
    // A record is one of two letters, six equal bytes, one byte from 0x7F to 0x81 and four random
    // bytes. That makes 2 * 2 * 3 = 12 different beginnings of eight bytes, so 2048 records share
    // each of them about 170 times. Bytes 1 to 7 also take values on both sides of 0x80, where
    // signed and unsigned order differ.
    for (int32_t i = 0; i < count; ++i) {
      // Few distinct first eight bytes; the bytes after them, of few values too.
      std::string data = std::string(1, static_cast<char>('A' + random() % 2)) +
                         std::string(6, static_cast<char>(random() % 2 == 0 ? 0x00 : 0xff)) +
                         std::string(1, static_cast<char>(0x7f + random() % 3));
      data += randomBytes(random, 4);
      shortRecords.push_back(records.add(data));
      // Adds the record number as bytes 12 to 15, which is where the hidden parts of the cases
      // above read it.
      entries.push_back(records.add(data + fixedKey(static_cast<uint32_t>(i))));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " entries");
      // The key takes its parts by move, while the cases are const and are needed again for the
      // next count.
      std::vector<KeyPart> parts = c.parts;
      KeyTestKey key(std::move(parts), c.hidden);
      // Without a hidden number the records are 12 bytes long, so the parts that reach byte 11 end
      // together with the record.
      const std::vector<KeyAddress>& run = c.hidden != 0 ? entries : shortRecords;
      std::vector<KeyAddress> sorted = run;
      vh_qsort_fixed_bytes(sorted.data(), count, &key.context);
      if (c.hidden != 0) {
        std::vector<KeyAddress> expected = run;
        std::stable_sort(expected.begin(), expected.end(), [&](KeyAddress a, KeyAddress b) {
          return vh_compare_records_by_keys(a, b, &key.context) < 0;
        });
        EXPECT_EQ(sorted, expected);
      } else {
        // Records equal in all parts may come out in either order here, so no single result can be
        // expected; only the order and the completeness of the run are checked.
        sortAndCheck(&vh_qsort_fixed_bytes, &vh_cmp_fixed_bytes, run, key);
      }
    }
  }
}

TEST(SortKernels, ByteKeysAgreeWithGnuSort) {
  struct Case {
    std::vector<KeyPart> parts;
    std::string gnuKeys;
  };
  // GNU sort counts characters from 1 and includes the end position: offset 2 with length 6 covers
  // bytes 2 to 7, written as 1.3,1.8. A trailing r reverses that one key, like a descending part.
  const Case cases[] = {
      {{keyPart(kKeyBytes, 2, 6)}, "-k1.3,1.8"},
      {{keyPart(kKeyBytes, 0, 2), keyPart(kKeyBytes, 5, 3, true)}, "-k1.1,1.2 -k1.6,1.8r"},
      {{keyPart(kKeyBytes, 0, 10, true)}, "-k1,1r"},
  };
  std::mt19937 random(3);
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) lines.push_back(randomBytes(random, 10));
  std::vector<unsigned char> input;
  for (const std::string& line : lines) {
    input.insert(input.end(), line.begin(), line.end());
    input.push_back('\n');
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gnuKeys);
    // The C locale makes sort compare plain unsigned bytes, and -s turns off its last comparison
    // of whole lines, so only the given keys decide.
    std::vector<unsigned char> output = runOutsideFilter("LC_ALL=C sort -s " + c.gnuKeys, input);
    // The loop over the output reads records at steps of 11 bytes, so output of another size must
    // end the test before it.
    ASSERT_EQ(output.size(), input.size());
    std::vector<KeyPart> parts = c.parts;
    KeyTestKey key(std::move(parts));
    // Cuts out just the key bytes, part after part. Sort keeps equal lines in input order and the
    // kernels need not, so whole records could differ where both orders are right.
    auto projection = [&](const unsigned char* record) {
      std::string k;
      for (const KeyPart& p : key.parts) k.append(reinterpret_cast<const char*>(record) + p.offset, p.length);
      return k;
    };
    std::vector<std::string> expected;
    // Each line is 10 bytes and a newline, hence the step of 11.
    for (size_t at = 0; at < output.size(); at += 11) expected.push_back(projection(&output[at]));
    KeyTestRecords records;
    std::vector<KeyAddress> entries;
    for (const std::string& line : lines) entries.push_back(records.add(line));
    for (Kernel kernel : {&vh_qsort_fixed_bytes, &vh_qsort_general}) {
      std::vector<KeyAddress> sorted = entries;
      kernel(sorted.data(), static_cast<int32_t>(sorted.size()), &key.context);
      std::vector<std::string> got;
      for (KeyAddress e : sorted) got.push_back(projection(e));
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(SortKernels, VariableBytesClassRules) {
  struct Case {
    int16_t kind;
    std::vector<std::string> input;
    std::vector<std::string> expected;
  };
  // Length-first keys order by length before content, so "B" precedes "AA" and "ZZ" precedes
  // "AAA". Located keys order by content, and a value precedes the same value with zero bytes
  // after it: "A", then "A" with two zeros, then "A" with 0x01.
  const Case cases[] = {
      {kKeyLengthFirst16, {"AA", "B"}, {"B", "AA"}},
      {kKeyLocated16, {"B", "AA"}, {"AA", "B"}},
      {kKeyLengthFirst16, {"ZZZ", "A", "", "AAA", "ZZ"}, {"", "A", "ZZ", "AAA", "ZZZ"}},
      {kKeyLocated16,
       {"A\x01", "A", "", std::string("A\0\0", 3), "B"},
       {"", "A", std::string("A\0\0", 3), "A\x01", "B"}},
  };
  for (const Case& c : cases) {
    KeyTestKey key({keyPart(c.kind, 0, c.kind == kKeyLengthFirst16 ? 0 : -1)}, 0, 0);
    KeyTestRecords records;
    std::vector<KeyAddress> entries;
    for (const std::string& v : c.input) entries.push_back(records.addLocated({v}));
    vh_qsort_var_bytes(entries.data(), static_cast<int32_t>(entries.size()), &key.context);
    std::vector<std::string> got;
    for (KeyAddress e : entries) {
      // The value is read back with its length, because as plain C strings "A" and "A" followed by
      // zeros would look alike.
      VhVarValue v = vh_var16_value(e, &key.parts[0], &key.context);
      got.emplace_back(reinterpret_cast<const char*>(v.data), v.length);
    }
    EXPECT_EQ(got, c.expected) << c.kind;
  }
}

TEST(SortKernels, RandomVariableKeysFollowTheClassRulesAndTheKeyOrder) {
  std::mt19937 random(5);
  // The key parts hold bare pointers to these tables, so the tables must outlive every sort that
  // uses them.
  std::array<unsigned char, 256> identity = identityTable();
  std::array<unsigned char, 256> upper = upperCaseTable();
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden part" : "no hidden part");
    KeyTestRecords records;
    std::vector<KeyAddress> entries;
    for (uint32_t i = 0; i < 3000; ++i) {
      std::string a = randomBytes(random, random() % 4);
      // Up to two zero bytes in front of up to two others also give values that are empty or made
      // of zeros alone, where content and length have to be told apart.
      std::string b = std::string(random() % 3, '\0') + randomBytes(random, random() % 3);
      entries.push_back(records.addLocated({a, b}, false, hidden ? fixedKey(i) : std::string()));
    }
    std::vector<KeyPart> parts = {keyPart(kKeyLengthFirst16, 0, 0),
                                  keyPart(kKeyLocated16, 4, -1, true)};
    // The two located values take bytes 0 to 3 and 4 to 7 of the record, so the number starts at
    // byte 8.
    if (hidden) parts.push_back(keyPart(kKeyBytes, 8, 4, true));
    KeyTestKey key(std::move(parts), hidden ? 1 : 0, 0);
    sortAndCheck(&vh_qsort_var_bytes, &vh_cmp_var_bytes, entries, key);
    // The same key read through tables (class 4): kind 22 with the collated routine and the
    // upper-case table in place of the second part.
    key.parts[0].parameter = identity.data();
    // The parts are changed in place, so the variable-bytes check has to come first; from here on
    // the second part is compared by its routine and ignores ASCII case.
    key.parts[1].kind = kKeyRoutine16;
    key.parts[1].routine = &vh_compare_collated;
    key.parts[1].parameter = upper.data();
    sortAndCheck(&vh_qsort_translated, &vh_cmp_translated, entries, key);
    sortAndCheck(&vh_qsort_general, &vh_cmp_general, entries, key);
  }
}

TEST(SortKernels, TranslatedFixedKeys) {
  std::array<unsigned char, 256> upper = upperCaseTable();
  std::array<unsigned char, 256> identity = identityTable();
  KeyTestKey key({keyPart(kKeyRoutineFixed, 0, 1)});
  key.parts[0].routine = &vh_compare_collated;
  key.parts[0].parameter = upper.data();
  // The mixed key below sets 1 as well although its parts are 3 bytes long, so this value is not
  // the length of a part.
  key.context.fixedLength = 1;
  KeyTestRecords records;
  KeyAddress lowerB = records.add("b");
  KeyAddress upperB = records.add("B");
  KeyAddress lowerA = records.add("a");
  EXPECT_EQ(vh_cmp_translated(lowerB, upperB, &key.context), 0);
  // As raw bytes 'B' (0x42) already precedes 'a' (0x61), so the kernel swaps the two only if it
  // compares them through the table.
  std::vector<KeyAddress> entries = {upperB, lowerA};
  vh_qsort_translated(entries.data(), 2, &key.context);
  EXPECT_EQ(entries, (std::vector<KeyAddress>{lowerA, upperB}));

  // Random records: a case-blind first part and a plain descending second part (class 5).
  std::mt19937 random(9);
  std::vector<KeyAddress> many;
  for (int i = 0; i < 5000; ++i) many.push_back(records.add(randomBytes(random, 6)));
  KeyTestKey mixed({keyPart(kKeyRoutineFixed, 0, 3), keyPart(kKeyBytes, 3, 3, true)});
  mixed.parts[0].routine = &vh_compare_collated;
  mixed.parts[0].parameter = upper.data();
  // The plain part gets the identity table, which leaves its raw byte order unchanged.
  mixed.parts[1].parameter = identity.data();
  mixed.context.fixedLength = 1;
  sortAndCheck(&vh_qsort_translated, &vh_cmp_translated, many, mixed);
  sortAndCheck(&vh_qsort_general, &vh_cmp_general, many, mixed);
}

TEST(SortKernels, GeneralKeysOfMixedKinds) {
  // Byte 0 null indicator of part 1; part 1 a signed byte at 1 (descending); part 2 an unsigned
  // byte at 2; part 3 bytes to the end from 3, at most 5, pad blank.
  std::mt19937 random(13);
  KeyTestRecords records;
  std::vector<KeyAddress> entries;
  for (int i = 0; i < 5000; ++i) {
    std::string r;
    r += static_cast<char>(random() % 4 == 0 ? 0 : 1 + random() % 255);
    // Gives 126 to 130, which as signed bytes are 126, 127, -128, -127 and -126, so signed and
    // unsigned comparison disagree.
    r += static_cast<char>(random() % 5 + 126);
    // Gives 254, 255 and, by wrapping, 0. Unsigned, 0 is the lowest of them; signed, it would be
    // the highest.
    r += static_cast<char>(random() % 3 + 254);
    // Up to three bytes and up to two blanks stay within the limit of 5, and some records differ
    // only in their trailing blanks.
    r += randomBytes(random, random() % 4) + std::string(random() % 3, ' ');
    entries.push_back(records.add(std::string("#") + r));
  }
  // The offsets are one higher than in the layout above because each record starts with '#'; the
  // null indicator is therefore byte 1.
  std::vector<KeyPart> parts = {keyPart(kKeySignedByte, 2, 1, true), keyPart(kKeyUnsignedByte, 3, 1),
                                keyPart(kKeyBytesToEnd, 4, 5)};
  parts[0].nullIndicatorKind = 1;
  parts[0].nullIndicatorOffset = 1;
  KeyTestKey key(std::move(parts));
  std::vector<KeyAddress> sorted = sortAndCheck(&vh_qsort_general, &vh_cmp_general, entries, key);
  // Nulls of the descending first part come last.
  EXPECT_EQ(sorted.back()[1], 0) << "a descending part puts its nulls last";
  EXPECT_NE(sorted.front()[1], 0);
}

TEST(SortKernels, ClassComparisonsRefineTheComparisonByKeys) {
  // Where the comparison by keys orders two records, every class comparison orders them alike.
  std::mt19937 random(17);
  KeyTestRecords records;
  std::vector<KeyAddress> fixed;
  std::vector<KeyAddress> located;
  for (int i = 0; i < 400; ++i) {
    fixed.push_back(records.add(randomBytes(random, 8)));
    // Some values end in a zero byte, so pairs occur that differ only in such a byte.
    located.push_back(records.addLocated({randomBytes(random, random() % 3) + std::string(random() % 2, '\0')}));
  }
  KeyTestKey fixedKey2({keyPart(kKeyBytes, 0, 3), keyPart(kKeyBytes, 3, 5, true)});
  KeyTestKey padded({keyPart(kKeyLocated16, 0, -1)}, 0, 0);
  KeyTestKey lengthFirst({keyPart(kKeyLengthFirst16, 0, 0, true)}, 0, 0);
  struct Case {
    ClassCompare compare;
    const std::vector<KeyAddress>* records;
    KeyTestKey* key;
  };
  const Case cases[] = {{&vh_cmp_fixed_bytes, &fixed, &fixedKey2},
                        {&vh_cmp_general, &fixed, &fixedKey2},
                        {&vh_cmp_var_bytes, &located, &padded},
                        {&vh_cmp_var_bytes, &located, &lengthFirst}};
  for (const Case& c : cases) {
    for (KeyAddress a : *c.records) {
      // Pairing each record with the first 50 keeps a case to 20000 comparisons.
      for (size_t j = 0; j < 50; ++j) {
        KeyAddress b = (*c.records)[j];
        int reference = signOf(vh_compare_records_by_keys(a, b, &c.key->context));
        // Where the comparison by keys finds a tie, a class comparison may still choose an order,
        // so those pairs prove nothing and are skipped.
        if (reference != 0) {
          // Two comparisons may return different magnitudes for the same order, so only the signs
          // are matched.
          ASSERT_EQ(signOf(c.compare(a, b, &c.key->context)), reference);
        }
      }
    }
  }
}

// A run another thread asked to stop ends its sort of keys compared through routines with QUIT
// (77), its entries permuted but whole; cleared, the same kernel sorts them.
TEST(SortKernels, StopRequestEndsTheGeneralSort) {
  KeyTestRecords records;
  std::vector<KeyAddress> entries;
  // 5003 is a prime that does not divide 7919, so the 5000 keys are all different and well
  // scattered: 0, 2916, 829 and so on.
  for (uint32_t i = 0; i < 5000; ++i) entries.push_back(records.add(fixedKey(i * 7919 % 5003)));
  KeyTestKey key({keyPart(kKeyBytesToEnd, 0, 4)});
  // A reference, so that setting it changes the context itself and not a copy.
  int32_t& stop = vhctx()->stopRequested;
  std::vector<KeyAddress> sorted = entries;
  stop = 1;
  ErrorFrame frame{};
  int caught = 0;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [&] { vh_qsort_general(sorted.data(), static_cast<int32_t>(sorted.size()), &key.context); },
      [&] {
        // Taking the message makes this code its owner, so the number is read before the chain is
        // freed. A result of 0 would mean that no error arrived, and -1 one without a message.
        MessageRecord* pending = vhmsg_take_pending();
        caught = pending != nullptr ? pending->number : -1;
        vhmsg_free_chain(pending);
      });
  // The flag stays set until it is cleared, and would otherwise end the sort below as well.
  stop = 0;
  EXPECT_EQ(caught, 77);
  EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), entries.begin()));
  sortAndCheck(&vh_qsort_general, &vh_cmp_general, entries, key);
}

}  // namespace TALVANE_UNITY_ID
