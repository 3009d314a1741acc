// A fixture for the checks before a run: one invocation outside the call interface (faults are
// reported and checking goes on), a task with an 80-byte longest record and its check context,
// definition records made as the statements make them, and the issued messages read back from a
// message log.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/tests/ValueBuilders.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhread.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"

// Faults are reported, not raised, and read back from the message log (CheckMessagesTest).
class FieldChecksTest : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    if (HasFatalFailure()) return;
    // A zeroed task is enough: the checks read only its field and condition lists.
    task_ = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    fieldresolutioncontext_init(&context_);
    context_.task = task_;
    lengths_[0] = 80;
    context_.recordLengths = lengths_;
  }

  // The log lines written since the last call.
  std::vector<std::string> lines() {
    vhmsglog_close();
    std::ifstream in(log_);
    std::vector<std::string> result;
    std::string line;
    while (std::getline(in, line)) result.push_back(line);
    in.close();
    unlink(log_.c_str());
    vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
    return result;
  }

  // A line of task text that locations can point into.
  TaskTextLine* line(const char* text) {
    auto* record = static_cast<TaskTextLine*>(vhgtmps(sizeof(TaskTextLine)));
    const size_t length = std::strlen(text);
    record->text = static_cast<char*>(vhgtmps(length + 1));
    std::memcpy(record->text, text, length + 1);
    record->length = static_cast<int32_t>(length) + 1;
    record->capacity = record->length;
    record->startColumn = 1;
    record->sequenceNumber = 1;
    return record;
  }

  static FieldDefinition* positional(const char* name, int32_t start, int32_t type,
                                     int32_t length) {
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    named(field, name);
    vh_new_positional_position(&field->layout.positionPart);
    field->layout.positionPart->positional.startPosition = start;
    field->layout.positionPart->positional.dataType = type;
    field->layout.positionPart->positional.length = length;
    return field;
  }

  static FieldDefinition* bitField(const char* name, int32_t byte, int32_t bit, int32_t count) {
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    named(field, name);
    auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    part->subKind = 0;
    part->bit.bytePosition = byte;
    part->bit.bitLocation = bit;
    part->bit.bitCount = count;
    field->layout.positionPart = part;
    return field;
  }

  static void named(FieldDefinition* field, const char* name) {
    field->name.length = static_cast<int32_t>(std::strlen(name));
    field->name.data = const_cast<char*>(name);
  }

  static ValueSpec* valueOf(int32_t kind, void* node) { return newValue(kind, node); }
  static ValueSpec* fieldValue(FieldDefinition* field) { return newFieldReference(field); }
  static ValueSpec* nameValue(const char* name) {
    NameReference* reference = nullptr;
    vhsymref_new(&reference, static_cast<int64_t>(std::strlen(name)), name);
    ValueNode* node = nullptr;
    vh_new_value_node(&node);
    node->target = reference;
    node->referenceKind = 2;
    return valueOf(0, node);
  }
  static ValueSpec* integer(int32_t value) { return newIntegerConstant(value); }
  static ValueSpec* text(const char* bytes) { return newTextConstant(bytes, 9); }
  static ValueSpec* arithmetic(int32_t op, ValueSpec* left, ValueSpec* right) {
    return newArithmetic(op, left, right);
  }
  static FieldDefinition* valueField(const char* name, ValueSpec* value) {
    return newValueField(name, value);
  }
  static ConditionNode* comparison(int32_t comparator, ValueSpec* left, ValueSpec* right) {
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = 4;
    node->comparator = comparator;
    node->left = left;
    node->rightValue = right;
    return node;
  }
  static NamedCondition* condition(const char* name, ConditionNode* root) {
    NamedCondition* named = nullptr;
    vh_new_named_condition(&named);
    named->name = name;
    named->nameLength = static_cast<int32_t>(std::strlen(name));
    named->condition = root;
    return named;
  }

  static ValueAttributes fresh() {
    ValueAttributes attributes{};
    vh_init_field_attributes(&attributes);
    return attributes;
  }

  TaskDefinition* task_ = nullptr;
  FieldResolutionContext context_{};
  int32_t lengths_[3] = {80, 80, 80};
};
