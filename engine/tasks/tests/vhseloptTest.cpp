/*
 * Checks when vhselopt joins the selections of a task's outputs into one linked chain. The fixture
 * turns short lists of bounds into outputs, each with a format, an entry in infos_ and, if it has
 * bounds, a conditional selection over comparison nodes. built() hands the entries to vhselopt
 * with a fresh control record and reads the answer from control.selection. The tests vary ranges,
 * field and hook, then look at the links and numbers a chain leaves behind.
 */
#include "engine/tasks/vhselopt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrfsvc.h"
#include "engine/tasks/vhrpini.h"

namespace {

// Compares the common length first and puts the shorter value first on a tie, so "10" against
// "100" gives 2 - 3 = -1.
int compareBytes(const unsigned char* a, int32_t na, const unsigned char* b, int32_t nb) {
  const int c = std::memcmp(a, b, static_cast<size_t>(na < nb ? na : nb));
  return c != 0 ? c : na - nb;
}

// One output's selection: comparisons of a field with two-digit constants ("op constant").
struct Bound {
  uint32_t op;
  const char* constant;
};

class SelectionChain : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    field_ = vh_new_processing_descriptor(kDescRecordField);
    field_->slot[1].word = 2;
    other_ = vh_new_processing_descriptor(kDescRecordField);
    other_->slot[0].word = 5;
    other_->slot[1].word = 2;
  }

  // Constants must have two characters, since the length is fixed at 2. nodes_ owns the node
  // through a unique_ptr, so the returned pointer stays valid while the vector grows.
  ComparisonNode* comparison(const Bound& b, const ProcessingDescriptor* field) {
    auto* c = static_cast<ComparisonNode*>(nodes_.emplace_back(new ComparisonNode{}).get());
    c->op = b.op;
    c->mode = 1;
    c->routine = reinterpret_cast<void*>(&compareBytes);
    c->leftKind = kSideExtracted;
    c->rightKind = kSideConstant;
    c->leftValue = field;
    c->rightValue = b.constant;
    c->rightLength = 2;
    return c;
  }

  // Adds an output selecting by the bounds (none: no selection; two: their AND).
  void output(const std::vector<Bound>& bounds, const ProcessingDescriptor* field = nullptr) {
    formats_.emplace_back(new FixedOutputFormat{});
    FixedOutputFormat* fmt = formats_.back().get();
    infos_.emplace_back(new RecLevelProcInfo{});
    infos_.back()->code = kLevelOutputFixed;
    infos_.back()->format = fmt;
    // An output without bounds still takes a place in infos_, and the chain numbers outputs by
    // place.
    if (bounds.empty()) return;
    if (field == nullptr) field = field_;
    ConditionEvalNode* condition = nullptr;
    if (bounds.size() == 1) {
      condition = vh_new_condition_eval_node(kEvalLeaf, comparison(bounds[0], field), nullptr);
    } else {
      condition = vh_new_condition_eval_node(
          kEvalAnd, vh_new_condition_eval_node(kEvalLeaf, comparison(bounds[0], field), nullptr),
          vh_new_condition_eval_node(kEvalLeaf, comparison(bounds[1], field), nullptr));
    }
    ProcessingDescriptor* selection = vh_new_processing_descriptor(kDescConditional);
    selection->slot[0].pointer = condition;
    selection->slot[1].descriptor = vh_new_processing_descriptor(kDescConstant);
    // Starts at the default selection; when a chain is built, an output with a successor has this
    // slot pointed at the next selection.
    selection->slot[2].descriptor = vh_get_default_selection();
    fmt->selection = selection;
  }

  bool built(int32_t hook = 0) {
    std::vector<RecLevelProcInfo*> list;
    for (auto& i : infos_) list.push_back(i.get());
    RecordProcessingControl control{};
    vhselopt(list.data(), static_cast<int32_t>(list.size()), hook, &control);
    return control.selection != nullptr;
  }

  ProcessingDescriptor* field_ = nullptr;
  ProcessingDescriptor* other_ = nullptr;
  std::vector<std::unique_ptr<ComparisonNode>> nodes_;
  std::vector<std::unique_ptr<FixedOutputFormat>> formats_;
  std::vector<std::unique_ptr<RecLevelProcInfo>> infos_;
};

// Operators: 1 EQ, 5 GT, 6 LT, 7 GE, 8 LE.
TEST_F(SelectionChain, DisjointRangesOfOneFieldBuildAChain) {
  struct Case {
    const char* what;
    std::vector<std::vector<Bound>> outputs;
    bool chain;
  };
  // Sharing a value rules a chain out: LE 10 and GE 10 both take 10, while LE 10 and GT 10 do not
  // meet. Being disjoint is not enough: EQ 05 AND LT 09 shares nothing with EQ 12, yet that row
  // expects no chain.
  const std::vector<Case> cases = {
      {"two points", {{{1, "05"}}, {{1, "07"}}}, true},
      {"the same point twice", {{{1, "05"}}, {{1, "05"}}}, false},
      {"below 10, 10 to below 20, from 20",
       {{{6, "10"}}, {{7, "10"}, {6, "20"}}, {{7, "20"}}}, true},
      {"overlap: up to 15 and from 10", {{{8, "15"}}, {{7, "10"}}}, false},
      {"up to 10 and from 10 share 10", {{{8, "10"}}, {{7, "10"}}}, false},
      {"up to 10 and above 10", {{{8, "10"}}, {{5, "10"}}}, true},
      {"a lower bound before another output", {{{7, "10"}}, {{1, "20"}}}, false},
      {"an opening bound and a point", {{{6, "10"}}, {{1, "12"}}}, true},
      {"the opener's output also last", {{{6, "10"}, {5, "30"}}, {{1, "15"}}}, false},
      {"one qualifying output only", {{{1, "05"}}, {}}, false},
      {"an output without selection is skipped", {{{1, "05"}}, {}, {{1, "09"}}}, true},
      {"a point inside an AND", {{{1, "05"}, {6, "09"}}, {{1, "12"}}}, false},
      {"not equal keeps the chain out", {{{2, "05"}}, {{1, "07"}}}, false},
  };
  for (const Case& c : cases) {
    // nodes_ is not cleared, so its indexes match the outputs only in a test that builds them
    // once.
    infos_.clear();
    formats_.clear();
    for (const auto& bounds : c.outputs) {
      std::vector<Bound> b;
      for (const Bound& x : bounds) {
        if (x.op != 0) b.push_back(x);
      }
      output(b);
    }
    EXPECT_EQ(built(), c.chain) << c.what;
  }
}

TEST_F(SelectionChain, AnotherFieldOrAHookPreventsIt) {
  output({{1, "05"}});
  output({{1, "07"}});
  EXPECT_TRUE(built());
  EXPECT_FALSE(built(1)) << "an output with a pre-output hook";
  // The value 09 meets neither 05 nor 07, so only the field can prevent the chain here.
  output({{1, "09"}}, other_);
  EXPECT_FALSE(built()) << "a third output on another field";
}

TEST_F(SelectionChain, TheChainNamesEachOutputAndLinksTheSelections) {
  output({{1, "05"}});
  output({});
  output({{1, "07"}});
  std::vector<RecLevelProcInfo*> list;
  for (auto& i : infos_) list.push_back(i.get());
  RecordProcessingControl control{};
  vhselopt(list.data(), 3, 0, &control);
  ASSERT_EQ(control.selection, formats_[0]->selection);
  EXPECT_EQ(formats_[0]->selection->slot[2].descriptor, formats_[2]->selection);
  // The upper 16 bits of a node's flags hold the output's place, counted from one. The output
  // without a selection has no node but is counted, so the second node carries 3.
  EXPECT_EQ(nodes_[0]->flags >> 16, 1u);
  EXPECT_EQ(nodes_[1]->flags >> 16, 3u);
}

}  // namespace
