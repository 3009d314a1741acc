// Element trees from XML Schemas: a document naming a schema (or being one) has the schema
// compiled and every global element of the main schema document turned into a candidate root
// with its tree; the accessors read the compiled components. xmllint vets the schemas.
#include "common/XML/Extractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/XML/XMLSchemaComponentAccess.h"
#include "common/XML/tests/ExtractorTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::dumpTree;
using xmltest::Opened;

std::string schemaText(const std::string& body, const std::string& targetNamespace = "") {
  std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";
  if (!targetNamespace.empty()) {
    text += " targetNamespace='" + targetNamespace + "' xmlns='" + targetNamespace + "'";
  }
  return text + ">" + body + "</xs:schema>\n";
}

// A document naming the schema (written to a file of its own) by noNamespaceSchemaLocation.
std::string documentFor(const std::string& schema, const std::string& name,
                        const std::string& root = "r") {
  const std::string path = xmltest::writeTestFile(name, schema);
  return "<" + root + " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' " +
         "xsi:noNamespaceSchemaLocation='" + path + "'/>";
}

// xmllint's verdict on the schema itself: an instance of no element is refused for its root,
// not for the schema, so only the schema's own errors count.
bool schemaIsValid(const std::string& name) {
  const std::string command = "xmllint --noout --schema " + xmltest::testDir() + "/" + name +
                              " /dev/null 2>&1 | grep -q 'failed to compile'";
  return std::system(command.c_str()) != 0;
}

TEST(ExtractorSchema, ComponentsBecomeElementTrees) {
  struct Case {
    const char* body;
    const char* dump;  // of the candidate ":e"
  };
  const Case cases[] = {
      // Recursion through a reference ends at the node being built.
      {"<xs:element name='e'><xs:complexType><xs:sequence><xs:element ref='e' minOccurs='0'/>"
       "</xs:sequence></xs:complexType></xs:element>",
       "e[5]{opt(e^)}"},
      {"<xs:element name='e'/>", "e[1:45]"},
      {"<xs:element name='e' type='xs:date' nillable='true'/>", "e[2:10,nil]"},
      // Simple content with attributes: the text on a nameless node.
      {"<xs:element name='e'><xs:complexType><xs:simpleContent><xs:extension base='xs:string'>"
       "<xs:attribute name='a' type='xs:int' use='required'/><xs:attribute name='b' "
       "default='d'/></xs:extension></xs:simpleContent></xs:complexType></xs:element>",
       "e[2]@a:35@b?=d:46(#[6:1])"},
      {"<xs:element name='e'><xs:complexType><xs:attribute name='a' type='xs:string' "
       "fixed='F'/></xs:complexType></xs:element>",
       "e[0]@a?!=F:1(#[6:1])"},
      {"<xs:element name='e'><xs:complexType/></xs:element>", "e[0:1]"},
      // Occurrences: optional, one-or-more for 2..5, zero-or-more, dropped for maxOccurs 0.
      {"<xs:element name='e'><xs:complexType><xs:sequence>"
       "<xs:element name='x' type='xs:string' minOccurs='0'/>"
       "<xs:element name='y' type='xs:int' minOccurs='2' maxOccurs='5'/>"
       "<xs:element name='z' type='xs:int' minOccurs='0' maxOccurs='0'/>"
       "<xs:element name='w' type='xs:string' minOccurs='0' maxOccurs='unbounded'/>"
       "</xs:sequence></xs:complexType></xs:element>",
       "e[5]{seq(opt(x[2:1]),plus(y[2:35]),star(w[2:1]))}"},
      {"<xs:element name='e'><xs:complexType><xs:sequence><xs:element name='x' "
       "type='xs:string'/></xs:sequence></xs:complexType></xs:element>",
       "e[5]{x[2:1]}"},
      {"<xs:element name='e'><xs:complexType><xs:choice maxOccurs='unbounded'>"
       "<xs:element name='x' type='xs:string'/><xs:any namespace='##other' processContents='skip'/>"
       "</xs:choice></xs:complexType></xs:element>",
       "e[5]{plus(choice(x[2:1],anyElement$[7:45]))}"},
      {"<xs:element name='e'><xs:complexType mixed='true'><xs:sequence><xs:element name='b' "
       "type='xs:string'/><xs:element name='i' type='xs:string'/></xs:sequence>"
       "</xs:complexType></xs:element>",
       "e[4]{seq(b[2:1],i[2:1])}"},
      {"<xs:element name='e'><xs:complexType><xs:all><xs:element name='x' type='xs:string'/>"
       "<xs:element name='y' type='xs:string' minOccurs='0'/></xs:all></xs:complexType>"
       "</xs:element>",
       "e[5]{all(x[2:1],opt(y[2:1]))}"},
      // Simple types: unions, lists, restrictions.
      {"<xs:element name='e'><xs:simpleType><xs:union memberTypes='xs:int xs:short'/>"
       "</xs:simpleType></xs:element>",
       "e[2:35]"},
      {"<xs:element name='e'><xs:simpleType><xs:union memberTypes='xs:short xs:int'/>"
       "</xs:simpleType></xs:element>",
       "e[2:35]"},
      {"<xs:element name='e'><xs:simpleType><xs:union memberTypes='xs:int xs:date'/>"
       "</xs:simpleType></xs:element>",
       "e[2:46]"},
      {"<xs:element name='e'><xs:simpleType><xs:list itemType='xs:int'/></xs:simpleType>"
       "</xs:element>",
       "e[2:46/35]"},
      {"<xs:element name='e' type='code'/><xs:simpleType name='code'><xs:restriction "
       "base='xs:token'><xs:maxLength value='3'/></xs:restriction></xs:simpleType>",
       "e[2:16]"},
      // Value constraints: fixed, default, and none for simple content of a complex type.
      {"<xs:element name='e' type='xs:string' fixed='X'/>", "e[2:1,fixed=X]"},
      {"<xs:element name='e' type='xs:decimal' default='1.5'/>", "e[2:3,default=1.5]"},
      {"<xs:element name='e' default='X'><xs:complexType><xs:simpleContent><xs:extension "
       "base='xs:string'><xs:attribute name='a' type='xs:string'/></xs:extension>"
       "</xs:simpleContent></xs:complexType></xs:element>",
       "e[2]@a?:1(#[6:1])"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string name = "tree" + std::to_string(n++) + ".xsd";
    Opened opened(documentFor(schemaText(c.body), name));
    ASSERT_TRUE(schemaIsValid(name));
    ASSERT_TRUE(opened.extractor.isReaderOk());
    EXPECT_EQ(opened.extractor.getMetadataKind(), 2);
    EXPECT_EQ(dumpTree(opened.extractor.findElement(":e")), c.dump);
  }
}

TEST(ExtractorSchema, EqualElementsShareOneNode) {
  const std::string body =
      "<xs:element name='e'><xs:complexType><xs:sequence>"
      "<xs:element name='x' type='xs:string'/>"
      "<xs:element name='y'><xs:complexType><xs:sequence><xs:element name='x' type='xs:string'/>"
      "<xs:element name='z' type='xs:int'/></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='z' type='xs:string'/>"
      "</xs:sequence></xs:complexType></xs:element>";
  Opened opened(documentFor(schemaText(body), "shared.xsd"));
  ASSERT_TRUE(schemaIsValid("shared.xsd"));
  auto* e = static_cast<Element*>(opened.extractor.findElement(":e"));
  ASSERT_NE(e, nullptr);
  const std::vector<ElementChildren*>& outer = *e->getChildren()->getMembers();
  ASSERT_EQ(outer.size(), 3u);
  const std::vector<ElementChildren*>& inner = *outer[1]->getElement()->getChildren()->getMembers();
  // x: same name, type and nillability: one node. z: other types: two nodes under one key.
  EXPECT_EQ(outer[0]->getElement(), inner[0]->getElement());
  EXPECT_NE(outer[2]->getElement(), inner[1]->getElement());
  EXPECT_EQ(dumpTree(outer[2]->getElement()), "z[2:1]");
  EXPECT_EQ(dumpTree(inner[1]->getElement()), "z[2:35]");
}

TEST(ExtractorSchema, CandidatesInDocumentOrderWithTheirNamespace) {
  const std::string body =
      "<xs:element name='a' type='xs:string'/><xs:complexType name='t'/>"
      "<xs:simpleType name='s'><xs:restriction base='xs:string'/></xs:simpleType>"
      "<xs:group name='g'><xs:sequence><xs:element name='q' type='xs:string'/></xs:sequence>"
      "</xs:group><xs:attribute name='at' type='xs:string'/>"
      "<xs:element name='b'><xs:complexType><xs:group ref='g'/></xs:complexType></xs:element>";
  {
    Opened opened(documentFor(schemaText(body, "urn:x"), "ns.xsd"));
    ASSERT_TRUE(schemaIsValid("ns.xsd"));
    EXPECT_EQ(opened.extractor.getRootCandidates(),
              (std::vector<std::string>{"urn:x:a", "urn:x:b"}));
    EXPECT_EQ(dumpTree(opened.extractor.findElement("urn:x:b")), "b[5]{q[2:1]}");
    EXPECT_EQ(opened.extractor.findElement("urn:x:b")->getNamespaceUri(), "urn:x");
    EXPECT_EQ(opened.extractor.getSchemaDocumentName(), xmltest::testDir() + "/ns.xsd");
  }
  Opened plain(documentFor(schemaText(body), "plain.xsd"));
  EXPECT_EQ(plain.extractor.getRootCandidates(), (std::vector<std::string>{":a", ":b"}));
}

TEST(ExtractorSchema, ADocumentThatIsASchema) {
  // Whatever its prefix and namespace, a root named schema makes the document its own schema.
  const std::string schema =
      "<?xml version='1.0'?>\n<!-- c -->\n<s:schema xmlns:s='http://www.w3.org/2001/XMLSchema'>"
      "<s:element name='k' type='s:int'/></s:schema>";
  Opened opened(schema, "self.xsd");
  ASSERT_TRUE(opened.extractor.isReaderOk());
  EXPECT_TRUE(opened.extractor.isRootElement());
  EXPECT_EQ(opened.extractor.getMetadataKind(), 2);
  EXPECT_EQ(opened.extractor.getSchemaDocumentName(), "self.xsd");
  EXPECT_EQ(opened.extractor.getRootCandidates(), std::vector<std::string>{":k"});
}

TEST(ExtractorSchema, CycleThroughAnAllGroupIsNotFound) {
  const std::string body =
      "<xs:element name='e'><xs:complexType><xs:all><xs:element ref='e' minOccurs='0'/>"
      "<xs:element name='k' type='xs:string'/></xs:all></xs:complexType></xs:element>"
      "<xs:element name='f'><xs:complexType><xs:sequence><xs:element ref='f' minOccurs='0'/>"
      "</xs:sequence></xs:complexType></xs:element>";
  Opened opened(documentFor(schemaText(body), "allcycle.xsd"));
  Extractor& extractor = opened.extractor;
  extractor.clearCycleName();
  extractor.findCycle(static_cast<Element*>(extractor.findElement(":e")));
  EXPECT_EQ(extractor.getCycleName(), "");
  extractor.findCycle(static_cast<Element*>(extractor.findElement(":f")));
  EXPECT_EQ(extractor.getCycleName(), "f");
}

TEST(ExtractorSchema, AccessorsReadTheLibraryThePartsArePinnedTo) {
  // The accessors read structures libxml2 keeps to itself, and the driver compiles no schema
  // under another release than the one they are pinned to: this fails until they have been
  // checked against a new release.
  Opened opened(documentFor(schemaText("<xs:element name='e' type='xs:int'/>"), "pin.xsd"));
  ASSERT_EQ(opened.extractor.getRootCandidates(), std::vector<std::string>{":e"})
      << "libxml2 is not release " << kSchemaPinnedLibraryVersion
      << ": check the private schema structures in common/XML/XMLSchemaComponentAccess.cpp";
  XMLSchemaParser empty{nullptr, nullptr, 0};
  EXPECT_EQ(getGlobalComponentCount(&empty), 0);
  EXPECT_TRUE(isUnbounded(kSchemaUnbounded));
  EXPECT_FALSE(isUnbounded(5));
}

}  // namespace TALVANE_UNITY_ID
