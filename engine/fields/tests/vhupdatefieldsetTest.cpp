// The record-update services over a user record of two fixed fields: values replaced in place,
// a value kept, a clone that writes alike, and failed conversions handed to their handlers.
#include "engine/fields/vhupdatefieldset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/ValueHandling/ConversionExceptionHandler.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/fields/FieldInitialization.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace TALVANE_UNITY_ID {

// A converter that copies its source and answers a given status.
class StatusConverter : public ValueFormatConverter {
 public:
  explicit StatusConverter(ConversionStatus status) : status_(status) {}
  // A plain copy needs as much room as its source has bytes.
  bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) override {
    outputLength = inputLength;
    return true;
  }
  // Copies as many bytes as both lengths allow and reports that count in targetLength. The status
  // is answered after the copy, so a failing conversion leaves its bytes and length behind too.
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override {
    const uint32_t n = sourceLength < targetLength ? sourceLength : targetLength;
    std::memcpy(target, source, n);
    targetLength = n;
    return status_;
  }

 private:
  ConversionStatus status_;
};

// A handler that keeps the statuses it was given and answers a code.
class KeepingHandler : public ConversionExceptionHandler {
 public:
  explicit KeepingHandler(int answer) : answer_(answer) {}
  // Keeps a copy of the status, not the pointer, so a test can read it after the call has
  // returned.
  int handle(const ConversionStatus* status) override {
    seen.push_back(*status);
    return answer_;
  }
  std::vector<ConversionStatus> seen;

 private:
  int answer_;
};

// Holds a descriptor for records of ten bytes and two fields of three bytes each, at columns 1 and
// 6. With the record "abcdefghij" these are "abc" and "fgh"; "de" and "ij" belong to no field and
// must come through each update unchanged.
class RecordUpdateTest : public DefinitionsTest {
 protected:
  FieldDefinition* positional(int32_t start, int32_t length) {
    // The storage is assigned an empty value before use, so members not set here are zero.
    auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    *part = PositionPart{};
    part->subKind = 1;
    part->level = 1;
    part->positional.startPosition = start;
    part->positional.length = length;
    auto* field = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    *field = FieldDefinition{};
    field->kind = 2;
    field->layout.positionPart = part;
    return field;
  }
  // The order matters: the base class comes first because the context is built from task_, the
  // descriptor precedes the context that points to it, and both fields get their values in the
  // descriptor before a test adds them to a set.
  void SetUp() override {
    DefinitionsTest::SetUp();
    descriptor_ = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 10, 0);
    context_ = RecordDescriptorContext{descriptor_, nullptr, 0, fieldresolution_of_task(task_),
                                       1, 10};
    first_ = positional(1, 3);
    second_ = positional(6, 3);
    ASSERT_NE(fieldinit_field_value(first_, descriptor_, &context_), nullptr);
    ASSERT_NE(fieldinit_field_value(second_, descriptor_, &context_), nullptr);
  }
  // Updates "abcdefghij" with the items; the new record's bytes.
  std::string update(UpdatableFieldSet* set, const UpdateValueItem* items,
                     ValueFormatConverter* const* converters,
                     ConversionExceptionHandler* const* handlers, uint32_t* statuses,
                     uint32_t* flags, int32_t room = 64) {
    const std::string old = "abcdefghij";
    NewFieldValue values[2]{};
    std::vector<unsigned char> out(static_cast<size_t>(room) + 1);
    // Goes in as the room in the output and comes back as the number of bytes written.
    int32_t length = room;
    *flags = vhupdatefieldset_update_record(
        nullptr, set, reinterpret_cast<const unsigned char*>(old.data()), 10, values, items,
        converters, handlers, statuses, 2, out.data(), &length);
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(length));
  }

  RecordDescriptor* descriptor_ = nullptr;
  RecordDescriptorContext context_{};
  FieldDefinition* first_ = nullptr;
  FieldDefinition* second_ = nullptr;
};

// The items follow the order in which fields were added, not their columns. The second field is
// added first, so items[0] is written at column 6 and items[1] at column 1.
TEST_F(RecordUpdateTest, ValuesAreReplacedInTheOrderTheyWereAddedAndAbsentOnesKept) {
  UpdatableFieldSet* set = vhupdatefieldset_new(descriptor_);
  ASSERT_NE(set, nullptr);
  vhupdatefieldset_add_field(set, second_, &context_);
  vhupdatefieldset_add_field(set, first_, &context_);
  const auto* xyz = reinterpret_cast<const unsigned char*>("XYZ");
  const auto* uvw = reinterpret_cast<const unsigned char*>("UVW");
  struct Case {
    UpdateValueItem items[2];
    const char* record;
  };
  // The third number of an item decides: 1 writes the value, while 0 and 2 both leave the old
  // bytes. In the last row XYZ is given with 2, so "fgh" stays and only UVW is written, which
  // makes "UVWdefghij".
  const Case cases[] = {
      {{{xyz, 3, 1}, {uvw, 3, 1}}, "UVWdeXYZij"},
      {{{xyz, 3, 1}, {uvw, 3, 0}}, "abcdeXYZij"},
      {{{xyz, 3, 2}, {uvw, 3, 1}}, "UVWdefghij"},
  };
  // Cloned after both fields were added, so the clone must carry them in the same order to pass
  // the same cases.
  UpdatableFieldSet* clone = vhupdatefieldset_clone(set);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, set);
  for (const Case& c : cases) {
    for (UpdatableFieldSet* s : {set, clone}) {
      // Starting values that no case expects, so the checks show that the update wrote them. The
      // status is 42 even for an item whose old bytes were kept.
      uint32_t statuses[2] = {7, 7};
      uint32_t flags = 99;
      EXPECT_EQ(update(s, c.items, nullptr, nullptr, statuses, &flags), c.record);
      EXPECT_EQ(flags, 0u);
      EXPECT_EQ(statuses[0], 42u);
      EXPECT_EQ(statuses[1], 42u);
    }
  }
  // No room: nothing written, flag 1.
  const UpdateValueItem items[2] = {{xyz, 3, 1}, {uvw, 3, 1}};
  uint32_t statuses[2];
  uint32_t flags = 0;
  // Five bytes of room for a record of ten: the length comes back as 0, which makes the string
  // empty.
  EXPECT_EQ(update(set, items, nullptr, nullptr, statuses, &flags, 5), "");
  EXPECT_EQ(flags & UpdatableFieldSet::kRecordDidNotFit, UpdatableFieldSet::kRecordDidNotFit);
}

// Inexact results count as success for the item but still raise the set's flag; other failures
// also go to the handler, whose answer becomes the item's status.
TEST_F(RecordUpdateTest, OnlyConversionsThatLostMoreThanDigitsGoToTheirHandlers) {
  UpdatableFieldSet* set = vhupdatefieldset_new(descriptor_);
  vhupdatefieldset_add_field(set, first_, &context_);
  vhupdatefieldset_add_field(set, second_, &context_);
  const UpdateValueItem items[2] = {{reinterpret_cast<const unsigned char*>("XYZ"), 3, 1},
                                    {reinterpret_cast<const unsigned char*>("UVW"), 3, 1}};
  struct Case {
    ConversionStatus first, second;
    uint32_t statuses[2];
    uint32_t flags;
    size_t handled;
  };
  // Overflow on the first item calls the handler once, so its 73 lands in statuses[0] while the
  // second item stays at 42. With inexact and then invalid, only the second item is handed on,
  // giving {42, 73}.
  const Case cases[] = {
      // Dropped digits are the set's own conversion problem (flag 4), not a failure to hand on.
      {ConversionOk, ConversionInexact, {42, 42}, 4, 0},
      {ConversionOk, ConversionOk, {42, 42}, 0, 0},
      {ConversionOverflow, ConversionOk, {73, 42}, 4, 1},
      {ConversionInexact, ConversionInvalid, {42, 73}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
    StatusConverter one(c.first);
    StatusConverter two(c.second);
    // One handler serves both converters, so the size of seen counts the failures of the whole
    // update. It is made anew for each case, so counts don't carry over.
    KeepingHandler handler(73);
    ValueFormatConverter* converters[2] = {&one, &two};
    ConversionExceptionHandler* handlers[2] = {&handler, &handler};
    uint32_t statuses[2] = {0, 0};
    uint32_t flags = 0;
    update(set, items, converters, handlers, statuses, &flags);
    EXPECT_EQ(statuses[0], c.statuses[0]);
    EXPECT_EQ(statuses[1], c.statuses[1]);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(handler.seen.size(), c.handled);
  }
}

// The single-value path draws the same line: an inexact result answers 42 without a call, while
// overflow, a lost sign and invalid input answer the handler's 74.
TEST_F(RecordUpdateTest, AConversionWithAHandlerAnswers42OrTheHandlersCode) {
  const struct {
    ConversionStatus status;
    int answer;
  } cases[] = {{ConversionOk, 42}, {ConversionInexact, 42}, {ConversionOverflow, 74},
               {ConversionSignLost, 74}, {ConversionInvalid, 74}};
  for (const auto& c : cases) {
    StatusConverter converter(c.status);
    KeepingHandler handler(74);
    char target[8] = {};
    // The capacity of 8 goes in and the length of the result comes out, 3 for "abc", also when the
    // conversion fails.
    uint32_t room = sizeof target;
    EXPECT_EQ(vhconvert_with_handler(&converter, &handler, "abc", 3, target, &room), c.answer);
    EXPECT_EQ(room, 3u);
    EXPECT_EQ(handler.seen.size(), c.answer == 42 ? 0u : 1u);
    // The size check above does not stop the test, so an empty list must be ruled out before its
    // first entry is read.
    if (!handler.seen.empty()) {
      EXPECT_EQ(handler.seen[0], c.status);
    }
  }
}

}  // namespace TALVANE_UNITY_ID
