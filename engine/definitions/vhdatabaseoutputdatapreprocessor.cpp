// The values database targets receive; see vhdatabaseoutputdatapreprocessor.h.
#include "engine/definitions/vhdatabaseoutputdatapreprocessor.h"

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"

namespace {

constexpr int kMsgFirstBitOnly = 1966;  // USE1BIT
constexpr uint32_t kLargeObject = 21;

}  // namespace

bool TDatabaseOutputDataPreprocessor::prepare(FieldDefinition* field, ValueAttributes* attributes,
                                              const std::string& name) {
  vhchkfl(field, context_, attributes);
  if (attributes->valid != 1) return false;
  if (attributes->dataType == kTypeBit && attributes->length != 1) {
    // The database column takes the field's first bit.
    vhperr(kMsgFirstBitOnly, 2, nullptr, 1, kInsertText, name.data(),
           static_cast<int>(name.size()));
    attributes->length = 1;
  }
  if (attributes->dataType == kLargeObject) {
    vh_raise_not_built("not built: large-object fields written to database tables");
  }
  return true;
}
