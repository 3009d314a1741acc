// A DBMS data type, known by the DBMS's own type code, by its name, or both. The name may hold
// the placeholder "()" where length, precision and scale belong ("TIMESTAMP () WITH TIME ZONE").
// Each member is optional: reading one that was never given stops with an internal error.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/Cloneable.h"
#include "common/Generic/Utilities/OptionallyInitializedMember.h"

class DatabaseDataType : public Cloneable {
 public:
  explicit DatabaseDataType(const std::string& name) : name_(name) {}
  explicit DatabaseDataType(int32_t code) : code_(code) {}
  DatabaseDataType(int32_t code, const std::string& name) : name_(name), code_(code) {}
  // flag: a further attribute a DBMS layer gives (the ODBC layer: a one-byte integer's sign).
  DatabaseDataType(int32_t code, const std::string& name, bool flag)
      : name_(name), code_(code), flag_(flag) {}

  Cloneable* clone() const override = 0;
  ~DatabaseDataType() override = default;
  // Whether columns of the type have a length, a scale, a precision.
  virtual bool hasLength() const = 0;
  virtual bool hasScale() const = 0;
  virtual bool hasPrecision() const = 0;
  virtual bool isMoneyType() const { return false; }

  const std::string& getTypeName() const { return name_.get(); }
  int32_t getTypeCode() const { return code_.get(); }
  bool getTypeFlag() const { return flag_.get(); }
  bool hasTypeName() const { return name_.isSet(); }
  bool hasTypeCode() const { return code_.isSet(); }
  void setTypeName(const std::string& name) { name_.set(name); }

 protected:
  DatabaseDataType(const DatabaseDataType&) = default;

 private:
  OptionallyInitializedMember<std::string> name_;
  OptionallyInitializedMember<int32_t> code_;
  OptionallyInitializedMember<bool> flag_;
};
