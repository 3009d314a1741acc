// How an invocation treats some conditions met while a task runs (an error, a warning or not at
// all), from a settings text of items "name=value" separated by ";".
#pragma once

#include <cstdint>
#include <map>
#include <string>

constexpr int32_t kValidationUnresolvedEnvVars = 0;
constexpr int32_t kValidationTreatAsError = 0;
constexpr int32_t kValidationTreatAsWarning = 1;
constexpr int32_t kValidationIgnore = 2;

class ValidationSettings {
 public:
  ValidationSettings();
  ValidationSettings(const ValidationSettings&) = default;
  ValidationSettings& operator=(const ValidationSettings&) = default;

  void setValue(int32_t setting, int32_t value);
  int32_t getValue(int32_t setting) const;
  // Value 0 gives severity 32, value 1 severity 2 (true); value 2 gives false, nothing to issue.
  bool getSeverity(int32_t setting, int32_t* severity) const;
  // Applies the text; false, with nothing changed, when an item is malformed or names an unknown
  // setting or value.
  bool parse(const std::string& text);

 private:
  std::map<std::string, int32_t> settingNames_;
  std::map<std::string, int32_t> valueNames_;
  std::map<int32_t, int32_t> values_;
};
