// The converter choice for any pair of formats: by value type, then the length-descriptor and
// null-terminator decorators around the chosen converter.
#pragma once

#include "common/ValueHandling/ValueFormatConverterCreator.h"

class ValueFormat;
class ValueFormatImp;
class ValueFormatConversionEnvironment;

class ValueFormatConverterCreatorAllConversions : public ValueFormatConverterCreator {
 public:
  explicit ValueFormatConverterCreatorAllConversions(ValueFormatConversionEnvironment* environment)
      : environment_(environment) {}
  ~ValueFormatConverterCreatorAllConversions() override;
  ValueFormatConverterCreatorAllConversions(const ValueFormatConverterCreatorAllConversions&) =
      delete;
  ValueFormatConverterCreatorAllConversions& operator=(
      const ValueFormatConverterCreatorAllConversions&) = delete;

  // Takes ownership of both formats.
  void setFormats(ValueFormatImp* source, ValueFormatImp* target);
  ValueFormatConverter* createConverter() override;

 private:
  ValueFormatImp* source_ = nullptr;  // owned
  ValueFormatImp* target_ = nullptr;  // owned
  ValueFormatConversionEnvironment* environment_;  // not owned, may be null
};

// The converter from `source` to `target`, owned by the caller, or null when the system has
// none. Dates and large objects need an environment; ASCII/UTF-16 its Unicode-services utility.
ValueFormatConverter* createValueFormatConverter(ValueFormatConversionEnvironment* environment,
                                                 const ValueFormat& source,
                                                 const ValueFormat& target);
