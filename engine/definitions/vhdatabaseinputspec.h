// The specification of a database source, built while the task's options are validated: how
// its rows are reached (the access parameters, from which the connection makes the engine's
// database input) and what one record looks like (a layout made from the columns the database
// describes, reshaped by the task's column extractions).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/definitions/vhdatabaserecordlayoutspec.h"

class HalvornEngineDatabaseInput;
struct DatabaseInputItem;
struct TextPosition;
struct TaskDefinition;

class TDatabaseInputSpec {
 public:
  TDatabaseInputSpec() = default;
  // Deletes the database input (its statement) before the layout.
  ~TDatabaseInputSpec();
  TDatabaseInputSpec(const TDatabaseInputSpec&) = delete;
  TDatabaseInputSpec& operator=(const TDatabaseInputSpec&) = delete;

  // Names the source (its alias, else its table; 1477 at `at` for a query without alias), sets its
  // access up (which connects), creates its database input and describes its columns into the
  // layout. A SAP source's function module is described by its call (the import values are
  // the task's fields and constants). False when the source cannot be read (reported: 1943, the
  // connection's messages, 2116 with the database layer's cause, 2107).
  bool build(DatabaseInputItem& item, const TextPosition* at, TaskDefinition* task);

  const std::string& getName() const { return name_; }
  TDatabaseRecordLayoutSpec& getLayout() { return layout_; }
  // The engine's database input; none before a successful build or after release.
  HalvornEngineDatabaseInput* getInput() const { return input_.get(); }
  // Deletes the database input.
  void releaseInput();

 private:
  TDatabaseRecordLayoutSpec layout_;
  std::string name_;
  std::unique_ptr<HalvornEngineDatabaseInput> input_;
};
