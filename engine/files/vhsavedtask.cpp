// The saved-task directory; see vhsavedtask.h.
#include "engine/files/vhsavedtask.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/Generic/System/CurrentProcessSystemObject.h"
#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"

namespace {

constexpr int kMsgNoCurrentDirectory = 2068;  // GETCURDIRERROR
constexpr const char* kVariable = "TALVANE_LOGICAL_SAVED_TASK_DIR";

// The size is one more than the text, so the terminating null goes along with it. The copy comes
// from vhgtmef; setDirectory gives the saved directory's copy back through vhfrmef.
char* copyOf(const std::string& text) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool currentDirectory(std::string& directory) {
  std::unique_ptr<CurrentProcessSystemObject> process(CurrentProcessSystemObject::create());
  if (process != nullptr && process->getWorkingDirectory(directory)) return true;
  vhperr(kMsgNoCurrentDirectory, 32, nullptr, 0);
  return false;
}

// Replaces the invocation's saved directory and frees the former copy first. The argument is a
// string of its own, so vhsavedtask_restore may even be handed the text now in the context: it was
// copied before the free.
void setDirectory(const std::string& directory) {
  InvocationContext* context = vhctx();
  if (context->savedTaskDirectory != nullptr)
    vhfrmef(reinterpret_cast<void**>(&context->savedTaskDirectory));
  context->savedTaskDirectory = copyOf(directory);
}

// The variable, when set and not empty, names the saved-task directory; it is put back into the
// environment so that programs the engine starts see it too.
void fromEnvironment() {
  char* value = nullptr;
  if (!vhgetenv_copy(kVariable, &value)) return;
  std::string directory(value);
  vhfrmef(reinterpret_cast<void**>(&value));
  if (directory.empty()) return;
  // Names are joined to the directory: it ends with its separator.
  if (directory.back() != '/') directory += '/';
  // A value of /data/tasks is kept, and exported again, as /data/tasks/.
  setDirectory(directory);
  ::setenv(kVariable, directory.c_str(), 1);
}

}  // namespace

// A null or empty name leaves the directory set earlier in force.
void vhsavedtask_set_from_task_file(const char* name, int32_t length) {
  if (name == nullptr || length <= 0) return;
  std::string directory, fileName;
  if (!FileSystemPath(std::string(name, static_cast<size_t>(length))).split(directory, fileName))
    directory.clear();
  if (FileSystemPath(directory).isRelative()) {
    std::string current;
    // When the current directory cannot be read, the message is out and the relative directory is
    // still stored below.
    if (currentDirectory(current)) directory = current + "/" + directory;
  }
  setDirectory(directory);
}

void vhsavedtask_restore(const char* directory) {
  if (directory == nullptr) {
    InvocationContext* context = vhctx();
    if (context->savedTaskDirectory != nullptr)
      vhfrmef(reinterpret_cast<void**>(&context->savedTaskDirectory));
    context->savedTaskDirectory = nullptr;
    return;
  }
  // The text is taken as it is: no separator is added and nothing is made absolute, so it should
  // be one vhsavedtask_directory returned earlier.
  setDirectory(directory);
}

const char* vhsavedtask_directory() { return vhctx()->savedTaskDirectory; }

bool vhsavedtask_resolve(CountedText* name) {
  // Read at each call, and before the name is looked at, so a variable that is set replaces the
  // directory of the task file even when the name turns out to be absolute.
  fromEnvironment();
  const std::string given(name->data != nullptr ? name->data : "",
                          static_cast<size_t>(name->data != nullptr ? name->length : 0));
  if (!FileSystemPath(given).isRelative()) return true;
  std::string resolved;
  if (const char* saved = vhctx()->savedTaskDirectory; saved != nullptr) {
    // No separator goes between the two: /data/tasks/ and a.txt give /data/tasks/a.txt.
    resolved = std::string(saved) + given;
  } else {
    std::string current;
    if (!currentDirectory(current)) return false;
    resolved = current + "/" + given;
  }
  name->data = copyOf(resolved);
  // The length leaves out the terminating null that copyOf added.
  name->length = static_cast<int32_t>(resolved.size());
  return true;
}
