// Field values of report lines; see TField.h.
#include "engine/reports/TField.h"

#include "engine/conversions/vhcvfix.h"
#include "engine/reports/TLine.h"
#include "engine/reports/vhdtype.h"

namespace {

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
  if (line->length() < offset_ + length_) return 1;
  ConversionStatus status{0, -1, -1};
  return convert_(line->data() + offset_, length_, data(), length(), &status) == kConverted ? 0 : 1;
}
