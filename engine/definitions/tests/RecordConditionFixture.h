// A fixture for conditions over records: the C collation, a processing context of records of
// one length, character fields placed in them, and comparisons of a field with a value.
#pragma once

#include <clocale>
#include <cstring>
#include <string>

#include "engine/definitions/tests/ValueSetupFixture.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/vhclonemap.h"
#include "engine/conversions/vhcondsel.h"

class RecordConditionTest : public ValueSetupTest {
 protected:
  // Call from SetUp after ValueSetupTest::SetUp: records of the length, blank padded.
  void useRecords(int32_t length) {
    locale_ = std::setlocale(LC_COLLATE, nullptr);
    std::setlocale(LC_COLLATE, "C");
    context_ = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
    context_->minimumRecordLength = context_->maximumRecordLength = length;
    context_->padByte = context_->keyFillByte = ' ';
  }
  void TearDown() override {
    if (!locale_.empty()) std::setlocale(LC_COLLATE, locale_.c_str());
    vhclonedmemorymap_destroy();
    ValueSetupTest::TearDown();
  }
  // A character field at the 1-based start.
  static FieldDefinition* field(int32_t start, int32_t length) {
    FieldDefinition* f = nullptr;
    vh_new_layout_field(&f);
    vh_new_positional_position(&f->layout.positionPart);
    f->layout.positionPart->positional.startPosition = start;
    f->layout.positionPart->positional.dataType = 0;
    f->layout.positionPart->positional.length = length;
    return f;
  }
  static ConditionNode* compare(FieldDefinition* f, int32_t op, ValueSpec* right) {
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = 4;
    node->comparator = op;
    node->left = newFieldReference(f);
    node->rightValue = right;
    return node;
  }

  // The number a chain of output descriptors yields for the record: the leaf it reaches, read
  // as a 4-byte integer.
  static int32_t selected(ProcessingDescriptor* chain, const std::string& data) {
    RecordInstance record{};
    record.data = data.data();
    record.length = static_cast<int32_t>(data.size());
    ProcessingDescriptor* leaf = nullptr;
    vhcond_select_leaf(&record, nullptr, chain, &leaf);
    EXPECT_EQ(leaf->kind, kDescConstant);
    int32_t number = 0;
    std::memcpy(&number, leaf->slot[0].pointer, sizeof(number));
    return number;
  }

  ProcessingContext* context_ = nullptr;
  std::string locale_;
};
