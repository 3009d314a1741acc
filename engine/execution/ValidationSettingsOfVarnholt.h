// The validation settings of the current invocation: each invocation keeps one ValidationSettings
// in its invocation record, owned by the run context's object collector.
#pragma once

#include <cstdint>

#include "common/MessageFormatting/ValidationSettings.h"

// Makes the current invocation's default settings (owned by the main object collector); settings
// already made are an internal error.
void validation_settings_create();
// The current invocation's settings, made with the defaults on first use (owned by the main
// object collector).
ValidationSettings* validation_settings_get();
// Gives the current invocation a copy of another invocation's settings.
void validation_settings_install(const ValidationSettings* settings);
// Applies a settings text to the current invocation's settings; a malformed text ends the call
// with message 217 and changes nothing.
void validation_settings_apply_text(const char* text);
int32_t validation_settings_get_value(int32_t setting);
bool validation_settings_get_severity(int32_t setting, int32_t* severity);
