// Header layouts bound to their sources: in a task of several sources each header's fields
// belong to the source whose header named them, are found in that source's record descriptor
// under the source's value ids, and a name is read at the place its record's source gives it.
#include "engine/layouts/vhHeaderLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/tests/DescriptorValues.h"

namespace TALVANE_UNITY_ID {

class HeaderLayoutBinding : public DefinitionsTest {
 protected:
  // A file source of the task cut at separator.
  InputEntry* addSource(const char* separator) {
    InputEntry* entry = nullptr;
    vh_new_file_input(&entry, nullptr);
    auto* text = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
    *text = SeparatorText{1, separator, static_cast<int32_t>(std::string(separator).size()), 8};
    entry->separatorMode = 1;
    entry->fieldSeparator = text;
    entry->number = sources_++;
    if (task_->inputList.head == nullptr) task_->inputList.head = entry;
    else task_->inputList.tail->next = entry;
    task_->inputList.tail = entry;
    return entry;
  }
  // The header layout named layout over names, registered for the source and bound to it.
  FieldDefinition* defineFor(InputEntry* source, const std::string& layout,
                             const std::vector<std::string>& names) {
    FieldDefinition* chain = nullptr;
    EXPECT_TRUE(makeHeaderLayoutFields(layout, names, &chain, source));
    EXPECT_TRUE(registerHeaderLayout(task_, chain, source));
    bindHeaderLayoutValues(task_, chain, source, source->number);
    return chain;
  }
  // The field of the layout's chain with that name.
  static FieldDefinition* fieldOf(FieldDefinition* chain, const std::string& name) {
    for (FieldDefinition* f = chain->layout.nextLayoutField; f != nullptr;
         f = f->layout.nextLayoutField) {
      if (std::string(f->name.data, static_cast<size_t>(f->name.length)) == name) return f;
    }
    return nullptr;
  }
  // The value of an id in a record of the descriptor, "<missing>" or "<unknown>".
  static std::string read(void* descriptor, const ValueId& id, const std::string& record) {
    if (descriptor == nullptr) return "<no descriptor>";
    return descriptorValueOf(static_cast<RecordDescriptor*>(descriptor), id, record);
  }
  int32_t sources_ = 0;
};

// Two sources whose headers name A, B and C in different orders, cut at different separators:
// each field is bound to its source and its source's descriptor finds it where that source's
// header put it.
TEST_F(HeaderLayoutBinding, EachSourcesFieldsLieWhereItsHeaderPutsThem) {
  InputEntry* first = addSource(",");
  InputEntry* second = addSource(";");
  InputEntry* third = addSource(",");  // no header of its own
  FieldDefinition* l1 = defineFor(first, "L1", {"A", "B", "C"});
  FieldDefinition* l2 = defineFor(second, "L2", {"C", "A"});
  ASSERT_NE(first->recordDescriptor, nullptr);
  ASSERT_NE(second->recordDescriptor, nullptr);
  EXPECT_NE(first->recordDescriptor, second->recordDescriptor);
  EXPECT_EQ(third->recordDescriptor, nullptr);
  struct Case {
    InputEntry* source;
    FieldDefinition* chain;
    const char* name;
    const char* record;
    const char* value;
  };
  const Case cases[] = {
      {first, l1, "A", "a1,b1,c1", "a1"},   {first, l1, "C", "a1,b1,c1", "c1"},
      {second, l2, "A", "c3;a3", "a3"},     {second, l2, "C", "c3;a3", "c3"},
      {second, l2, "A", "c3;x,y", "x,y"},  // the other source's separator is data here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.record);
    FieldDefinition* field = fieldOf(c.chain, c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(vhsourcefields_source_of(field), c.source->number);
    EXPECT_EQ(field->layout.sharedSources, 0);
    EXPECT_EQ(read(c.source->recordDescriptor, CorvanelValueId(field, c.source->number),
                   c.record),
              c.value);
    // Under another source's number the field is not the source's.
    EXPECT_EQ(read(c.source->recordDescriptor, CorvanelValueId(field, c.source->number + 1),
                   c.record),
              "<unknown>");
  }
  // The source-number constant of each descriptor.
  const uint16_t one = 1;
  EXPECT_EQ(read(second->recordDescriptor, CorvanelSourceNumberId(0), "c3;a3"),
            std::string(reinterpret_cast<const char*>(&one), 2));
  EXPECT_EQ(vhsourcefields_placed_apart(task_), 1);

  // The field read for L1's A in each source's records: its own, L2's A, itself again where the
  // source has no header; L1's B where L2 has no B is missing.
  int32_t missing = 0;
  EXPECT_EQ(vhsourcefields_field_of_source(task_, fieldOf(l1, "A"), 0, &missing),
            fieldOf(l1, "A"));
  EXPECT_EQ(vhsourcefields_field_of_source(task_, fieldOf(l1, "A"), 1, &missing),
            fieldOf(l2, "A"));
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(vhsourcefields_field_of_source(task_, fieldOf(l1, "A"), 2, &missing),
            fieldOf(l1, "A"));
  EXPECT_EQ(vhsourcefields_field_of_source(task_, fieldOf(l1, "B"), 1, &missing), nullptr);
  EXPECT_EQ(missing, 1);

  // Bound again for a further source, a field is shared by several sources.
  bindHeaderLayoutValues(task_, l1, third, third->number);
  EXPECT_EQ(vhsourcefields_source_of(fieldOf(l1, "B")), 0);
  EXPECT_EQ(fieldOf(l1, "B")->layout.sharedSources, 1);
  EXPECT_EQ(read(third->recordDescriptor, CorvanelValueId(fieldOf(l1, "B"), 2), "a,b,c"), "b");
}

// A task of one source binds nothing: its fields are the task's, whatever the source.
TEST_F(HeaderLayoutBinding, ATaskOfOneSourceBindsNothing) {
  InputEntry* only = addSource(",");
  FieldDefinition* chain = defineFor(only, "L", {"A", "B"});
  EXPECT_EQ(only->recordDescriptor, nullptr);
  EXPECT_EQ(vhsourcefields_source_of(fieldOf(chain, "A")), -1);
  EXPECT_EQ(vhsourcefields_placed_apart(task_), 0);
}

}  // namespace TALVANE_UNITY_ID
