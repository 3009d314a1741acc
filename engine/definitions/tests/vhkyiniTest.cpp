// The key set-up: key descriptors of a task laid out in the key entry with their compare items,
// the compact copy of a part list and the per-worker copies of the control block.
#include <cstring>
#include <vector>

#include "engine/definitions/tests/ValueSetupFixture.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkyini.h"
#include "engine/execution/vhclonemap.h"

namespace {

class KeySetupTest : public ValueSetupTest {
 protected:
  void TearDown() override {
    vhclonedmemorymap_destroy();
    ValueSetupTest::TearDown();
  }
  static ProcessingContext* side(int32_t minimum, int32_t maximum) {
    auto* c = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
    c->minimumRecordLength = minimum;
    c->maximumRecordLength = maximum;
    c->padByte = c->keyFillByte = ' ';
    return c;
  }
  void key(int32_t start, int32_t type, int32_t length, int32_t order) {
    FieldDefinition* f = nullptr;
    vh_new_layout_field(&f);
    vh_new_positional_position(&f->layout.positionPart);
    f->layout.positionPart->positional.startPosition = start;
    f->layout.positionPart->positional.dataType = type;
    f->layout.positionPart->positional.length = length;
    KeyDefinition* k = nullptr;
    vh_new_key(&k);
    k->field = k->resolvedField = f;
    k->fieldReferenceKind = 1;
    k->order = order;
    KeyDefinition** tail = &task_->keys;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = k;
  }
  int setUp(ProcessingContext* context, int32_t shortSequence = 0) {
    return inCall([&] {
      control_ = vhkyini(task_, context, context, &sort_, 0, 1, 1, 1, 0, nullptr, shortSequence,
                         &header_);
    });
  }
  KeySetupSortControl sort_{};
  KeyControl* control_ = nullptr;
  KeyCompareHeader* header_ = nullptr;
};

TEST_F(KeySetupTest, AdjacentAscendingKeysBecomeOneItemAndTheSequenceNumberFollows) {
  task_->taskType = 1;
  task_->stableSetting = 1;
  key(1, 0, 4, 1);
  key(5, 0, 6, 1);
  sort_.lengthPrefix = 1;
  sort_.alignment = 8;
  ASSERT_EQ(setUp(side(40, 40), 1), 0);
  ASSERT_NE(header_, nullptr);
  ASSERT_EQ(header_->itemCount, 2);
  EXPECT_EQ(header_->tieBreakCount, 1u);
  // The sequence number's 4-byte slot comes first in the entry, the record (behind its 2-byte
  // length prefix) after it; offsets count from the first item.
  EXPECT_EQ(header_->items[0].length, 10);
  EXPECT_EQ(header_->items[0].offset, 0);
  EXPECT_EQ(header_->firstItemOffset, 6);
  EXPECT_EQ(header_->items[1].offset, -6);
  EXPECT_EQ(header_->items[1].length, 4);
  EXPECT_EQ(control_->fixedLength, 4u);
  EXPECT_EQ(control_->codedExtent, 16);  // 10 rounded up to the alignment
  // Only the sequence number needs work per record; the compact copy leaves it out.
  ASSERT_NE(control_->parts[0], nullptr);
  EXPECT_EQ(control_->parts[0]->kind, kKeyPartSequenceNumber);
  EXPECT_EQ(control_->parts[0]->next, nullptr);
  EXPECT_EQ(control_->compactCount, 2);
}

TEST_F(KeySetupTest, CopyAndAggregateTasksGetNoDescriptors) {
  for (int32_t type : {3, 5}) {
    task_->taskType = type;
    key(1, 0, 4, 1);
    ASSERT_EQ(setUp(side(40, 40)), 0);
    EXPECT_EQ(control_, nullptr);
    EXPECT_EQ(header_, nullptr);
    task_->keys = nullptr;
  }
}

TEST_F(KeySetupTest, AWorkersCopyOfTheControlLeavesTheMasterIntact) {
  task_->taskType = 1;
  task_->stableSetting = 1;
  key(1, 6, 4, 2);
  sort_.wantsPartListCopy = 1;
  ASSERT_EQ(setUp(side(40, 40)), 0);
  ASSERT_NE(sort_.partListCopy, nullptr);
  for (int worker = 0; worker < 3; ++worker) {
    KeyControl* copy = nullptr;
    ASSERT_EQ(inCall([&] { copy = control_->clone(control_); }), 0);
    ASSERT_NE(copy->parts[0], control_->parts[0]);
    EXPECT_EQ(copy->parts[0]->kind, control_->parts[0]->kind);
    ASSERT_EQ(inCall([&] { copy->destroy(copy); }), 0);
    EXPECT_EQ(control_->parts[0]->kind, kKeyPartSequenceNumber);
  }
}

TEST(KeyCompactCopy, BitPartsArePackedAndTieBreaksLeftOut) {
  KeyNode parts[4]{};
  for (auto& p : parts) {
    p.kind = kKeyPartInRecord;
    p.nullSlot = -1;
    p.tableIndex = -1;
  }
  parts[0].recordBitOffset = 3;  // 3 bits
  parts[0].dataLength = 3;
  parts[1].recordBitOffset = 1;  // 7 bits
  parts[1].dataLength = 7;
  parts[2].dataLength = 4;       // a byte part closes the pending byte
  parts[3].kind = kKeyPartSequenceNumber;
  parts[3].dataLength = 8;
  for (int i = 0; i < 3; ++i) parts[i].next = &parts[i + 1];
  // The copies come from the general area: run inside an invocation.
  int handle = 0;
  setState(2, &handle);
  int32_t bytes = 0;
  KeyNode* copy = vh_compact_key_parts(parts, &bytes);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->keyBitOffset, 1);
  EXPECT_EQ(copy->next->keyBitOffset, 4);
  EXPECT_EQ(copy->next->keyBitPadding, 6);  // 10 bits: 6 to the end of the second byte
  EXPECT_EQ(copy->next->next->next, nullptr);
  EXPECT_EQ(bytes, 2 + 4);
  endAllInvocations();
}

}  // namespace
