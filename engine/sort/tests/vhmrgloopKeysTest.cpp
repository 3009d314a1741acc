// The merge loops of each key shape (plain bytes, located values, values through collating tables,
// any key) and their offset-value variants: strings sorted by the in-memory kernel of the key's
// class merge into exactly the order that kernel gives all records at once, whatever the block
// and output sizes and however many strings run out along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhqsort.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"

namespace {

// A key shape: its parts and how the records are made.
struct Shape {
  const char* name;
  std::vector<KeyPart> parts;
  int variable;        // records carry located values after their locators
  int locators;        // located parts (their 4-byte locators lead the record)
  int fixedLength;     // fixed records: their length
  bool expectOffsetValue;
};

// Case-folding weights: 'a' and 'A' weigh the same.
unsigned char gFold[256];

KeyPart part(int16_t kind, int32_t offset, int32_t length, int16_t descending) {
  KeyPart p{};
  p.kind = kind;
  p.offset = offset;
  p.length = length;
  p.descending = descending;
  return p;
}

KeyPart collated(int16_t kind, int32_t offset, int32_t length, int16_t descending) {
  KeyPart p = part(kind, offset, length, descending);
  p.routine = vh_compare_collated;
  p.parameter = gFold;
  return p;
}

class MergeLoopKeys : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    for (int i = 0; i < 256; ++i) gFold[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) gFold[c] = static_cast<unsigned char>(c - 'a' + 'A');
  }

  // Makes count records of the shape; values from a tiny alphabet so that prefixes and equal
  // keys are common.
  void makeRecords(const Shape& shape, std::mt19937* random, int count) {
    static const unsigned char kAlphabet[] = {'a', 'A', 'b', 0, 'c'};
    std::uniform_int_distribution<int> letter(0, 4);
    std::uniform_int_distribution<int> valueLength(0, 4);
    for (int n = 0; n < count; ++n) {
      std::vector<unsigned char> data;
      if (shape.variable != 0) {
        data.resize(4 * shape.locators);
        for (int i = 0; i < shape.locators; ++i) {
          uint16_t at = static_cast<uint16_t>(data.size() + 2);  // from the length prefix
          uint16_t length = static_cast<uint16_t>(valueLength(*random));
          for (int k = 0; k < length; ++k) data.push_back(kAlphabet[letter(*random)]);
          uint16_t pair[2] = {at, length};
          std::memcpy(data.data() + 4 * i, pair, sizeof pair);
        }
      } else {
        for (int k = 0; k < shape.fixedLength; ++k) data.push_back(kAlphabet[letter(*random) % 3]);
      }
      const int prefix = kSequenceBytes + (shape.variable != 0 ? 2 : 0);
      auto block = std::make_unique<unsigned char[]>(prefix + data.size());
      uint64_t seq = next_++;
      for (int i = 7; i >= 0; --i) {
        block[i] = static_cast<unsigned char>(seq);
        seq >>= 8;
      }
      if (shape.variable != 0) {
        block[8] = static_cast<unsigned char>(data.size() >> 8);
        block[9] = static_cast<unsigned char>(data.size());
      }
      std::memcpy(block.get() + prefix, data.data(), data.size());
      all_.push_back(block.get() + prefix);
      lengths_.push_back(static_cast<int32_t>(data.size()));
      storage_.push_back(std::move(block));
    }
  }

  void setUpRun(const Shape& shape) {
    int32_t longest = 0;
    for (int32_t l : lengths_) longest = std::max(longest, l);
    run_.context = vh_sort_core_context(shape.parts.data(), static_cast<int16_t>(shape.parts.size()),
                                        shape.variable, shape.fixedLength, 0);
    run_.variable = shape.variable;
    run_.recordLength = shape.variable != 0 ? std::max(longest, 1) : shape.fixedLength;
    run_.modes = &modes_;
    keyClass_ = vh_key_class(run_.context->keys);
  }

  // Sorts records by the kernel of the key's class, as phase 1 sorts a load.
  void kernelSort(std::vector<KeyAddress>* records) {
    vh_sort_with_kernel(keyClass_, records->data(), static_cast<int32_t>(records->size()),
                        run_.context);
  }

  // Merges the strings with blocks of blockSize records and outputs of outputSize; the records
  // in output order. *offsetValue tells whether the offset-value loop ran.
  static uint64_t sequenceOf(KeyAddress r) {
    uint64_t v = 0;
    for (int i = 0; i < kSequenceBytes; ++i) v = v << 8 | (r - kSequenceBytes)[i];
    return v;
  }

  // The input sequence numbers of the records in output order.
  std::vector<uint64_t> merge(const std::vector<std::vector<KeyAddress>>& strings, int blockSize,
                              int outputSize, int* offsetValue) {
    const int32_t n = static_cast<int32_t>(strings.size());
    MergeControl* control = vh_merge_control_setup(&run_, n);
    if (fitShortest_ >= 0) vh_merge_fit_keys(control, fitShortest_);
    mergeClass_ = control->keyClass;
    std::vector<RecordStorageArea> sets(n);
    std::vector<RecordStorageArea*> setPointers(n);
    std::vector<size_t> taken(n, 0);
    auto refill = [&](int32_t i) {
      size_t left = strings[i].size() - taken[i];
      size_t count = std::min(left, static_cast<size_t>(blockSize));
      sets[i].tableStart = const_cast<KeyAddress*>(strings[i].data()) + taken[i];
      sets[i].entryCount = static_cast<int32_t>(count);
      taken[i] += count;
    };
    for (int32_t i = 0; i < n; ++i) {
      refill(i);
      setPointers[i] = &sets[i];
    }
    std::vector<KeyAddress> slots(outputSize);
    MergeOutputBlock block{slots.data(), outputSize, 0, nullptr};
    vh_init_merge_tree(control, setPointers.data(), n, &block);
    *offsetValue = control->offsetValue;
    std::vector<uint64_t> out;
    for (int guard = 0; guard < 1000000; ++guard) {
      int32_t state = 0;
      vhmrgss_run_merge_loop(control, &state);
      // The caller takes the block's records before it refills a string or runs the next step.
      for (int32_t i = 0; i < block.count; ++i) out.push_back(sequenceOf(block.records[i]));
      if (state == kMergeDone) break;
      if (state >= 0) refill(state);
    }
    return out;
  }

  // Runs one shape: random strings, each sorted by the kernel, merged at several sizes.
  void check(const Shape& shape, unsigned seed) {
    std::mt19937 random(seed);
    makeRecords(shape, &random, 400);
    setUpRun(shape);
    std::vector<KeyAddress> sorted = all_;
    kernelSort(&sorted);
    std::vector<uint64_t> expected;
    for (KeyAddress r : sorted) expected.push_back(sequenceOf(r));
    // Cut the input order into strings of random sizes, some empty, each sorted on its own.
    std::vector<std::vector<KeyAddress>> strings;
    std::uniform_int_distribution<int> size(0, 60);
    for (size_t at = 0; at < all_.size();) {
      size_t take = std::min(static_cast<size_t>(size(random)), all_.size() - at);
      std::vector<KeyAddress> s(all_.begin() + static_cast<long>(at),
                                all_.begin() + static_cast<long>(at + take));
      kernelSort(&s);
      strings.push_back(s);
      at += take;
    }
    for (int blockSize : {1, 3, 64}) {
      for (int outputSize : {1, 5, 1000}) {
        int offsetValue = 0;
        std::vector<uint64_t> got = merge(strings, blockSize, outputSize, &offsetValue);
        ASSERT_EQ(got, expected) << shape.name << " seed " << seed << " block " << blockSize
                                 << " output " << outputSize;
        EXPECT_EQ(offsetValue != 0, shape.expectOffsetValue) << shape.name;
      }
    }
  }

  std::vector<Shape> shapes() {
    return {
        {"bytes, two parts, the second descending",
         {part(kKeyBytes, 0, 3, 0), part(kKeyBytes, 3, 2, 1)}, 0, 0, 6, true},
        {"bytes, first part descending", {part(kKeyBytes, 1, 4, 1)}, 0, 0, 6, true},
        {"located, padded then length first descending",
         {part(kKeyLocated16, 0, -1, 0), part(kKeyLengthFirst16, 4, 0, 1)}, 1, 2, 0, true},
        {"located, descending", {part(kKeyLocated16, 0, -1, 1)}, 1, 1, 0, true},
        {"located, length first", {part(kKeyLengthFirst16, 0, 0, 0)}, 1, 1, 0, false},
        {"collated located, then padded located",
         {collated(kKeyRoutine16, 0, -1, 0), part(kKeyLocated16, 4, -1, 1)}, 1, 2, 0, true},
        {"bytes, then collated bytes",
         {part(kKeyBytes, 0, 2, 0), collated(kKeyRoutineFixed, 2, 3, 0)}, 0, 0, 6, false},
        {"any key: one unsigned byte, then bytes",
         {part(kKeyUnsignedByte, 0, 1, 1), part(kKeyBytes, 1, 3, 0)}, 0, 0, 6, false},
    };
  }

  uint64_t next_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> storage_;
  std::vector<KeyAddress> all_;
  std::vector<int32_t> lengths_;
  RunModes modes_{};
  SortRunState run_{};
  int keyClass_ = 0;
  int32_t fitShortest_ = -1;  // the shortest record the merge is told of; -1: none
  int mergeClass_ = 0;        // the key class the last merge ran with
};

TEST_F(MergeLoopKeys, EveryShapeMergesInTheOrderOfItsSortKernel) {
  for (const Shape& shape : shapes()) {
    for (unsigned seed : {1u, 2u, 3u}) {
      renew();
      storage_.clear();
      all_.clear();
      lengths_.clear();
      next_ = 0;
      run_ = SortRunState{};
      check(shape, seed);
      if (HasFatalFailure()) return;
    }
  }
}

// Duplicate removal runs the plain loops (it holds records back across refills): for every
// shape exactly the first record of each key stays.
TEST_F(MergeLoopKeys, DuplicateRemovalKeepsTheFirstRecordOfEachKeyInEveryShape) {
  for (const Shape& shape : shapes()) {
    renew();
    storage_.clear();
    all_.clear();
    lengths_.clear();
    next_ = 0;
    run_ = SortRunState{};
    std::mt19937 random(7);
    makeRecords(shape, &random, 300);
    setUpRun(shape);
    modes_ = RunModes{};
    modes_.summaryWithoutFields = 1;
    std::vector<KeyAddress> sorted = all_;
    kernelSort(&sorted);
    // Equal keys: the kernel's order over the parts without the hidden one.
    KeyDescList visible = *run_.context->keys;
    --visible.partCount;
    visible.hiddenPartCount = 0;
    KeyCompareContext keysOnly = *run_.context;
    keysOnly.keys = &visible;
    auto sameKey = [&](KeyAddress a, KeyAddress b) {
      switch (keyClass_) {
        case kKeyClassFixedBytes:
          return vh_cmp_fixed_bytes(a, b, &keysOnly) == 0;
        case kKeyClassVarBytes:
          return vh_cmp_var_bytes(a, b, &keysOnly) == 0;
        case kKeyClassVarTranslated:
        case kKeyClassFixedTranslated:
          return vh_cmp_translated(a, b, &keysOnly) == 0;
        default:
          return vh_cmp_general(a, b, &keysOnly) == 0;
      }
    };
    std::vector<uint64_t> expected;
    KeyAddress last = nullptr;
    for (KeyAddress r : sorted) {
      if (last == nullptr || !sameKey(last, r)) {
        expected.push_back(sequenceOf(r));
        last = r;
      }
    }
    std::vector<std::vector<KeyAddress>> strings(3);
    for (size_t i = 0; i < all_.size(); ++i) strings[i * 3 / all_.size()].push_back(all_[i]);
    for (auto& s : strings) kernelSort(&s);
    int offsetValue = 0;
    std::vector<uint64_t> got = merge(strings, 4, 7, &offsetValue);
    EXPECT_EQ(offsetValue, 0) << shape.name;
    EXPECT_EQ(got, expected) << shape.name;
  }
}

// A part running to the record's end (stream records) lies inside every record once the shortest
// is as long as the part's end: the merge then compares it as fixed bytes, with the offset-value
// loop, in the order of the kernel that sorted the strings; a shorter record, or none known,
// leaves the part as it is. The run's own parts are never retyped.
TEST_F(MergeLoopKeys, PartsInsideEveryMergedRecordMergeAsFixedBytes) {
  struct Case {
    int32_t shortest;
    int expectedClass;
    bool expectOffsetValue;
  };
  const Case cases[] = {{-1, kKeyClassGeneral, false},
                        {3, kKeyClassGeneral, false},
                        {5, kKeyClassFixedBytes, true}};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> letter(0, 2);
  std::uniform_int_distribution<int> length(5, 8);
  for (int n = 0; n < 300; ++n) {
    std::vector<unsigned char> data(static_cast<size_t>(length(random)));
    for (unsigned char& c : data) c = static_cast<unsigned char>('a' + letter(random));
    const int prefix = kSequenceBytes + 2;
    auto block = std::make_unique<unsigned char[]>(prefix + data.size());
    uint64_t seq = next_++;
    for (int i = 7; i >= 0; --i) {
      block[i] = static_cast<unsigned char>(seq);
      seq >>= 8;
    }
    block[8] = 0;
    block[9] = static_cast<unsigned char>(data.size());
    std::memcpy(block.get() + prefix, data.data(), data.size());
    all_.push_back(block.get() + prefix);
    lengths_.push_back(static_cast<int32_t>(data.size()));
    storage_.push_back(std::move(block));
  }
  const Shape toEnd{"bytes to the record's end", {part(kKeyBytesToEnd, 0, 4, 0)}, 1, 0, 0, false};
  setUpRun(toEnd);
  // As a sort run of variable records has it: the 2-byte length counts the data alone.
  run_.context->lengthAdjustment = 2;
  ASSERT_EQ(keyClass_, kKeyClassGeneral);
  std::vector<KeyAddress> sorted = all_;
  kernelSort(&sorted);
  std::vector<uint64_t> expected;
  for (KeyAddress r : sorted) expected.push_back(sequenceOf(r));
  std::vector<std::vector<KeyAddress>> strings(4);
  for (size_t i = 0; i < all_.size(); ++i) strings[i * 4 / all_.size()].push_back(all_[i]);
  for (auto& s : strings) kernelSort(&s);
  for (const Case& c : cases) {
    fitShortest_ = c.shortest;
    int offsetValue = 0;
    EXPECT_EQ(merge(strings, 16, 9, &offsetValue), expected) << "shortest " << c.shortest;
    EXPECT_EQ(mergeClass_, c.expectedClass) << "shortest " << c.shortest;
    EXPECT_EQ(offsetValue != 0, c.expectOffsetValue) << "shortest " << c.shortest;
    EXPECT_EQ(run_.context->keys->parts[0].kind, kKeyBytesToEnd) << "shortest " << c.shortest;
  }
}

}  // namespace
