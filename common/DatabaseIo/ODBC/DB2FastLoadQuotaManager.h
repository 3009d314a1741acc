// How many DB2 fast loads may hold a quota at once against one database (the data source name,
// compared byte for byte): 8, or the value of VARNHOLT_DB2_FASTLOAD_QUOTA when it is a whole
// decimal number from 0 to 2147483647. The DB2 driver owns one; every connection of the driver
// refers to it, and the fast-load writers of several stage threads ask it at the same time, so
// acquire and release take the manager's lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "common/DatabaseIo/DatabaseFastLoadQuotaManager.h"

class DB2FastLoadQuotaManager : public DatabaseFastLoadQuotaManager {
 public:
  DB2FastLoadQuotaManager();
  DB2FastLoadQuotaManager(const DB2FastLoadQuotaManager&) = delete;
  DB2FastLoadQuotaManager& operator=(const DB2FastLoadQuotaManager&) = delete;
  ~DB2FastLoadQuotaManager() override = default;

  // True when one more fast load on the database got a quota; false (nothing changes) when the
  // quota is taken.
  bool acquire(const std::string& databaseName);
  // Gives one quota of the database back; a database without a held quota is an internal
  // error.
  void release(const std::string& databaseName);
  int32_t getQuota() const { return quota_; }

 private:
  std::mutex mutex_;                       // guards counts_
  std::map<std::string, int32_t> counts_;  // fast loads holding a quota, per database
  int32_t quota_ = 8;
};
