// Key descriptor records: merging of compare items, retyping by record length, and the worker
// copies of parts and key control blocks.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/execution/vhclonemap.h"

namespace {

KeyCompareItem item(int16_t code, int16_t descending, int32_t offset, int32_t length,
                    int32_t nullKind = 0) {
  KeyCompareItem i{};
  i.compareCode = code;
  i.descending = descending;
  i.offset = offset;
  i.length = length;
  i.nullKind = nullKind;
  return i;
}

struct Span {
  int32_t offset;
  int32_t length;
  bool operator==(const Span&) const = default;
};

// dataStart: where the record's data begins among the items (the key slots lie before it).
std::vector<Span> merged(std::vector<KeyCompareItem> items, uint32_t tieBreaks,
                         int32_t dataStart = 0) {
  int32_t count = static_cast<int32_t>(items.size());
  vh_merge_key_compare_items(items.data(), &count, tieBreaks, dataStart);
  std::vector<Span> spans;
  for (int32_t i = 0; i < count; ++i) spans.push_back({items[i].offset, items[i].length});
  return spans;
}

TEST(KeyCompareItems, AdjacentByteItemsOfOneDirectionMerge) {
  struct Case {
    const char* what;
    std::vector<KeyCompareItem> items;
    uint32_t tieBreaks;
    std::vector<Span> expected;
    int32_t dataStart = 0;
  };
  const std::vector<Case> cases = {
      {"two adjacent ascending", {item(0, 0, 0, 4), item(0, 0, 4, 6)}, 0, {{0, 10}}},
      {"three adjacent descending", {item(0, 1, 2, 1), item(0, 1, 3, 1), item(0, 1, 4, 2)}, 0,
       {{2, 4}}},
      {"directions differ", {item(0, 0, 0, 4), item(0, 1, 4, 6)}, 0, {{0, 4}, {4, 6}}},
      {"gap between", {item(0, 0, 0, 4), item(0, 0, 5, 6)}, 0, {{0, 4}, {5, 6}}},
      {"packed item between", {item(0, 0, 0, 2), item(1, 0, 2, 3), item(0, 0, 5, 1)}, 0,
       {{0, 2}, {2, 3}, {5, 1}}},
      {"nullable item", {item(0, 0, 0, 2), item(0, 0, 2, 2, 2)}, 0, {{0, 2}, {2, 2}}},
      {"sequence number stays apart", {item(0, 0, 0, 4), item(0, 0, 4, 8)}, 1, {{0, 4}, {4, 8}}},
      {"both tie-breaks stay apart", {item(0, 0, 0, 4), item(0, 0, 4, 2), item(0, 0, 6, 8)}, 2,
       {{0, 4}, {4, 2}, {6, 8}}},
      // A slot's value is copied into the key area by itself: the record's bytes after it are
      // not, so a part over both would compare what the area holds past the copy.
      {"a slot and the record's first bytes stay apart", {item(0, 0, 0, 2), item(0, 0, 2, 4)},
       0, {{0, 2}, {2, 4}}, 2},
      {"slots join slots, record bytes record bytes",
       {item(0, 0, 0, 2), item(0, 0, 2, 2), item(0, 0, 4, 4), item(0, 0, 8, 1)}, 0,
       {{0, 4}, {4, 5}}, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(merged(c.items, c.tieBreaks, c.dataStart), c.expected) << c.what;
}

TEST(KeyCompareItems, CodesFollowTheShortestRecordAndComeBack) {
  ::unsetenv("MPP_TYPE");
  std::vector<KeyCompareItem> items = {item(18, 0, 0, 8), item(0, 0, 8, 10), item(0, 0, 18, 8)};
  KeyCompareHeader header{};
  header.firstItemOffset = 4;
  header.itemCount = 3;
  header.tieBreakCount = 1;
  header.items = items.data();
  vh_adjust_compare_codes(16, &header);  // item 1 ends at 4 + 18 = 22 > 16
  EXPECT_EQ(items[0].compareCode, kCmpRoutineInRecord);
  EXPECT_EQ(items[1].compareCode, kCmpMayBeCut);
  EXPECT_EQ(items[2].compareCode, kCmpBytes);  // the tie-break item is not touched
  vh_adjust_compare_codes(22, &header);
  EXPECT_EQ(items[1].compareCode, kCmpBytes);
}

class KeyDescriptorCopies : public DefinitionsTest {
 protected:
  void TearDown() override {
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
  static KeyNode* partWithBuffers(ProcessingDescriptor* shared) {
    KeyNode* part = vh_new_key_part();
    part->kind = kKeyPartCollated;
    part->padBuffer = static_cast<unsigned char*>(vhgtmef(16));
    std::memset(part->padBuffer, 'p', 16);
    part->valueDescriptor = shared;
    part->evaluationDescriptor = shared;
    part->tableIndex = 0;
    part->routine = vhgtmef(32);
    std::memset(part->routine, 't', 32);
    return part;
  }
};

TEST_F(KeyDescriptorCopies, NewPartHasItsDefaults) {
  KeyNode* part = vh_new_key_part();
  EXPECT_EQ(part->kind, kKeyPartInRecord);
  EXPECT_EQ(part->nullKind, 0u);
  EXPECT_EQ(part->nullSlot, -1);
  EXPECT_EQ(part->tableIndex, -1);
  EXPECT_EQ(part->clone, &vh_clone_key_part);
  EXPECT_EQ(part->destroy, &vh_delete_key_part);
}

TEST_F(KeyDescriptorCopies, EachWorkerGetsPrivateCopiesAndItsDeleteSparesTheMaster) {
  ProcessingDescriptor* shared = vh_new_processing_descriptor(kDescRecordField);
  KeyNode* first = partWithBuffers(shared);
  KeyNode* second = partWithBuffers(shared);
  first->next = second;
  KeyControl* control = vh_new_key_control(2);
  control->parts[0] = first;
  control->variableParts[1] = second;

  for (int worker = 0; worker < 3; ++worker) {
    KeyControl* copy = control->clone(control);
    ASSERT_NE(copy, control);
    KeyNode* a = copy->parts[0];
    ASSERT_NE(a, first);
    ASSERT_NE(a->next, second);
    // A part reached from two lists is copied once, and so is a descriptor shared by parts.
    EXPECT_EQ(copy->variableParts[1], a->next);
    EXPECT_EQ(copy->inPlaceParts[0], nullptr);
    EXPECT_NE(a->valueDescriptor, shared);
    EXPECT_EQ(a->valueDescriptor, a->evaluationDescriptor);
    EXPECT_EQ(a->next->valueDescriptor, a->valueDescriptor);
    EXPECT_NE(a->padBuffer, first->padBuffer);
    EXPECT_EQ(std::memcmp(a->padBuffer, first->padBuffer, 16), 0);
    EXPECT_NE(a->routine, first->routine);
    std::memset(a->padBuffer, 'w', 16);  // the worker writes its own buffer only
    copy->destroy(copy);
    EXPECT_EQ(vhclonedmemorymap_get_clone(first), nullptr);
    EXPECT_EQ(vhclonedmemorymap_get_clone(shared), nullptr);
    // The master is intact (the address sanitizer reports any read of freed memory).
    EXPECT_EQ(first->padBuffer[0], 'p');
    EXPECT_EQ(static_cast<unsigned char*>(second->routine)[31], 't');
    EXPECT_EQ(first->next, second);
  }
  // Deleting a master part or block does nothing.
  first->destroy(first);
  control->destroy(control);
  EXPECT_EQ(first->padBuffer[0], 'p');
  EXPECT_EQ(control->parts[0], first);
}

TEST_F(KeyDescriptorCopies, PartListCopyKeepsOrderAndAPartWithoutTableSharesItsRoutine) {
  KeyNode* parts[3];
  for (int i = 0; i < 3; ++i) {
    parts[i] = vh_new_key_part();
    parts[i]->position = i;
    parts[i]->routine = &parts[i];
    if (i > 0) parts[i - 1]->next = parts[i];
  }
  KeyNode* copy = vhCreateKeyDescList(parts[0]);
  for (int i = 0; i < 3; ++i, copy = copy->next) {
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, parts[i]);
    EXPECT_EQ(copy->position, i);
    EXPECT_EQ(copy->routine, &parts[i]);
  }
  EXPECT_EQ(copy, nullptr);
  for (KeyNode* p : parts) vh_delete_key_part(vh_clone_key_part(p));
}

}  // namespace
