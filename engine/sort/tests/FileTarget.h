// Opening a file target for the tests that drive the output procedures directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/records/vhods.h"
#include "engine/records/vhofxsi.h"

// Checks a new file output of a sort task named name and opens it for writing into control;
// the name is kept in the invocation's memory for as long as the output lives.
inline void openFileTarget(OutputFileControl* control, const std::string& name) {
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, nullptr);
  TargetFilePart* file = vhopf_get_file(entry);
  auto* kept = static_cast<char*>(vhgtmps(static_cast<int64_t>(name.size()) + 1));
  std::memcpy(kept, name.c_str(), name.size() + 1);
  file->name = kept;
  file->nameLength = static_cast<int32_t>(name.size());
  auto* task = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
  task->taskType = 1;
  ASSERT_EQ(vhopf_check(entry, task), 1);
  control->descriptor = -1;
  control->definition = static_cast<FileDefinition*>(file->engineFile);
  vhofxsi(control);
}
