// A statement that runs one SQL text of its own.
#pragma once

#include <string>

#include "common/DatabaseIo/SqlStatement.h"

class SimpleSqlStatement : public virtual SqlStatement {
 public:
  void setSqlText(const std::string& sqlText) { sqlText_ = sqlText; }
  const std::string& getSqlText() const { return sqlText_; }

 private:
  std::string sqlText_;
};
