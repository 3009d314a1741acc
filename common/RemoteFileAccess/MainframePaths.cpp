// Mainframe paths; see MainframePaths.h.
#include "common/RemoteFileAccess/MainframePaths.h"

#include <algorithm>
#include <vector>

#include "common/Generic/Utilities/StringHelper.h"

namespace {

// Turns mainframe paths into the names that FTP commands and jobs use. Both entry points recognise
// a root through the same case-insensitive prefix test, and no state is kept between calls.
constexpr size_t kRootLength = 12;

bool beginsWith(const std::string& path, const char* root) {
  // Both roots are 12 characters long, so one length serves the test and the later cuts.
  if (path.size() < kRootLength) return false;
  return StringHelper::toUpperCase(path.substr(0, kRootLength)) == root;
}

}  // namespace

bool isMvsPath(const std::string& path) { return beginsWith(path, kMvsRoot); }

void mainframe_map_path(const std::string& path, std::string& remoteName,
                        std::string& dataSetName) {
  remoteName = path;
  dataSetName = path;
  if (beginsWith(path, kHfsRoot)) {
    remoteName = path.substr(kRootLength);
    if (remoteName.empty()) remoteName = "/";
    dataSetName.clear();
    return;
  }
  if (!beginsWith(path, kMvsRoot)) return;
  std::string d = path.substr(kRootLength);
  std::replace(d.begin(), d.end(), '\\', '/');
  const size_t first = d.find_first_not_of('/');
  if (first == std::string::npos) {
    d.clear();
  } else {
    d = d.substr(first, d.find_last_not_of('/') - first + 1);
  }
  int parts = 0;
  for (size_t at = 0; at < d.size();) {
    const size_t slash = d.find('/', at);
    const size_t end = slash == std::string::npos ? d.size() : slash;
    if (end > at) ++parts;
    at = end + 1;
  }
  // Non-empty parts are what counts: A/B has two and becomes A.B, while A/B/C has three, so its
  // last part becomes the member and the name is A.B(C).
  if (parts > 2) {
    const size_t last = d.rfind('/');
    d = d.substr(0, last) + "(" + d.substr(last + 1) + ")";
  }
  std::replace(d.begin(), d.end(), '/', '.');
  const std::string& joined = d;
  dataSetName = joined;
  remoteName = "'" + joined + "'";
}
