// The engine's Unicode services: loads the driver library on first need (under a mutex) and
// makes comparison contexts, encoding converters and string utilities over its wrapper.
// One per invocation, made by the run-context set-up.
#pragma once

#include "common/ValueHandling/ICUUtility.h"

class DynamicLoadableLibrarySystemObject;
class IcuWrapper;
class MutexSystemObject;
class UnicodeComparator;

class IcuUtilityCreatorOfVarnholt : public virtual ICUUtility {
 public:
  IcuUtilityCreatorOfVarnholt();
  ~IcuUtilityCreatorOfVarnholt() override;
  IcuUtilityCreatorOfVarnholt(const IcuUtilityCreatorOfVarnholt&) = delete;
  IcuUtilityCreatorOfVarnholt& operator=(const IcuUtilityCreatorOfVarnholt&) = delete;

  // Loads the driver; raises 2358 when its collator does not open.
  UnicodeComparisonContext* createCollatingComparator() override;
  UnicodeComparisonContext* createCodePointComparator() override;
  UnicodeComparisonContext* createSearchComparator() override;
  void copyComparisonContext(const UnicodeComparisonContext* source,
                             UnicodeComparisonContext* target) override;
  // Raises 2358 when the converter does not open.
  EncodingConverter* createEncodingConverter(EncodingEnum source, EncodingEnum target) override;
  UnicodeStringUtilities* createStringUtilities() override;

 private:
  // Loads the driver once: 2359 when it does not load, 2358 without its entry points.
  void loadDriver();
  UnicodeComparisonContext* newContext(UnicodeComparator* comparator);

  DynamicLoadableLibrarySystemObject* library_ = nullptr;  // owned
  IcuWrapper* wrapper_ = nullptr;                          // released through the deleter
  MutexSystemObject* mutex_;                               // owned
  void (*deleter_)(IcuWrapper*) = nullptr;
};

// Plain-function forms for the engine's modules.
UnicodeComparisonContext* icu_utility_create_comparator(ICUUtility* utility);
UnicodeComparisonContext* icu_utility_create_default_comparator(ICUUtility* utility);
UnicodeComparisonContext* icu_utility_create_search_comparator(ICUUtility* utility);
void icu_utility_copy_comparison_context(ICUUtility* utility,
                                         const UnicodeComparisonContext* source,
                                         UnicodeComparisonContext* target);

// TLV_UNICODE_COLLATION read as a decimal integer equals 1.
bool isUnicodeCollationEnabled();
