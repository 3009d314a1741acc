// The binding of a reformat to its layout; see OutputLayoutBinding.h.
#include "engine/layouts/OutputLayoutBinding.h"

#include <string>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/files/vhXmlOutput.h"
#include "engine/language/vhsymref.h"
#include "engine/layouts/DynamicLayout.h"
#include "engine/layouts/MappedLayout.h"
#include "engine/records/vhopf.h"

namespace {

constexpr int kMsgDynamicLayoutForReport = 2445;  // DYNLYINV
constexpr int kMsgXmlLayoutForOtherTarget = 2593;  // XMLRFMRF
constexpr int kMsgLayoutNotDefined = 297;          // FLND
constexpr int kMsgLayoutDefinedTwice = 475;        // DUPNM

}  // namespace

ReformattedLayout* output_layout_bind(TaskDefinition* task, OutputEntry* output,
                                      ReformatSpec* reformat, FieldResolutionContext* context) {
  auto* options = static_cast<ReformatLayoutOptions*>(reformat->options);
  if (options != nullptr && options->bindingState != 0) {
    return static_cast<ReformattedLayout*>(options->boundLayout);
  }
  if (reformat->mapping != 0) {
    // An existing record layout whose fields receive the mapped values.
    const auto* range = static_cast<const ReformatMappingRange*>(reformat->range);
    const auto* name = static_cast<const NameReference*>(reformat->layout);
    const bool xml = vhxmloutput_is_xml_file(vhopf_get_file(output));
    // An XML target's layout is a document layout, which the mapped layout looks up itself.
    if (const int found = xml ? 1 : resolveTargetLayoutName(reformat->layout); found != 1) {
      const std::string text = layout_name_text(name);
      vhperr(found == 2 ? kMsgLayoutDefinedTwice : kMsgLayoutNotDefined, 32, nullptr, 1,
             kInsertText, text.data(), static_cast<int>(text.size()));
      if (options != nullptr) {
        options->bindingState = 1;
        options->boundLayout = nullptr;
      }
      return nullptr;
    }
    MappedLayout* mapped = newMappedLayout(
        layout_name_text(name), reformat->layout, context, false,
        options != nullptr && options->enclosureCode == 1 ? 1 : 0,
        options != nullptr ? options->enclosure : nullptr,
        options != nullptr && options->compressed != 0, range != nullptr ? range->first : nullptr,
        xml);
    mapped->build();
    if (options != nullptr) {
      options->bindingState = 1;
      options->boundLayout = mapped;
    }
    return mapped;
  }
  if (output->reportDefinition != nullptr) vhperr(kMsgDynamicLayoutForReport, 32, nullptr, 0);
  auto* layout = static_cast<DynamicLayout*>(
      vh_bind_derived_layout(task, context, 0, nullptr, reformat, output));
  if (options != nullptr) {
    options->bindingState = 1;
    options->boundLayout = layout;
  }
  if (layout == nullptr) return nullptr;
  if (layout->getKind() == kLayoutXml) {
    // An XML layout is written only by an XML target, which also writes its metadata file.
    const TargetFilePart* file = vhopf_get_file(output);
    if (layout->isValid() && !vhxmloutput_is_xml_file(file)) {
      const std::string name = file != nullptr && file->name != nullptr && file->nameLength > 0
                                   ? std::string(file->name, static_cast<size_t>(file->nameLength))
                                   : std::string();
      vhperr(kMsgXmlLayoutForOtherTarget, 32, nullptr, 1, kInsertText, name.data(),
             static_cast<int>(name.size()));
    }
    return layout;
  }
  if (layout->isValid()) layout->setUpDescriptionFile(output);
  return layout;
}

bool reformat_lists_items(const void* reformat) {
  // An item list starts with an unnamed item that has a value; a layout reference does not.
  const auto* first = static_cast<const LayoutItem*>(reformat);
  return first->itemNameLength == 0 && first->itemName == nullptr && first->itemValue != nullptr;
}

ReformattedLayout* output_layout_bound(void* reformat) {
  if (reformat == nullptr || reformat_lists_items(reformat)) return nullptr;
  const auto* options = static_cast<const ReformatLayoutOptions*>(
      static_cast<const ReformatSpec*>(reformat)->options);
  if (options == nullptr || options->bindingState == 0) return nullptr;
  return static_cast<ReformattedLayout*>(options->boundLayout);
}

bool output_layout_join_fields(const ReformattedLayout* layout,
                               std::vector<SideFieldAsRead>* fields) {
  if (layout->sideFieldsAsRead(fields)) return true;
  // A join's layout gives each field it reads from the records a side when it is built
  // (settleJoinSides, else 464 and no run); what it adds later are values.
  if (!layout->everyFieldOfASide()) vhinterr("OutputLayoutBinding", 1);
  return false;
}
