// Names of partition files made from field values: stem, one part per value (each behind the
// separator), an optional counter behind the separator, and the extension. A value that is not
// a valid file-name piece becomes "X" and the upper-case hexadecimal of its bytes. A name longer
// than a file name may be is cut (warning 2452); a name made before for the same target gets
// the next free counter.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/Generic/Utilities/FileNameValidationHelper.h"

class OutputPartitionFileNameCreator {
 public:
  // remote: the names are of a remote target (strict rules, no current-directory allowance).
  explicit OutputPartitionFileNameCreator(bool remote);
  virtual ~OutputPartitionFileNameCreator() = default;
  OutputPartitionFileNameCreator(const OutputPartitionFileNameCreator&) = delete;
  OutputPartitionFileNameCreator& operator=(const OutputPartitionFileNameCreator&) = delete;

  // Makes the next name for the value parts; *counter comes back raised when an earlier name
  // was taken, so that the next name for the same values continues from there.
  virtual std::string makeName(const std::string& stem, const std::string& extension,
                               const std::vector<std::string>& parts, int32_t* counter,
                               const std::string& separator);

  // The longest name a partition file may have.
  static constexpr int32_t kMaximumNameLength = 255;

 private:
  FileNameValidationHelper validator_;
  std::set<std::string> made_;  // names made so far, in the validator's comparison form
  int32_t directoryAllowance_;  // the current directory's length + 1 for local targets
};
