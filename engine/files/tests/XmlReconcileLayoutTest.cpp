// The reconciliation of an XML layout with an /XMLEXTRACT tree: what is selected, what the
// returned tree holds and the messages of unmatched and repeated names; and the error number a
// run over an XML source that cannot be read ends with through the call interface.
#include "engine/files/vhXmlReconcileLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLType.h"
#include "common/XML/tests/XmlTestSupport.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/files/vhXmlInput.h"
#include "engine/sort/tests/TestFiles.h"
#include "talvane/varn.h"

namespace TALVANE_UNITY_ID {

Element* textElement(const char* name) {
  auto* element = new Element(name, false, nullptr);
  element->setContentKind(kContentText);
  element->setType(new XMLType(kXmlTypeString));
  return element;
}

// orders: order* (customer, amount nillable), and a trailer element.
Element* ordersTree() {
  Element* amount = textElement("amount");
  amount->setNillable(true);
  auto* order = new Element("order", false, nullptr);
  order->setContentKind(kContentElements);
  order->setChildren(
      new ElementChildren(new ElementChildren(textElement("customer")),
                          new ElementChildren(amount), kGroupSequence));
  auto* orders = new Element("orders", false, nullptr);
  orders->setContentKind(kContentElements);
  orders->setChildren(new ElementChildren(
      ElementChildren::makeZeroOrMore(new ElementChildren(order)),
      new ElementChildren(textElement("trailer")), kGroupSequence));
  return orders;
}

// A ring of elements, each with its children.
XmlExtractElement* ring(const std::vector<XmlExtractElement*>& elements) {
  for (size_t i = 0; i < elements.size(); ++i) {
    elements[i]->sibling = elements[(i + 1) % elements.size()];
  }
  return elements.empty() ? nullptr : elements.front();
}

XmlExtractElement* node(const char* name, XmlExtractElement* children = nullptr) {
  XmlExtractElement* made =
      vhxmlinput_new_element(name, static_cast<int32_t>(std::string(name).size()), {});
  made->children = children;
  return made;
}

// "name(child child ...)" of a tree, selected fields marked with "*".
std::string shape(XmlExtractElement* first) {
  std::string text;
  XmlExtractElement* e = first;
  if (e == nullptr) return text;
  do {
    if (!text.empty()) text += " ";
    text += std::string(e->name.data, static_cast<size_t>(e->name.length));
    auto* field = static_cast<XMLDocumentField*>(e->layoutField);
    if (field != nullptr && field->isIncluded()) text += "*";
    if (e->children != nullptr) text += "(" + shape(e->children) + ")";
    e = e->sibling;
  } while (e != first);
  return text;
}

// The field at the path of names below the layout.
XMLDocumentField* find(XMLDocumentField* layout, const std::vector<std::string>& names) {
  XMLDocumentField* at = layout;
  for (const std::string& name : names) {
    XMLDocumentField* next = nullptr;
    for (int i = 0; i < at->getChildCount() && next == nullptr; ++i) {
      if (at->getChild(i)->getName() == name) next = at->getChild(i);
    }
    if (next == nullptr) return nullptr;
    at = next;
  }
  return at;
}

class XmlReconcileLayout : public InvocationTest {
 protected:
  XmlReconcileLayout() : environment_(false), layout_(&environment_, false) {
    layout_.buildFromElementTree(ordersTree());
  }
  XMLDocumentField* field(const std::vector<std::string>& names) { return find(&layout_, names); }
  xmltest::Environment environment_;
  XMLDocumentLayoutImp layout_;
  xmltest::KeepingNotifier notifier_;
};

TEST_F(XmlReconcileLayout, WithoutATreeEveryFieldIsSelectedInLayoutOrder) {
  XmlReconciliation result = vhxmlreconcile_layout(&layout_, nullptr, &notifier_);
  EXPECT_FALSE(result.errors);
  EXPECT_EQ(shape(result.tree), "order*(customer* amount*) trailer*");
  EXPECT_TRUE(layout_.isIncluded());
  // A repeated field is read one repetition per record, so that the layout validates.
  EXPECT_TRUE(field({"order"})->isExpandedVertically());
  EXPECT_FALSE(field({"trailer"})->isExpandedVertically());
  EXPECT_TRUE(notifier_.messages.empty());
}

TEST_F(XmlReconcileLayout, AGroupNamedWithoutChildrenBringsThemAll) {
  XmlExtractElement* tree = ring({node("order")});
  tree->normalize = 1;
  XmlReconciliation result = vhxmlreconcile_layout(&layout_, tree, &notifier_);
  EXPECT_FALSE(result.errors);
  EXPECT_EQ(shape(result.tree), "order*(customer* amount*)");
  EXPECT_TRUE(field({"order"})->isExpandedVertically());
  EXPECT_FALSE(field({"trailer"})->isIncluded());
}

TEST_F(XmlReconcileLayout, NamesSelectTheirFieldsAndNotNullableClearsNillable) {
  XmlExtractElement* amount = node("amount");
  amount->nullability = 2;
  XmlExtractElement* tree = ring({node("order", ring({amount}))});
  ASSERT_TRUE(field({"order", "amount"})->isNillable());
  XmlReconciliation result = vhxmlreconcile_layout(&layout_, tree, &notifier_);
  EXPECT_FALSE(result.errors);
  EXPECT_EQ(shape(result.tree), "order*(amount*)");
  EXPECT_FALSE(field({"order", "customer"})->isIncluded());
  EXPECT_FALSE(field({"order", "amount"})->isNillable());
}

TEST_F(XmlReconcileLayout, RepeatedAndUnmatchedNamesAreReported) {
  struct Case {
    XmlExtractElement* tree;
    std::vector<int> messages;
    std::vector<std::string> names;
    bool amountSelected;
  };
  // Built per case: the tree nodes live in the invocation's area.
  const std::vector<Case> cases = {
      // A name twice at one level: once per repetition, and nothing at that level matched.
      {ring({node("order", ring({node("amount"), node("amount"), node("amount")}))}),
       {2497, 2497}, {"amount", "amount"}, false},
      // A name that differs in case is not matched; matching goes on with the next.
      {ring({node("Order"), node("order", ring({node("amount")}))}), {2321}, {"Order"}, true},
      {ring({node("trailer"), node("trailer")}), {2497}, {"trailer"}, false},
  };
  for (const Case& c : cases) {
    xmltest::Environment environment(false);
    XMLDocumentLayoutImp layout(&environment, false);
    layout.buildFromElementTree(ordersTree());
    xmltest::KeepingNotifier notifier;
    XmlReconciliation result = vhxmlreconcile_layout(&layout, c.tree, &notifier);
    EXPECT_TRUE(result.errors);
    EXPECT_EQ(result.tree, c.tree);
    EXPECT_EQ(notifier.numbers(), c.messages);
    std::vector<std::string> names;
    for (const auto& m : notifier.messages) names.push_back(m.arguments.at(0));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(find(&layout, {"order", "amount"})->isIncluded(), c.amountSelected);
  }
}

// Through the call interface a run over an XML source that cannot be read ends with the error
// number of its message plus 1000.
TEST(XmlSourceCalls, TheErrorNumberIsTheMessageNumberPlus1000) {
  char pattern[] = "/tmp/tlv_xmlcall_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  struct Case {
    const char* document;
    int message;
  };
  const Case cases[] = {
      {"<a><b></a>", 2440},                            // not well formed
      {"<orders><order id='1'/></orders>\n", 2320},   // no metadata, no layout named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    writeFile(dir + "/doc.xml", c.document);
    const std::string text = "/INFILE " + dir + "/doc.xml XML\n/COPY\n/OUTFILE " + dir +
                             "/out.txt OVERWRITE STREAM LF\n";
    const std::string log = dir + "/run.log";
    int handle = 0;
    ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), &handle),
              0);
    EXPECT_EQ(varn_run(handle), -1);
    EXPECT_EQ(varn_get_error_number(), c.message + 1000);
    varn_end(&handle);
  }
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace TALVANE_UNITY_ID
