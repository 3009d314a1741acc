// The symbol table: nesting by level numbers, qualified resolution, duplicates and ambiguity.
#include "engine/language/vhsymb.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhrc.h"
#include "engine/language/QualifiedNamePart.h"

namespace {

constexpr int kField = 0;
constexpr int kCondition = 4;

// A name written A.B.C, held as the part list C, B, A.
class Name {
 public:
  Name(std::initializer_list<const char*> outerToInner) {
    for (const char* text : outerToInner) texts_.insert(texts_.begin(), text);
    parts_.resize(texts_.size());
    for (size_t i = 0; i < texts_.size(); ++i) {
      parts_[i] = QualifiedNamePart{static_cast<int>(texts_[i].size()), texts_[i].c_str(), 0,
                                    i + 1 < texts_.size() ? &parts_[i + 1] : nullptr};
    }
  }
  QualifiedNamePart* get() { return &parts_[0]; }

 private:
  std::vector<std::string> texts_;
  std::vector<QualifiedNamePart> parts_;
};

class SymbolTableTest : public ::testing::Test {
 protected:
  void SetUp() override { setState(2, &handle_); }
  void TearDown() override { endAllInvocations(); }

  // Runs body inside a call so the table lives in the invocation and messages are issued.
  void inCall(const std::function<void()>& body) {
    CallOutcome outcome = callMapped([&](StateRecord*) { body(); }, StatePair{2, 2}, &handle_);
    ASSERT_GE(outcome.returned, 0) << outcome.result.text;
  }

  SymbolEntry* define(const char* name, int level, int kind = kField, int* used = nullptr) {
    int l = level;
    SymbolEntry* e = vhsymb_define(static_cast<int>(std::string(name).size()), name, nullptr, kind, &l);
    if (used != nullptr) *used = l;
    return e;
  }

  int handle_ = 0;
};

TEST_F(SymbolTableTest, LevelsNestEntriesUnderTheLastSmallerLevel) {
  inCall([&] {
    vhsymb_init();
    SymbolEntry* a = define("A", 1);
    SymbolEntry* b = define("B", 5);
    SymbolEntry* c = define("C", 10);
    SymbolEntry* d = define("D", 5);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(c->parent, b);
    EXPECT_EQ(d->parent, a);
    EXPECT_EQ(a->firstChild, d) << "a new child goes first";
    EXPECT_EQ(d->nextSibling, b);
    EXPECT_EQ(vhsymb_outermost_scope(c), a);
    EXPECT_EQ(vhsymb_outermost_scope(a), a);
    EXPECT_EQ(vhsymb_has_child_of_own_kind(a), 1);
    EXPECT_EQ(vhsymb_has_child_of_own_kind(c), 0);
    SymbolEntry* last = nullptr;
    vhsymb_last_child_of_own_kind(a, &last);
    EXPECT_EQ(last, b);
    SymbolEntry* alike = nullptr;
    vhsymb_next_alike(b, &alike);
    EXPECT_EQ(alike, d);
    vhsymb_next_alike(c, &alike);
    EXPECT_EQ(alike, nullptr) << "D's smaller level ends the search";
    EXPECT_EQ(vhsymb_find_in_scope(1, "b", d, kField), b);
    EXPECT_EQ(vhsymb_find_in_scope(1, "D", b, kField), nullptr) << "only later siblings";
  });
}

TEST_F(SymbolTableTest, SiblingsOfOneKindShareTheirLevel) {
  inCall([&] {
    vhsymb_init();
    SymbolEntry* a = define("A", 1);
    define("B", 5);
    define("C", 10);
    int used = 0;
    SymbolEntry* d = define("D", 3, kField, &used);
    EXPECT_EQ(d->parent, a);
    EXPECT_EQ(d->level, 5);
    EXPECT_EQ(used, 5);
    // Another kind keeps its level.
    SymbolEntry* e = define("E", 3, kCondition, &used);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(e->parent, a);
  });
}

TEST_F(SymbolTableTest, ResolutionByNameQualifiersAndKind) {
  inCall([&] {
    vhsymb_init();
    SymbolEntry* r1 = define("R1", 1);
    define("G", 5);
    SymbolEntry* x1 = define("X", 10);
    SymbolEntry* r2 = define("R2", 1);
    SymbolEntry* x2 = define("x", 5);
    SymbolEntry* total = define("TOTAL", 1, kCondition);
    struct Case {
      Name name;
      int kind;
      int result;
      SymbolEntry* entry;
    };
    Case cases[] = {
        {{"X"}, kField, kSymbolAmbiguousLevel, nullptr},
        {{"R1", "X"}, kField, kSymbolFound, x1},
        {{"R1", "G", "X"}, kField, kSymbolFound, x1},
        {{"r2", "X"}, kField, kSymbolFound, x2},
        {{"G", "R1", "X"}, kField, kSymbolNotFound, nullptr},  // qualifiers from the inside out
        {{"R3", "X"}, kField, kSymbolNotFound, nullptr},
        {{"X"}, kCondition, kSymbolNotFound, nullptr},
        {{"total"}, kCondition, kSymbolFound, total},
        {{"TOTAL"}, kField, kSymbolNotFound, nullptr},
        {{"R1"}, kField, kSymbolFound, r1},
        {{""}, kField, kSymbolNotFound, nullptr},
    };
    for (Case& c : cases) {
      SymbolEntry* entry = reinterpret_cast<SymbolEntry*>(1);
      EXPECT_EQ(vhsymb_resolve(c.name.get(), c.kind, &entry), c.result)
          << c.name.get()->text << " of kind " << c.kind;
      EXPECT_EQ(entry, c.entry) << c.name.get()->text;
    }
    SymbolEntry* entry = nullptr;
    EXPECT_EQ(vhsymb_resolve_qualified(Name{"X"}.get(), kField, r2, &entry), kSymbolFound);
    EXPECT_EQ(entry, x2);
    Name qualified{"R1", "X"};
    EXPECT_EQ(vhsymb_resolve_qualified(qualified.get(), kField, r1, &entry), kSymbolFound);
    EXPECT_EQ(entry, x1);
    EXPECT_EQ(qualified.get()->next->next, nullptr) << "the hung qualifier is removed again";
    EXPECT_EQ(vhsymb_resolve_qualified(Name{"G", "X"}.get(), kField, r1, &entry), kSymbolFound);
    EXPECT_EQ(entry, x1);
  });
}

TEST_F(SymbolTableTest, TheTasksOwnLevelOneDefinitionWinsOverAnImportedOneWithOneWarning) {
  for (bool importedFirst : {true, false}) {
    inCall([&] {
      vhsymb_init();
      SymbolEntry* first = define("LAYOUT", 1);
      SymbolEntry* second = define("LAYOUT", 1);
      (importedFirst ? first : second)->imported = 1;
      SymbolEntry* own = importedFirst ? second : first;
      std::vector<int> warnings;
      for (int i = 0; i < 3; ++i) {
        vhrc_reset();
        SymbolEntry* entry = nullptr;
        EXPECT_EQ(vhsymb_resolve(Name{"layout"}.get(), kField, &entry), kSymbolFound);
        EXPECT_EQ(entry, own);
        warnings.push_back(vhrc_message_number());
      }
      EXPECT_EQ(warnings, (std::vector<int>{2324, 42, 42})) << "warned once";
    });
  }
}

TEST_F(SymbolTableTest, TwoOwnLevelOneDefinitionsAreAmbiguous) {
  inCall([&] {
    vhsymb_init();
    define("LAYOUT", 1);
    define("LAYOUT", 1);
    SymbolEntry* entry = nullptr;
    EXPECT_EQ(vhsymb_resolve(Name{"LAYOUT"}.get(), kField, &entry), kSymbolAmbiguous);
    EXPECT_EQ(entry, nullptr);
  });
}

TEST_F(SymbolTableTest, InitForgetsEveryNameAndReusesTheEntries) {
  inCall([&] {
    vhsymb_init();
    SymbolEntry* a = define("A", 1);
    define("B", 2);
    vhsymb_init();
    SymbolEntry* entry = nullptr;
    EXPECT_EQ(vhsymb_resolve(Name{"A"}.get(), kField, &entry), kSymbolNotFound);
    SymbolEntry* reused = define("C", 1);
    EXPECT_TRUE(reused == a || reused->next == nullptr);
    EXPECT_EQ(vhsymb_resolve(Name{"C"}.get(), kField, &entry), kSymbolFound);
    vhsymb_free();
  });
}

TEST_F(SymbolTableTest, ALevelBelowOneStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(inCall([&] {
                 vhsymb_init();
                 define("A", 0);
               }),
               "VHSYMB");
}

}  // namespace
