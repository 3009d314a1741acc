/*
 * Exercises the in-memory sort at three levels: the classification of a key by vh_key_class, the
 * distribution sort with its fallback to the kernels, and the load and duplicate-removal calls
 * around them. A typical test builds a KeySetup, obtains a distribution state for its context,
 * fills Records with numbered entries, sorts the entry addresses in place and then inspects both
 * the order and the state. The state shows which path ran, since the order alone would be the same
 * on either path. The environment variables and the global allocator table are shared by all
 * tests, so they have to be set before the sort runs and put back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/tests/InmemSortRecords.h"
#include "engine/sort/vhdasrsa.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhrsa.h"

namespace TALVANE_UNITY_ID {

using namespace inmem_test;

class InmemSort : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // Values exported by the shell that runs the tests would change the bucket sizes; unset, the
    // defaults of 32 and 2048 apply.
    unsetenv("VARNHOLT_MAX_INSERTION_SIZE");
    unsetenv("VARNHOLT_MAX_BUCKET_SIZE");
    saved_ = vh_dsort_allocators;
    // Performance warnings reported at once into the return records.
    vhmsgctl_warning_channel()->performance = 0;
  }
  void TearDown() override {
    // Several tests leave a failing allocator installed when they end. Restoring here also covers
    // a test that returns early through an ASSERT.
    vh_dsort_allocators = saved_;
    InvocationTest::TearDown();
  }
  DsortAllocators saved_{};
};

// Draws one generator value per character, so a fixed seed gives the same keys on each run. The
// alphabet must not be empty when length is positive, because its size is the divisor; a length of
// zero gives an empty key.
std::string randomKey(std::mt19937& rng, int length, const std::string& alphabet) {
  std::string key;
  for (int i = 0; i < length; ++i) key += alphabet[rng() % alphabet.size()];
  return key;
}

// Sorting through vh_sort_load on a memory load.
struct Load {
  // Holds raw pointers to the entries and the context, so neither may go away, and the vector may
  // not grow, between construction and the call of vh_sort_load.
  RecordStorageArea area{};
  Load(std::vector<KeyAddress>& entries, KeyCompareContext* context, int32_t shortest,
       bool nullKeys) {
    area.tableStart = entries.data();
    area.entryCount = static_cast<int32_t>(entries.size());
    area.shortestRecord = shortest;
    area.nullKeyFlag = nullKeys ? 1 : 0;
    area.keyWorkContext = context;
  }
};

TEST_F(InmemSort, KeyClassFollowsTheConsideredParts) {
  // Compared by address below, to tell a collated part's own table from the identity table.
  static const unsigned char kTable[256] = {};
  struct Case {
    const char* what;
    std::vector<int16_t> kinds;
    // With a count of 1 the last part is ignored: kinds 24 and 0 give class 3, just as 24 alone
    // does. A count of 2 drops nothing, and the mix of 24 and 0 then gives class 1.
    int16_t hidden;
    int32_t nullable;
    uint8_t pad;
    bool collated;  // kinds 22 and 26 use the collating-table routine
    int expected;
  };
  const Case cases[] = {
      {"fixed bytes", {0, 0}, 0, 0, 0, false, 2},
      {"nullable fixed bytes", {0, 0}, 0, 1, 0, false, 1},
      {"kind 24", {24}, 0, 0, 0, false, 3},
      {"kind 21, pad 0", {21, 24}, 0, 0, 0, false, 3},
      {"kind 21, pad blank", {21}, 0, 0, ' ', false, 1},
      {"plain and collated variable", {24, 22}, 0, 0, 0, true, 4},
      {"kind 22, other routine", {22}, 0, 0, 0, false, 1},
      {"bytes and collated fixed", {0, 26}, 0, 0, 0, true, 5},
      {"kind 17", {0, 17}, 0, 0, 0, false, 1},
      {"hidden count 1 leaves the last part out", {24, 0}, 1, 0, 0, false, 3},
      {"hidden count 2 keeps every part", {24, 0, 0}, 2, 0, 0, false, 1},
      {"only the hidden part", {0}, 1, 0, 0, false, 2},
  };
  for (const Case& c : cases) {
    std::vector<KeyPart> parts(c.kinds.size());
    for (size_t i = 0; i < parts.size(); ++i) {
      parts[i].kind = c.kinds[i];
      parts[i].length = 4;
      // Plain parts keep an empty parameter here, so a table found in one after the call must have
      // been put there by vh_key_class.
      if (c.collated && (c.kinds[i] == 22 || c.kinds[i] == 26)) {
        parts[i].routine = vh_compare_collated;
        parts[i].parameter = const_cast<unsigned char*>(kTable);
      }
    }
    KeyDescList keys{c.pad, static_cast<int16_t>(parts.size()), c.hidden, c.nullable, parts.data()};
    EXPECT_EQ(vh_key_class(&keys), c.expected) << c.what;
    // Classes 4 and 5 are the mixed ones, where one comparison reads all parts through a table; a
    // part left without one would be read through a null pointer.
    if (c.expected >= 4) {
      // Plain parts read through the identity table; collated parts keep their own table.
      for (const KeyPart& part : parts) {
        const auto* table = static_cast<const unsigned char*>(part.parameter);
        ASSERT_NE(table, nullptr) << c.what;
        if (table != kTable) {
          EXPECT_EQ(table['a'], 'a') << c.what;
        }
      }
    }
  }
}

// Stable order of every layout and setting, checked against LC_ALL=C sort -s on the same keys.
TEST_F(InmemSort, OrderMatchesGnuSortForEverySettingAndKeyShape) {
  struct Setting {
    const char* insertion;
    const char* bucket;
  };
  // A null entry leaves the default in force. The others push the limits: 5000 with 100 is cut to
  // an insertion limit of 99, while 0 with 2 and 1 with 1 leave almost nothing to the small-bucket
  // sorts.
  const Setting settings[] = {
      {nullptr, nullptr}, {"5000", "100"}, {"0", "2"}, {"1", "1"}, {"3", "8"},
  };
  struct Shape {
    const char* name;
    std::string prefix;
    std::string alphabet;
  };
  // Few distinct keys make many ties, which is what tests stability. In a fixed form PREFIX leaves
  // four letters of A or B, so 3000 records share at most 16 keys. EQUALEQUAL already fills the
  // ten bytes, so fixed keys are identical, while variable ones are 12 to 16 letters long and
  // differ in length alone.
  const Shape shapes[] = {
      {"random, few letters", "", "ABCD"},
      {"random", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
      {"common prefix", "PREFIX", "AB"},
      {"all equal", "EQUALEQUAL", "E"},
  };
  struct Form {
    const char* name;
    Layout layout;
    int16_t kind;
    bool descending;
    const char* gnuOptions;
  };
  const Form forms[] = {
      {"fixed ascending", Layout::kFixed, kKeyBytes, false, ""},
      {"fixed descending", Layout::kFixed, kKeyBytes, true, "-r"},
      {"variable (kind 21, pad 0)", Layout::kVar16, kKeyLocated16, false, ""},
      {"variable descending", Layout::kVar16, kKeyLocated16, true, "-r"},
      {"translated (case folded)", Layout::kTranslated, kKeyRoutineFixed, false, "-f"},
      {"variable 32-bit (class 1)", Layout::kVar32, kKeyLocated32, false, ""},
      {"located in the key area", Layout::kArea32, kKeyLocated32, false, ""},
      {"located in the key area, descending", Layout::kArea32, kKeyLocated32, true, "-r"},
  };
  // Folds lower case to upper as the -f option does, so 'a' (97) becomes 65. Keys that differ in
  // case alone then tie and must stay in input order.
  unsigned char fold[256];
  for (int i = 0; i < 256; ++i)
    fold[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);

  for (const Setting& s : settings) {
    // Both variables must be in place before the state is made and the sort runs; they go back
    // when the scope of this setting ends.
    ScopedEnv insertion("VARNHOLT_MAX_INSERTION_SIZE", s.insertion);
    ScopedEnv bucket("VARNHOLT_MAX_BUCKET_SIZE", s.bucket);
    for (const Shape& shape : shapes) {
      for (const Form& form : forms) {
        const std::string what = std::string(form.name) + ", " + shape.name + ", settings " +
                                 (s.insertion ? s.insertion : "-") + "/" +
                                 (s.bucket ? s.bucket : "-");
        KeySetup setup(form.layout, form.kind, form.descending);
        if (form.layout == Layout::kTranslated) {
          setup.parts[0].routine = vh_compare_collated;
          setup.parts[0].parameter = fold;
        }
        // Passing the address of a null pointer yields a state of its own instead of the
        // invocation's. Each combination therefore starts without tables, and a non-null buckets
        // pointer later is proof about this run.
        DistributionSortState* state = nullptr;
        vh_dsort_state_get(&state, &setup.context);
        Records records;
        std::mt19937 rng(7);
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
          int length = 10;
          if (form.layout == Layout::kVar16 || form.layout == Layout::kVar32 ||
              form.layout == Layout::kArea32) {
            // Two to six letters follow the prefix, so some keys are leading parts of others and
            // the rule for keys of unequal length is tested too.
            length = static_cast<int>(shape.prefix.size()) + 2 + static_cast<int>(rng() % 5);
          }
          std::string key =
              shape.prefix +
              randomKey(rng, length - static_cast<int>(shape.prefix.size()), shape.alphabet);
          records.add(setup.record(key, static_cast<uint32_t>(i)), setup.keyAt());
        }
        // Must be taken before the sort, which rearranges the entries in place.
        const std::vector<std::string> expected =
            gnuSort(lines(setup, records.entries), form.gnuOptions);
        vh_inmem_sort(records.entries.data(), n, &setup.context);
        EXPECT_EQ(lines(setup, records.entries), expected) << what;
        // A memory failure would clear this flag and the kernels would still deliver the right
        // order, so the order check alone would not notice.
        EXPECT_EQ(state->enabled, 1u) << what;
        // Runs whose letters are all equal are left out, as they are not required to reach the
        // point where tables are made.
        if (form.layout == Layout::kArea32 && shape.alphabet.size() > 1) {
          EXPECT_NE(state->buckets, nullptr) << what << ": the distribution sort took the run";
        }
      }
    }
  }
}

TEST_F(InmemSort, LargestInsertionBucketIsBelowTheKernelBucket) {
  struct Case {
    const char* insertion;
    const char* bucket;
    int32_t maxInsertion;
    int32_t maxKernel;
  };
  // The insertion limit has to stay below the bucket limit: 5000 against 100 becomes 99. A text
  // that is not a number, such as x7, counts as unset and gives 32.
  const Case cases[] = {
      {nullptr, nullptr, 32, 2048},
      {"5000", "100", 99, 100},
      {"10", nullptr, 10, 2048},
      {"x7", "64", 32, 64},
  };
  for (const Case& c : cases) {
    ScopedEnv insertion("VARNHOLT_MAX_INSERTION_SIZE", c.insertion);
    ScopedEnv bucket("VARNHOLT_MAX_BUCKET_SIZE", c.bucket);
    KeySetup setup(Layout::kFixed, kKeyBytes, false);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    // The limits are checked after this call, which must happen while the two variables are still
    // set.
    vh_dsort_prepare(16, state);
    EXPECT_EQ(state->maxInsertion, c.maxInsertion);
    EXPECT_EQ(state->maxKernelBucket, c.maxKernel);
  }
}

TEST_F(InmemSort, NullKeysComeFirstAscendingAndLastDescending) {
  for (bool descending : {false, true}) {
    KeySetup setup(Layout::kNullable, kKeyBytes, descending);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    std::mt19937 rng(3);
    for (int i = 0; i < 100; ++i) {
      // Entries 3, 13, up to 93 get null keys: ten of the hundred, spread through the input so
      // that they have to be gathered.
      records.add(
          setup.record(randomKey(rng, 10, "ABCDEFGH"), static_cast<uint32_t>(i), i % 10 == 3));
    }
    Load load(records.entries, &setup.context, 15, true);
    vh_sort_load(&load.area);
    ASSERT_EQ(records.entries.size(), 100u);
    const size_t nullStart = descending ? 90 : 0;
    for (size_t i = 0; i < 100; ++i) {
      // The byte after the ten key bytes is the null indicator; zero marks a null key.
      const bool isNull = records.entries[i][10] == 0;
      EXPECT_EQ(isNull, i >= nullStart && i < nullStart + 10) << i << " descending " << descending;
    }
    for (size_t i = 1; i < 100; ++i) {
      // Comparing both parts includes the hidden sequence number, so the strict result also proves
      // that null keys and other ties stand in input order.
      EXPECT_LT(vh_compare_key_parts(records.entries[i - 1], records.entries[i], &setup.context, 2),
                0)
          << i << " descending " << descending;
    }
    EXPECT_NE(state->buckets, nullptr) << "the 90 others went through the distribution sort";
  }
}

TEST_F(InmemSort, LoadWithoutNullKeysClearsTheNullablePartCountAndRetypesParts) {
  KeySetup setup(Layout::kNullable, kKeyBytes, false);
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  Records records;
  std::mt19937 rng(5);
  for (int i = 0; i < 50; ++i) records.add(setup.record(randomKey(rng, 10, "AB"), i));
  // The load is told that the shortest record has 15 bytes, more than the ten of the key. No key
  // can then run past its record, which fits the change to kKeyBytes expected below.
  setup.parts[0].kind = kKeyBytesToEnd;
  Load load(records.entries, &setup.context, 15, false);
  vh_sort_load(&load.area);
  EXPECT_EQ(setup.keys.nullablePartCount, 0);
  EXPECT_EQ(setup.parts[0].kind, kKeyBytes);
  for (size_t i = 1; i < records.entries.size(); ++i) {
    EXPECT_LT(vh_compare_key_parts(records.entries[i - 1], records.entries[i], &setup.context, 2),
              0);
  }
}

// Which path sorts a run: the distribution sort makes its tables, the kernel does not.
TEST_F(InmemSort, SmallRunsAndShortPrefixesGoToTheKernel) {
  struct Case {
    const char* what;
    int n;
    int differing;  // the byte position where keys differ
    int parts;      // 1: no hidden part
    bool distributed;
  };
  // Sixteen entries are the least that the distribution sort takes here. In the last case seven of
  // the eight key bytes are common, so only one is left to distribute on and the kernel does the
  // work.
  const Case cases[] = {
      {"15 entries", 15, 0, 2, false},
      {"16 entries differing in the first byte", 16, 0, 2, true},
      {"16 entries differing only in the last byte", 16, 7, 2, false},
  };
  for (const Case& c : cases) {
    KeySetup setup(Layout::kFixed, kKeyBytes, false, 8);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    for (int i = 0; i < c.n; ++i) {
      std::string key(8, 'K');
      // Counts down from 'z', so the keys are distinct and the input is in exactly reverse order;
      // no case can pass by leaving the run alone.
      key[c.differing] = static_cast<char>('z' - i);
      records.add(setup.record(key, i));
    }
    vh_inmem_sort(records.entries.data(), c.n, &setup.context);
    EXPECT_EQ(state->buckets != nullptr, c.distributed) << c.what;
    for (int i = 1; i < c.n; ++i) {
      EXPECT_LT(vh_compare_key_parts(records.entries[i - 1], records.entries[i], &setup.context, 2),
                0)
          << c.what;
    }
  }
}

// A true answer from vh_dsort_try means that nothing is left to sort. That holds for equal keys of
// one part, but not with a hidden part, whose sequence numbers run here from 39 down to 0 and
// still need sorting.
TEST_F(InmemSort, AllEqualSinglePartKeysCountAsSorted) {
  for (int16_t parts : {1, 2}) {
    KeySetup setup(Layout::kFixed, kKeyBytes, false, 8);
    setup.keys.partCount = parts;
    setup.keys.hiddenPartCount = parts == 2 ? 1 : 0;
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    for (int i = 0; i < 40; ++i) records.add(setup.record("SAMESAME", 39 - i));
    // Copies the addresses, not the records, so the later comparison checks the position of each
    // entry.
    const std::vector<KeyAddress> before = records.entries;
    const int keyClass = vh_key_class(&setup.keys);
    const bool taken = vh_dsort_try(records.entries.data(), 40, &setup.context, keyClass);
    EXPECT_EQ(taken, parts == 1);
    EXPECT_EQ(records.entries, before) << "the run keeps its order either way";
  }
}

TEST_F(InmemSort, RemoveEqualKeysKeepsTheFirstOfEveryGroup) {
  KeySetup setup(Layout::kFixed, kKeyBytes, false, 1);
  struct Case {
    std::string keys;
    std::string kept;
  };
  // Equal keys stand side by side in each case, as they do after a sort. The empty case passes a
  // count of zero.
  const Case cases[] = {{"AABBBC", "ABC"}, {"A", "A"}, {"", ""}, {"ABC", "ABC"}, {"CCCC", "C"}};
  for (const Case& c : cases) {
    Records records;
    for (size_t i = 0; i < c.keys.size(); ++i)
      records.add(setup.record(std::string(1, c.keys[i]), i));
    int32_t count = static_cast<int32_t>(c.keys.size());
    // The count goes in as the number of entries and comes back as the number kept: AABBBC goes in
    // as 6 and returns 3, with the records numbered 0, 2 and 5 at the front.
    vh_remove_equal_keys(records.entries.data(), &count, &setup.context);
    std::string kept;
    for (int32_t i = 0; i < count; ++i) kept += setup.keyOf(records.entries[i]);
    EXPECT_EQ(kept, c.kept) << c.keys;
    // The first of each group is kept (the lowest sequence number).
    for (int32_t i = 0; i < count; ++i) {
      // The sequence number is the position in the input string, so find, which gives the first
      // occurrence of the letter, names the record that must survive.
      EXPECT_EQ(setup.seqOf(records.entries[i]), c.keys.find(kept[i])) << c.keys;
    }
  }
}

TEST_F(InmemSort, StateIsMadeOnceAndTheInvocationKeepsItsOwn) {
  KeySetup setup(Layout::kVar16, kKeyLengthFirst16, false);
  // A null first argument asks for the invocation's own state, which is made on the first call and
  // found again on the next. It is also hung into the key context, where the sort looks for it.
  DistributionSortState* mine = vh_dsort_state_get(nullptr, &setup.context);
  EXPECT_EQ(mine, vhctx()->dsortState);
  EXPECT_EQ(setup.context.dsort, mine);
  EXPECT_EQ(mine->enabled, 1u);
  EXPECT_EQ(mine->lengthFirst, 1);
  EXPECT_EQ(vh_dsort_state_get(nullptr, &setup.context), mine);
  // A caller that passes its own pointer gets a separate state, and the context then refers to
  // that one.
  DistributionSortState* worker = nullptr;
  EXPECT_NE(vh_dsort_state_get(&worker, &setup.context), mine);
  EXPECT_EQ(setup.context.dsort, worker);
}

// ---- memory failures ----

int g_failAt = 0;  // the allocation (counted from 1) that fails; 0 none
// Shared by both failing allocators, so it must be reset together with g_failAt before each use.
// Globals are needed because the allocator table holds plain function pointers, which can carry no
// test data.
int g_calls = 0;

// Leaves through the error frames, so the failing allocators never return null and their callers
// see what a real shortage would raise.
[[noreturn]] void raiseNoMemory() {
  const int32_t one = 1;
  vhperr_raise(84, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHGETBK", 7);
}

// Fails a single call and lets earlier and later ones through, since the counter moves on past
// g_failAt.
void* failingGeneral(int64_t size) {
  if (++g_calls == g_failAt) raiseNoMemory();
  return vhgtmef(size);
}

void* failingLarge(int64_t size) {
  if (++g_calls == g_failAt) raiseNoMemory();
  return vhgtmea(size);
}

TEST_F(InmemSort, MemoryFailureDisablesTheDistributionSortOnceAndLosesNoEntry) {
  // Limits this small make 4000 two-letter keys go through many nested passes, which is needed to
  // reach the later size lists such as the 15th.
  ScopedEnv insertion("VARNHOLT_MAX_INSERTION_SIZE", "4");
  ScopedEnv bucket("VARNHOLT_MAX_BUCKET_SIZE", "16");
  struct Case {
    const char* what;
    bool large;  // fail a table allocation, else a pass's size list
    int failAt;
  };
  const Case cases[] = {
      {"bucket table", true, 1},
      {"scratch array", true, 2},
      {"link array", true, 3},
      {"size list at depth 0", false, 1},
      {"size list at depth 1", false, 2},
      {"size list at depth 2", false, 3},
      {"a later size list", false, 9},
      {"a later size list at depth 2", false, 15},
  };
  for (const Case& c : cases) {
    // Puts both allocators back first, as the previous case may have replaced the other one.
    vh_dsort_allocators = saved_;
    g_calls = 0;
    g_failAt = c.failAt;
    if (c.large)
      vh_dsort_allocators.large = failingLarge;
    else
      vh_dsort_allocators.general = failingGeneral;
    KeySetup setup(Layout::kFixed, kKeyBytes, false);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    std::mt19937 rng(11);
    for (int i = 0; i < 4000; ++i) records.add(setup.record(randomKey(rng, 10, "AB"), i));
    std::vector<KeyAddress> expected = records.entries;
    // Both lists hold addresses, so equality later proves the order, the stability and that no
    // entry was lost or doubled when the sort was broken off halfway.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](KeyAddress a, KeyAddress b) { return std::memcmp(a, b, 10) < 0; });
    vhrc_reset();
    vh_inmem_sort(records.entries.data(), 4000, &setup.context);
    // Guards the case itself: with fewer allocations than failAt nothing would fail and the
    // remaining checks would mean little.
    EXPECT_GE(g_calls, c.failAt) << c.what << ": the failure was not reached";
    EXPECT_EQ(state->enabled, 0u) << c.what;
    EXPECT_EQ(vhrc_message_number(), 807) << c.what;
    EXPECT_EQ(records.entries, expected) << c.what;
    // The error raised by the allocator must be consumed; left pending, it would look like a
    // failure of the sort.
    EXPECT_EQ(vhmsg_first_pending(), nullptr) << c.what;
    // The key description belongs to the caller and must come back unchanged, even when the
    // failure strikes deep inside a pass.
    EXPECT_EQ(setup.parts[0].offset, 0) << c.what;
    EXPECT_EQ(setup.parts[0].length, 10) << c.what;

    // Later loads of the same state go to the kernels without another message.
    vh_dsort_allocators = saved_;
    vhrc_reset();
    // The expected order still holds after shuffling, because ties are settled by the sequence
    // numbers given when the records were made.
    std::shuffle(records.entries.begin(), records.entries.end(), rng);
    vh_inmem_sort(records.entries.data(), 4000, &setup.context);
    EXPECT_EQ(records.entries, expected) << c.what;
    // 42 is what the number reads after a reset when no message has been issued.
    EXPECT_EQ(vhrc_message_number(), 42) << c.what;
  }
}

TEST_F(InmemSort, NoMessageWhenPerformanceWarningsAreOff) {
  // Switches the warning off but not its cause: the first table allocation still fails and the
  // state is still disabled, only silently.
  vhmsgctl_warning_channel()->performance = 2;
  g_calls = 0;
  g_failAt = 1;
  vh_dsort_allocators.large = failingLarge;
  KeySetup setup(Layout::kFixed, kKeyBytes, false);
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  Records records;
  std::mt19937 rng(1);
  for (int i = 0; i < 100; ++i) records.add(setup.record(randomKey(rng, 10, "ABCD"), i));
  vhrc_reset();
  vh_inmem_sort(records.entries.data(), 100, &setup.context);
  EXPECT_EQ(state->enabled, 0u);
  EXPECT_EQ(vhrc_message_number(), 42);
  EXPECT_EQ(vhmsg_first_pending(), nullptr);
}

TEST_F(InmemSort, AKeyOfItsHiddenPartAloneKeepsTheInputOrder) {
  KeySetup setup(Layout::kFixed, kKeyBytes, false);
  setup.keys.partCount = 1;
  // Skips the data part, so the sequence number is the whole key. Input order here means the order
  // in which records were numbered, as the addresses are shuffled before the sort.
  setup.keys.parts = &setup.parts[1];
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  Records records;
  std::mt19937 rng(1);
  for (int i = 0; i < 300; ++i) records.add(setup.record(randomKey(rng, 10, "ABCD"), i));
  std::shuffle(records.entries.begin(), records.entries.end(), rng);
  vh_inmem_sort(records.entries.data(), 300, &setup.context);
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(setup.seqOf(records.entries[i]), static_cast<uint32_t>(i));
}

TEST_F(InmemSort, OtherErrorsPassThroughTheDistributionFrame) {
  ScopedEnv bucket("VARNHOLT_MAX_BUCKET_SIZE", "16");
  KeySetup setup(Layout::kFixed, kKeyBytes, false);
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  // Raises a number other than the 84 of a memory shortage. The sort may absorb only the shortage;
  // this one has to reach the caller's frame.
  vh_dsort_allocators.general = [](int64_t) -> void* { vhperr_raise(70, 1024, 0); };
  Records records;
  std::mt19937 rng(2);
  for (int i = 0; i < 5000; ++i) records.add(setup.record(randomKey(rng, 10, "AB"), i));
  ErrorFrame frame{};
  int caught = 0;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [&] { vh_inmem_sort(records.entries.data(), 5000, &setup.context); },
      [&] {
        // Taking the record passes its ownership to this handler, which frees it. A caught value
        // of 0 would mean that the sort returned normally, and -1 that the frame was left without
        // a message.
        MessageRecord* pending = vhmsg_take_pending();
        caught = pending != nullptr ? pending->number : -1;
        vhmsg_free_chain(pending);
      });
  EXPECT_EQ(caught, 70);
  // An unrelated error is no reason to give up the distribution sort, so the state stays enabled.
  EXPECT_EQ(state->enabled, 1u);
}

}  // namespace TALVANE_UNITY_ID
