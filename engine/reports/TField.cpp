// Field values of report lines; see TField.h.
#include "engine/reports/TField.h"

#include "engine/conversions/vhcvfix.h"
#include "engine/reports/TLine.h"
#include "engine/reports/vhdtype.h"

namespace {

// Reads one field's value from a report line and converts it into storage allocated at
// construction. TTempField finds its bytes at a fixed place and so chooses the conversion routine
// once, while TEvaluatedField asks vhrptlin_value for the value and chooses a routine per line.
// Both return 0 for a converted value and 1 for a missing one.
constexpr int kConverted = 42;

}  // namespace

TTempField::TTempField(TDataType* type, int32_t valueLength, int32_t offset, int32_t length,
                       int32_t sourceType)
    : TField(type), offset_(offset), length_(length),
      convert_(vhcvfix(sourceType, length, static_cast<int32_t>(type->kind), valueLength)) {
  allocate(valueLength);
}

int TTempField::evaluate(TLine* line) {
  if (line == nullptr || convert_ == nullptr) return 1;
  // The whole field must lie inside the line: offset 10 with length 4 needs at least 14 bytes.
  if (line->length() < offset_ + length_) return 1;
  ConversionStatus status{0, -1, -1};
  return convert_(line->data() + offset_, length_, data(), length(), &status) == kConverted ? 0 : 1;
}

TEvaluatedField::TEvaluatedField(TDataType* type, int32_t valueLength, const ReportLineStep& step,
                                 int32_t sourceType)
    : TField(type), step_(step), sourceType_(sourceType) {
  allocate(valueLength);
}

int TEvaluatedField::evaluate(TLine* line) {
  if (line == nullptr) return 1;
  int32_t n = 0;
  const char* value = vhrptlin_value(&step_, line->data(), line->length(), &n);
  if (n <= 0 || value == nullptr) return 1;
  // The value's length varies from line to line: the routine is chosen for each.
  ConversionRoutine convert = vhcvfix(sourceType_, n, static_cast<int32_t>(dataType()->kind), length());
  if (convert == nullptr) return 1;
  ConversionStatus status{0, -1, -1};
  return convert(value, n, data(), length(), &status) == kConverted ? 0 : 1;
}
