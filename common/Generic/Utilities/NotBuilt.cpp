#include "common/Generic/Utilities/NotBuilt.h"

#include <atomic>

#include "common/Generic/Utilities/InternalError.h"

namespace {
std::atomic<NotBuiltStop> g_stop{nullptr};
}  // namespace

void notbuilt_install_stop(NotBuiltStop stop) { g_stop.store(stop); }

void notbuilt_stop(const char* what) {
  NotBuiltStop stop = g_stop.load();
  if (stop != nullptr) stop(what);
  // The installed routine unwinds; coming back here, or having none, is a broken invariant.
  reportInternalError("NotBuilt", __LINE__);
}
