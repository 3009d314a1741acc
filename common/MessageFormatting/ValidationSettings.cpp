/*
 * Holds a number-to-number table saying how conditions are treated, and changes it from a settings
 * text. The constructor fills two name tables and the starting treatment; parse looks both halves
 * of an item up in those tables and replaces the whole table at the end. getSeverity goes through
 * getValue, so a setting that was never stored ends in an internal error there.
 */
#include "common/MessageFormatting/ValidationSettings.h"

#include <vector>

#include "common/Generic/Utilities/InternalError.h"

ValidationSettings::ValidationSettings() {
  settingNames_["VALIDATION_SETTING_UNRESOLVED_ENV_VARS"] = kValidationUnresolvedEnvVars;
  valueNames_["VALIDATION_SETTING_VALUE_TREAT_AS_ERROR"] = kValidationTreatAsError;
  valueNames_["VALIDATION_SETTING_VALUE_TREAT_AS_WARNING"] = kValidationTreatAsWarning;
  valueNames_["VALIDATION_SETTING_VALUE_IGNORE"] = kValidationIgnore;
  values_[kValidationUnresolvedEnvVars] = kValidationTreatAsError;
}

void ValidationSettings::setValue(int32_t setting, int32_t value) { values_[setting] = value; }

int32_t ValidationSettings::getValue(int32_t setting) const {
  auto found = values_.find(setting);
  if (found == values_.end()) reportInternalError("ValidationSettings", 132);
  return found->second;
}

bool ValidationSettings::getSeverity(int32_t setting, int32_t* severity) const {
  switch (getValue(setting)) {
    case kValidationTreatAsError:
      *severity = 32;
      return true;
    case kValidationTreatAsWarning:
      *severity = 2;
      return true;
    case kValidationIgnore:
      return false;
    default:
      reportInternalError("ValidationSettings", 115);
  }
}

namespace {

// The non-empty pieces of text between separators.
std::vector<std::string> pieces(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  // With no separator left, end becomes the text size and start passes it, which ends the loop;
  // "a;;b;" gives "a" and "b".
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

bool ValidationSettings::parse(const std::string& text) {
  // Items are applied to a copy, so a bad item late in the text leaves values_ untouched.
  std::map<int32_t, int32_t> values = values_;
  for (const std::string& item : pieces(text, ';')) {
    std::vector<std::string> parts = pieces(item, '=');
    // "name=" fails here, since its empty half is dropped and one part remains.
    if (parts.size() != 2) return false;
    auto setting = settingNames_.find(parts[0]);
    auto value = valueNames_.find(parts[1]);
    if (setting == settingNames_.end() || value == valueNames_.end()) return false;
    values[setting->second] = value->second;
  }
  values_ = values;
  return true;
}
