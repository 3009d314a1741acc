// The specification of a database target, built while the task's options are validated: the
// access parameters from which the connection makes the engine's database output, and the
// layout of the records the engine writes to it, one field per value of the target's reformat.
#pragma once

#include <cstdint>
#include <memory>

#include "common/FieldHandling/RecordDescriptor.h"
#include "engine/definitions/vhdatabaserecordlayoutspec.h"

class HalvornEngineDatabaseOutput;
class RecordDescriptor;
struct DatabaseTargetItem;
struct FieldResolutionContext;
struct LayoutItem;
struct TaskDefinition;

class TDatabaseOutputSpec {
 public:
  TDatabaseOutputSpec() = default;
  // Deletes the database output (its statement) before the layout.
  ~TDatabaseOutputSpec();
  TDatabaseOutputSpec(const TDatabaseOutputSpec&) = delete;
  TDatabaseOutputSpec& operator=(const TDatabaseOutputSpec&) = delete;

  // Sets the target's access up (which connects), creates its database output and hands it the
  // layout of the values from firstItem on. False when the target cannot be written (reported:
  // 1943, 2488, the connection's messages, 2105 with the database layer's cause).
  bool build(DatabaseTargetItem& item, LayoutItem* firstItem, FieldResolutionContext* context,
             TaskDefinition* task);

  TDatabaseRecordLayoutSpec& getLayout() { return layout_; }
  // The engine's database output; none before a successful build.
  HalvornEngineDatabaseOutput* getOutput() const { return output_.get(); }
  // The name messages give the target: its table, or its SQL text.
  const std::string& getName() const { return name_; }

 private:
  bool addTargetFields(LayoutItem* firstItem, FieldResolutionContext* context,
                       TaskDefinition* task);

  TDatabaseRecordLayoutSpec layout_;
  std::string name_;
  std::unique_ptr<RecordDescriptor> descriptor_;
  std::unique_ptr<HalvornEngineDatabaseOutput> output_;
};
