// Record sets handed to the caller; see vhrat2rs.h.
#include "engine/tasks/vhrat2rs.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhOutputRecordSet.h"

// Describes record addresses as a ReturnedRecordSet that tells the caller where each record's data
// starts and how long it is. vhrat2rs does this for one batch, fetching the output's delimiters
// through vhReturnOutDelimInfo, which accepts just three output kinds. vhrat2rs_gathered first
// drains a part reader into a file, maps it, and then passes the mapped whole through vhrat2rs
// too.
const DelimitedScanInfo* vhReturnOutDelimInfo(int32_t kind, const ReturnedRecordForm* output) {
  if (kind != kLevelOutputFixed && kind != kLevelOutputStream && kind != kLevelOutputVariable) {
    vhinterr("VHRETURNOUTDELIMINFO", 65);
  }
  return output->outputDelimiters;
}

void vhrat2rs(char** records, int32_t count, const ReturnedRecordForm* form,
              ReturnedRecordSet* set) {
  set->records = records;
  set->count = count;
  set->reserved = 0;
  // Returning here also skips the output code and delimiter checks, so an empty batch raises
  // neither error.
  if (count <= 0) return;
  set->dataOffset = form->prefixLength;
  const DelimitedScanInfo* wanted = vhReturnOutDelimInfo(form->outputCode, form);
  if (wanted != nullptr && wanted->delimitedFlag != 0) {
    const DelimitedScanInfo* have = form->recordDelimiters;
    // Records are returned as stored: a delimiter the output asks for that the records do not
    // have would need a conversion the record sets do not make.
    if (have == nullptr || have->separatorLength != wanted->separatorLength ||
        std::memcmp(have->separator, wanted->separator,
                    static_cast<size_t>(wanted->separatorLength)) != 0) {
      vh_raise_not_built("not built: record sets with another field separator");
    }
  }
  if (form->variable != 0) {
    set->variable = 1;
    // With a prefixLength of 8, variable data starts at 8 + 2 = 10, fixed data at 8.
    set->dataOffset += 2;
  } else {
    set->variable = 0;
    set->fixedLength = static_cast<uint32_t>(form->recordLength);
  }
}

int vhrat2rs_gathered(ReturnedPartReader next, void* control, int32_t variable,
                      int32_t recordLength, int32_t sourced, OutputSetRoom room,
                      FileOutputSet* whole, ReturnedRecordSet* set, const uint16_t** sources) {
  OutputSetFile file{};
  vh_output_set_file_open(&file, variable, recordLength, sourced);
  {
    // The destructor runs on each way out of this block, after a successful map too, before the
    // set is described.
    struct Abandon {
      OutputSetFile* file;
      ~Abandon() { vh_output_set_file_abandon(file); }
    } abandon{&file};
    ReturnedRecordSet part{};
    const uint16_t* partSources = nullptr;
    while (next(control, &part, sourced != 0 ? &partSources : nullptr) == 1) {
      vh_output_set_file_add(&file, part.records, part.count, part.dataOffset, partSources);
    }
    vh_output_set_file_map(&file, room, whole);
  }
  ReturnedRecordForm form{};
  form.variable = variable;
  form.recordLength = recordLength;
  // The delimiters stay null, so vhrat2rs compares none; prefixLength stays 0, giving a dataOffset
  // of 2 for variable records.
  form.outputCode = variable != 0 ? 32 : 8;
  set->records = nullptr;
  set->count = 0;
  if (sources != nullptr) *sources = whole->sources;
  vhrat2rs(whole->records, whole->count, &form, set);
  return whole->count > 0 ? 1 : 0;
}
