// XML Schema simple types and the translation of value formats into them.
#include "common/XML/XMLType.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/ValueFormatTranslatorOfXML.h"

namespace TALVANE_UNITY_ID {

// Looks schema types up by numeric code to check name, list flag and category, then follows value
// formats until a schema type name comes out. A creator takes one designation and gives a
// ValueFormat, which the translation turns into an XMLType whose name is compared. Character dates
// go the same way but first need a DatePattern, built piece by piece in the order of the text.
TEST(XMLType, NamesListsAndCategories) {
  struct Case {
    int code;
    const char* name;
    bool list;
    int category;
  };
  // The category does not follow from the name alone: duration is in 1 with the strings while
  // dateTime is in 3. The lists NMTOKENS and IDREFS are in 1 too, so only isList tells them from
  // Name.
  const Case cases[] = {{0, "", false, 1},           {3, "decimal", false, 2},
                        {11, "dateTime", false, 3},  {12, "duration", false, 1},
                        {15, "boolean", false, 4},   {19, "NMTOKENS", true, 1},
                        {20, "Name", false, 1},      {25, "IDREFS", true, 1},
                        {36, "unsignedInt", false, 2}, {44, "base64Binary", false, 5},
                        {46, "anySimpleType", false, 1}};
  for (const Case& c : cases) {
    XMLType type(c.code);
    EXPECT_EQ(type.getSchemaTypeName(), c.name) << c.code;
    EXPECT_EQ(type.isList(), c.list) << c.code;
    EXPECT_EQ(xmltype_category(c.code), c.category) << c.code;
  }
  // Joins types 46, 46 and 22 into a chain by their item types. Code 46 alone is no list, as the
  // last case above shows; having an item type makes it one, and its name stays the same.
  XMLType list(46);
  auto* item = new XMLType(46);
  item->setItemType(new XMLType(22));
  list.setItemType(item);
  EXPECT_TRUE(list.isList());
  EXPECT_EQ(list.getSchemaTypeName(), "anySimpleType");
  XMLType copy(list);
  EXPECT_EQ(copy.getItemType()->getItemType()->getType(), 22);
  // Hands the list the very item it already holds, so a setter that released the old item first
  // would keep a dangling pointer.
  list.setItemType(list.getItemType() == nullptr ? nullptr : const_cast<XMLType*>(list.getItemType()));
  EXPECT_TRUE(list.isList());
}

// The creator is destroyed on return, so the format has to outlive it; the caller owns the format.
std::unique_ptr<ValueFormat> designated(void (*designate)(ValueFormatCreator*)) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  designate(creator.get());
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::string translated(const ValueFormat& format) {
  XMLType* type = nullptr;
  translateToXMLType(format, &type);
  std::string name = type->getSchemaTypeName();
  delete type;
  return name;
}

TEST(XMLType, FormatsTranslateToTheirSchemaTypes) {
  struct Case {
    void (*designate)(ValueFormatCreator*);
    const char* name;
  };
  // A signed integer of 3 bytes has no schema type of its own width and becomes int, the next
  // wider one.
  const Case cases[] = {
      {[](ValueFormatCreator* c) { c->designateBinaryInteger(4, false, 0, 0); }, "unsignedInt"},
      {[](ValueFormatCreator* c) { c->designateBinaryInteger(3, true, 0, 0); }, "int"},
      {[](ValueFormatCreator* c) { c->designateBinaryInteger(8, true, 0, 0); }, "long"},
      {[](ValueFormatCreator* c) { c->designateBinaryFloat(8); }, "double"},
      {[](ValueFormatCreator* c) { c->designatePackedDecimal(5, 2); }, "integer"},
      {[](ValueFormatCreator* c) { c->designateVariableChar(10, kEncodingUtf8); }, "string"},
      {[](ValueFormatCreator* c) { c->designateBit(1); }, "boolean"},
  };
  // The temporary unique_ptr lives until the whole expression ends, so the format is still there
  // while it is translated.
  for (const Case& c : cases) EXPECT_EQ(translated(*designated(c.designate)), c.name);
}

TEST(XMLType, DatePatternsOfXmlItselfHaveTypes) {
  struct Case {
    void (*build)(DatePattern*);
    const char* name;
  };
  const Case cases[] = {
      {[](DatePattern* p) {
         p->addYear(false); p->addLiteral("-"); p->addMonth(false, false); p->addLiteral("-");
         p->addDay(false, false);
       }, "date"},
      {[](DatePattern* p) { p->addYear(false); p->addLiteral("-"); p->addMonth(false, false); },
       "gYearMonth"},
      // A 24-hour clock: hours, minutes and seconds are a time of day.
      {[](DatePattern* p) {
         p->addHour(false, false); p->addLiteral(":"); p->addMinute(false); p->addLiteral(":");
         p->addSecond(false, 0);
       }, "time"},
      {[](DatePattern* p) {
         p->addYear(false); p->addLiteral("-"); p->addMonth(false, false); p->addLiteral("-");
         p->addDay(false, false); p->addLiteral("T"); p->addHour(false, false);
         p->addLiteral(":"); p->addMinute(false); p->addLiteral(":"); p->addSecond(false, 0);
       }, "dateTime"},
      {[](DatePattern* p) { p->addHour(false, false); p->addLiteral(":"); p->addMinute(false); },
       ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DatePattern> pattern(newDatePattern());
    c.build(pattern.get());
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateCharDate(*pattern, 0, nullptr, nullptr, kEncodingLocal);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    EXPECT_EQ(translated(*format), c.name);
  }
}

}  // namespace TALVANE_UNITY_ID
