// Blank enclosing characters; see vhenclbl.h.
#include "engine/conversions/vhenclbl.h"

#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/vhchrtbl.h"

namespace {
constexpr int kMsgBlankEnclosing = 938;  // BLANKENCLOSING
}

int vhlecblk(const TextListNode* pair) {
  const unsigned char* table = vh_get_char_table();
  // Only the first byte is tested. The cast to unsigned char keeps bytes above 127 as indexes 128
  // to 255 instead of negative ones.
  if (table[static_cast<unsigned char>(pair->text[0])] == 0) return 0;
  vhck_report(kMsgBlankEnclosing, 32, &pair->textLocation);
  return 1;
}
