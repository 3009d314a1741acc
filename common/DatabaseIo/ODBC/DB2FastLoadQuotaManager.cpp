// The per-database quota of concurrent DB2 fast loads.
#include "common/DatabaseIo/ODBC/DB2FastLoadQuotaManager.h"

#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {
// Keeps a count of running fast loads per database and refuses a new one once the limit is
// reached. The limit is read once, in the constructor; each acquire that returned true needs one
// later release.
const char kDB2FastLoadQuotaManagerSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/DB2FastLoadQuotaManager";
const char kQuotaVariable[] = "VARNHOLT_DB2_FASTLOAD_QUOTA";
}  // namespace

DB2FastLoadQuotaManager::DB2FastLoadQuotaManager() {
  char value[256] = {};
  int length = sizeof value - 1;
  // An unset or empty variable keeps the in-class quota, as does a text that fails to parse.
  if (getenv_into_buffer(kQuotaVariable, sizeof kQuotaVariable - 1, value, &length) == 0 ||
      length == 0) {
    return;
  }
  long quota = 0;
  if (StringHelper::parseLong(std::string(value, static_cast<size_t>(length)), quota, 0,
                              2147483647L)) {
    quota_ = static_cast<int32_t>(quota);
  }
}

bool DB2FastLoadQuotaManager::acquire(const std::string& databaseName) {
  std::lock_guard<std::mutex> guard(mutex_);
  // emplace leaves an existing count alone and starts a new database at 0. With a quota of 0 the
  // test below is 0 >= 0, so even the first load is refused.
  auto entry = counts_.emplace(databaseName, 0).first;
  if (entry->second >= quota_) return false;
  ++entry->second;
  return true;
}

void DB2FastLoadQuotaManager::release(const std::string& databaseName) {
  std::lock_guard<std::mutex> guard(mutex_);
  auto entry = counts_.find(databaseName);
  // A name never seen and a count already at 0 are both caught before the decrement.
  if (entry == counts_.end()) reportInternalError(kDB2FastLoadQuotaManagerSource, 121);
  if (entry->second <= 0) reportInternalError(kDB2FastLoadQuotaManagerSource, 123);
  --entry->second;
}
