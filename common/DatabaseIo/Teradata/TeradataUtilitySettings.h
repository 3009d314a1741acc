// The load-utility settings of a Teradata table target, as the database output stage hands
// them to the write statement (IOSqlStatement::setDbmsSettings).
#pragma once

#include <cstdint>
#include <string>

struct TeradataUtilitySettings {
  std::string utility;  // "fastload", "mload", "tpump" as given, or empty
  int32_t maximumSessions = -1;  // -1: not given, as the three below
  int32_t sleep = -1;
  int32_t tenacity = -1;
  int32_t errorLimit = -1;
  std::string workDatabase;  // empty when not given
  bool generateJobScript = false;
};
