// Environment access. Reads never fail: a variable that cannot be read counts as not set.
#include "common/Generic/Utilities/Environment.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <unistd.h>

#include "common/Generic/Utilities/SafeStatic.h"

int getenv_into_buffer(const char* name, int nameLength, char* buffer, int* length) {
  int capacity = *length;
  *length = 0;
  char key[256] = {};
  if (nameLength < 0 || nameLength > 255) return 0;
  memcpy(key, name, static_cast<size_t>(nameLength));
  const char* value = getenv(key);
  if (value == nullptr) return 0;
  size_t valueLength = strlen(value);
  if (valueLength >= 256 || valueLength > static_cast<size_t>(capacity < 0 ? 0 : capacity)) {
    return 0;
  }
  memcpy(buffer, value, valueLength);
  *length = static_cast<int>(valueLength);
  return 1;
}

int getenv_copy(const char* name, char** value) {
  *value = nullptr;
  const char* found = getenv(name);
  if (found == nullptr) return 0;
  *value = strdup(found);
  return *value != nullptr ? 1 : 0;
}

bool getEnvironmentVariable(const std::string& name, std::string& value) {
  value.clear();
  const char* found = getenv(name.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

bool getEnvironmentVariableIfNotEmpty(const std::string& name, std::string& value) {
  if (getEnvironmentVariable(name, value) && !value.empty()) return true;
  value.clear();
  return false;
}

namespace {
// Copies handed to putenv. At unload only the copies the process environment no longer points at
// are freed: code that runs after the unload (exit handlers of other libraries) may still read
// the environment.
struct EnvironmentCopies {
  std::vector<char*> texts;

  ~EnvironmentCopies() {
    for (char* text : texts) {
      if (!inEnvironment(text)) free(text);
    }
  }

  static bool inEnvironment(const char* text) {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      if (*entry == text) return true;
    }
    return false;
  }
};

SafeStatic<EnvironmentCopies> environmentCopies;
}  // namespace

bool putEnvironmentVariable(const std::string& assignment) {
  char* copy = strdup(assignment.c_str());
  if (copy == nullptr) return false;
  environmentCopies.get()->texts.push_back(copy);
  return putenv(copy) != -1;
}
