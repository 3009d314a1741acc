// One entry of a connection's table of the DBMS's column types: its name, which of length,
// precision and scale it has, a value for each where the DBMS layer gives one, and its code.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/Cloneable.h"
#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class ColumnTypeDescription : public Cloneable {
 public:
  // A value of -2147483648 leaves that value unset.
  static constexpr int32_t kNoValue = INT32_MIN;

  ColumnTypeDescription() = default;
  ColumnTypeDescription(const std::string& name, bool omitsLength, int32_t length,
                        bool omitsPrecision, int32_t precision, bool omitsScale, int32_t scale,
                        int32_t typeCode);
  Cloneable* clone() const override { return new ColumnTypeDescription(*this); }

  const std::string& getTypeName() const { return name_; }
  int32_t getTypeCode() const { return typeCode_; }
  bool omitsLength() const { return omitsLength_; }
  bool omitsPrecision() const { return omitsPrecision_; }
  bool omitsScale() const { return omitsScale_; }
  bool hasLengthValue() const { return length_.isSet(); }
  bool hasPrecisionValue() const { return precision_.isSet(); }
  bool hasScaleValue() const { return scale_.isSet(); }
  // The values; reading an unset one stops with an internal error.
  int32_t getLengthValue() const { return length_.get(); }
  int32_t getPrecisionValue() const { return precision_.get(); }
  int32_t getScaleValue() const { return scale_.get(); }

 private:
  std::string name_;
  OptionallyInitializedMember<int32_t> length_;
  OptionallyInitializedMember<int32_t> precision_;
  OptionallyInitializedMember<int32_t> scale_;
  int32_t typeCode_ = 0;
  bool omitsLength_ = false;
  bool omitsPrecision_ = false;
  bool omitsScale_ = false;
};
