// The values database targets receive; see vhdatabaseoutputdatapreprocessor.h.
#include "engine/definitions/vhdatabaseoutputdatapreprocessor.h"

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"

namespace {

constexpr int kMsgFirstBitOnly = 1966;  // USE1BIT
constexpr uint32_t kLargeObject = 21;

}  // namespace

bool TDatabaseOutputDataPreprocessor::prepare(FieldDefinition* field, ValueAttributes* attributes,
                                              const std::string& name,
                                              FieldDefinition** replacement) {
  *replacement = nullptr;
  vhchkfl(field, context_, attributes);
  if (attributes->valid != 1) return false;
  if (attributes->hasProcessingFormat != 0) {
    // The bind of a database column takes values of one length: the computed number is written
    // in its processing form (a double, a packed decimal), fixed, as it is written to a file.
    FieldDefinition* edited = vh_new_named_value_field(field, task_);
    edited->name = field->name;
    edited->value.dataType = static_cast<int32_t>(attributes->processingType);
    edited->value.length = static_cast<int32_t>(attributes->processingLength);
    edited->value.lengthGiven = 1;
    edited->check.fixedProcessingFormat = 1;
    vh_init_field_attributes(attributes);
    vhchkfl(edited, context_, attributes);
    if (attributes->valid != 1) return false;
    *replacement = edited;
  }
  if (attributes->dataType == kTypeBit && attributes->length != 1) {
    // The database column takes the field's first bit.
    vhperr(kMsgFirstBitOnly, 2, nullptr, 1, kInsertText, name.data(),
           static_cast<int>(name.size()));
    attributes->length = 1;
  }
  if (attributes->dataType == kLargeObject && attributes->format == nullptr) {
    // A large-object field reads its values through the object its check attached.
    vhinterr("vhdatabaseoutputdatapreprocessor", 1);
  }
  return true;
}
