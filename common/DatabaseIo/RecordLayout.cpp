// Record layouts of the statements.
#include "common/DatabaseIo/RecordLayout.h"

#include "common/DatabaseIo/ColumnDefaultExtractFormatController.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Computes where fields lie in a record, fills field descriptions in from a column list and
// reports which Unicode encodings they use. Completion goes through one extract format controller,
// which the layout owns and creates on first use if none was set. Offsets are summed from the
// formats the fields hold at the time of the call, so they count only once the fields are
// complete.
const char kRecordLayoutSource[] = "HalvornEngine/implementation/DatabaseIo/RecordLayout";

}  // namespace

RecordLayout::RecordLayout(const RecordLayout& other)
    : fields_(other.fields_),
      controller_(other.controller_ ? static_cast<ColumnDefaultExtractFormatController*>(
                                          other.controller_->clone())
                                    : nullptr) {}

RecordLayout& RecordLayout::operator=(const RecordLayout& other) {
  if (this == &other) return *this;
  fields_ = other.fields_;
  // The clone is made before the old controller is deleted, so an exception from clone() leaves
  // controller_ pointing at a live object.
  auto* controller = other.controller_ ? static_cast<ColumnDefaultExtractFormatController*>(
                                             other.controller_->clone())
                                       : nullptr;
  delete controller_;
  controller_ = controller;
  return *this;
}

RecordLayout::~RecordLayout() { delete controller_; }

// Passing the controller already held must not delete it, or controller_ would dangle. Passing
// null drops the present one, and completeWithColumnList then creates a default.
void RecordLayout::setDefaultExtractFormatController(
    ColumnDefaultExtractFormatController* controller) {
  if (controller != controller_) delete controller_;
  controller_ = controller;
}

// Sums value and null indicator widths of the fields before n. With a 10-byte value and 4-byte
// indicator, then an 8-byte value without indicator, fields 1, 2 and 3 start at 0, 14 and 22.
// Field n itself is not looked at, so it may be of variable length.
int32_t RecordLayout::getFieldOffset(int32_t n) const {
  if (n < 1 || n > getNumberOfFields()) return -1;
  int64_t offset = 0;
  for (int32_t i = 1; i < n; ++i) {
    const FieldInformation& field = getField(i);
    if (!field.getValueFormat()->isFixedLength()) {
      throwRuntimeExceptionWithStatus("isFieldFixedLength", kRecordLayoutSource,
                                      "RecordLayout::getFieldOffset_1");
    }
    offset += field.getValueFormat()->getByteLength();
    if (field.getNullIndicatorFormat() != nullptr) {
      offset += field.getNullIndicatorFormat()->getByteLength();
    }
  }
  return static_cast<int32_t>(offset);
}

void RecordLayout::completeWithColumnList(const ColumnList& columns) {
  if (controller_ == nullptr) controller_ = new ColumnDefaultExtractFormatController();
  if (!fields_.empty()) {
    // Checked before the first field is touched, so a mismatch, say 3 fields against 4 columns,
    // leaves the fields as they were.
    if (columns.getColumnCount() != getNumberOfFields()) {
      throwRuntimeExceptionWithStatus("columns.size() == getNumberOfFields()", kRecordLayoutSource,
                                      "RecordLayout::completeWithColumnList_A2");
    }
    for (int32_t i = 1; i <= columns.getColumnCount(); ++i) {
      getField(i).completeWithColumn(columns.getColumnInformation(i), *controller_);
    }
    return;
  }
  for (int32_t i = 1; i <= columns.getColumnCount(); ++i) {
    FieldInformation field;
    field.completeWithColumn(columns.getColumnInformation(i), *controller_);
    addField(field);
  }
}

// Callers initialize the flags themselves and can gather several layouts into the same three. The
// result speaks for this layout alone, whatever the flags held before.
bool RecordLayout::findUnicodeEncodings(bool& usesUtf8, bool& usesUtf16, bool& usesUtf32) const {
  bool found = false;
  for (const FieldInformation& field : fields_) {
    const ValueFormat* format = field.getValueFormat();
    if (format == nullptr || getValueType(*format) != 1) continue;
    // A UTF-16 or UTF-32 format of this value model always has a byte order (2, 3, 5 or 6).
    switch (static_cast<int>(ValueFormat::getEncoding(*format))) {
      case 0:
        usesUtf8 = true;
        found = true;
        break;
      case 2:
      case 3:
        usesUtf16 = true;
        found = true;
        break;
      case 5:
      case 6:
        usesUtf32 = true;
        found = true;
        break;
      default:
        break;
    }
  }
  return found;
}
