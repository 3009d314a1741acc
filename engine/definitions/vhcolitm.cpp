// Report layout items made by the report set-up; see vhcolitm.h.
#include "engine/definitions/vhcolitm.h"

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

constexpr int32_t kEditFunction = 1;
constexpr int32_t kValueChecked = 1;

// Takes an untyped target because both makers end here, one with a value field and the other with
// a line item.
LayoutItem* wrap(void* target) {
  LayoutItem* item = nullptr;
  vh_new_layout_item(&item);
  item->itemValue = vh_make_field_value(target, 1, 0);
  return item;
}

}  // namespace

LayoutItem* vh_new_column_item(FieldDefinition* field, int32_t mode, int32_t alignment) {
  FieldDefinition* column = nullptr;
  vh_new_value_field(&column);
  // The column refers to the field as its value, while type and length are read from the field's
  // check attributes, which must therefore be filled before this call.
  column->value.value = vh_make_field_value(field, 1, 0);
  column->value.dataType = static_cast<int32_t>(field->check.attributes.dataType);
  column->value.length = field->check.attributes.length;
  auto* edit = static_cast<FieldEdit*>(vhgtmps(sizeof(FieldEdit)));
  edit->editKind = kEditFunction;
  edit->subKind = alignment;
  column->check.edit = edit;
  column->check.checkState = kValueChecked;
  // The whole structure is copied first and the mode set after it; in the other order the copy
  // would overwrite the mode. The source field keeps its own layout attribute.
  column->check.attributes = field->check.attributes;
  column->check.attributes.layoutAttribute = static_cast<uint32_t>(mode);
  return wrap(column);
}

LayoutItem* vh_new_column_separator_item() {
  LineItem* line = nullptr;
  vh_new_line_item(&line);
  line->lineKind = 2;
  line->lineCount = 1;
  return wrap(line);
}
