// The statements that move rows between a table and records. What the connections rely on of
// them so far: announcing how many rows a query gives, its SQL text, and the record layout of
// its result once executed. Their set-up, bind buffers and buffer manager come with the
// input/output statement base.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/SqlStatement.h"

class RecordLayout;

class IOSqlStatement : public virtual SqlStatement {
 public:
  // Announces the rows the statement is expected to give; a small count keeps the binding
  // buffers to that many rows.
  virtual void limitBindingBufferRecordCount(int32_t count) = 0;
  // The SQL text the statement runs.
  virtual void setSqlText(const std::string& sqlText) = 0;
  // The engine-side fields of the statement's records (complete after execute).
  virtual const RecordLayout& getRecordLayout() const = 0;
};
