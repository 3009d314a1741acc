// The set-up of variable key parts: kinds, key lengths, compare codes and slots.
#include <vector>

#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhvarkey.h"

namespace {

// Each row of a case table is run through vh_setup_variable_key_part, and the filled key part is
// compared with the row's expected kind, key length and compare code. A single processing context
// serves the rows in turn, so slot positions build on the rows before and the order of the checks
// matters.
class VariableKeyPart : public DefinitionsTest {};

TEST_F(VariableKeyPart, KindLengthAndCodeByTypeAndComparison) {
  static const uint8_t weights[256] = {};
  ContextCollation table{};
  table.table = weights;
  table.width = 2;
  int routine = 0;
  struct Case {
    const char* what;
    uint32_t type;
    int32_t locale;
    const void* routine;
    const ContextCollation* collation;
    int32_t pad;
    uint32_t kind;
    int32_t keyLength;
    int16_t code;
  };
  // With a field length of 200, the collated row expects 400, which is 200 times the table width
  // of 2. The last two rows share type 16 and differ only in pad.
  const std::vector<Case> cases = {
      {"plain text", 0, 0, nullptr, nullptr, 0, kKeyPartVariable, 200, kCmpVariableBytes},
      {"text by locale", 0, 1, nullptr, nullptr, 0, kKeyPartVariable, 201, kCmpVariableRoutine},
      {"text by routine", 0, 0, &routine, nullptr, 0, kKeyPartVariable, 201, kCmpVariableRoutine},
      {"collated text", 0, 0, nullptr, &table, 0, kKeyPartVariableCollated, 400, kCmpVariableBytes},
      {"edited number, padded", 16, 0, nullptr, nullptr, 1, kKeyPartVariableNumberText, 203,
       kCmpVariableRoutine},
      {"edited number as it stands", 16, 0, nullptr, nullptr, 0, kKeyPartVariable, 200,
       kCmpVariableRoutine},
  };
  // Kept outside the loop so that variableSlotTotal carries on: the six parts get positions 0, 8,
  // 16, 24, 32 and 40, and the total ends at 48.
  auto* context = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
  int32_t slot = 0;
  for (const Case& c : cases) {
    ProcessingDescriptor* value = vh_new_processing_descriptor(kDescDelimited);
    FieldProcessingInfo* info = vh_new_field_processing_info(c.type, 200, 1, 0, nullptr, value,
                                                             nullptr, nullptr, nullptr, nullptr);
    KeyNode* part = vh_new_key_part();
    // Set afresh for each row, so that a code left over from the previous row cannot pass for this
    // one's.
    int16_t code = -1;
    vh_setup_variable_key_part(info, context, part, c.locale, c.routine, c.collation, &code,
                               c.pad);
    EXPECT_EQ(part->kind, c.kind) << c.what;
    EXPECT_EQ(part->keyLength, c.keyLength) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(part->position, slot) << c.what;  // the next 8-byte slot
    EXPECT_EQ(part->slotLength, 0) << c.what;
    EXPECT_EQ(part->valueDescriptor, value) << c.what;
    EXPECT_EQ(part->padBuffer != nullptr, c.kind != kKeyPartVariable) << c.what;
    // The edited number read as it stands brings its own digit table.
    EXPECT_EQ(part->routine != nullptr, (c.type == 16 && c.pad == 0) || c.collation != nullptr)
        << c.what;
    slot += 8;
  }
  EXPECT_EQ(context->variableSlotTotal, slot);
}

}  // namespace
