// File-name validation; see FileNameValidationHelper.h.
#include "common/Generic/Utilities/FileNameValidationHelper.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/Generic/Utilities/StringUtilityFunctions.h"

namespace {
constexpr char kFileNameSource[] = "FileNameValidationHelper";
}

// Plain mode refuses "/" alone. Strict mode refuses the listed characters at every position, but a
// blank just where positionBits is non-zero, so an inner blank passes.
bool FileNameValidationHelper::isValidCharacter(unsigned char c, int positionBits) const {
  if (checkMode_ == 1) return c != '/';
  if (checkMode_ != 0) reportInternalError(kFileNameSource, 391);
  // strchr also matches the list's own terminator, so the second test keeps a zero byte from
  // counting as a listed character. isValid turns zero bytes away itself.
  if (std::strchr("\t\"*/:<>?\\|", c) != nullptr && c != '\0') return false;
  return !(c == ' ' && positionBits != 0);
}

bool FileNameValidationHelper::isValid(const std::string& name, int positionFlags) const {
  if (name.empty()) return true;
  // A one-character name is both first and last: with both flags given its bits are 1 | 2 = 3.
  // Without kAtEnd in positionFlags, "a " passes the strict rules.
  auto positionOf = [&](bool first, bool last) {
    return (first ? positionFlags & kAtStart : 0) | (last ? positionFlags & kAtEnd : 0);
  };
  if (singleByte_ != 0) {
    for (size_t i = 0; i < name.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (std::isprint(c) == 0) return false;
      if (!isValidCharacter(c, positionOf(i == 0, i + 1 == name.size()))) return false;
    }
    return true;
  }
  // mbrtowc reports a zero byte as length 0, which would not move p forward. Such names are
  // refused before decoding starts.
  if (name.find('\0') != std::string::npos) return false;
  std::mbstate_t state{};
  const char* p = name.c_str();
  const char* end = p + name.size();
  while (p < end) {
    wchar_t wide = 0;
    size_t n = std::mbrtowc(&wide, p, static_cast<size_t>(end - p), &state);
    // -1 is an invalid sequence and -2 one cut off by the end of the name; both make the name
    // invalid.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) return false;
    if (std::iswprint(static_cast<wint_t>(wide)) == 0) return false;
    // The byte rules apply to one-byte characters. The bytes of a longer character are not
    // compared with the list, and such a character needs only to be printable.
    if (n == 1 && !isValidCharacter(static_cast<unsigned char>(*p),
                                    positionOf(p == name.c_str(), p + 1 == end))) {
      return false;
    }
    p += n;
  }
  return true;
}

// Plain rules return the name unchanged, so "A" and "a" stay different files; strict rules fold
// both to "A".
std::string FileNameValidationHelper::toComparableName(const std::string& name) const {
  if (checkMode_ == 1) return name;
  if (checkMode_ != 0) reportInternalError(kFileNameSource, 149);
  if (singleByte_ != 0) return StringHelper::toUpperCase(name);
  char* upper = upper_case_multibyte(name.c_str());
  if (upper == nullptr) reportInternalError(kFileNameSource, 138);
  std::string result(upper);
  // The upper-case text is a malloc'ed block that belongs to this method once returned, so it is
  // copied and then freed.
  std::free(upper);
  return result;
}

void FileNameValidationHelper::truncateName(std::string& name, int maximum) const {
  if (singleByte_ != 0) {
    if (name.size() > static_cast<size_t>(maximum)) name.resize(static_cast<size_t>(maximum));
    return;
  }
  name.resize(static_cast<size_t>(whole_character_prefix_bytes(name.c_str(), maximum)));
}
