// Rewrites a value a database target receives into a form the database can load, before the
// target's field is made from it.
#pragma once

#include <string>

struct FieldDefinition;
struct FieldResolutionContext;
struct TaskDefinition;
struct ValueAttributes;

// A bit field of more than one bit gives its first bit (warning 1966).
class TDatabaseOutputDataPreprocessor {
 public:
  TDatabaseOutputDataPreprocessor(TaskDefinition* task, FieldResolutionContext* context)
      : task_(task), context_(context) {}
  virtual ~TDatabaseOutputDataPreprocessor() = default;
  TDatabaseOutputDataPreprocessor(const TDatabaseOutputDataPreprocessor&) = delete;
  TDatabaseOutputDataPreprocessor& operator=(const TDatabaseOutputDataPreprocessor&) = delete;

  // The field's checked attributes, adjusted; false when the field is not valid.
  bool prepare(FieldDefinition* field, ValueAttributes* attributes, const std::string& name);

 private:
  TaskDefinition* task_;             // not owned
  FieldResolutionContext* context_;  // not owned
};
