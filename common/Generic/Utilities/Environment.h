// Reading and setting the process environment.
#pragma once

#include <string>

// Looks up the variable named by the first nameLength bytes of name (at most 255). *length holds
// the buffer's capacity on entry. When the variable is set and its value is shorter than 256
// bytes and fits the capacity, copies the value (not NUL-terminated), stores its length and
// returns 1; otherwise stores 0 and returns 0.
int getenv_into_buffer(const char* name, int nameLength, char* buffer, int* length);

// 1 and a malloc'ed copy of the value (freed by the caller) when the variable is set; 0 and null
// when it is not set or the copy cannot be allocated.
int getenv_copy(const char* name, char** value);

// Clears value; when the variable is set stores its value (possibly empty) and returns true.
bool getEnvironmentVariable(const std::string& name, std::string& value);

// As getEnvironmentVariable, but an empty value counts as not set.
bool getEnvironmentVariableIfNotEmpty(const std::string& name, std::string& value);

// Puts a text of the form NAME=value into the environment. The text is copied into a
// process-wide list that keeps it alive while the library is loaded, and afterwards as long as
// the environment points at it. False when putenv fails.
bool putEnvironmentVariable(const std::string& assignment);
