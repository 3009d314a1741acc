// Wildcard expansion; see WildcardPatternMatcherObject.h.
#include "common/Generic/System/WildcardPatternMatcherObject.h"

#include <errno.h>
#include <fnmatch.h>
#include <glob.h>

#include <cstdlib>
#include <cwchar>
#include <memory>

#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/System/SystemObject.h"
#include "common/Generic/System/WildcardAPIWrapper.h"
#include "common/Generic/System/WildcardExecutionEnvironment.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringUtilityFunctions.h"

namespace {
constexpr int kMsgListingFailed = 2726;  // WCERR
constexpr int kMsgSystem = 2096;         // SYSTEM
}  // namespace

// The wrapper stays the environment's, so the environment must outlive this object. With a null
// environment, status is 1 and wrapper_ stays null, which expand and match later answer with
// status 1.
WildcardPatternMatcherObject::WildcardPatternMatcherObject(
    WildcardExecutionEnvironment* environment, int& status, ExceptionNotifier*)
    : wrapper_(nullptr) {
  status = 1;
  if (environment == nullptr) return;
  wrapper_ = environment->getAPIWrapper(status);
  if (status != 0) errorText_ = environment->getErrorText(status);
}

void WildcardPatternMatcherObject::expand(const std::string& pattern,
                                          std::list<std::string>& names, int& status,
                                          ExceptionNotifier* notifier) {
  if (wrapper_ == nullptr) {
    status = 1;
    return;
  }
  status = 0;
  if (!canExpand(pattern)) return;
  glob64_t found = {};
  // Cleared so that a glob failure that sets no errno is not reported with a number left by an
  // earlier call.
  errno = 0;
  // GLOB_ERR ends the listing at a directory that cannot be read; without it glob would skip that
  // directory and return a partial list as a success.
  int result = wrapper_->glob(pattern.c_str(), GLOB_ERR | GLOB_NOESCAPE, &found);
  if (result == GLOB_NOMATCH) {
    wrapper_->globFree(&found);
    return;
  }
  if (result != 0) {
    // Saved first, because freeing the result may change errno.
    int number = errno;
    wrapper_->globFree(&found);
    status = 2;
    errorText_ = SystemObject::getErrorText(number);
    if (notifier != nullptr) {
      // Owned here: a notifier that ends the task unwinds through this call.
      std::unique_ptr<BasicExceptionMessage> message(
          BasicExceptionMessage::create(kMsgListingFailed, pattern, 3));
      message->addChainedMessage(BasicExceptionMessage::create(kMsgSystem, errorText_, 2));
      notifier->notify(message.get());
    }
    return;
  }
  std::unique_ptr<FileSystemSystemObject> fileSystem(FileSystemSystemObject::create());
  for (size_t i = 0; i < found.gl_pathc; ++i) {
    bool directory = false;
    // Only a name confirmed as a directory is left out; when the test itself fails, the name is
    // kept.
    if (!fileSystem->isDirectory(found.gl_pathv[i], directory) || !directory) {
      names.push_back(found.gl_pathv[i]);
    }
  }
  wrapper_->globFree(&found);
}

bool WildcardPatternMatcherObject::match(const std::string& name, const std::string& pattern,
                                         int& status, bool caseSensitive) {
  if (wrapper_ == nullptr) {
    status = 1;
    return false;
  }
  if (!caseSensitive) reportInternalError("WildcardPatternMatcherObject", 242);
  status = 0;
  // FNM_PATHNAME keeps "*" from matching a slash, so "a*" does not match "a/b"; FNM_PERIOD keeps
  // "*" from matching ".x". An fnmatch error also gives false, with status 0.
  return wrapper_->fnmatch(pattern.c_str(), name.c_str(),
                           FNM_PATHNAME | FNM_NOESCAPE | FNM_PERIOD) == 0;
}

// Scans wide characters, so a byte inside a multibyte character is not taken for a bracket. "a[1]"
// is a pattern; "a]b[" is not, because its "]" comes before the "[". Text that cannot be converted
// counts as having no wildcard.
bool WildcardPatternMatcherObject::hasWildcard(const std::string& text) {
  wchar_t* wide = to_wide_text(text.c_str());
  if (wide == nullptr) return false;
  bool bracket = false;
  bool found = false;
  for (const wchar_t* p = wide; *p != L'\0' && !found; ++p) {
    if (*p == L'*' || *p == L'?') found = true;
    if (*p == L'[') bracket = true;
    if (*p == L']' && bracket) found = true;
  }
  std::free(wide);
  return found;
}

bool WildcardPatternMatcherObject::canExpand(const std::string&) { return true; }
