// Engine installation directory; see EngineInstallationDirectory.h.
#include "common/Generic/Utilities/EngineInstallationDirectory.h"

#include <memory>

#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/Utilities/Environment.h"

namespace {
// Locates the directory of the program, then splits that path once more to get its parent. The
// environment variable naming the program is tried first, and PATH is searched only when that one
// is unset or cannot be split.
constexpr char kProgramName[] = "talvane";
}

bool findInstallationDirectory(std::string& directory) {
  std::string programDirectory;
  std::string value, fileName;
  bool found = false;
  if (getEnvironmentVariable("TALVANE_EXE", value) &&
      FileSystemPath(value).split(programDirectory, fileName)) {
    found = true;
  } else if (getEnvironmentVariable("PATH", value)) {
    std::unique_ptr<FileSystemSystemObject> fileSystem(FileSystemSystemObject::create());
    size_t at = 0;
    for (;;) {
      // For "/usr/bin:/opt/bin" the first colon is at 8, giving "/usr/bin", and the search resumes
      // at 9.
      size_t colon = value.find(':', at);
      std::string element =
          value.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
      std::string candidate = element;
      // An empty element gets no slash, so the bare program name is checked, relative to the
      // current directory.
      if (!element.empty() && element.back() != '/') candidate += '/';
      candidate += kProgramName;
      if (fileSystem->checkAsUser(candidate, nullptr, true)) {
        programDirectory = element;
        found = true;
        break;
      }
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
  }
  if (!found) return false;
  std::string parent;
  // The caller's string is assigned only after this split succeeds, so a failure leaves it
  // unchanged.
  if (!FileSystemPath(programDirectory).split(parent, fileName)) return false;
  directory = parent;
  return true;
}
