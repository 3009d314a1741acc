// The Unicode services the code base needs from the outside driver: comparison contexts,
// ASCII/UTF-16 converters and string utilities. The engine installs one implementation per
// invocation, which loads the driver on first need.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"

struct UnicodeComparisonContext;
class EncodingConverter;
class UnicodeStringUtilities;

class ICUUtility {
 public:
  virtual ~ICUUtility() {}
  // A context whose comparator collates through the driver.
  virtual UnicodeComparisonContext* createCollatingComparator() = 0;
  // A context comparing by code point (never loads the driver).
  virtual UnicodeComparisonContext* createCodePointComparator() = 0;
  // A context for containment tests through the driver.
  virtual UnicodeComparisonContext* createSearchComparator() = 0;
  // Gives `target` a clone of the source's comparator.
  virtual void copyComparisonContext(const UnicodeComparisonContext* source,
                                     UnicodeComparisonContext* target) = 0;
  // An open converter for the pair, owned by the caller.
  virtual EncodingConverter* createEncodingConverter(EncodingEnum source, EncodingEnum target) = 0;
  // String utilities over the driver, owned by the caller.
  virtual UnicodeStringUtilities* createStringUtilities() = 0;
};
