// Edit masks written in a value field's definition, parsed against the value they edit; see
// vhckltos.h.
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhedt.h"
#include "engine/language/vhread.h"

namespace {

constexpr int kMsgComponentMissing = 996;  // DATECOMPNOTAV

}  // namespace

int vhparse_edit_mask(FieldEdit* edit, const TextPosition* maskLocation,
                      ValueAttributes* attributes) {
  if (edit == nullptr) vhinterr("vhchkmsk", 93);
  if (attributes == nullptr) vhinterr("vhchkmsk", 94);
  // The reader starts just after the mask's opening quote.
  TaskTextReader reader{};
  reader.first = const_cast<TaskTextLine*>(maskLocation->line);
  reader.current = reader.first;
  reader.column = maskLocation->column + 1;
  const uint32_t type = attributes->dataType;
  if (type <= 22 && vhdtclas(static_cast<int32_t>(type)) == kTypeClassDatetime) {
    auto* mask = static_cast<DateMaskRecord*>(vhgtmps(sizeof(DateMaskRecord)));
    mask->maskType = -1;
    vhparse_date_mask(mask, &reader);
    edit->parsed = mask;
    edit->editKind = 4;
    if (mask->elements == nullptr) {
      edit->emptyMask = 1;
      return 0;
    }
    // The mask may only show date parts that the value's own format holds.
    const DateMaskElement* held = vh_datetime_format_elements(attributes->format);
    if (held != nullptr && (vhgdtpc(mask->elements) & ~vhgdtpc(held)) != 0) {
      vhck_report(kMsgComponentMissing, 32, maskLocation);
      return 0;
    }
    return 1;
  }
  MaskHolder* mask = nullptr;
  vh_new_mask_holder(&mask);
  vhedt_reset_lexer();
  vhedt_parse(mask, &reader);
  edit->parsed = mask;
  edit->editKind = 3;
  return 1;
}
