// Base exception; see Exception.h.
#include "common/Generic/Serialization/Exception.h"

// Every call hands back the same static string, built on first use.
const std::string& Exception::getDescription() const {
  static const std::string description("Unspecified exception\n");
  return description;
}
