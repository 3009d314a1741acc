// Metadata recognition and the layouts it yields: the table of document variants with the
// layouts or the message (with its chained details) each gives, schema locations, job-log
// documents and their schema directory.
#include "common/XML/Extractor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/tests/LocaleTestSupport.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/tests/ExtractorTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::Opened;

// Keeps each message as "number(arguments)[chained ...]".
class TreeNotifier : public ExceptionNotifier {
 public:
  // Turns the message into text on arrival, so the test keeps strings and never looks at a message
  // object after this call.
  void notify(BasicExceptionMessage* message) override { texts.push_back(render(message)); }
  void notifyException(BasicExceptionMessage* message, bool) override { notify(message); }
  // Walks a message and its chained messages depth first. Arguments are joined with "|" and a
  // chained message follows as " <...>", so 2326 with one detail becomes "2326(doc.xml)
  // <2447(a)>", and a detail's own details nest inside its brackets.
  static std::string render(const ExceptionMessage* message) {
    std::string text = std::to_string(message->getMessageNumber());
    text += "(";
    for (int i = 0; i < message->getArgumentCount(); ++i) {
      // The separator depends on position, not on content, so an empty argument stays visible: an
      // empty name followed by a path gives "(|path)".
      text += (i > 0 ? "|" : "") + message->getArgument(i);
    }
    text += ")";
    for (int i = 0; i < message->getChainedMessageCount(); ++i) {
      text += " <" + render(message->getChainedMessage(i)) + ">";
    }
    return text;
  }
  std::vector<std::string> texts;
};

// Binds the xsi prefix, without which the schema location attributes in the test documents would
// not be namespace-well-formed. Concatenations wrap it in std::string because two char pointers
// cannot be added.
const char* const kXsi = "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";

std::string schemaFile(const std::string& name, const std::string& body,
                       const std::string& targetNamespace = "") {
  std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'";
  if (!targetNamespace.empty()) {
    // The target namespace is also made the default one, so that an unprefixed reference such as
    // type='orderType' resolves to the type declared in the same schema.
    text += " targetNamespace='" + targetNamespace + "' xmlns='" + targetNamespace + "'";
  }
  return xmltest::writeTestFile(name, text + ">" + body + "</xs:schema>\n");
}

struct Outcome {
  std::vector<std::string> layouts;   // names of the layouts, in order
  std::vector<std::string> messages;  // rendered messages
};

// Runs one extraction and reduces it to comparable strings. The list and its layouts belong to the
// caller, so both are deleted here.
Outcome layoutsOf(Extractor& extractor) {
  TreeNotifier notifier;
  Outcome outcome;
  // The result is dereferenced unchecked: getLayouts must return a list, if an empty one, even
  // when it has only messages to give.
  std::list<XMLDocumentLayout*>* layouts = extractor.getLayouts(&notifier);
  for (XMLDocumentLayout* layout : *layouts) {
    outcome.layouts.push_back(layout->getName());
    delete layout;
  }
  delete layouts;
  outcome.messages = notifier.texts;
  return outcome;
}

// Declares a type and no element, so a schema made of this alone offers no candidate root. Callers
// append the elements that use it.
const char* const kOrderBody =
    "<xs:complexType name='orderType'><xs:sequence><xs:element name='customer' "
    "type='xs:string'/><xs:element name='amount' type='xs:decimal' minOccurs='0'/>"
    "</xs:sequence><xs:attribute name='id' type='xs:int' use='required'/></xs:complexType>";

TEST(ExtractorLayouts, DocumentVariantsAndWhatTheyYield) {
  const std::string dir = xmltest::testDir();
  const std::string abc = schemaFile(
      "abc.xsd",
      std::string(kOrderBody) + "<xs:element name='a' type='orderType'/>"
                                "<xs:element name='b' type='orderType'/>"
                                "<xs:element name='c' type='orderType'/>",
      "urn:abc");
  // Well-formed XML with an unresolvable type: the file loads but does not compile, which gives
  // 2550 where an absent file gives 2543.
  const std::string bad = schemaFile("bad.xsd", "<xs:element name='z' type='undefinedType'/>");
  // Two global elements that both fail, to show that a 2552 is chained for each candidate, with
  // its own reason inside.
  const std::string wild = schemaFile(
      "wild.xsd",
      "<xs:element name='p'><xs:complexType><xs:sequence><xs:any namespace='##other'/>"
      "</xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='q'><xs:complexType><xs:sequence><xs:any namespace='##other'/>"
      "</xs:sequence></xs:complexType></xs:element>");
  const std::string empty = schemaFile("noelements.xsd", kOrderBody);
  const std::string simple = schemaFile("simple.xsd", "<xs:element name='s' type='xs:int'/>");
  struct Case {
    std::string document;
    Outcome expected;
  };
  // A document with no metadata gives 2320. Metadata that yields no layout gives 2326, with
  // reasons chained where there are any. In the recursive DTD, a contains b and b may contain a
  // again, hence 2447(a).
  const Case cases[] = {
      {"<!-- c --><?pi x?>\n<r><x/></r>", {{}, {"2320(doc.xml)"}}},
      {"<!DOCTYPE o [<!ELEMENT o (i*)><!ELEMENT i (#PCDATA)><!ATTLIST o n CDATA #IMPLIED>]>"
       "<o/>",
       {{"o"}, {}}},
      {"<!DOCTYPE a [<!ELEMENT a (b)><!ELEMENT b (a | c)><!ELEMENT c EMPTY>]><a/>",
       {{}, {"2326(doc.xml) <2447(a)>"}}},
      // A DTD root of text alone: no layout and no reason.
      {"<!DOCTYPE t [<!ELEMENT t (#PCDATA)>]><t>x</t>", {{}, {"2326(doc.xml)"}}},
      {"<r " + std::string(kXsi) + " xsi:noNamespaceSchemaLocation='" + dir +
           "/missing.xsd'/>",
       {{}, {"2326(doc.xml) <2543(" + dir + "/missing.xsd)>"}}},
      {"<r " + std::string(kXsi) + " xsi:noNamespaceSchemaLocation='" + empty + "'/>",
       {{}, {"2326(doc.xml)"}}},
      {"<r " + std::string(kXsi) + " xsi:noNamespaceSchemaLocation='" + simple + "'/>",
       {{}, {"2326(doc.xml)"}}},
      // The document's root (in the schema's namespace) first: c, then b, then a.
      {"<c xmlns='urn:abc' " + std::string(kXsi) + " xsi:schemaLocation='urn:abc " + abc +
           "' id='1'><customer>x</customer></c>",
       {{"c", "b", "a"}, {}}},
      {"<p " + std::string(kXsi) + " xsi:noNamespaceSchemaLocation='" + wild + "'/>",
       {{},
        {"2326(doc.xml) <2552(p|" + wild + ") <2567(p)>> <2552(q|" + wild + ") <2567(q)>>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    Opened opened(c.document);
    // A failed ASSERT leaves the whole test, skipping the remaining cases, while the EXPECTs below
    // let the loop go on.
    ASSERT_TRUE(opened.extractor.isReaderOk());
    const Outcome outcome = layoutsOf(opened.extractor);
    EXPECT_EQ(outcome.layouts, c.expected.layouts);
    EXPECT_EQ(outcome.messages, c.expected.messages);
  }

  // A schema that does not compile: 2550, then one 2542 per compiler text.
  Opened opened("<r " + std::string(kXsi) + " xsi:noNamespaceSchemaLocation='" + bad + "'/>");
  const Outcome outcome = layoutsOf(opened.extractor);
  // Must stop the test on failure, since the lines below index messages[0].
  ASSERT_EQ(outcome.messages.size(), 1u);
  // rfind with position 0 is a starts-with check. What follows the prefix is the schema compiler's
  // own wording, so just the name of the undefined type is looked for in it.
  EXPECT_EQ(outcome.messages[0].rfind("2326(doc.xml) <2550(" + bad + ")> <2542(", 0), 0u)
      << outcome.messages[0];
  EXPECT_NE(outcome.messages[0].find("undefinedType"), std::string::npos);
}

// A candidate whose name has no form in the locale's encoding is named by an empty text in its
// 2552, as the names of the extraction's other messages are; in a UTF-8 locale it is a layout.
TEST(ExtractorLayouts, AnInvalidCandidateIsNamedInTheLocalesEncoding) {
  // The name is spelled as UTF-8 bytes. The escape \xbc ends before the n because n is no hex
  // digit; a letter from a to f there would be read as part of it.
  const std::string schema = schemaFile(
      "names.xsd",
      "<xs:element name='gr\xc3\xbcn'><xs:complexType><xs:sequence>"
      "<xs:element name='x' type='xs:string'/></xs:sequence></xs:complexType></xs:element>"
      "<xs:element name='q'><xs:complexType><xs:sequence><xs:any namespace='##other'/>"
      "</xs:sequence></xs:complexType></xs:element>");
  const std::string document =
      "<q " + std::string(kXsi) + " xsi:noNamespaceSchemaLocation='" + schema + "'/>";
  struct Case {
    const char* locale;
    Outcome expected;
  };
  // In the C locale both candidates fail, and q comes first as the document's root although it is
  // declared second. In C.UTF-8 the other candidate yields a layout, and then q's failure is not
  // reported at all.
  const Case cases[] = {
      {"C",
       {{},
        {"2326(doc.xml) <2552(q|" + schema + ") <2567(q)>> <2552(|" + schema +
         ") <2519(doc.xml)>>"}}},
      {"C.UTF-8", {{"gr\xc3\xbcn"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before the document is opened, and declared first so that it outlives the extractor.
    ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.ok());
    Opened opened(document);
    ASSERT_TRUE(opened.extractor.isReaderOk());
    const Outcome outcome = layoutsOf(opened.extractor);
    EXPECT_EQ(outcome.layouts, c.expected.layouts);
    EXPECT_EQ(outcome.messages, c.expected.messages);
  }
}

TEST(ExtractorLayouts, SchemaLocationsAndTheirForms) {
  const std::string one = schemaFile("one.xsd", "<xs:element name='one' type='xs:int'/>");
  const std::string two = schemaFile("two.xsd", "<xs:element name='two' type='xs:int'/>");
  struct Case {
    std::string attributes;
    std::string schema;
  };
  // Where schemaLocation stands alone, the expected schema is its last whitespace-separated token:
  // the second pair's file in the first row, the lone token in the second, and the file before a
  // trailing blank in the third.
  const Case cases[] = {
      {"xsi:schemaLocation='urn:x  " + one + "\n urn:y\t" + two + "'", two},
      {"xsi:schemaLocation='" + one + "'", one},
      {"xsi:schemaLocation='urn:x " + one + " '", one},
      // Both attributes: noNamespaceSchemaLocation wins.
      {"xsi:schemaLocation='urn:x " + one + "' xsi:noNamespaceSchemaLocation='" + two + "'", two},
  };
  for (const Case& c : cases) {
    Opened opened("<r " + std::string(kXsi) + " " + c.attributes + "/>");
    ASSERT_TRUE(opened.extractor.hasMetadata()) << c.attributes;
    EXPECT_EQ(opened.extractor.getSchemaDocumentName(), c.schema) << c.attributes;
  }
}

TEST(ExtractorLayouts, JobLogDocumentsFindTheirSchemaInTheInstallation) {
  const std::string ns = "http://talvane.invalid/talvane/metadata/joblog/v3";
  const std::string installation = xmltest::testDir() + "/installation";
  // The directories must exist before the schema is written into them; -p makes a repeated run
  // harmless.
  std::system(("mkdir -p " + installation + "/bin " + installation + "/Metadata/JobLog").c_str());
  // The schema has no target namespace, so its candidate is ":TalvaneJobLog", with nothing before
  // the colon, although the document's root is in the job-log namespace.
  xmltest::writeTestFile("installation/Metadata/JobLog/joblog.xsd",
                         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element "
                         "name='TalvaneJobLog' type='xs:string'/></xs:schema>");
  auto document = [&](const std::string& uri, const std::string& location) {
    return "<TalvaneJobLog xmlns='" + uri + "' " + kXsi + " xsi:schemaLocation='" + uri + " " +
           location + "'/>";
  };
  const char* saved = std::getenv("TALVANE_EXE");
  // Copied because the setenv calls below may invalidate the pointer from getenv. Afterwards the
  // pointer serves just to tell whether the variable was set.
  const std::string savedValue = saved != nullptr ? saved : "";
  // The metadata directory is found relative to this path: from installation/bin/talvane up to
  // installation, then down to Metadata/JobLog. No file of that name is created here.
  setenv("TALVANE_EXE", (installation + "/bin/talvane").c_str(), 1);
  {
    Opened opened(document(ns, "$TLVJobLogMetadataDirectory/joblog.xsd"));
    EXPECT_EQ(opened.extractor.getSchemaDocumentName(),
              installation + "/Metadata/JobLog/joblog.xsd");
    EXPECT_EQ(opened.extractor.getRootCandidates(), std::vector<std::string>{":TalvaneJobLog"});
  }
  {
    Opened opened(document(ns, "$TLVJobLogMetadataDirectory/none.xsd"));
    const Outcome outcome = layoutsOf(opened.extractor);
    // For a job log, an absent schema is a message of its own, 2928 with the expanded path and the
    // document, not a 2543 chained to 2326.
    EXPECT_EQ(outcome.messages,
              std::vector<std::string>{"2928(" + installation +
                                       "/Metadata/JobLog/none.xsd|doc.xml)"});
  }
  {
    // Another namespace: no job log, the location loaded as written.
    Opened opened(document("http://talvane.invalid/other", "$TLVJobLogMetadataDirectory/x.xsd"));
    EXPECT_EQ(opened.extractor.getSchemaDocumentName(), "$TLVJobLogMetadataDirectory/x.xsd");
    EXPECT_EQ(layoutsOf(opened.extractor).messages,
              std::vector<std::string>{"2326(doc.xml) <2543($TLVJobLogMetadataDirectory/x.xsd)>"});
  }
  // No installation to be found: 2925.
  const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  unsetenv("TALVANE_EXE");
  // Changed along with TALVANE_EXE so that neither variable can lead to an installation.
  setenv("PATH", "/nonexistent/talvane/bin", 1);
  {
    Opened opened(document(ns, "$TLVJobLogMetadataDirectory/joblog.xsd"));
    EXPECT_EQ(layoutsOf(opened.extractor).messages, std::vector<std::string>{"2925(doc.xml)"});
  }
  // The environment is shared by the whole process, so later tests would see these changes. The
  // checks above are all EXPECTs, so a failed one still reaches this restoring code.
  setenv("PATH", savedPath.c_str(), 1);
  if (saved != nullptr) {
    setenv("TALVANE_EXE", savedValue.c_str(), 1);
  } else {
    unsetenv("TALVANE_EXE");
  }
}

}  // namespace TALVANE_UNITY_ID
