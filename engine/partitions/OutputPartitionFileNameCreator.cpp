// Partition file names; see OutputPartitionFileNameCreator.h.
#include "engine/partitions/OutputPartitionFileNameCreator.h"

#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vhperr.h"

namespace {

// Builds the name of a partition file from a stem, the key values and an extension, and keeps it
// distinct from the names this object made before. Values the validator refuses are written in
// hexadecimal, an overlong base is cut, and a counter is raised until the name is free. The set of
// names made so far lasts as long as the object, so one object has to serve all names that must
// differ from each other.
constexpr int kMsgNameTruncated = 2452;  // PFNT

bool singleByteLocale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0;
}

// A path that the process's current directory lengthens: no host part, no share prefix, no
// leading "/" or "\".
bool relativePath(const std::string& name) {
  // A name with a ":" anywhere counts as not relative, and an empty one as relative.
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return false;
  return name.find(':') == std::string::npos;
}

// The bytes are read as unsigned so that values from 128 up index the digit table correctly. The
// bytes of "a/b" give "X612F62", and an empty value gives "X".
std::string hexOf(const std::string& value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "X";
  for (unsigned char c : value) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace

OutputPartitionFileNameCreator::OutputPartitionFileNameCreator(bool remote) {
  validator_.setOptions(singleByteLocale() ? 1 : 0, FileNameValidationHelper::getCheckMode(remote));
  directoryAllowance_ = 0;
  if (!remote) {
    char directory[PATH_MAX];
    if (getcwd(directory, sizeof directory) != nullptr) {
      // The 1 is for the "/" between directory and name: "/data/out" takes 10 characters off the
      // room. If the directory can't be read, nothing is taken off.
      directoryAllowance_ = static_cast<int32_t>(std::strlen(directory)) + 1;
    }
  }
}

std::string OutputPartitionFileNameCreator::makeName(const std::string& stem,
                                                     const std::string& extension,
                                                     const std::vector<std::string>& parts,
                                                     int32_t* counter,
                                                     const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The end-of-name check applies to the last value only when neither a counter nor an extension
    // is to follow it.
    const bool last = i + 1 == parts.size() && *counter == 0 && extension.empty();
    const std::string& part = parts[i];
    text += separator;
    text += validator_.isValid(part, last ? FileNameValidationHelper::kAtEnd : 0) ? part
                                                                                    : hexOf(part);
  }
  const std::string base = stem + text;
  std::string uncut;
  auto candidateFor = [&](int32_t n) {
    const std::string numbering = n > 0 ? separator + std::to_string(n) : std::string();
    int32_t room = kMaximumNameLength;
    if (relativePath(base + extension)) room -= directoryAllowance_;
    // The base alone gives way; counter and extension are kept whole. With an allowance of 10,
    // extension ".txt" and numbering "_12", the base may have 255 - 10 - 4 - 3 = 238 characters.
    const int32_t baseRoom = room - static_cast<int32_t>(extension.size() + numbering.size());
    if (baseRoom < static_cast<int32_t>(base.size())) {
      std::string cut = base;
      validator_.truncateName(cut, baseRoom > 0 ? baseRoom : 0);
      if (uncut.empty()) uncut = base + numbering + extension;
      return cut + numbering;
    }
    return base + numbering;
  };
  std::string candidate = candidateFor(*counter);
  // Different values can collide once their bases are cut, so the finished name is compared, not
  // the values. Each round recomputes the cut, since a longer counter leaves less room for the
  // base.
  while (made_.count(validator_.toComparableName(candidate + extension)) != 0) {
    ++*counter;
    candidate = candidateFor(*counter);
  }
  const std::string name = candidate + extension;
  made_.insert(validator_.toComparableName(name));
  if (!uncut.empty()) {
    vhperr(kMsgNameTruncated, 2, nullptr, 2, kInsertText, uncut.data(),
           static_cast<int>(uncut.size()), kInsertText, name.data(), static_cast<int>(name.size()));
  }
  return name;
}
