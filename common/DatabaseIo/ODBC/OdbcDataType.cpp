// Which attributes the ODBC and DB2 types take.
#include "common/DatabaseIo/ODBC/OdbcDataType.h"

#include <initializer_list>

namespace {
// Answers which attributes a type takes by finding its type code in fixed lists; a type known only
// by name has no code and takes none.
bool codeIn(const OdbcDataType& type, std::initializer_list<int32_t> codes) {
  if (!type.hasTypeCode()) return false;
  for (int32_t code : codes) {
    if (type.getTypeCode() == code) return true;
  }
  return false;
}
}  // namespace

bool OdbcDataType::hasLength() const {
  return codeIn(*this, {13, 15, 22, 23, 33, 34, 35, 37, 38, 39});
}

bool OdbcDataType::hasScale() const { return codeIn(*this, {17, 24}); }

bool OdbcDataType::hasPrecision() const { return codeIn(*this, {17, 18, 19, 24, 25}); }

bool OdbcDataType::isMoneyType() const {
  return hasTypeName() && (getTypeName() == "money" || getTypeName() == "smallmoney");
}

// Codes 22 and 23 also take a length; 36 and 40 to 43 do not.
bool OdbcDataType::isLargeObjectCode(int32_t code) {
  return code == 22 || code == 23 || code == 36 || (code >= 40 && code <= 43);
}
