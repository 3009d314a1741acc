// Rewrites a value a database target receives into a form the database can load, before the
// target's field is made from it.
#pragma once

#include <string>

struct FieldDefinition;
struct FieldResolutionContext;
struct TaskDefinition;
struct ValueAttributes;

// A bit field of more than one bit gives its first bit (warning 1966); a computed number is written
// in its processing form at a fixed length.
class TDatabaseOutputDataPreprocessor {
 public:
  TDatabaseOutputDataPreprocessor(TaskDefinition* task, FieldResolutionContext* context)
      : task_(task), context_(context) {}
  virtual ~TDatabaseOutputDataPreprocessor() = default;
  TDatabaseOutputDataPreprocessor(const TDatabaseOutputDataPreprocessor&) = delete;
  TDatabaseOutputDataPreprocessor& operator=(const TDatabaseOutputDataPreprocessor&) = delete;

  // The field's checked attributes, adjusted; false when the field is not valid. A value the
  // engine computes in a number form of its own (an expression's result) is written in that
  // form at its fixed length: *replacement is then the new value field, checked into the
  // attributes, that the target takes in the field's place (else it stays null).
  bool prepare(FieldDefinition* field, ValueAttributes* attributes, const std::string& name,
               FieldDefinition** replacement);

 private:
  TaskDefinition* task_;             // not owned
  FieldResolutionContext* context_;  // not owned
};
