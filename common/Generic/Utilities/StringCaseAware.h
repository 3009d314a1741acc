// A string that carries its own case rule; the key of the database writers' column-name maps.
#pragma once

#include <string>

class StringCaseAware {
 public:
  // The empty string, case-sensitive.
  StringCaseAware() = default;
  // caseSensitive true: compared exactly; false: compared ignoring case.
  StringCaseAware(const std::string& value, bool caseSensitive)
      : value_(value), caseSensitive_(caseSensitive) {}

  operator const std::string&() const { return value_; }
  const std::string& getValue() const { return value_; }
  bool isCaseSensitive() const { return caseSensitive_; }

  // Ordering of two values with the same rule (else an internal error): bytewise when
  // case-sensitive, by StringHelper::compareIgnoringCase otherwise.
  static bool lessThan(const StringCaseAware& a, const StringCaseAware& b);

  // Equality of two case-insensitive values; anything else is an internal error.
  static bool equals(const StringCaseAware& a, const StringCaseAware& b);

  bool operator<(const StringCaseAware& other) const { return lessThan(*this, other); }

 private:
  std::string value_;
  bool caseSensitive_ = true;
};
