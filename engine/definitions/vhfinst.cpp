// The run's source and target descriptions. Named sources and targets get one record each, in
// list order; caller-supplied records get the caller description instead.
#include "engine/definitions/vhfinst.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"

// Describes where a run reads its records from and where it puts them. Both functions clear the
// caller's structure first, so whatever they leave unset reads as 0 or null, and then append one
// vhgtmef record per entry through a pointer to the last link, which keeps list order. The source
// side is chosen by the type of the first input, the target side by the OR of the types of the
// outputs.
void vhfinst(TaskDefinition* task, SourceDescription* out) {
  *out = SourceDescription{};
  InputEntry* first = task->inputList.head;
  switch (vhgtityp(first)) {
    case 1:
    case 2: {
      // The first entry alone chose this branch, so the whole list is tested for bit 4 here: named
      // sources and caller records cannot share a run.
      if ((vhgtityp_all(&task->inputList) & 4) != 0) reportInternalError("vhfinst", __LINE__);
      out->sourceMode = 1;
      PerSourceRecord** link = &out->sources;
      for (InputEntry* entry = first; entry != nullptr; entry = entry->next) {
        auto* record = static_cast<PerSourceRecord*>(vhgtmef(sizeof(PerSourceRecord)));
        record->entry = entry;
        record->sourceData = entry->sourceData;
        record->next = nullptr;
        *link = record;
        link = &record->next;
        // The recorded tail ends the walk even when its next pointer is not null.
        if (entry == task->inputList.tail) break;
      }
      return;
    }
    case 4: {
      const auto* part = static_cast<const CallerSourcePart*>(first->sourcePart);
      // Handle 0 means there is no handle to read through; mode 2 leaves callerInput zeroed.
      if (part->callerHandle == 0) {
        out->sourceMode = 2;
        return;
      }
      out->sourceMode = 3;
      out->callerInput.callerHandle = part->callerHandle;
      out->callerInput.taskType = static_cast<int32_t>(task->taskType);
      if (task->taskType == 2) {
        out->callerInput.inputCount = task->callerInputCount;
      } else if (task->taskType == 3 || task->taskType == 1) {
        out->callerInput.inputCount = 1;  // a copy's or a sort's one routine
      } else {
        reportInternalError("vhfinst", __LINE__);
      }
      return;
    }
    default:
      reportInternalError("VHFINST", 1);
  }
}

void vh_fill_output_request(TaskDefinition* task, TargetDescription* out) {
  *out = TargetDescription{};
  int types = vhgtotyp_all(&task->outputList);
  // Bits 1 and 2 win over bit 4. With combined types 5, 5 & 3 is 1, so mode 1 is set and each
  // output gets a record, the one of type 4 included. With none of the three bits set the mode
  // stays 0.
  if ((types & 3) != 0) {
    out->targetMode = 1;
    PerTargetRecord** link = &out->targets;
    for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
      auto* record = static_cast<PerTargetRecord*>(vhgtmef(sizeof(PerTargetRecord)));
      record->entry = entry;
      record->next = nullptr;
      *link = record;
      link = &record->next;
    }
  } else if ((types & 4) != 0) {
    out->targetMode = 2;
  }
}
