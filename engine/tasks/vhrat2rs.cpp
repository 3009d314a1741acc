// Record sets handed to the caller; see vhrat2rs.h.
#include "engine/tasks/vhrat2rs.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/records/vhrecproc.h"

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
    set->dataOffset += 2;
  } else {
    set->variable = 0;
    set->fixedLength = static_cast<uint32_t>(form->recordLength);
  }
}
