// XML document fields.
#include "common/XML/XMLDocumentField.h"

#include <functional>
#include <memory>

#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/DTDNode.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ValueFormatTranslatorOfXML.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLEncodingHelper.h"
#include "common/XML/XMLExecutionEnvironment.h"
#include "common/XML/XMLType.h"

namespace {
// Keeps a tree of fields in step with a tree of element nodes, and derives the value formats and
// converters that move each field's text between XML and a record. The trees can be built either
// way: initFromElement makes fields from elements, and buildElementTree makes elements from
// fields. Questions about repetition, nil values and XML type go to the linked node, so they get
// neutral answers or an internal error until that link exists. When building from elements,
// sibling names are made unique first, unnamed nodes are named next, and then the field names and
// the path map are taken from the nodes. A value format must be set before a writing converter is
// asked for.
constexpr const char* kXMLDocumentFieldModule = "Corvanel/XML/implementation/XMLDocumentFieldImp";
constexpr int kMsgBadName = 2592;        // XMLBADNA
constexpr int kMsgFiller = 2630;         // XMLFILNA
constexpr int kMsgDateType = 2623;       // XMLDTNM
constexpr int kMsgHorizontal = 2485;     // XMLNOHOZ
constexpr int kMsgNotRepetitive = 2486;  // XMLNONOR
constexpr uint32_t kTextLength = 65535;
// Four times kTextLength (4 * 65535 = 262140), because one character can take up to four bytes in
// UTF-8.
constexpr uint32_t kConvertedLength = 262140;

ValueId* cloneId(const ValueId* id) {
  return id != nullptr ? dynamic_cast<ValueId*>(id->clone()) : nullptr;
}

ValueFormat* cloneFormat(const ValueFormat* format) {
  return format != nullptr ? static_cast<ValueFormat*>(format->clone()) : nullptr;
}

// The date pattern of a date/time type: its elements joined by the XML literals, seconds
// without fraction digits.
void designateDate(ValueFormatCreator* creator, int code, const LocaleConventions* conventions,
                   const char* centuryWindow) {
  std::unique_ptr<DatePattern> pattern(newDatePattern());
  // Shared by the time type and the dateTime type, which write the clock part in the same way.
  auto time = [&] {
    pattern->addHour(false, false);
    pattern->addLiteral(":");
    pattern->addMinute(false);
    pattern->addLiteral(":");
    pattern->addSecond(false, 0);
  };
  switch (code) {
    case kXmlTypeTime: time(); break;
    // XML Schema replaces the missing year and month with dashes, so the fifth day of a month is
    // written ---05.
    case kXmlTypeGDay:
      pattern->addLiteral("---");
      pattern->addDay(false, false);
      break;
    case kXmlTypeGMonth:
      pattern->addLiteral("--");
      pattern->addMonth(false, false);
      break;
    case kXmlTypeGMonthDay:
      pattern->addLiteral("--");
      pattern->addMonth(false, false);
      pattern->addLiteral("-");
      pattern->addDay(false, false);
      break;
    case kXmlTypeGYear: pattern->addYear(false); break;
    case kXmlTypeGYearMonth:
      pattern->addYear(false);
      pattern->addLiteral("-");
      pattern->addMonth(false, false);
      break;
    case kXmlTypeDate:
    case kXmlTypeDateTime:
      pattern->addYear(false);
      pattern->addLiteral("-");
      pattern->addMonth(false, false);
      pattern->addLiteral("-");
      pattern->addDay(false, false);
      // A dateTime is the date pattern followed by T and the time pattern, giving the form
      // YYYY-MM-DDThh:mm:ss.
      if (code == kXmlTypeDateTime) {
        pattern->addLiteral("T");
        time();
      }
      break;
    // Codes other than the eight date and time types above have no pattern and end in an internal
    // error.
    default:
      reportInternalError(kXMLDocumentFieldModule, 95);
  }
  creator->designateCharDate(*pattern, 0, conventions, centuryWindow, kEncodingLocal);
}

// Lets the given function describe one format on a fresh creator and returns the result. The
// creator is gone on return, while the format belongs to the caller, which either stores it in a
// field or holds it in a unique_ptr.
ValueFormat* formatOf(const std::function<void(ValueFormatCreator*)>& designate) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  designate(creator.get());
  return creator->getValueFormat();
}
}  // namespace

XMLDocumentField* newXMLDocumentField(XMLExecutionEnvironment* environment) {
  return new XMLDocumentFieldImp(environment);
}

XMLDocumentFieldImp::XMLDocumentFieldImp(XMLExecutionEnvironment* environment)
    : environment_(environment) {}

// Deleting a field deletes its whole subtree through the children's own destructors. A field that
// sits in a parent's list must therefore not be deleted separately. The node and the parent are
// left alone.
XMLDocumentFieldImp::~XMLDocumentFieldImp() {
  for (XMLDocumentFieldImp* child : children_) delete child;
  delete valueFormat_;
  delete valueId_;
  delete typeValueFormat_;
  delete nullIndicatorId_;
}

// Does not return. Callers rely on this when they go on to use a pointer they have just tested for
// null.
void XMLDocumentFieldImp::fail(int line) const {
  reportInternalError(kXMLDocumentFieldModule, line);
}

void XMLDocumentFieldImp::reset(XMLExecutionEnvironment* environment) {
  node_ = nullptr;
  parent_ = nullptr;
  expandedVertically_ = false;
  included_ = false;
  name_.clear();
  // Each owned pointer is set to null after its delete, so that neither the destructor nor a later
  // setter frees it again.
  delete valueFormat_;
  valueFormat_ = nullptr;
  delete valueId_;
  valueId_ = nullptr;
  delete nullIndicatorId_;
  nullIndicatorId_ = nullptr;
  delete typeValueFormat_;
  typeValueFormat_ = nullptr;
  environment_ = environment;
}

void XMLDocumentFieldImp::setExecutionEnvironment(XMLExecutionEnvironment* environment) {
  environment_ = environment;
  for (XMLDocumentFieldImp* child : children_) child->setExecutionEnvironment(environment);
}

// Climbs the parent links to the topmost field. A field without a parent is refused, so setName
// can report an empty name only on a field that is already linked below another.
XMLDocumentFieldImp* XMLDocumentFieldImp::root() {
  if (parent_ == nullptr) fail(150);
  XMLDocumentFieldImp* field = this;
  while (field->parent_ != nullptr) field = field->parent_;
  return field;
}

bool XMLDocumentFieldImp::setName(const std::string& name, ExceptionNotifier* notifier) {
  // Stored before any check, so a rejected name stays in the field and getName returns it.
  name_ = name;
  if (name.empty()) {
    // An empty name cannot tell the user which field is meant, so the message carries the name of
    // the root.
    BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgFiller, root()->name_, 2);
    const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
    notifier->notify(message);
    return false;
  }
  // A name the locale's encoding cannot bring to UTF-8 and back is no usable XML name.
  std::string utf8;
  bool valid = XMLEncodingHelper::convertFromLocal(name, &utf8);
  // Without an environment or an XML wrapper this second check is skipped, and the encoding
  // conversion alone decides.
  if (valid && environment_ != nullptr) {
    XMLAPIWrapper* wrapper = environment_->getXMLAPIWrapper(notifier);
    if (wrapper != nullptr) {
      void* canonical = wrapper->makeCanonicalName(utf8.data(), static_cast<int>(utf8.size()));
      const char* text = wrapper->readCanonicalName(canonical);
      // The name must equal its canonical form byte for byte. This comparison comes before the
      // release below because text is read from the canonical name.
      valid = text != nullptr && utf8 == text;
      wrapper->releaseCanonicalName(canonical);
    }
  }
  if (!valid) {
    BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgBadName, name, 2);
    const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
    notifier->notify(message);
  }
  return valid;
}

// The index is not checked: it must lie between 0 and getChildCount() - 1.
XMLDocumentField* XMLDocumentFieldImp::getChild(int index) const {
  return children_[static_cast<size_t>(index)];
}

XMLDocumentField* XMLDocumentFieldImp::getParent() const { return parent_; }

// The parent takes ownership, since its destructor deletes the children. The field is not removed
// from an earlier parent's list, so it must not have one.
void XMLDocumentFieldImp::addChild(XMLDocumentField* field) {
  // The interface is a virtual base, from which static_cast cannot go down to the implementation.
  // A null argument also gives null here and ends in the internal error.
  auto* child = dynamic_cast<XMLDocumentFieldImp*>(field);
  if (child == nullptr) fail(195);
  child->parent_ = this;
  children_.push_back(child);
}

void XMLDocumentFieldImp::include(bool expandVertically) {
  // Applies to this field alone, and also when it is already included. The ancestors marked below
  // keep their own expansion flag.
  expandedVertically_ = expandVertically;
  // Stopping at the first included field presumes that everything above it is included too. With
  // root, a and b in a line and only root included, including b marks b and a and stops at root.
  for (XMLDocumentFieldImp* field = this; field != nullptr && !field->included_;
       field = field->parent_) {
    field->included_ = true;
  }
}

// A field without a node counts as not repeating, so the answer means something only once the
// field is linked to an element tree.
bool XMLDocumentFieldImp::repeatsZeroOrMore() const {
  return node_ != nullptr && node_->isInZeroOrMoreGroup();
}

bool XMLDocumentFieldImp::repeatsOneOrMore() const {
  return node_ != nullptr && node_->isInOneOrMoreGroup();
}

void XMLDocumentFieldImp::clearNillable() {
  if (node_ != nullptr) node_->clearNillable();
}

bool XMLDocumentFieldImp::isNillable() const { return node_ != nullptr && node_->isNillable(); }

void XMLDocumentFieldImp::setNullIndicatorValueId(ValueId* id) {
  // Without this comparison, passing in the id already held would leave the field with a deleted
  // one. The other setters that take ownership use the same test.
  if (id != nullIndicatorId_) delete nullIndicatorId_;
  nullIndicatorId_ = id;
}

void XMLDocumentFieldImp::setValueId(ValueId* id) {
  if (id != valueId_) delete valueId_;
  valueId_ = id;
}

void XMLDocumentFieldImp::setTypeValueFormat(ValueFormat* format) {
  if (format != typeValueFormat_) delete typeValueFormat_;
  typeValueFormat_ = format;
}

// One of createValueFormat, setValueFormat or a copy must have supplied the format first; a
// missing one is an internal error, not a null result.
const ValueFormat* XMLDocumentFieldImp::getValueFormat() const {
  if (valueFormat_ == nullptr) fail(240);
  return valueFormat_;
}

int XMLDocumentFieldImp::nodeTypeCode() const {
  if (node_ == nullptr || node_->getType() == nullptr) return kXmlTypeString;
  return node_->getType()->getType();
}

// Answers for leaves only, because a field with children has no text of its own. A leaf without a
// node or type counts as text, matching the string code that nodeTypeCode returns in the same
// case.
int XMLDocumentFieldImp::getTypeCategory() const {
  if (hasChildren()) fail(252);
  if (node_ == nullptr || node_->getType() == nullptr) return 1;
  return xmltype_category(node_->getType()->getType());
}

// Builds the format from the type category and, where the category is too coarse, from the exact
// type code. The encoding is used for plain text only; the other formats use a fixed encoding or
// none.
void XMLDocumentFieldImp::createValueFormat(int encodingId) {
  const int code = nodeTypeCode();
  ValueFormat* format = nullptr;
  switch (getTypeCategory()) {
    case 1:
      format = formatOf([&](ValueFormatCreator* c) { c->designateVariableChar(kTextLength, encodingId); });
      break;
    case 2:
      // XML Schema allows an exponent in float and double values but not in decimal ones, so the
      // two groups need different formats.
      if (code == kXmlTypeFloat || code == kXmlTypeDouble) {
        format = formatOf([](ValueFormatCreator* c) {
          c->designateVariableScientificNotation(kTextLength, kEncodingDefaultAscii);
        });
      } else {
        format = formatOf([](ValueFormatCreator* c) {
          EditedNumericFormattingOptionsImp options(".", "");
          c->designateVariableEditedNumeric(options, kTextLength, kEncodingDefaultAscii);
        });
      }
      break;
    case 3:
      // The reading pattern is built without locale conventions or a century window;
      // createWritingConverter passes those of the environment.
      format = formatOf([&](ValueFormatCreator* c) { designateDate(c, code, nullptr, nullptr); });
      break;
    case 4:
      format = formatOf([](ValueFormatCreator* c) { c->designateBit(1); });
      break;
    // Encoded bytes are read here as their character form. createReadingConverter supplies the
    // step that turns hexadecimal or base64 text into raw bytes.
    default:
      format = formatOf([](ValueFormatCreator* c) {
        c->designateVariableChar(kTextLength, kEncodingDefaultAscii);
      });
  }
  // The old format is deleted only now, so an error while the new one is being built leaves the
  // field with a usable format.
  delete valueFormat_;
  valueFormat_ = format;
}

bool XMLDocumentFieldImp::setValueFormat(ValueFormat* format, ExceptionNotifier* notifier) {
  if (format == nullptr) fail(290);
  if (format != valueFormat_) delete valueFormat_;
  valueFormat_ = format;
  // Only date and time formats can fail the check; every other value type is accepted at once.
  if (getValueType(*format) != 3) return true;
  XMLType* type = nullptr;
  // The translation is run just for its yes or no. The type it may produce is deleted before the
  // result is tested, so that both outcomes release it.
  const bool translated = translateToXMLType(*format, &type);
  delete type;
  if (translated) return true;
  BasicExceptionMessage* message = BasicExceptionMessage::create(kMsgDateType, name_, 2);
  const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
  notifier->notify(message);
  return false;
}

std::string XMLDocumentFieldImp::getXMLTypeName() const {
  if (hasChildren()) fail(305);
  // A linked node decides the answer even when it has no type. The type format is consulted only
  // for a field that has no node yet.
  if (node_ != nullptr) {
    return node_->getType() != nullptr ? node_->getType()->getSchemaTypeName() : std::string();
  }
  if (typeValueFormat_ == nullptr) fail(310);
  XMLType* type = nullptr;
  translateToXMLType(*typeValueFormat_, &type);
  std::string name = type->getSchemaTypeName();
  delete type;
  return name;
}

// Picks the conversion from the XML text to the record value. A null result means that the text
// needs no converter, while a field with children, without a node or without a type is an internal
// error. The caller owns the converter.
ValueFormatConverter* XMLDocumentFieldImp::createReadingConverter() const {
  if (hasChildren() || node_ == nullptr || node_->getType() == nullptr) fail(318);
  const int code = node_->getType()->getType();
  std::unique_ptr<ValueFormat> source;
  std::unique_ptr<ValueFormat> target;
  // Comes first because it depends on the record format as well as the type. A number with a
  // variable-length format, or with none set, falls through to the null result.
  if (getTypeCategory() == 2 && valueFormat_ != nullptr && valueFormat_->isFixedLength()) {
    // A number read into a place of its own is aligned there as a number.
    source.reset(formatOf([&](ValueFormatCreator* c) {
      if (code == kXmlTypeFloat || code == kXmlTypeDouble) {
        c->designateVariableScientificNotation(kTextLength, kEncodingDefaultAscii);
      } else {
        EditedNumericFormattingOptionsImp options(".", "");
        c->designateVariableEditedNumeric(options, kTextLength, kEncodingDefaultAscii);
      }
    }));
    return createValueFormatConverter(nullptr, *source, *valueFormat_);
  }
  if (code == kXmlTypeBoolean) {
    source.reset(formatOf([](ValueFormatCreator* c) { c->designateDisplayableBit(); }));
    return createValueFormatConverter(nullptr, *source, *getValueFormat());
  }
  if (code == kXmlTypeHexBinary) {
    source.reset(formatOf([](ValueFormatCreator* c) { c->designateDisplayableHexRaw(kTextLength); }));
  } else if (code == kXmlTypeBase64Binary) {
    source.reset(formatOf([](ValueFormatCreator* c) { c->designateDisplayableBase64Raw(kTextLength); }));
  } else {
    return nullptr;
  }
  // Decoded bytes go to a raw format made here, not to the field's own value format, so none has
  // to be set for this case.
  target.reset(formatOf([](ValueFormatCreator* c) { c->designateVariableRaw(kTextLength); }));
  return createValueFormatConverter(nullptr, *source, *target);
}

// Chooses first by the value type of the record format and then by the XML type of the node. A
// null result means that the value is written without a converter. A value format must be set, but
// a node is optional, since a missing one counts as string.
ValueFormatConverter* XMLDocumentFieldImp::createWritingConverter() const {
  const ValueFormat& format = *getValueFormat();
  const int code = nodeTypeCode();
  std::unique_ptr<ValueFormat> source;
  std::unique_ptr<ValueFormat> target;
  switch (getValueType(format)) {
    case 1: {
      // Raw record bytes have to become characters before they can stand in an XML text, so the
      // node's type selects the base64 or hexadecimal form.
      if (code == kXmlTypeBase64Binary || code == kXmlTypeHexBinary) {
        source.reset(formatOf([](ValueFormatCreator* c) { c->designateVariableRaw(kTextLength); }));
        target.reset(formatOf([&](ValueFormatCreator* c) {
          if (code == kXmlTypeBase64Binary) c->designateDisplayableBase64Raw(kTextLength);
          else c->designateDisplayableHexRaw(kConvertedLength);
        }));
        return createValueFormatConverter(nullptr, *source, *target);
      }
      const EncodingEnum encoding = ValueFormat::getEncoding(format);
      // UTF-8 needs no conversion, nor does a text of no declared encoding: its bytes go out as
      // they are and the XML character check judges them.
      if (encoding == kEncodingUtf8 || encoding == kEncodingDefaultAscii) return nullptr;
      // Tested after the two encodings above have returned, so their position in the enumeration
      // does not matter.
      if (encoding > kEncodingCp871Iceland) fail(355);
      target.reset(formatOf([](ValueFormatCreator* c) {
        c->designateVariableChar(kConvertedLength, kEncodingUtf8);
      }));
      return createValueFormatConverter(
          environment_ != nullptr ? environment_->getValueFormatConversionEnvironment() : nullptr,
          format, *target);
    }
    case 2:
    case 4:
    case 6:
      return nullptr;
    case 3:
      // A string node prescribes no date form, so the value keeps the form of its record format.
      // Any other type has the date rewritten into the pattern of that XML type.
      if (code == kXmlTypeString) return nullptr;
      target.reset(formatOf([&](ValueFormatCreator* c) {
        designateDate(c, code, environment_ != nullptr ? environment_->getLocaleConventions() : nullptr,
                      environment_ != nullptr ? environment_->getCenturyWindow() : nullptr);
      }));
      return createValueFormatConverter(
          environment_ != nullptr ? environment_->getValueFormatConversionEnvironment() : nullptr,
          format, *target);
    default:
      fail(380);
  }
}

// Links the field with its element in both directions and then creates the fields below it. The
// caller has already put the field into the parent's list; only the parent pointer is set here.
// With simpleContent the field stands for the text of an element, so no attributes or children are
// added.
void XMLDocumentFieldImp::initFromElement(XMLDocumentFieldImp* parent, Element* element,
                                          bool simpleContent) {
  node_ = element;
  element->setDocumentField(this);
  parent_ = parent;
  if (simpleContent) return;
  // An element whose content holds a wildcard stays a leaf, without fields for its attributes
  // either.
  if (element->getChildren() != nullptr && element->getChildren()->containsWildcard()) return;
  for (int i = 0; i < element->getAttributeCount(); ++i) {
    ElementAttribute* attribute = element->getAttribute(i);
    auto* child = new XMLDocumentFieldImp(environment_);
    child->node_ = attribute;
    attribute->setDocumentField(child);
    child->parent_ = this;
    children_.push_back(child);
  }
  // Text needs a field of its own only beside attributes. A price element with a currency
  // attribute and the text 5 gets two children, one for the currency and one for the text; without
  // the attribute the price field itself is the leaf for 5.
  if (element->getAttributeCount() > 0 && element->getSimpleContent() != nullptr) {
    auto* child = new XMLDocumentFieldImp(environment_);
    children_.push_back(child);
    child->initFromElement(this, element->getSimpleContent(), true);
  }
  if (element->getChildren() != nullptr) addFieldsForContent(element->getChildren());
}

// Flattens the content model into child fields. A group gets its own field only when it repeats: a
// sequence of a and a repeated group of b and c gives a field for a and a group field with b and c
// below it. Without the repetition, a, b and c would all be direct children.
void XMLDocumentFieldImp::addFieldsForContent(ElementChildren* group) {
  switch (group->getKind()) {
    case kGroupParticle: {
      auto* child = new XMLDocumentFieldImp(environment_);
      children_.push_back(child);
      child->initFromElement(this, group->getElement(), false);
      break;
    }
    case kGroupSequence:
    case kGroupChoice:
    case kGroupAll:
      if (group->isRepeated()) {
        auto* child = new XMLDocumentFieldImp(environment_);
        child->node_ = group;
        group->setDocumentField(child);
        child->parent_ = this;
        children_.push_back(child);
        for (ElementChildren* member : *group->getMembers()) child->addFieldsForContent(member);
      } else {
        for (ElementChildren* member : *group->getMembers()) addFieldsForContent(member);
      }
      break;
    // These wrappers get no field. The repetition is not lost, because repeatsZeroOrMore and
    // repeatsOneOrMore ask the node for it.
    case kGroupOptional:
    case kGroupZeroOrMore:
    case kGroupOneOrMore:
      addFieldsForContent(group->getInner());
      break;
    default:
      fail(440);
  }
}

// Gives siblings that share a name a numeric suffix on their nodes, then does the same one level
// down. For item, item and item1, the first item finds item1 taken and becomes item2, the second
// becomes item3, and item1 stays. Unnamed nodes are skipped here and named later.
void XMLDocumentFieldImp::makeSiblingNamesUnique() {
  std::map<std::string, int> counts;
  for (const XMLDocumentFieldImp* child : children_) {
    if (child->node_ != nullptr && !child->node_->getName().empty()) {
      ++counts[child->node_->getName() + child->node_->getNameSuffix()];
    }
  }
  std::set<std::string> used;
  // All existing names are reserved before the first rename, so a new name cannot clash with a
  // sibling further along the list.
  for (const auto& [name, count] : counts) used.insert(name);
  for (XMLDocumentFieldImp* child : children_) {
    DTDNode* node = child->node_;
    if (node == nullptr || node->getName().empty()) continue;
    const std::string full = node->getName() + node->getNameSuffix();
    if (counts[full] > 1) {
      for (int n = 1;; ++n) {
        const std::string candidate = node->getName() + std::to_string(n);
        if (used.insert(candidate).second) {
          node->setNameSuffix(std::to_string(n));
          break;
        }
      }
    }
  }
  for (XMLDocumentFieldImp* child : children_) child->makeSiblingNamesUnique();
}

// Includes the suffixes, so it has to run after makeSiblingNamesUnique.
void XMLDocumentFieldImp::collectNodeNames(std::set<std::string>* names) const {
  if (node_ != nullptr && !node_->getName().empty()) {
    names->insert(node_->getName() + node_->getNameSuffix());
  }
  for (const XMLDocumentFieldImp* child : children_) child->collectNodeNames(names);
}

// Names each unnamed node before the nodes below it. The one set passed through the recursion
// makes the new names unique in the whole tree, not just among siblings: if field1 is taken, the
// first unnamed node becomes field2 and the next field3.
void XMLDocumentFieldImp::nameUnnamedNodes(std::set<std::string>* names) {
  if (node_ != nullptr && node_->getName().empty()) {
    for (int n = 1;; ++n) {
      const std::string candidate = "field" + std::to_string(n);
      if (names->count(candidate) == 0) {
        node_->setName(candidate);
        if (!names->insert(candidate).second) fail(500);
        break;
      }
    }
  }
  for (XMLDocumentFieldImp* child : children_) child->nameUnnamedNodes(names);
}

// Needs a node on every field it visits. It stops at the first name that does not convert, when
// fields visited earlier already have their new names.
bool XMLDocumentFieldImp::hasValidNames() {
  if (node_ == nullptr) fail(508);
  std::string local;
  if (!XMLEncodingHelper::convertToLocal(node_->getName() + node_->getNameSuffix(), &local)) {
    return false;
  }
  name_ = local;
  for (XMLDocumentFieldImp* child : children_) {
    if (!child->hasValidNames()) return false;
  }
  return true;
}

// Enters the field under its full path and then its descendants. A root r with a child a gives the
// keys r and r^a when the separator is ^. If two fields have the same path, the one visited last
// keeps the entry.
void XMLDocumentFieldImp::addToPathMap(std::map<std::string, XMLDocumentField*>* map,
                                       const std::string& prefix, const std::string& separator) {
  (*map)[prefix + name_] = this;
  const std::string childPrefix = prefix + name_ + separator;
  for (XMLDocumentFieldImp* child : children_) child->addToPathMap(map, childPrefix, separator);
}

// Creates the element for this field and, by recursion, those for its descendants. Names, type
// formats and null indicator ids must be in place before the call, because they are read only
// here.
Element* XMLDocumentFieldImp::buildElementTree(int metadataKind) {
  std::string utf8;
  // Names were checked when they were set; one that no longer converts keeps its bytes.
  if (!XMLEncodingHelper::convertFromLocal(name_, &utf8)) utf8 = name_;
  // Only an XML Schema declares nil values; a DTD, or no metadata document at all, does not.
  bool nillable = false;
  if (metadataKind == 2) nillable = nullIndicatorId_ != nullptr;
  else if (metadataKind != 1 && metadataKind != 0) fail(540);
  auto* element = new Element(utf8, nillable, nullptr);
  // Every field of such a tree is in use. Passing false also clears a vertical expansion set
  // earlier.
  include(false);
  element->select();
  if (hasChildren()) {
    element->setContentKind(kContentElements);
    ElementChildren* content = nullptr;
    // The children are chained in order into one sequence: a, b and c become (a, b) combined with
    // c. A single child stays a plain particle.
    for (XMLDocumentFieldImp* child : children_) {
      auto* particle = new ElementChildren(child->buildElementTree(metadataKind));
      content = content == nullptr ? particle
                                   : ElementChildren::combine(content, particle, kGroupSequence);
    }
    // Only the root has no parent. Its whole content is wrapped, so that the children repeat
    // together as one group, or do not occur at all.
    if (parent_ == nullptr) content = ElementChildren::makeZeroOrMore(content);
    element->setChildren(content);
    content->select();
  } else {
    element->setContentKind(kContentText);
    // A leaf has no metadata to take its type from, so the type format is required.
    if (typeValueFormat_ == nullptr) fail(560);
    XMLType* type = nullptr;
    translateToXMLType(*typeValueFormat_, &type);
    element->setType(type);
  }
  node_ = element;
  element->setDocumentField(this);
  return element;
}

// Makes a deep copy of the subtree with its own ids and formats. The node link is left empty
// because the nodes belong to the source's element tree. Children are appended, so the target
// should have none.
void XMLDocumentFieldImp::copyFrom(const XMLDocumentFieldImp& source) {
  node_ = nullptr;
  parent_ = nullptr;
  expandedVertically_ = source.expandedVertically_;
  included_ = source.included_;
  environment_ = source.environment_;
  name_ = source.name_;
  delete valueFormat_;
  valueFormat_ = cloneFormat(source.valueFormat_);
  delete valueId_;
  valueId_ = cloneId(source.valueId_);
  delete typeValueFormat_;
  typeValueFormat_ = cloneFormat(source.typeValueFormat_);
  delete nullIndicatorId_;
  nullIndicatorId_ = cloneId(source.nullIndicatorId_);
  for (const XMLDocumentFieldImp* sourceChild : source.children_) {
    auto* child = new XMLDocumentFieldImp(source.environment_);
    child->copyFrom(*sourceChild);
    // Has to follow copyFrom, which clears the parent pointer.
    child->parent_ = this;
    children_.push_back(child);
  }
}

// Copies settings onto a field that already stands in its own tree, so the name, node, parent and
// children stay as they are.
void XMLDocumentFieldImp::copyPropertiesFrom(const XMLDocumentFieldImp& source) {
  expandedVertically_ = source.expandedVertically_;
  included_ = source.included_;
  environment_ = source.environment_;
  delete valueFormat_;
  valueFormat_ = cloneFormat(source.valueFormat_);
  delete valueId_;
  valueId_ = cloneId(source.valueId_);
  delete nullIndicatorId_;
  nullIndicatorId_ = cloneId(source.nullIndicatorId_);
  // A type format belongs to fields without metadata, which are copied with copyFrom instead.
  if (source.typeValueFormat_ != nullptr) fail(610);
  delete typeValueFormat_;
  typeValueFormat_ = nullptr;
}

// Carries the included flags over to the nodes. It selects but does not deselect: the node of a
// field that is not included keeps its state.
void XMLDocumentFieldImp::propagateSelection() {
  if (included_ && node_ != nullptr) node_->select();
  for (XMLDocumentFieldImp* child : children_) child->propagateSelection();
}

bool XMLDocumentFieldImp::checkExpansion(ExceptionNotifier* notifier) const {
  // Ends the check for the whole subtree, since include marks the ancestors of each field it
  // includes.
  if (!included_) return true;
  int number = 0;
  if (isRepetitive() && !expandedVertically_) number = kMsgHorizontal;
  else if (!isRepetitive() && expandedVertically_) number = kMsgNotRepetitive;
  if (number != 0) {
    BasicExceptionMessage* message = BasicExceptionMessage::create(number, name_, 2);
    const std::unique_ptr<BasicExceptionMessage> owned(message);  // deleted also when notify raises
    notifier->notify(message);
    return false;
  }
  // Stops at the first failing child, so one call reports at most one message.
  for (const XMLDocumentFieldImp* child : children_) {
    if (!child->checkExpansion(notifier)) return false;
  }
  return true;
}
