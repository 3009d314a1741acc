/*
 * Keeps one current ValidationSettings per invocation, reached through the invocation record and
 * owned by the main object collector. Creation, first use and installation all go through one
 * helper that registers the object and makes it current, and the readers and the text parser go
 * through the getter, so they work without an earlier create call.
 */
#include "engine/execution/ValidationSettingsOfVarnholt.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/execution/RunContext.h"

namespace {

// Replacing settings does not delete the old ones: they stay in the collector until it is
// destroyed, so pointers handed out earlier remain valid until then.
void keep(ValidationSettings* settings) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError("ValidationSettings", 202);
  collector->add(settings);
  vhctx()->validationSettings = settings;
}

}  // namespace

void validation_settings_create() {
  if (vhctx()->validationSettings != nullptr) reportInternalError("ValidationSettings", __LINE__);
  keep(new ValidationSettings());
}

ValidationSettings* validation_settings_get() {
  if (vhctx()->validationSettings == nullptr) keep(new ValidationSettings());
  return vhctx()->validationSettings;
}

void validation_settings_install(const ValidationSettings* settings) {
  if (settings == nullptr) reportInternalError("ValidationSettings", 226);
  keep(new ValidationSettings(*settings));
}

void validation_settings_apply_text(const char* text) {
  if (!validation_settings_get()->parse(text != nullptr ? text : "")) vhperr_raise(217, 1024, 0);
}

int32_t validation_settings_get_value(int32_t setting) {
  return validation_settings_get()->getValue(setting);
}

bool validation_settings_get_severity(int32_t setting, int32_t* severity) {
  return validation_settings_get()->getSeverity(setting, severity);
}
