// The loading of a DBMS's wrapper and client libraries, newest client version first.
#include "common/DatabaseIo/DBLibraryLoader.h"

#include <memory>

#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {

// Finds a client version of a DBMS whose libraries can be loaded and returns the entry points of
// its wrapper. It first loads a library that cannot exist to learn how the system words a missing
// file, then walks the version table, preloading a client library where one is named and loading
// the wrapper after it. Errors are sorted by the learned wording, which decides the message thrown
// when no version loads. The caller must run load() before getEntryPoints().
const char kDBLibraryLoaderSource[] = "HalvornEngine/implementation/DatabaseIo/DBLibraryLoader";
const char kProbeName[] = "__vh_d_u_m_m_y__";

constexpr int kMsgEntryPointMissing = 1422;  // FAILED_TO_OBTAIN_LIBRARY_ENTRY_POINT
constexpr int kMsgClientLoadFailed = 2155;   // FLLDCLIB
constexpr int kMsgClientNotFound = 2230;     // FLLDALIB
constexpr int kMsgLoaderText = 2231;         // DYNLDERR

// The last path component of a file name.
std::string baseName(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DBLibraryLoader::DBLibraryLoader(DatabaseDriverInformation* information)
    : wrapperLibrary_(DynamicLoadableLibrarySystemObject::create()), information_(information) {}

DBLibraryLoader::~DBLibraryLoader() {
  delete wrapperLibrary_;
  delete clientLibrary_;
  delete information_;
}

std::string DBLibraryLoader::getLastErrorText(const DynamicLoadableLibrarySystemObject& library) {
  std::string text;
  int code = 0;
  library.getLastError(text, code);
  return text;
}

// Borrows the wrapper library object for the probe; load() gives it a real name afterwards. If the
// probe does load, nothing can be learned from it and an internal error is reported.
void DBLibraryLoader::learnNotFoundErrorForm() {
  wrapperLibrary_->setLibraryName(kProbeName);
  probeFileName_ = wrapperLibrary_->getLibraryPath();
  if (wrapperLibrary_->load()) reportInternalError(kDBLibraryLoaderSource, 264);
  notFoundErrorText_ = getLastErrorText(*wrapperLibrary_);
}

bool DBLibraryLoader::isLibraryNotFoundError(const std::string& errorText,
                                             const std::string& fileTried) const {
  const std::string::size_type first = notFoundErrorText_.find(probeFileName_);
  // When the system's text does not name the probe file there is no shape to compare, so only an
  // identical text counts as missing.
  if (first == std::string::npos) return errorText == notFoundErrorText_;
  const std::string prefix = notFoundErrorText_.substr(0, first);
  const std::string::size_type last = notFoundErrorText_.rfind(probeFileName_);
  const std::string suffix = notFoundErrorText_.substr(last + probeFileName_.size());
  // The shape of the probe's text, naming the file that was tried where the probe's named the
  // probe: a text of that shape that names another file (a missing dependency of the library
  // tried) is a failure to load, not a missing library.
  if (errorText.find(prefix) == std::string::npos) return false;
  // If the probe gave "lib__vh_d_u_m_m_y__.so: cannot open", the prefix is empty and the suffix is
  // ": cannot open". For /x/libw.so the text must then contain "libw.so: cannot open"; "libdep.so:
  // cannot open" does not match. Using the last path component lets the text match with or without
  // the directory.
  return errorText.find(baseName(fileTried) + suffix) != std::string::npos;
}

void DBLibraryLoader::unloadClientLibrary() {
  if (clientLibrary_ == nullptr) return;
  // Deleting the object only forgets the handle, so the unload has to be asked for explicitly.
  clientLibrary_->unload();
  delete clientLibrary_;
  clientLibrary_ = nullptr;
}

void DBLibraryLoader::load() {
  learnNotFoundErrorForm();
  std::unique_ptr<StatusMessage> chain;
  bool onlyNotFound = true;
  bool loaded = false;
  for (int32_t version = 0; version < information_->getVersionCount() && !loaded; ++version) {
    std::string errorText;
    std::string fileTried;
    // Starts as true so that a version without a preload library goes straight to its wrapper.
    loaded = true;
    const std::string preload = information_->getPreloadLibraryName(version);
    if (!preload.empty()) {
      // A client library can be left from the previous version when its preload worked but its
      // wrapper did not.
      delete clientLibrary_;
      clientLibrary_ = DynamicLoadableLibrarySystemObject::create();
      clientLibrary_->setLibraryName(preload);
      // Must be set before load(): global symbols let the wrapper, loaded next, resolve its
      // references against the client library.
      clientLibrary_->setGlobalSymbols(true);
      if (information_->getPreloadFlag(version)) clientLibrary_->reservedOperation(0);
      loaded = clientLibrary_->load();
    }
    wrapperLibrary_->setLibraryName(information_->getWrapperLibraryName(version));
    if (loaded) {
      loaded = wrapperLibrary_->load();
      if (!loaded) {
        errorText = getLastErrorText(*wrapperLibrary_);
        fileTried = wrapperLibrary_->getLibraryPath();
      }
    } else {
      // The text and path are taken before the library object is deleted.
      errorText = getLastErrorText(*clientLibrary_);
      fileTried = clientLibrary_->getLibraryPath();
      delete clientLibrary_;
      clientLibrary_ = nullptr;
    }
    // A missing file adds no message. If version 0 is missing and version 1 has an unresolved
    // symbol, the exception carries 2155 and 2231 for version 1 alone.
    if (!loaded && !isLibraryNotFoundError(errorText, fileTried)) {
      auto* failed = new StatusMessage(kMsgClientLoadFailed, information_->getVersionLabel(version),
                                       information_->getClientLibraryFiles(version), 2);
      if (!chain) {
        chain.reset(failed);
      } else {
        // The first failure heads the chain; later ones are attached to it.
        chain->addAssociatedMessage(failed);
      }
      chain->addAssociatedMessage(new StatusMessage(kMsgLoaderText, errorText, 2));
      onlyNotFound = false;
    }
  }
  if (loaded) return;
  unloadClientLibrary();
  // Also the outcome for a table without versions, since the loop then never clears the flag.
  if (onlyNotFound) {
    throw ExceptionWithStatus(StatusMessage(kMsgClientNotFound, information_->getDbmsName(),
                                            information_->getClientListText(), 2));
  }
  throw ExceptionWithStatus(*chain);
}

void DBLibraryLoader::failEntryPoint(const std::string& name) {
  wrapperLibrary_->unload();
  // A fresh object replaces the unloaded wrapper, so the member stays usable for another load().
  // The cleanup comes before the throw because nothing after it would run.
  delete wrapperLibrary_;
  wrapperLibrary_ = DynamicLoadableLibrarySystemObject::create();
  unloadClientLibrary();
  throw ExceptionWithStatus(
      StatusMessage(kMsgEntryPointMissing, information_->getDbmsName(), name, 2));
}

ServiceWrapperGetEntryPoint DBLibraryLoader::getEntryPoints(
    ServiceWrapperDeleteEntryPoint& deleteEntry) {
  void* getEntry = wrapperLibrary_->getSymbol(information_->getGetEntryPointName());
  if (getEntry == nullptr) failEntryPoint(information_->getGetEntryPointName());
  deleteEntry = nullptr;
  const std::string& deleteName = information_->getDeleteEntryPointName();
  if (!deleteName.empty()) {
    void* symbol = wrapperLibrary_->getSymbol(deleteName);
    if (symbol == nullptr) failEntryPoint(deleteName);
    deleteEntry = reinterpret_cast<ServiceWrapperDeleteEntryPoint>(symbol);
  }
  return reinterpret_cast<ServiceWrapperGetEntryPoint>(getEntry);
}
