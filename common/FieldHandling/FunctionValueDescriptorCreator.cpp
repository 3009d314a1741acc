// The factories of function values; see FunctionValueDescriptorCreator.h.
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"

#include "common/FieldHandling/FunctionValue.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Each factory builds one concrete function value, sets its element mode and hands it back as the
// base class; only the compress factory tests its argument first.
constexpr const char* kFunctionValueDescriptorCreatorSource =
    "common/FieldHandling FunctionValueDescriptorCreator";
constexpr int kValueTypeCharacter = 1;

}  // namespace

FunctionValue* newEncloseValueFunction(const ValueDescriptor& argument, const char* opening,
                                       const char* closing, uint32_t length, int perElement,
                                       const char* outputSeparator) {
  auto* function = new EncloseValueFunction(argument, opening, closing, length);
  function->setElementMode(perElement, outputSeparator);
  return function;
}

FunctionValue* newReduceValueFunction(const ValueDescriptor& argument, int perElement,
                                      const char* outputSeparator) {
  auto* function = new ReduceValueFunction(argument);
  function->setElementMode(perElement, outputSeparator);
  return function;
}

FunctionValue* newCompressCharacterValueFunction(const ValueDescriptor& argument, const char* pad,
                                                 uint32_t padLength, uint32_t width,
                                                 int perElement) {
  // The checks come before the allocation, so a rejected argument leaves no object behind. The
  // null test has to come first because the later tests read through format; an argument without a
  // format, or whose format has no architecture, is refused just like one of another type.
  const ValueFormat* format = argument.getValueFormat();
  if (format == nullptr || !format->hasArchitecture() ||
      getValueType(*format) != kValueTypeCharacter) {
    reportInternalError(kFunctionValueDescriptorCreatorSource, 101);
  }
  auto* function = new CompressCharacterValueFunction(argument, pad, padLength, width);
  // There is no output separator to choose here: null means that transformed elements are joined
  // again with the argument's own separator.
  function->setElementMode(perElement, nullptr);
  return function;
}
