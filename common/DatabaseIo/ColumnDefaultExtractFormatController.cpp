// Default extract formats of columns.
#include "common/DatabaseIo/ColumnDefaultExtractFormatController.h"

#include <memory>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
const char kColumnDefaultExtractFormatControllerSource[] =
    "HalvornEngine/implementation/DatabaseIo/ColumnDefaultExtractFormatController";
constexpr EncodingEnum kExtractLocaleEncoding = static_cast<EncodingEnum>(7);
constexpr EncodingEnum kDefaultEncoding = static_cast<EncodingEnum>(9);
}  // namespace

ValueFormat* ColumnDefaultExtractFormatController::getDefaultExtractFormat(
    const ColumnInformation& column) const {
  const ColumnFormat* format = column.getColumnFormat();
  // A column without a format has no length to give its characters: it is refused as a
  // character column without a length is.
  if (format == nullptr) {
    throwRuntimeExceptionWithStatus(
        "columnNativeInfo.getType()->hasLength()", kColumnDefaultExtractFormatControllerSource,
        "ColumnDefaultExtractFormatController::getDefaultExtractFormat_A1");
  }
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const int32_t valueType = format->getValueType();
  // Characters need a length; a length the describing layer left unset (-1) would become a
  // format of four gigabytes, so it is refused the same way.
  if ((valueType == 1 && !format->getDataType()->hasLength()) ||
      (valueType != 2 && format->getLength() < 0)) {
    throwRuntimeExceptionWithStatus(
        "columnNativeInfo.getType()->hasLength()", kColumnDefaultExtractFormatControllerSource,
        "ColumnDefaultExtractFormatController::getDefaultExtractFormat_A1");
  }
  if (valueType == 1) {
    creator->designateFixedChar(
        static_cast<uint32_t>(format->getLength()),
        format->usesLocaleEncoding() ? kExtractLocaleEncoding : kDefaultEncoding);
  } else if (valueType == 2) {
    creator->designateBinaryFloat(8);
  } else {
    creator->designateFixedChar(static_cast<uint32_t>(format->getLength()), kExtractLocaleEncoding);
  }
  return creator->getValueFormat();
}
