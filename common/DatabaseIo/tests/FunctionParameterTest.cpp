// Function-module parameter trees: the pre-order walk and the search by a path of names, the
// checks of a call's parameter fields against the tree (every finding in one error), the bind
// fields by parameter index, and the engine's copy of the tree's properties.
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FunctionBrowsingSqlStatements.h"
#include "common/DatabaseIo/FunctionModuleParameterInfo.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/Generic/Utilities/ColumnNumberPlaceholder.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace TALVANE_UNITY_ID {

// A parameter node of the tests: a name compared ignoring case, a direction, a column of the
// stand-in's type, and the names of its parents in its column's texts.
class Param : public FunctionModuleParameterInfo {
 public:
  // The name serves for both texts of the column, and the type goes into a new format of length
  // 10. The index is given by the caller: 0 for a root, counted from 1 for the others.
  Param(const std::string& name, int32_t direction, bool optional, bool table,
        const std::string& type, int32_t index)
      : name_(name),
        direction_(direction),
        optional_(optional),
        table_(table),
        index_(index),
        column_(name, name, new standin::ColumnFormatOf(type, 10, 0, 0), true) {}
  int32_t getParameterIndex() const override { return index_; }
  std::string getName() const override { return name_; }
  const ColumnInformation& getColumnInformation() const override { return column_; }
  bool hasName(const std::string& name) const override {
    return StringHelper::toUpperCase(name) == StringHelper::toUpperCase(name_);
  }
  int32_t getDirection() const override { return direction_; }
  bool isOptional() const override { return optional_; }
  bool isReturnStructure() const override { return false; }
  bool isTable() const override { return table_; }
  std::string getDescription() const override { return "about " + name_; }
  // False means that there is no default, so the three outputs are left as they were.
  bool getDefaultValue(const ValueFormat*&, const unsigned char*&, uint32_t&) const override {
    return false;
  }
  // Gives write access, because the texts can be filled in only once the parent is known, after
  // construction.
  ColumnInformation& column() { return column_; }

 private:
  std::string name_;
  int32_t direction_;
  bool optional_;
  bool table_;
  int32_t index_;
  ColumnInformation column_;
};

// Builds trees: add(parent, name, ...) appends a child after the parent's last child.
struct TreeBuilder {
  // The 20 bounds the parameter indexes: a bind list made from such a tree has 21 entries, for 0
  // to 20, however few nodes the tree has.
  explicit TreeBuilder(const std::string& module) : tree(new FunctionModuleParameterInfoTree(20)) {
    // The root carries the module's name and index 0. Paths given to findNode therefore begin with
    // that name.
    root = new Param(module, 1, true, false, "VARCHAR()", 0);
    tree->setRootNode(root);
  }
  // The parent must not be null. Indexes follow the order of the calls: the first added node gets
  // 1, the next 2, whatever their parents are.
  Param* add(Param* parent, const std::string& name, int32_t direction = 1,
             bool optional = false, bool table = false, const std::string& type = "VARCHAR()") {
    auto* node = new Param(name, direction, optional, table, type, ++count);
    node->setParent(parent);
    // Climbs from the parent to just below the root and inserts each name at the front, so the
    // outermost comes first. For Z under NESTED under OUTER this gives OUTER, NESTED; a child of
    // the root gets an empty list.
    std::vector<std::string> parents;
    for (Param* up = parent; up != nullptr && up != root;
         up = static_cast<Param*>(up->getParent())) {
      parents.insert(parents.begin(), up->getName());
    }
    node->column().getTexts() = parents;
    if (parent->getFirstChild() == nullptr) {
      parent->setFirstChild(node);
    } else {
      // Going to the end of the sibling chain keeps the children in the order they were added,
      // which the expected walks and the column placeholders depend on.
      FunctionModuleParameterInfo* last = parent->getFirstChild();
      while (last->getNextSibling() != nullptr) last = last->getNextSibling();
      last->setNextSibling(node);
    }
    return node;
  }
  std::unique_ptr<FunctionModuleParameterInfoTree> tree;
  Param* root;
  int32_t count = 0;
};

// Lists the visited nodes as name@depth. The step limit ends the loop even if the iterator never
// would, and a small limit leaves a walk unfinished on purpose.
std::vector<std::string> walk(FunctionModuleParameterInfo* start,
                              PreOrderTreeIterator<FunctionModuleParameterInfo>& iterator,
                              int steps = 100) {
  std::vector<std::string> visited;
  // After a reset the iterator stands before the start node, so next has to succeed once before
  // getCurrent is asked.
  iterator.reset(start);
  // The steps are tested first: once they are used up, next is not called again and the iterator
  // stays on the last listed node.
  while (steps-- > 0 && iterator.next()) {
    FunctionModuleParameterInfo* node = nullptr;
    int32_t depth = 0;
    iterator.getCurrent(node, depth);
    visited.push_back(node->getName() + "@" + std::to_string(depth));
  }
  return visited;
}

// Depth counts from the start node, so A is at 1 in the walk from R and at 0 in its own. The walk
// from A must not run on to its sibling B.
TEST(ParameterTree, PreOrderWalksStayInsideTheirStartNode) {
  TreeBuilder b("R");
  Param* a = b.add(b.root, "A");
  b.add(a, "A1");
  Param* a2 = b.add(a, "A2");
  b.add(b.root, "B");
  PreOrderTreeIterator<FunctionModuleParameterInfo> iterator;
  EXPECT_EQ(walk(b.root, iterator),
            (std::vector<std::string>{"R@0", "A@1", "A1@2", "A2@2", "B@1"}));
  // The walk above ended because next gave false; asking again must neither restart it nor move
  // on.
  EXPECT_FALSE(iterator.next());
  EXPECT_EQ(walk(a, iterator), (std::vector<std::string>{"A@0", "A1@1", "A2@1"}));
  // A leaf as the start gives only itself, although it has a parent whose other nodes could be
  // reached.
  EXPECT_EQ(walk(a2, iterator), (std::vector<std::string>{"A2@0"}));
  EXPECT_FALSE(iterator.next());
  EXPECT_FALSE(iterator.next());
  // A reset in the middle of a walk starts afresh.
  EXPECT_EQ(walk(b.root, iterator, 2), (std::vector<std::string>{"R@0", "A@1"}));
  EXPECT_EQ(walk(a, iterator, 1), (std::vector<std::string>{"A@0"}));
}

// The path's first name is compared with the root and each further name with the children of the
// node found so far. An empty path therefore finds nothing, not the root.
TEST(ParameterTree, NodesAreFoundByPathsOfNames) {
  TreeBuilder b("FM");
  Param* addr = b.add(b.root, "ADDR");
  b.add(addr, "A");
  // Only the second X has a child Y. The search settles on the first X by name and does not come
  // back to try the other.
  Param* first = b.add(b.root, "X");
  Param* second = b.add(b.root, "X");
  Param* inner = b.add(second, "Y");
  const struct {
    std::vector<std::string> path;
    FunctionModuleParameterInfo* node;
  } cases[] = {
      {{}, nullptr},
      {{"OTHER"}, nullptr},
      {{"FM"}, b.root},
      {{"fm", "addr"}, addr},                       // names ignore case
      {{"FM", "ADDR", "A"}, addr->getFirstChild()},
      {{"FM", "ADDR", "A", "MORE"}, nullptr},       // past a leaf
      {{"FM", "X"}, first},                         // the first of two of the same name
      {{"FM", "X", "Y"}, nullptr},                  // never the second one's children
      {{"FM", "NOSUCH"}, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b.tree->findNode(c.path), c.node) << StringHelper::join(c.path, ".");
  }
  EXPECT_NE(inner, nullptr);
}

TEST(ParameterTree, ThePropertiesCopyHangsUnderAnEmptyRoot) {
  TreeBuilder b("FM");
  Param* addr = b.add(b.root, "ADDR", 2);
  b.add(addr, "A", 2);
  b.add(addr, "B", 2);
  b.add(b.root, "ITEMS", 3, true, true);
  // The copy belongs to the caller. Its root stands for no parameter: the name FM does not appear,
  // and the module's parameters are the root's children.
  FunctionModuleParameterProperties* root = functionparameters_copy_properties(*b.tree);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->name.empty());
  EXPECT_EQ(root->nextSibling, nullptr);
  std::vector<std::string> seen;
  // Collects the nodes for deletion at the end, because the links between them cannot be followed
  // once nodes are gone.
  std::vector<FunctionModuleParameterProperties*> all;
  for (auto* p = root->firstChild; p != nullptr; p = p->nextSibling) {
    seen.push_back(p->name + ":" + std::to_string(p->direction) + (p->table ? "T" : ""));
    all.push_back(p);
    for (auto* c = p->firstChild; c != nullptr; c = c->nextSibling) {
      // The second text is the node's description. The texts checked next are those of its column,
      // here the name of the one parent below the root.
      seen.push_back(p->name + "." + c->name + ":" + c->secondText);
      EXPECT_EQ(c->texts, std::vector<std::string>{"ADDR"});
      EXPECT_EQ(c->valueType, 1);
      all.push_back(c);
    }
  }
  // An entry is name:direction, with T for a table, and children follow their parent directly.
  // ITEMS, a table of direction 3, gives ITEMS:3T.
  EXPECT_EQ(seen, (std::vector<std::string>{"ADDR:2", "ADDR.A:about A", "ADDR.B:about B",
                                            "ITEMS:3T"}));
  // Deleting a node leaves its children alone, so each node of the copy has to be deleted by
  // itself, the root included.
  for (auto* p : all) delete p;
  delete root;
}

// Parameter fields made by reading a stand-in query: one field per column, the record's values
// in its descriptor.
struct Call {
  // Two statements are made: values_ is executed only to get a record layout and a descriptor, and
  // statement is the one under test. The connection must be connected and have its execution
  // environment before either is created.
  explicit Call(const std::vector<standin::Result::Column>& columns)
      : connection(standin::Profile::Sap) {
    int32_t kind = 0;
    DatabaseConnectionParameters p;
    p.connectionName = "conn";
    p.databaseName = "db";
    p.userName = "U";
    connection.connect(p, kind, writer);
    connection.setExecutionEnvironment(run.get());
    standin::Result values;
    values.columns = columns;
    // One row with a "1" for each column, so the record fits however many columns a test asks for.
    values.rows.push_back(std::vector<std::string>(columns.size(), "1"));
    connection.results()["select values"] = values;
    values_.reset(connection.createStatementToRead(false, false));
    values_->setSqlText("select values");
    values_->execute(writer);
    statement.reset(connection.createStatementToRead(false, false));
  }
  // Names each field's parameter by the path and sets the call up.
  void setUp(const std::vector<std::vector<std::string>>& paths) {
    const RecordLayout& layout = values_->getRecordLayout();
    std::vector<FieldInformation> fields;
    // Fields are numbered from 1 up to and including their count.
    for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) fields.push_back(layout.getField(n));
    // The paths and the fields go together by position: the first path belongs to the first
    // column. The descriptor comes from values_, which must therefore live as long as the call is
    // used.
    statement->setFunctionCall("FM", paths, fields, values_->getRecordDescriptor(), nullptr,
                               {"OUT"}, true);
  }
  // The findings of the check: the error and its associated messages, as id and inserts.
  std::vector<std::string> check(FunctionModuleParameterInfoTree* tree) {
    // Stays empty when the check does not throw, so an empty result means that there was nothing
    // to report.
    std::vector<std::string> found;
    try {
      statement->checkFunctionParameters(tree);
    } catch (const ExceptionWithStatus& failure) {
      const StatusMessage message = failure.getStatusMessage();
      // Gives the id, a blank and the inserts joined by bars. An empty insert leaves nothing
      // before its bar, as in "2762 |AMOUNT|FM".
      auto text = [](const StatusMessage& m) {
        return std::to_string(m.getMessageId()) + " " + StringHelper::join(m.getArguments(), "|");
      };
      // The thrown message comes first and the associated ones follow in their own order, so the
      // tests fix the order of the findings too.
      found.push_back(text(message));
      for (const StatusMessage* associated : message.getAssociatedMessages()) {
        found.push_back(text(*associated));
      }
    }
    return found;
  }
  // The order of these members matters: they are destroyed from the last to the first, so the
  // statements go before the connection, and the connection before the writer and the environment
  // it was given.
  standin::RunEnvironment run;
  standin::RecordingMessageWriter writer;
  standin::Connection connection;
  std::unique_ptr<ReadSqlStatement> values_;
  std::unique_ptr<ReadSqlStatement> statement;
};

// The seven fields bring up an unknown name, a column that is not there, a table inside a table
// and an unsuitable type, and one required parameter gets no field. The check has to go on after
// each finding instead of stopping at the first.
TEST(FunctionParameters, EveryFindingComesInOneError) {
  TreeBuilder b("FM");
  b.add(b.root, "CITY");
  Param* addr = b.add(b.root, "ADDR");
  b.add(addr, "STREET");                       // required field of a structure
  b.add(b.root, "OPTIONAL", 1, true);
  b.add(b.root, "OUT", 2);                     // an export is never required
  Param* items = b.add(b.root, "ITEMS", 3, false, true);
  b.add(items, "X");
  b.add(items, "Y");
  Param* outer = b.add(b.root, "OUTER", 3, false, true);
  Param* nested = b.add(outer, "NESTED", 3, false, true);
  b.add(nested, "Z");
  // The only parameter here that is not of the text type; the text field c7 passed to it brings up
  // 2762.
  b.add(b.root, "AMOUNT", 1, false, false, "NUMBER()");
  // Placeholders count a table's columns from 0: for ITEMS, 0 is X and 1 is Y, while 5 lies beyond
  // its two columns.
  const std::string column0 = make_column_number_placeholder(0);
  const std::string column1 = make_column_number_placeholder(1);
  const std::string column5 = make_column_number_placeholder(5);

  Call call({{"c1", 5, false}, {"c2", 5, false}, {"c3", 5, false}, {"c4", 5, false},
             {"c5", 5, false}, {"c6", 5, false}, {"c7", 5, false}});
  // These paths leave out the module's name, unlike those for findNode. The lower-case city must
  // still find CITY.
  call.setUp({{"NOSUCH"},
              {"city"},
              {"ITEMS", column0},
              {"ITEMS", column1},
              {"ITEMS", column5},
              {"OUTER", "NESTED", column0},
              {"AMOUNT"}});
  // Findings about fields come first, in field order: c1 has no parameter, c5 no column, c6 goes
  // into a table within a table, c7 has the wrong type. The required parameter without a field
  // comes last. Fields c2, c3 and c4 give no finding.
  EXPECT_EQ(call.check(b.tree.get()),
            (std::vector<std::string>{
                "2761 c1|FM",
                "2922 c5|FM",
                "2919 OUTER.NESTED",
                "2762 |AMOUNT|FM",
                "2760 ADDR.STREET|FM",
            }));
  // The named import parameters are marked mapped; the others are not.
  EXPECT_EQ(b.tree->findNode({"FM", "CITY"})->getMapped(), 1);
  // Reached through the placeholder for column 0, which shows that a placeholder marks the real
  // node behind it.
  EXPECT_EQ(b.tree->findNode({"FM", "ITEMS", "X"})->getMapped(), 1);
  // No field names it, and being optional it is not among the findings either.
  EXPECT_EQ(b.tree->findNode({"FM", "OPTIONAL"})->getMapped(), 0);
}

// Two fields lead into ITEMS, one to the plain column X and one to the table INNER, yet the
// finding is about the table and so comes once, not once for each field.
TEST(FunctionParameters, AnImportTableHoldingATableIsReportedOnce) {
  TreeBuilder b("FM");
  // Both tables are optional, which keeps findings about missing required parameters out of the
  // expected list.
  Param* items = b.add(b.root, "ITEMS", 3, true, true);
  b.add(items, "X");
  Param* inner = b.add(items, "INNER", 3, true, true);
  b.add(inner, "Z");
  Call call({{"c1", 5, false}, {"c2", 5, false}});
  call.setUp({{"ITEMS", make_column_number_placeholder(0)},
              {"ITEMS", make_column_number_placeholder(1)}});
  EXPECT_EQ(call.check(b.tree.get()), (std::vector<std::string>{"2921 ITEMS"}));
}

// A null tree is allowed in both calls: the check then finds no parameter for a field, and the
// binding leaves its list empty instead of failing.
TEST(FunctionParameters, WithoutATreeEveryFieldIsUnknownAndNothingIsBound) {
  Call call({{"c1", 5, false}});
  call.setUp({{"P"}});
  EXPECT_EQ(call.check(nullptr), (std::vector<std::string>{"2761 c1|FM"}));
  call.statement->bindFunctionParameters(nullptr, call.writer);
  EXPECT_TRUE(call.statement->getParameterBindFieldInformation().empty());
  // The outputs were given with the call in setUp, so they are known without a tree.
  EXPECT_EQ(call.statement->getRequestedOutputs(), std::vector<std::string>{"OUT"});

  // A table or query read has no parameter fields: nothing to report.
  Call plain({{"c1", 5, false}});
  // The statement was given no function call, so there are no fields to look up, and even a null
  // tree brings no finding.
  EXPECT_TRUE(plain.check(nullptr).empty());
}

TEST(FunctionParameters, BindFieldsLieAtTheirParametersIndexes) {
  TreeBuilder b("FM");
  b.add(b.root, "A");
  // A CHAR() parameter accepts the text field: the check below reports only A.
  Param* second = b.add(b.root, "B", 1, false, false, "CHAR()");
  Call call({{"c1", 5, false}});
  call.setUp({{"B"}});
  // A is required and has no field. The finding does not prevent the binding that follows, which
  // works with what was given.
  EXPECT_TRUE(call.check(b.tree.get()) ==
              std::vector<std::string>{"2760 A|FM"});
  call.statement->bindFunctionParameters(b.tree.get(), call.writer);
  const BindFieldList& bound = call.statement->getParameterBindFieldInformation();
  // One entry for each index from 0 to 20, so a parameter's index can be used directly as its
  // position.
  ASSERT_EQ(bound.size(), 21u);
  for (size_t i = 0; i < bound.size(); ++i) {
    // B was added second and has index 2. Entry 0 for the root and entry 1 for A stay null, as do
    // those from 3 on, so a reader of the list has to expect null entries.
    if (static_cast<int32_t>(i) == second->getParameterIndex()) {
      ASSERT_NE(bound[i], nullptr);
      // The column number counts from 1 and refers to c1, the field bound here, not to the
      // parameter's index.
      EXPECT_EQ(bound[i]->getColumnNumber(), 1);
    } else {
      EXPECT_EQ(bound[i], nullptr) << i;
    }
  }
}

// The root goes from 3 to 3 and then to 2. The first call stops at the unchanged value and leaves
// the child's 1 alone; the second overwrites it and reaches the grandchild as well.
TEST(ParameterTree, ADirectionIsHandedDownOnlyWhenItChanges) {
  FunctionModuleParameterProperties root;
  auto* child = new FunctionModuleParameterProperties();
  auto* grandchild = new FunctionModuleParameterProperties();
  auto* second = new FunctionModuleParameterProperties();
  FunctionModuleParameterProperties* last = nullptr;
  root.appendChildren({child, second}, last);
  // The last appended child is handed back through the output.
  EXPECT_EQ(last, second);
  FunctionModuleParameterProperties* lastOfChild = nullptr;
  child->appendChildren({grandchild}, lastOfChild);
  // Assigned directly and not through setDirection, which would hand the value down and spoil the
  // starting point.
  root.direction = 3;
  child->direction = 1;
  root.setDirection(3);  // unchanged: the children keep their own
  EXPECT_EQ(child->direction, 1);
  root.setDirection(2);
  EXPECT_EQ(child->direction, 2);
  EXPECT_EQ(grandchild->direction, 2);
  EXPECT_EQ(second->direction, 2);
  // A node does not delete its children, so each one made with new is deleted here; the root is a
  // local and goes by itself.
  delete grandchild;
  delete child;
  delete second;
}

// A search that finds two function modules.
class FoundTwo : public FindFunctionsSqlStatement {
 public:
  explicit FoundTwo(DatabaseConnection* connection) : FindFunctionsSqlStatement(connection) {}
  // Calls doExecute directly, so the search needs neither a connected connection nor a stored
  // result.
  void run() { doExecute(writer); }

 protected:
  // Stands in for a real search by putting new objects into the base's result list, from which
  // takeResults hands them to the caller.
  void doExecute(MessageWriterInterface&) override {
    m_results.push_back(new FunctionDescription("RFC_A", "first"));
    m_results.push_back(new FunctionDescription("RFC_B", "second"));
  }
  standin::RecordingMessageWriter writer;
};

TEST(FunctionBrowsing, ResultsAreHandedOverOnce) {
  standin::Connection connection(standin::Profile::Sap);
  {
    FoundTwo search(&connection);
    search.setPattern("RFC_*");
    search.run();
    // The null entry must be gone afterwards: a size of 2 and not 3 shows that the list is
    // replaced, not extended.
    std::vector<FunctionDescription*> results{nullptr};
    search.takeResults(results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1]->getName(), "RFC_B");
    EXPECT_TRUE(results[1]->getObjectId().empty());
    // Taking the results moves their ownership to the caller, so they are deleted here and the
    // search must not touch them again.
    for (FunctionDescription* found : results) delete found;
    // The list still holds the pointers just deleted. The second take must clear them and add
    // nothing, as the results were handed over before.
    search.takeResults(results);
    EXPECT_TRUE(results.empty());
  }
  // A search that found nothing goes without its results taken.
  { FoundTwo nothing(&connection); }
}

}  // namespace TALVANE_UNITY_ID
