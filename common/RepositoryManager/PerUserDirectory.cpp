// The per-user directory; see PerUserDirectory.h.
#include "common/RepositoryManager/PerUserDirectory.h"

#include <errno.h>
#include <sys/stat.h>

#include <memory>

#include "common/Generic/System/UserAccountSystemObject.h"

// Builds the path of a file inside the per-user directory and creates that directory when it is
// missing. The path is written only on success; the file itself is neither created nor checked.
bool per_user_file_path(const std::string& fileName, std::string& path) {
  std::unique_ptr<UserAccountSystemObject> user(UserAccountSystemObject::create(true));
  std::string home;
  if (!user->getHomeDirectory(home) || home.empty()) {
    if (errno == 0) errno = ENOENT;
    return false;
  }
  const std::string directory = home + "/.talvane";
  if (mkdir(directory.c_str(), 0755) == 0) {
    chmod(directory.c_str(), 0755);  // whatever the umask
  } else if (errno != EEXIST) {
    return false;
  }
  // EEXIST is also what mkdir reports for a plain file or a symbolic link of that name; stat
  // follows the link, and only a directory passes.
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  path = directory + "/" + fileName;
  return true;
}
