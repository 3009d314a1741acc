// The base through which a driver holds a DBMS's fast-load quota manager (the DB2 driver's);
// how many fast loads may run is the subclass's rule.
#pragma once

class DatabaseFastLoadQuotaManager {
 public:
  virtual ~DatabaseFastLoadQuotaManager() = default;
};
