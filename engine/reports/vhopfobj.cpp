// The report set-up's data and the report column extraction; see vhopfobj.h.
#include "engine/reports/vhopfobj.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/records/vhrfm1in.h"
#include "engine/reports/ReportCharacteristics.h"
#include "engine/reports/vhreport.h"
#include "engine/reports/vhrptset.h"

namespace {

constexpr int32_t kOpfobjLineNewPage = 1;  // a line item's page throws

// The trailer's items: a list that begins with a page throw starts the trailer on a page of its
// own, and that throw is taken from the list.
ReportItemList trailerOf(const LayoutItem* items, const ReportLineContext* context,
                         int32_t* onNewPage, int32_t* throwsLeft) {
  *onNewPage = 0;
  *throwsLeft = 0;
  const LineItem* first = items != nullptr ? vhrptset_control(items) : nullptr;
  // Testing for null first covers both an empty trailer and one whose first item is not a line
  // control; either way the list passes through whole, with both outputs at 0.
  if (first == nullptr || first->lineAction != kOpfobjLineNewPage) {
    return ReportItemList{items, context};
  }
  *onNewPage = 1;
  *throwsLeft = first->lineCount - 1;
  // Only the returned list starts later; the definition's own trailer chain is left unchanged, so
  // the set-up can be built from it again.
  return ReportItemList{items->next, context};
}

}  // namespace

void vhopfobj_report_data(const ReportDefinition* definition, const ReportLineContext* context,
                          ReportCharacteristicsInput* input,
                          std::vector<ReportSectionInput>* sections) {
  input->title = ReportItemList{definition->titleLines, context};
  input->trailer = trailerOf(definition->trailerLines, context, &input->trailerOnNewPage,
                             &input->trailerThrowsLeft);
  report_input_fill_page(definition, context, input);
  report_input_fill_columns(definition, input);
  // The vector must be complete before its size and address are taken, because a later push_back
  // could move its storage.
  vhopfobj_sections_data(definition, context, sections);
  input->sectionCount = static_cast<int32_t>(sections->size());
  // The input borrows the vector's storage, so the caller has to keep the vector alive and
  // unresized for as long as the input is read.
  input->sections = sections->data();
}

void vhopfobj_sections_data(const ReportDefinition* definition, const ReportLineContext* context,
                            std::vector<ReportSectionInput>* sections) {
  sections->clear();
  for (SectionDefinition* s = definition->sections; s != nullptr; s = s->nextSection) {
    ReportSectionInput section{};
    section.header = ReportItemList{s->headerLines, context};
    section.footer = ReportItemList{s->footerLines, context};
    section.breakAction = s->breakAction;
    section.breakLines = s->breakLines;
    // The cast holds only once vhrbreak has replaced the NameReference in this untyped pointer
    // with the resolved field.
    section.breakField = static_cast<FieldDefinition*>(s->field);
    // Both 2 (a header without PAGETOP) and 0 (no header) become 0.
    section.headerRepeated = s->headerAtPageTop == 1 ? 1 : 0;
    sections->push_back(section);
  }
}

std::vector<ReportGroupData> vhopfobj_groups_data(const OutputReformatPlan* plan) {
  std::vector<ReportGroupData> groups;
  for (int32_t i = 0; plan != nullptr && i < plan->entryCount; ++i) {
    // A null entry still yields a group, which keeps positions equal to plan indexes: a set entry
    // followed by a null one gives {0, 1} and {1, 0}.
    groups.push_back(ReportGroupData{i, plan->entries[i] != nullptr ? 1 : 0});
  }
  return groups;
}

void vhopfobj_extract_current_column(ReportColumnFormatter*, RecordInstance*) {
  vh_raise_not_built("not built: reports");
}
