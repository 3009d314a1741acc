// Target layouts built from fields: the XML Schema and the DTD written for them (exact lines,
// and xmllint as the oracle of the DTD), and the refusals of layouts and names.
#include "common/XML/XMLDocumentLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/XML/Element.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLDocument.h"
#include "common/XML/XMLType.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::KeepingNotifier;

// A field of a layout built from fields: a group (children given) or a text leaf.
struct Spec {
  // The defaults let a leaf be written as {"a"} for text or {"b", true, true} for a nullable
  // number. A group has to spell out both flags to reach its children, as {"R", false, false,
  // {...}} does.
  Spec(std::string name, bool number = false, bool nullable = false,
       std::vector<Spec> children = {})
      : name(std::move(name)), number(number), nullable(nullable), children(std::move(children)) {}
  std::string name;
  bool number;
  // Read only for leaves: addFields ignores both flags on a group.
  bool nullable;
  std::vector<Spec> children;
};

// Walks the specs depth first and hangs one field under the parent for each, in the order given.
// The counter is passed by pointer through the recursion, so value ids stay unique across the
// nesting levels of a layout instead of restarting in each group.
void addFields(XMLDocumentField* parent, const std::vector<Spec>& specs,
               XMLExecutionEnvironment* environment, KeepingNotifier* notifier, int* id) {
  for (const Spec& spec : specs) {
    XMLDocumentField* field = newXMLDocumentField(environment);
    parent->addChild(field);
    field->setName(spec.name, notifier);
    // An empty child list is what marks a leaf, so a group without children cannot be expressed by
    // a Spec.
    if (spec.children.empty()) {
      field->setValueId(new CustomValueId((*id)++));
      // The counter has already moved on here: a leaf with value id 2 gets null indicator id 1003.
      // The two ranges stay apart as long as a layout has fewer than a thousand leaves.
      if (spec.nullable) field->setNullIndicatorValueId(new CustomValueId(1000 + *id));
      field->setValueFormat(spec.number ? xmltest::numberFormat() : xmltest::textFormat(),
                            notifier);
      field->setTypeValueFormat(spec.number ? xmltest::numberFormat() : xmltest::textFormat());
    } else {
      addFields(field, spec.children, environment, notifier, id);
    }
  }
}

// Builds a named layout that is itself the root field, so the top-level specs become its direct
// children. In these tests kind 1 yields a DTD and kind 2 an XML Schema. The notifier also hears
// the naming of the fields, so a caller that validates with the same one sees the messages of both
// steps together.
std::unique_ptr<XMLDocumentLayout> layoutOf(const std::string& name, const std::vector<Spec>& fields,
                                            int kind, XMLExecutionEnvironment* environment,
                                            KeepingNotifier* notifier) {
  std::unique_ptr<XMLDocumentLayout> layout(newXMLDocumentLayout(environment));
  layout->setName(name, notifier);
  int id = 1;
  addFields(layout.get(), fields, environment, notifier, &id);
  layout->setMetadataKind(kind);
  return layout;
}

// Writes the metadata through a short-lived document and returns the raw bytes. The layout is only
// lent: callers keep it in their unique_ptr, and the DTD test writes the same one twice in
// different encodings.
std::string metadataOf(XMLDocumentLayout* layout, XMLExecutionEnvironment* environment,
                       int encoding) {
  XMLDocumentImp document(environment);
  KeepingNotifier notifier;
  // An ASSERT macro cannot be used here, because it returns without a value and this function
  // returns a string.
  EXPECT_TRUE(document.setEncoding(encoding, &notifier));
  document.setLayout(layout);
  xmltest::Sink sink;
  document.writeMetadata(&sink, xmltest::Sink::take);
  return sink.bytes;
}

// Under a root D this gives D^R^a, a text, and D^R^b, a nullable number.
const std::vector<Spec> kRecord = {{"R", false, false, {{"a"}, {"b", true, true}}}};

TEST(XMLMetadata, TheSchemaOfARecordLayoutIsExactlyItsLines) {
  xmltest::Environment environment(false);
  KeepingNotifier notifier;
  auto layout = layoutOf("D", kRecord, 2, &environment, &notifier);
  EXPECT_TRUE(layout->validateAsTarget(&notifier));
  EXPECT_TRUE(notifier.messages.empty());
  // The whole output is compared, so indentation counts too: one space per nesting level. The
  // repetition sits on the root's sequence, letting D hold many R, while the sequence inside R
  // occurs once. The number leaf turns into xsd:decimal, and its nullable flag into nillable.
  EXPECT_EQ(metadataOf(layout.get(), &environment, 0),
            "<?xml version=\"1.0\"?>\n"
            "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
            " <xsd:element name=\"D\">\n"
            "  <xsd:complexType>\n"
            "   <xsd:sequence minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
            "    <xsd:element name=\"R\">\n"
            "     <xsd:complexType>\n"
            "      <xsd:sequence>\n"
            "       <xsd:element name=\"a\" type=\"xsd:string\"></xsd:element>\n"
            "       <xsd:element name=\"b\" type=\"xsd:decimal\" nillable=\"true\"></xsd:element>\n"
            "      </xsd:sequence>\n"
            "     </xsd:complexType>\n"
            "    </xsd:element>\n"
            "   </xsd:sequence>\n"
            "  </xsd:complexType>\n"
            " </xsd:element>\n"
            "</xsd:schema>\n");
}

TEST(XMLMetadata, ASingleFieldRecordAndAFlatLayoutKeepTheirSequences) {
  xmltest::Environment environment(false);
  KeepingNotifier notifier;
  auto single = layoutOf("D", {{"R", false, false, {{"a"}}}}, 2, &environment, &notifier);
  const std::string schema = metadataOf(single.get(), &environment, 0);
  EXPECT_NE(schema.find("     <xsd:complexType>\n      <xsd:sequence>\n       <xsd:element "
                        "name=\"a\" type=\"xsd:string\"></xsd:element>\n      </xsd:sequence>\n"),
            std::string::npos)
      << schema;
  // Fields straight under the root: the repeated sequence holds the elements at level 4.
  auto flat = layoutOf("D", {{"a"}, {"b", true}}, 2, &environment, &notifier);
  EXPECT_NE(metadataOf(flat.get(), &environment, 0)
                .find("   <xsd:sequence minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
                      "    <xsd:element name=\"a\" type=\"xsd:string\"></xsd:element>\n"),
            std::string::npos);
}

// Standard error is merged into the captured text, so comparing the result with "" demands both a
// zero status and complete silence. The number in a failure text is the raw wait status of pclose:
// on Linux an exit code of 1 shows as 256.
std::string run(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string text;
  char chunk[1024];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  const int status = pclose(pipe);
  return status == 0 ? text : "FAILED(" + std::to_string(status) + "): " + text;
}

// The process id keeps parallel test processes apart. Within one process only the suffix differs,
// so files needed at the same time must have different suffixes.
std::string writeTemporary(const std::string& bytes, const char* suffix) {
  std::string path = std::string("/tmp/xmlmeta_") + std::to_string(getpid()) + suffix;
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before another program is given its path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(XMLMetadata, TheDtdDeclaresContentFirstAndValidatesWithXmllint) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  xmltest::Environment environment(true);
  KeepingNotifier notifier;
  auto layout =
      layoutOf("D", {{"R", false, false, {{"a"}, {"b", true, true}, {"c"}}}}, 1, &environment,
               &notifier);
  EXPECT_TRUE(layout->validateAsTarget(&notifier));
  const std::string dtd = metadataOf(layout.get(), &environment, 0);
  // The trailing space ends the name, so a longer name beginning with b would not match.
  const size_t b = dtd.find("<!ELEMENT b ");
  const size_t a = dtd.find("<!ELEMENT a ");
  // The content model keeps the layout's field order, although b is declared before a. The
  // nullable b carries no "?" and so must be present in the data.
  const size_t r = dtd.find("<!ELEMENT R (a , b , c)>");
  const size_t d = dtd.find("<!ELEMENT D (R)*>");
  ASSERT_TRUE(b != std::string::npos && a != std::string::npos && r != std::string::npos &&
              d != std::string::npos)
      << dtd;
  EXPECT_TRUE(b < a && a < r && r < d) << dtd;
  const std::string path = writeTemporary(dtd, ".dtd");
  EXPECT_EQ(run("xmllint --noout --valid " + path), "");
  // The internal subset taken out validates data of the layout.
  const std::string subset = dtd.substr(dtd.find('[') + 1, dtd.rfind(']') - dtd.find('[') - 1);
  const std::string subsetPath = writeTemporary(subset, ".sub.dtd");
  // Whitespace between the elements and an empty c must both be accepted by the DTD.
  const std::string dataPath = writeTemporary(
      "<?xml version=\"1.0\"?>\n<D>\n\t<R> <a>x</a> <b>1</b> <c></c> </R> \n</D>\n", ".xml");
  EXPECT_EQ(run("xmllint --noout --dtdvalid " + subsetPath + " " + dataPath), "");
  // The removals are reached even when an xmllint check fails, since EXPECT does not leave the
  // test and the ASSERT comes before the first file is written.
  std::remove(path.c_str());
  std::remove(subsetPath.c_str());
  std::remove(dataPath.c_str());
  // In UTF-16LE the byte-order mark comes first.
  EXPECT_EQ(metadataOf(layout.get(), &environment, 3).substr(0, 4), std::string("\xFF\xFE<\0", 4));
}

TEST(XMLMetadata, LayoutsANDNamesThatCannotBeWrittenAreRefused) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  xmltest::Environment environment(true);
  struct Case {
    const char* what;
    std::vector<Spec> fields;
    int kind;
    // Message numbers in the order reported; empty when the layout must pass without a message.
    std::vector<int> messages;
  };
  // A DTD declares an element name once for the whole document, so two groups G fit only if their
  // children agree: (a, b) against (a) is refused, (a) against (a) is not. XML Schema declares G
  // inside its parent, so there the same clash is accepted. The last case expects 2592 twice, once
  // for each bad name.
  const std::vector<Case> cases = {
      {"same-named DTD groups with different children",
       {{"G", false, false, {{"a"}, {"b"}}}, {"H", false, false, {{"G", false, false, {{"a"}}}}}},
       1, {2631}},
      {"the same group twice is one definition",
       {{"G", false, false, {{"a"}}}, {"H", false, false, {{"G", false, false, {{"a"}}}}}},
       1, {}},
      {"an XML Schema layout may reuse names", {{"G", false, false, {{"a"}, {"b"}}},
                                                {"H", false, false, {{"G", false, false, {{"a"}}}}}},
       2, {}},
      {"an empty field name", {{"a"}, {""}}, 2, {2630}},
      {"a name that is not an XML name", {{"1a"}, {"b c"}}, 2, {2592, 2592}},
  };
  for (const Case& c : cases) {
    // A fresh notifier for each case keeps one case's messages out of the next comparison.
    KeepingNotifier notifier;
    auto layout = layoutOf("D", c.fields, c.kind, &environment, &notifier);
    const bool valid = layout->validateAsTarget(&notifier);
    EXPECT_EQ(notifier.numbers(), c.messages) << c.what;
    if (c.messages == std::vector<int>{2631}) {
      EXPECT_FALSE(valid);
      EXPECT_EQ(notifier.messages[0].arguments, (std::vector<std::string>{"G", "D"}));
    }
  }
}

// Here the layout comes from an element tree instead of fields: d contains exactly one a followed
// by one b, with no repetition. Validation must refuse it with message 2598 naming the root.
TEST(XMLMetadata, ARootWhoseContentIsAPlainSequenceIsNoTargetLayout) {
  xmltest::Environment environment(false);
  auto* root = new Element("d", false, nullptr);
  root->setContentKind(kContentElements);
  // Wraps a string-typed text element as a single content particle, ready to be joined to another
  // by a group.
  auto text = [](const char* name) {
    auto* element = new Element(name, false, nullptr);
    element->setContentKind(kContentText);
    element->setType(new XMLType(kXmlTypeString));
    return new ElementChildren(element);
  };
  root->setChildren(new ElementChildren(text("a"), text("b"), kGroupSequence));
  XMLDocumentLayoutImp layout(&environment, false);
  layout.buildFromElementTree(root);
  layout.setMetadataKind(2);
  KeepingNotifier notifier;
  EXPECT_FALSE(layout.validateAsTarget(&notifier));
  // This must be an ASSERT: the next line indexes the first message, which exists only if this
  // holds.
  ASSERT_EQ(notifier.numbers(), std::vector<int>{2598});
  EXPECT_EQ(notifier.messages[0].arguments, std::vector<std::string>{"d"});
}

TEST(XMLMetadata, ACloneOfAFieldLayoutHasItsOwnTree) {
  xmltest::Environment environment(false);
  KeepingNotifier notifier;
  auto layout = layoutOf("D", kRecord, 2, &environment, &notifier);
  EXPECT_TRUE(layout->validateAsTarget(&notifier));
  // If the clone were of another class, the cast would give null and the ASSERT below would end
  // the test before the copy is used.
  std::unique_ptr<XMLDocumentLayoutImp> copy(
      dynamic_cast<XMLDocumentLayoutImp*>(layout->clone()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->findFieldByPath("D^R^b"), nullptr);
  // Renaming b in the copy while the original still answers to "b" shows that the two trees do not
  // share that field.
  copy->findFieldByPath("D^R^b")->setName("c", &notifier);
  EXPECT_EQ(layout->findFieldByPath("D^R^b")->getName(), "b");
  // Both lookups must return the very same field object, as pointers are compared. Names and paths
  // alike start at the root's own name.
  EXPECT_EQ(copy->findFieldByNames({"D", "R", "a"}), copy->findFieldByPath("D^R^a"));
  // The second argument is the parent's path. When it is empty the name stands alone, without a
  // leading separator.
  EXPECT_EQ(copy->makePath("a", ""), "a");
  EXPECT_EQ(copy->makePath("a", "D^R"), "D^R^a");
}

}  // namespace TALVANE_UNITY_ID
