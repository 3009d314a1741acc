// File and directory names; see FileSystemPath.h.
#include "common/Generic/System/FileSystemPath.h"

#include <cstring>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/RemoteFileName.h"
#include "common/Generic/Utilities/StringUtilityFunctions.h"

namespace {
constexpr char kSource[] = "FileSystemPath";
constexpr char kLocalSeparators[] = "/\\";
constexpr char kRemoteSeparators[] = "/";
}  // namespace

bool FileSystemPath::isRemote() const {
  const char *host = nullptr, *path = nullptr, *prefix = nullptr;
  int hostLength = 0, pathLength = 0, prefixLength = 0;
  // Only the result counts here; the parts found are dropped. The text is parsed anew on each
  // call, so a change to it can also change which separators apply.
  return parse_remote_file_name(text_.c_str(), &host, &hostLength, &path, &pathLength, &prefix,
                                &prefixLength) != 0;
}

const char* FileSystemPath::getSeparators() const {
  return isRemote() ? kRemoteSeparators : kLocalSeparators;
}

bool FileSystemPath::isSeparator(char c) const {
  // strchr also finds the terminating null of the separator list, so a null character must be
  // ruled out first.
  return c != '\0' && std::strchr(getSeparators(), c) != nullptr;
}

bool FileSystemPath::splitRemoteHost(std::string& host, std::string& path) const {
  const char *h = nullptr, *p = nullptr, *prefix = nullptr;
  int hostLength = 0, pathLength = 0, prefixLength = 0;
  if (parse_remote_file_name(text_.c_str(), &h, &hostLength, &p, &pathLength, &prefix,
                             &prefixLength) == 0) {
    return false;
  }
  // The host ends at its ":" and not at a null character, so the copy goes by length.
  host.assign(h, static_cast<size_t>(hostLength));
  path.assign(p, static_cast<size_t>(pathLength));
  return true;
}

bool FileSystemPath::splitNetworkShare(std::string&, std::string&, std::string&) const {
  return false;
}

bool FileSystemPath::splitDevice(std::string&, std::string&, bool&) const { return false; }

bool FileSystemPath::isRelative() const {
  if (isRemote()) return false;
  return text_.empty() || (text_[0] != '/' && text_[0] != '\\');
}

std::string FileSystemPath::getFileName() const {
  size_t length = 0;
  long at = find_last_of_any_mb(text_.c_str(), getSeparators(), &length);
  if (at < 0) return text_;
  // The match length is added to step over the separator itself: in "/a/b.txt" it is found at 2
  // with length 1, which leaves "b.txt".
  return text_.substr(static_cast<size_t>(at) + length);
}

std::string FileSystemPath::getBaseName() const {
  std::string name = getFileName();
  size_t length = 0;
  long dot = find_last_of_any_mb(name.c_str(), ".", &length);
  // Covers both no dot (negative) and a dot at the start (0), so ".profile" stays whole;
  // "a.tar.gz" gives "a.tar".
  if (dot <= 0) return name;
  return name.substr(0, static_cast<size_t>(dot));
}

std::string FileSystemPath::getExtension() const {
  std::string name = getFileName();
  size_t length = 0;
  long dot = find_last_of_any_mb(name.c_str(), ".", &length);
  // A leading dot does count here, unlike in getBaseName: ".profile" has the extension "profile".
  if (dot < 0) return std::string();
  return name.substr(static_cast<size_t>(dot) + length);
}

bool FileSystemPath::split(std::string& directory, std::string& fileName) const {
  if (text_.empty()) return false;
  const char* separators = getSeparators();
  std::string work = text_;
  size_t length = 0;
  long last = find_last_of_any_mb(work.c_str(), separators, &length);
  // One trailing separator is taken off the working copy so that the search below finds the one
  // before the last component. For "/a/b/" the copy becomes "/a/b" and the cut falls at 3.
  if (last >= 0 && static_cast<size_t>(last) + length == work.size()) {
    work.erase(static_cast<size_t>(last));
  }
  last = find_last_of_any_mb(work.c_str(), separators, &length);
  if (last < 0) return false;
  size_t cut = static_cast<size_t>(last) + length;
  // Both parts come from the full text, not the shortened copy, so they join back to it exactly:
  // "/a/b/" gives "/a/" and "b/".
  directory = text_.substr(0, cut);
  fileName = text_.substr(cut);
  return true;
}

std::string FileSystemPath::getNextComponent(long& position) const {
  if (position < 0) reportInternalError(kSource, 873);
  // A position equal to the size is allowed: it is where the walk ends, and it yields the empty
  // component that tells the caller to stop.
  if (position > static_cast<long>(text_.size())) reportInternalError(kSource, 874);
  const char* separators = getSeparators();
  for (;;) {
    size_t length = 0;
    long first = find_first_of_any_mb(text_.c_str() + position, separators, &length);
    // Zero means a separator right at the position; a later one or none at all means a component
    // or the end of the text has been reached.
    if (first != 0) break;
    position += static_cast<long>(length);
  }
  size_t length = 0;
  long next = find_first_of_any_mb(text_.c_str() + position, separators, &length);
  size_t end = next < 0 ? text_.size() : static_cast<size_t>(position + next);
  std::string component = text_.substr(static_cast<size_t>(position), end - position);
  // The position stops on the separator after the component, and the next call skips it.
  // "/usr/lib" from 0 gives "usr" with position 4, then "lib" with position 8.
  position += static_cast<long>(component.size());
  return component;
}

void FileSystemPath::ensureTrailingSeparator() {
  if (text_.empty() || text_.back() != '/') text_ += '/';
}

void FileSystemPath::append(const std::string& component) {
  if (!text_.empty() && !isSeparator(text_.back())) text_ += '/';
  text_ += component;
}

void FileSystemPath::normalize() {
  if (isRelative()) return;
  // The root: the host with its ":" for a remote name, then the leading separators.
  size_t rootEnd = 0;
  std::string host, path;
  // The path is the tail of the text, so the difference in size is the length of the host and its
  // ":"; "host:/a" gives 7 - 2 = 5.
  if (splitRemoteHost(host, path)) rootEnd = text_.size() - path.size();
  while (rootEnd < text_.size() && isSeparator(text_[rootEnd])) ++rootEnd;
  // Whole components, each with the separators that follow it; ".." removes the one before it.
  struct Piece {
    std::string component;
    std::string separators;
  };
  std::vector<Piece> kept;
  size_t at = rootEnd;
  bool changed = false;
  while (at < text_.size()) {
    size_t end = at;
    while (end < text_.size() && !isSeparator(text_[end])) ++end;
    size_t after = end;
    while (after < text_.size() && isSeparator(text_[after])) ++after;
    std::string component = text_.substr(at, end - at);
    if (component == "..") {
      // With nothing kept the ".." is simply dropped, so the result never climbs above the root.
      // "/a/b/../c" keeps a, drops b and ends as "/a/c".
      if (!kept.empty()) kept.pop_back();
      changed = true;
    } else {
      // Separators are stored as written, so repeated ones survive: "/a//b/../c" becomes "/a//c".
      // A "." component is kept like any other name.
      kept.push_back({component, text_.substr(end, after - end)});
    }
    at = after;
  }
  if (!changed) return;
  std::string result = text_.substr(0, rootEnd);
  for (const Piece& piece : kept) result += piece.component + piece.separators;
  text_ = result;
}

FileSystemPath FileSystemPath::makeAbsolute(const FileSystemPath& base) const {
  FileSystemPath result = *this;
  if (isRelative()) {
    result = base;
    result.ensureTrailingSeparator();
    // An empty name gives the base with a trailing "/". Any ".." stays in the result, as nothing
    // is normalized here.
    result.append(text_);
  }
  std::string host, path;
  // Tested after the join, so a host from either the name or the base is removed: "f" on "host:/d"
  // gives "/d/f".
  if (result.splitRemoteHost(host, path)) return FileSystemPath(path);
  return result;
}
