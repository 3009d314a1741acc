// The machinery of the function nodes, in process: the growable arrays, folding, the repeated
// evaluation map and the per-record cache, user-defined values, symbol lists, the group encoding
// converter, separator replacement, the enclosing-characters converter and the internal nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/functions/RegexGroupEncodingConverter.h"
#include "engine/functions/RepeatedEvaluationMap.h"
#include "engine/functions/TVector.h"
#include "engine/functions/VHEnclosingCharactersUnicodeConverter.h"
#include "engine/functions/VHEncodeFunctionNode.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/functions/VHInternalFunctionNodes.h"
#include "engine/functions/VHReplaceDelimiter.h"
#include "engine/functions/VHSymbolListHelper.h"
#include "engine/functions/VHUserDefinedValueFunctionNode.h"
#include "engine/language/vhsymref.h"
#include "engine/tasks/vhvalset.h"

// pcre2.h demands the code unit width before it is included; 8 fits subjects made of bytes, like
// the UTF-8 text used below. The tests take PCRE2_SIZE and PCRE2_UNSET from it to write group
// offsets by hand, without running a match.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace TALVANE_UNITY_ID {

// An invocation with its run context (collector, allocators).
class FunctionMachinery : public InvocationTest {
 protected:
  // The base fixture goes up first and comes down last, so vhpiini and its counterpart
  // vhpiini_term both run inside the invocation. A change here has to keep that nesting.
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();
  }
  void TearDown() override {
    vhpiini_term();
    InvocationTest::TearDown();
  }
};

// A node that counts its evaluations and answers "v".
struct CountingNode : VHFunctionNode {
  // Calls of evaluate so far, which is how the tests tell a cached or folded value from one
  // computed again.
  int evaluations = 0;
  // Starts at -1, so that 0 after folding means an evaluation did take place, with an empty
  // record.
  std::int32_t seenLength = -1;
  // The answer of hasConstantArguments. The folding test leaves it on; the per-record cache test
  // turns it off, so that the node stands for a value that depends on the record.
  bool constant = true;
  // A copy takes the counters along and counts on by itself from there.
  VHFunctionNode* clone() const override { return new CountingNode(*this); }
  std::int32_t getResultDataType() override { return 0; }
  bool hasConstantArguments() override { return constant; }
  // The answer is the same for any record, so differences between calls show up in evaluations and
  // seenLength alone. The result points at a string literal and therefore stays readable after the
  // call.
  int evaluate(RecordInstance* record, ValueEvaluationState*, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat*,
               std::int32_t* status) override {
    ++evaluations;
    // Read from the record at the moment of the call, so a record emptied for the evaluation and
    // restored afterwards is noticed.
    seenLength = record->length;
    *value = reinterpret_cast<const unsigned char*>("v");
    *bitOffset = 0;
    *length = 1;
    *status = 0;
    return 0;
  }
};

// Wraps a node as a function value. The key goes into memoIndex, the number under which uses are
// counted and map slots are found: a value made with key 5 is looked up as slots[5]. The callers
// here register the node with the collector themselves.
ProcessingDescriptor* functionValueOf(VHFunctionNode* node, std::int32_t key) {
  ProcessingDescriptor* record = vh_new_processing_descriptor(kDescFunctionValue);
  record->slot[0].pointer = node;
  record->memoIndex = key;
  return record;
}

// A record field without a function below it. For the counting walk its key is what matters, so no
// position or length is filled in.
ProcessingDescriptor* leaf(std::int32_t key) {
  ProcessingDescriptor* record = vh_new_processing_descriptor(kDescRecordField);
  record->memoIndex = key;
  return record;
}

// Builds a constant operand from address, length and encoding word. The text is not copied, so it
// must outlive the operand; the callers pass string literals. The length comes from strlen, so a
// text with a zero byte inside, such as UTF-16, would be cut short.
ValueSpec* textLiteral(const char* text, std::int32_t encodingWord) {
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = 1;
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(text);
  constant->valueWords[1] = std::strlen(text);
  constant->valueWords[2] = static_cast<uintptr_t>(encodingWord);
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueKind = 1;
  value->node = constant;
  return value;
}

// Describes a valid text argument (data type 0) whose format is the descriptor of the given
// encoding. Argument checks read this description beside the literal itself, so both have to name
// the same encoding.
ValueAttributes textAttributes(EncodingEnum encoding) {
  ValueAttributes attributes;
  vh_init_field_attributes(&attributes);
  attributes.valid = 1;
  attributes.dataType = 0;
  FieldEncodingDescriptor* descriptor = nullptr;
  makeCharEncodingDescriptor(encoding, &descriptor);
  attributes.format = descriptor;
  return attributes;
}

// Capacity runs 4, 8, 12: the fifth append (i = 4) and the ninth (i = 8) each find the array full.
// Doubling would end at 16 and fail the last capacity check.
TEST(FunctionArrays, TheArraysGrowByFourAndKeepTheirOrder) {
  TVector<int> array;
  EXPECT_EQ(array.capacity(), 4);
  for (int i = 0; i < 9; ++i) {
    array.append(i);
    if (i == 4) {
      EXPECT_EQ(array.capacity(), 8);
    }
  }
  EXPECT_EQ(array.capacity(), 12);
  // Reading back after both growths shows that the elements were carried over into the larger
  // storage in their places.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(array[i], i);
}

// The node reports constant arguments, so makeValueRecord evaluates it on the spot and returns a
// constant holding the byte "v" instead of a function value.
TEST_F(FunctionMachinery, FoldingEvaluatesOnceAndGivesTheCurrentRecordBack) {
  RecordInstance record{};
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  record.data = "xyz";
  record.length = 3;
  // Without a current record there would be nothing for folding to set aside, and the checks on
  // data and length at the end would prove nothing.
  recordinstance_set_current(&record, &state);
  CountingNode node;
  ProcessingDescriptor* folded = node.makeValueRecord();
  EXPECT_EQ(node.evaluations, 1);
  EXPECT_EQ(node.seenLength, 0);  // evaluated without record bytes
  EXPECT_EQ(folded->kind, kDescConstant);
  EXPECT_EQ(std::string(static_cast<const char*>(folded->slot[kConstSlotBytes].pointer), 1), "v");
  // The node saw length 0 while this record has 3, so these two checks catch a folding that
  // empties the current record and does not put it back.
  EXPECT_STREQ(record.data, "xyz");
  EXPECT_EQ(record.length, 3);
  // Record and state are locals of this test; the current pointers must be cleared before they go
  // out of scope.
  recordinstance_set_current(nullptr, nullptr);
}

// Entries are numbered from 0 in key order and each takes one bit of the bitmap, highest bit
// first. Entry e therefore has byte e / 8 and mask 128 >> (e % 8).
TEST_F(FunctionMachinery, TheMapTableFollowsTheCounts) {
  using Counts = CollectEvalInfoAction::CountMap;
  // One value twice: entry 0, byte 0, mask 128, one bitmap byte.
  RepeatedEvaluationMap* map = repeatedevaluationmap_build(Counts{{1, 2}}, Counts{});
  // A fatal check, since a null map is a regular answer of the build and the lines below would
  // follow it.
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->values.slots[1].entryIndex, 0);
  EXPECT_EQ(map->values.slots[1].byteOffset, 0);
  EXPECT_EQ(map->values.slots[1].mask, 128);
  EXPECT_EQ(map->values.bitmapBytes, 1);
  // Ten values once each: nothing worth caching.
  Counts once;
  for (int key = 1; key <= 10; ++key) once[key] = 1;
  // A value used once gains nothing from a cache. With no value or condition used twice there is
  // no map, and callers have to cope with null.
  EXPECT_EQ(repeatedevaluationmap_build(once, Counts{}), nullptr);
  // Nine values twice: the ninth opens the second byte.
  Counts twice;
  for (int key = 1; key <= 9; ++key) twice[key] = 2;
  map = repeatedevaluationmap_build(twice, Counts{});
  ASSERT_NE(map, nullptr);
  // Key 9 is the ninth entry, index 8: 8 / 8 gives byte 1 and 8 % 8 gives the first bit again,
  // mask 128. Nine bits need two bitmap bytes.
  EXPECT_EQ(map->values.slots[9].entryIndex, 8);
  EXPECT_EQ(map->values.slots[9].byteOffset, 1);
  EXPECT_EQ(map->values.slots[9].mask, 128);
  EXPECT_EQ(map->values.bitmapBytes, 2);
  // 300 uses are kept as 255; a merge with no other map rebuilds from the capped counts.
  map = repeatedevaluationmap_build(Counts{{3, 300}}, Counts{{2, 2}});
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->values.slots[3].count, 255);
  // The map is passed by address because the merge may put another one in its place; the old
  // pointer value must not be used afterwards.
  repeatedevaluationmap_merge(&map, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->values.slots[3].count, 255);
  // Conditions are numbered apart from values: key 2 is entry 0 here, although the values of the
  // same map start at entry 0 too.
  EXPECT_EQ(map->conditions.slots[2].entryIndex, 0);
  // A copy keeps the entry numbers, so keys lead to the same places, but has a bitmap of its own.
  // Marking a value as evaluated in one map thus leaves the other alone, and both have to be
  // freed.
  RepeatedEvaluationMap* copy = repeatedevaluationmap_copy(map);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->values.bitmap, map->values.bitmap);
  EXPECT_EQ(copy->values.slots[3].entryIndex, map->values.slots[3].entryIndex);
  repeatedevaluationmap_free(copy);
  repeatedevaluationmap_free(map);
}

// Three items share one function value, so its sub-tree could be walked three times. From 1000
// visits on, the third walk is left out, yet the counts must come out as if it had been made.
TEST_F(FunctionMachinery, LargeSubTreesAreWalkedAtMostTwice) {
  struct Case {
    int children;
    std::uint64_t walks;
  };
  // A sub-tree that grows the visits by 999 is walked each time; by 1000, twice.
  for (const Case& c : {Case{999, 3}, Case{1000, 2}}) {
    SCOPED_TRACE(c.children);
    auto* node = new CountingNode();
    runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
    // The children get the keys 2 to 1 + children, after the root's key 1. The checks below look
    // at the root and at the first and last child.
    for (int i = 0; i < c.children; ++i) node->argumentValues.append(leaf(2 + i));
    ProcessingDescriptor* shared = functionValueOf(node, 1);
    // The same descriptor three times, not three equal ones: the uses are recognised by the shared
    // key 1.
    EvaluationItem items[3] = {{1, shared}, {1, shared}, {1, shared}};
    EvaluationItemTable table{3, items};
    EvaluationItemTable* tables[1] = {&table};
    EvaluationList list{1, tables, 0, nullptr, nullptr};
    CollectEvalInfoAction action;
    action.visitList(&list);
    EXPECT_EQ(action.getWalks(1), c.walks);
    // The counts are 3 in both cases. For 1000 children that means two walks and three uses, so
    // the use that was not walked still reached the children.
    const auto counts = action.valueCounts();
    EXPECT_EQ(counts.at(1), 3u);
    EXPECT_EQ(counts.at(2), 3u);
    EXPECT_EQ(counts.at(1 + c.children), 3u);
  }
}

// Collecting counts the uses of key 5 over the whole expression: once as the left side of the
// comparison and twice as a value of the expression, 3 in all. That is enough for a map slot, and
// the cache made from the map then serves the evaluations.
TEST_F(FunctionMachinery, AValueUsedByThreeItemsAndAConditionIsEvaluatedOncePerRecord) {
  auto* node = new CountingNode();
  node->constant = false;
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
  ProcessingDescriptor* value = functionValueOf(node, 5);
  ComparisonNode* comparison = vh_new_comparison_node();
  comparison->leftKind = kSideExtracted;
  comparison->leftValue = value;
  ConditionEvalNode* condition = vh_new_condition_eval_node(kEvalLeaf, comparison, nullptr);
  // The condition and the two values hang on one owner, so evaluationinfo_collect sees their uses
  // together and leaves one map for them in owner.map.
  condition->companion = 1;
  EvaluationExpression expression{condition, value, value};
  EvaluationOwner owner{&expression, nullptr};
  evaluationinfo_collect(&owner);
  ASSERT_NE(owner.map, nullptr);
  EXPECT_EQ(owner.map->values.slots[5].count, 3);
  RecordInstance record{};
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  // The memo is laid out by the map, so it has to be taken after the collecting. It stays on the
  // record while the record's bytes change.
  record.valueMemo = repeatedevaluationmap_value_memo(owner.map);
  for (int n = 1; n <= 2; ++n) {
    record.data = n == 1 ? "first" : "second";
    record.length = static_cast<std::int32_t>(std::strlen(record.data));
    // Binding follows the change of data and length for each record. Were values kept from one
    // record to the next, the count below would stay at 1 for the second.
    recordinstance_bind_layout(&record, nullptr);
    // Four uses against one evaluation: the first computes the value, the other three must find it
    // in the memo.
    for (int use = 0; use < 4; ++use) {
      const unsigned char* bytes = nullptr;
      std::int32_t bit = 0;
      std::int32_t length = 0;
      std::int32_t status = 0;
      ValueResultFormat format = vh_empty_result_format();
      vhrvfld(value, &record, &state, &bytes, &bit, &length, &format, &status);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "v");
    }
    // One evaluation after the first record, two after the second. A cache that does not work
    // gives 4 and 8.
    EXPECT_EQ(node->evaluations, n);
  }
}

// A name is checked into an index, and nodes with the same index meet in one registry entry. The
// test goes through the naming rules, then through the passing of a value from a setter to
// getters, then through the cache by record address.
TEST_F(FunctionMachinery, UserDefinedValuesByNameAndRecord) {
  userdefinedvalues_begin_phase(1, 1, 2);
  // Makes a getter, gives it the name as a literal and as matching attributes, and runs the check.
  // It returns the node even when the name is refused, so accepted has to be looked at before the
  // node is used.
  auto named = [](const char* text, EncodingEnum encoding, bool* accepted) {
    auto* node = new VHGetUserDefinedValueFunctionNode();
    runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
    // The second argument is the length of the name, 19 characters here.
    node->setName("GetUserDefinedValue", 19);
    node->addArgument(textLiteral(text, encoding == kEncodingUtf8 ? 0 : 7));
    ValueAttributes attributes = textAttributes(encoding);
    *accepted = node->checkValueNameArgument(1, &attributes, nullptr);
    return node;
  };
  bool accepted = false;
  VHUserDefinedValueFunctionNode* upper = named("X", kEncodingAscii, &accepted);
  EXPECT_TRUE(accepted);
  VHUserDefinedValueFunctionNode* lower = named("x", kEncodingAscii, &accepted);
  EXPECT_TRUE(accepted);
  // Names differ by case: "X" and "x" are two values with two indexes.
  EXPECT_NE(upper->getValueIndex(), lower->getValueIndex());
  // One name in two encodings is refused.
  named("X", kEncodingUtf8, &accepted);
  EXPECT_FALSE(accepted);

  // A getter before any setter: empty. A setter's value is seen by a getter evaluated later.
  auto* getter = static_cast<VHGetUserDefinedValueFunctionNode*>(upper->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(getter));
  // Both nodes are clones of upper and so carry its index. The setter needs no class of its own
  // here, as the two storing calls are reached through the base class.
  auto* setter = static_cast<VHUserDefinedValueFunctionNode*>(upper->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(setter));
  RecordInstance record{};
  record.data = "r1";
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  const unsigned char* value = nullptr;
  std::int32_t bit = 0;
  // Starts at -1, so that the 0 expected below must have been written by the evaluation.
  std::int32_t length = -1;
  std::int32_t status = -1;
  ValueResultFormat format = vh_empty_result_format();
  getter->evaluate(&record, &state, &value, &bit, &length, &format, &status);
  EXPECT_EQ(length, 0);
  // Setting takes two steps: the bytes go into the node's own block first, and
  // storeBlockInRegistry then makes them visible to the getters of the same index.
  setter->copyIntoBlock(&record, reinterpret_cast<const unsigned char*>("abc"), 3, 0);
  setter->storeBlockInRegistry();
  getter->evaluate(&record, &state, &value, &bit, &length, &format, &status);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "abc");

  // Cache mode 1: a second evaluation for the same record address keeps the first copy.
  userdefinedvalues_begin_phase(0, 1, 1);
  // Cloned after the phase with cache mode 1 has begun, while getter comes from the phase before.
  // The two then answer differently for one and the same record.
  auto* byAddress = static_cast<VHGetUserDefinedValueFunctionNode*>(upper->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(byAddress));
  byAddress->evaluate(&record, &state, &value, &bit, &length, &format, &status);
  // The registry now holds "later". byAddress still gives "abc" because the record has the same
  // address as in its first evaluation, while getter reads the registry again.
  setter->copyIntoBlock(&record, reinterpret_cast<const unsigned char*>("later"), 5, 0);
  setter->storeBlockInRegistry();
  byAddress->evaluate(&record, &state, &value, &bit, &length, &format, &status);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "abc");
  getter->evaluate(&record, &state, &value, &bit, &length, &format, &status);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "later");
  // The last argument goes back to 2, the value with which the user-defined value tests begin.
  userdefinedvalues_begin_phase(0, 0, 2);
}

// Clones made under a worker's set share one evaluation info with each other but not with the node
// they come from. A value stored by a worker is therefore seen by that worker's getters and leaves
// the main one untouched.
TEST_F(FunctionMachinery, AWorkersCopiesShareAValuesTableOfTheWorkersOwn) {
  userdefinedvalues_begin_phase(1, 0, 2);
  auto* node = new VHGetUserDefinedValueFunctionNode();
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
  node->setName("GetUserDefinedValue", 19);
  node->addArgument(textLiteral("N", 7));
  ValueAttributes attributes = textAttributes(kEncodingAscii);
  ASSERT_TRUE(node->checkValueNameArgument(1, &attributes, nullptr));
  auto* shared = static_cast<VHUserDefinedValueFunctionNode*>(node->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(shared));
  // The shared node carries its name argument as an evaluable record as well, which the clones
  // made below start from.
  shared->argumentValues.append(vh_new_value_descriptor(const_cast<char*>("N"), 0, 1));
  RecordInstance record{};
  record.data = "r";
  // Stored before the worker's set exists, so "main" is the value that the last check must still
  // find.
  shared->copyIntoBlock(&record, reinterpret_cast<const unsigned char*>("main"), 4, 0);
  shared->storeBlockInRegistry();

  // A new set is added and selected at once. The selection decides where the clones that follow
  // look for their shared parts, so it has to come before them.
  vhclonedmemorymap_select_set(vhclonedmemorymap_add_set());
  auto* first = static_cast<VHUserDefinedValueFunctionNode*>(shared->clone());
  auto* second = static_cast<VHGetUserDefinedValueFunctionNode*>(shared->clone());
  EXPECT_EQ(first->getEvaluationInfo(), second->getEvaluationInfo());
  EXPECT_NE(first->getEvaluationInfo(), shared->getEvaluationInfo());
  first->copyIntoBlock(&record, reinterpret_cast<const unsigned char*>("worker"), 6, 0);
  first->storeBlockInRegistry();
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  // A second record, different from the one the values were stored with: the getter has to take
  // "worker" from the shared table, not from anything tied to the setter's record.
  RecordInstance next{};
  next.data = "s";
  const unsigned char* value = nullptr;
  std::int32_t bit = 0;
  std::int32_t length = 0;
  std::int32_t status = 0;
  ValueResultFormat format = vh_empty_result_format();
  second->evaluate(&next, &state, &value, &bit, &length, &format, &status);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "worker");
  // These two clones are not registered with the collector, so they are deleted here, while the
  // worker's set is still selected.
  delete first;
  delete second;
  vhclonedmemorymap_select_originals();
  // Cloned after the return to the originals, so it uses the main table again. Answering "worker"
  // here would mean that the two tables are one.
  auto* mainGetter = static_cast<VHGetUserDefinedValueFunctionNode*>(node->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(mainGetter));
  mainGetter->evaluate(&next, &state, &value, &bit, &length, &format, &status);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "main");
}

// A symbol list from its parts in storage order (innermost first): names, or numbers as "[n]".
SymbolListNode* symbolList(const std::vector<std::string>& parts) {
  SymbolListNode* first = nullptr;
  SymbolListNode* last = nullptr;
  for (const std::string& part : parts) {
    auto* node = static_cast<SymbolListNode*>(vhgtmps(sizeof(SymbolListNode)));
    // The memory is cleared first because a node is filled either as a name or as a number, and
    // the other fields must read as unset.
    std::memset(node, 0, sizeof *node);
    if (part[0] == '[') {
      // stoi stops at the closing bracket: "[3]" leaves "3]" after the substr and gives 3.
      node->subscript = std::stoi(part.substr(1));
    } else {
      // The parts are usually temporaries of the caller, so the characters are copied. There is no
      // terminating zero; length must go along with the text.
      char* text = static_cast<char*>(vhgtmps(static_cast<std::int64_t>(part.size())));
      std::memcpy(text, part.data(), part.size());
      node->text = text;
      node->length = static_cast<std::int32_t>(part.size());
    }
    if (last == nullptr) first = node;
    else last->next = node;
    last = node;
  }
  return first;
}

// A number stored directly before a name belongs to that name. Storage C, [3], B, A reads top down
// as A, B with 3, then C; a name without a number answers -1.
TEST_F(FunctionMachinery, SymbolListsPairTheirNumbersTopDown) {
  struct Case {
    std::vector<std::string> parts;  // storage order
    bool separate;
    std::vector<std::string> names;  // top down
    std::vector<std::int32_t> numbers;  // as getCurrentNumber answers, top down
    const char* text;
    const char* joined;  // symbollist_to_string: numbers of the whole name in one pair
  };
  // In the last case the stored references are 1, 2 and are handed out from the back: A takes 2
  // and B takes 1. The text still shows both behind the whole name, as "[2][1]" from the accessor
  // and "[2,1]" from symbollist_to_string.
  const Case cases[] = {
      {{"A"}, false, {"A"}, {-1}, "A", "A"},
      {{"C", "[3]", "B", "A"}, false, {"A", "B", "C"}, {-1, 3, -1}, "A.B[3].C", "A.B[3].C"},
      {{"[3]", "B", "[2]", "A"}, false, {"A", "B"}, {2, 3}, "A[2].B[3]", "A[2].B[3]"},
      // The reference precedes every name: the first part that asks takes it.
      {{"[3]", "B", "A"}, true, {"A", "B"}, {3, -1}, "A.B[3]", "A.B[3]"},
      {{"[1]", "[2]", "B", "A"}, true, {"A", "B"}, {2, 1}, "A.B[2][1]", "A.B[2,1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SymbolListNode* list = symbolList(c.parts);
    // Filled beforehand to show that the function replaces the text and does not append to it.
    std::string joined = "stale";
    symbollist_to_string(list, joined);
    EXPECT_EQ(joined, c.joined);
    VHSymbolListTopDownAccessor accessor(list);
    EXPECT_EQ(accessor.isSeparate(), c.separate);
    // Fatal on a mismatch, because the loop below steps the accessor once for each expected name.
    ASSERT_EQ(accessor.getCount(), static_cast<std::int32_t>(c.names.size()));
    std::string text;
    // Asked for before the walk: building the text must leave the accessor at the first name,
    // where the loop starts reading.
    accessor.toText(&text);
    EXPECT_EQ(text, c.text);
    for (size_t i = 0; i < c.names.size(); ++i) {
      const CountedText name = accessor.getCurrentName();
      EXPECT_EQ(std::string(name.data, name.length), c.names[i]);
      EXPECT_EQ(accessor.getCurrentNumber(), c.numbers[i]);
      // Answers 1 as long as another name follows and 0 on the last one.
      EXPECT_EQ(accessor.moveNext(), i + 1 < c.names.size() ? 1 : 0);
    }
  }
  // Splitting a list without references gives it back alone.
  SymbolListNode* plain = symbolList({"B", "A"});
  SymbolListNode* names = nullptr;
  // Preset to a list, so that the null expected below shows that the split writes this result even
  // when there are no references.
  SymbolListNode* references = plain;
  vhsymbollisthelper_split(plain, &names, &references);
  EXPECT_EQ(names, plain);
  EXPECT_EQ(references, nullptr);
  // Storage order is 1, then 2, but the split returns the references reversed, with 2 at the head.
  vhsymbollisthelper_split(symbolList({"[1]", "B", "[2]", "A"}), &names, &references);
  ASSERT_NE(references, nullptr);
  EXPECT_EQ(references->subscript, 2);  // the last reference first
  // Takes the pointer by address and sets it to null, so the freed list cannot be followed through
  // this variable.
  symbollist_free_references(&references);
  EXPECT_EQ(references, nullptr);
  char empty[] = "";
  const std::vector<CountedText> list{{0, empty}, {1, const_cast<char*>("a")}};
  // An empty name is not found even though the list holds an empty entry. The other lookup finds
  // "a" for "A", so case does not count here, unlike in the names of user-defined values.
  EXPECT_EQ(symbollist_contains_name(list, CountedText{0, empty}), 0);
  EXPECT_EQ(symbollist_contains_name(list, CountedText{1, const_cast<char*>("A")}), 1);
}

// Group n lies between offsets[2n] and offsets[2n + 1] of the subject, as PCRE2 reports it.
// convertGroup returns the converted length and leaves the bytes in the slot of the group.
TEST_F(FunctionMachinery, GroupsAreConvertedOncePerMatchAndFailuresFailTheRecord) {
  FieldEncodingDescriptor* utf8 = nullptr;
  FieldEncodingDescriptor* ebcdic = nullptr;
  makeCharEncodingDescriptor(kEncodingUtf8, &utf8);
  makeCharEncodingDescriptor(kEncodingCp37Usa, &ebcdic);
  RegexGroupEncodingConverter* converter = newRegexGroupEncodingConverter();
  converter->setUp(utf8, ebcdic, 0, 0);
  // Two ASCII letters and the three bytes of the euro sign in UTF-8, so the subject is 5 bytes
  // long.
  const auto* subject = reinterpret_cast<const unsigned char*>("ab\xE2\x82\xAC");
  // Groups 0 and 1 "ab", group 2 empty, group 3 unset, group 4 the euro sign.
  PCRE2_SIZE offsets[10] = {0, 2, 0, 2, 2, 2, PCRE2_UNSET, PCRE2_UNSET, 2, 5};
  std::int32_t status = 0;
  EXPECT_EQ(converter->convertGroup(offsets, 1, subject, &status), 2);
  // In code page 37 the letters a and b are the bytes 0x81 and 0x82.
  EXPECT_EQ(std::memcmp(converter->getGroupData(1), "\x81\x82", 2), 0);
  EXPECT_EQ(converter->convertGroup(offsets, 2, subject, &status), 0);
  // An unset group answers like an empty one: length 0 and no failure. PCRE2_UNSET must not be
  // used as a position in the subject.
  EXPECT_EQ(converter->convertGroup(offsets, 3, subject, &status), 0);
  EXPECT_EQ(status, 0);
  converter->convertGroup(offsets, 4, subject, &status);
  EXPECT_EQ(status, 2);  // no euro sign in code page 37: the record fails, the process goes on

  // A copy has empty slots of the same capacities.
  std::string wide(100, 'a');
  PCRE2_SIZE longGroup[8] = {0, 100, 0, 0, 0, 0, 0, 100};
  // A converted group is kept for the match it belongs to, so the converter is reset before it
  // gets the offsets of another one.
  converter->reset();
  // The status still holds the 2 of the failed group; it is cleared here so that the long group
  // starts without a failure.
  status = 0;
  EXPECT_EQ(converter->convertGroup(longGroup, 3, reinterpret_cast<const unsigned char*>(wide.data()),
                                    &status),
            100);
  RegexGroupEncodingConverter* copy = copyRegexGroupEncodingConverter(converter);
  EXPECT_EQ(copy->getGroupCapacity(3), 100);
  EXPECT_EQ(copy->getGroupLength(3), 0);
  EXPECT_FALSE(copy->isConverted(3));
  // Group 1 held two bytes and did not have to grow, so its capacity is 32, while group 3 grew to
  // 100 for its text. The copy takes over both sizes but no contents.
  EXPECT_EQ(copy->getGroupCapacity(1), 32);
  EXPECT_NE(copy->getGroupData(3), converter->getGroupData(3));
  // The slots of the copy are its own, as the differing data pointers show, so both converters are
  // released.
  releaseRegexGroupEncodingConverter(copy);
  releaseRegexGroupEncodingConverter(converter);
}

// Replacement comes in two steps: replaceDelimitersLength measures the full result, and
// replaceDelimiters rewrites the value in place within the room it is given.
TEST_F(FunctionMachinery, SeparatorsInsideAValueAreReplaced) {
  DelimitedFieldScanner scanner;
  scanner.define(1, kEncodingAscii, ";", 1, " \t", 2);
  scanner.addEnclosingCharacters("\"", "\"");
  ExtractedValueInfo information;
  extractedvalueinfo_reset(&information);
  // The description and the scanner have to agree: both name the semicolon, and the quote pair is
  // known to the scanner and announced by enclosingDefined.
  information.delimited = 1;
  information.mergeWhitespace = 1;
  information.separator = reinterpret_cast<const uint8_t*>(";");
  information.separatorLength = 1;
  information.scanner = &scanner;
  information.enclosingDefined = 1;
  struct Case {
    const char* value;
    const char* separator;
    std::int32_t room;
    const char* expected;
    std::int32_t measured;
  };
  // Three letters and two separators of two bytes give 7. With room for 5 the measure stays 7, but
  // the text is cut in the middle of the second separator. The semicolon inside the quotes is
  // kept, and an empty separator closes the gap: a;;b shrinks from 4 bytes to 2.
  const Case cases[] = {
      {"a;b;c", "--", 20, "a--b--c", 7},
      {"a;b;c", "--", 5, "a--b-", 7},
      {"a;b;c", "|", 20, "a|b|c", 5},
      {"abc", "--", 20, "abc", 3},
      {"\"x;y\";z", ",", 20, "\"x;y\",z", 7},
      {"a;;b", "", 20, "ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " / " + c.separator);
    const auto length = static_cast<std::int32_t>(std::strlen(c.value));
    const auto newLength = static_cast<std::int32_t>(std::strlen(c.separator));
    std::int32_t measured = 0;
    replaceDelimitersLength(reinterpret_cast<const unsigned char*>(c.value), length, &information,
                            newLength, &measured);
    EXPECT_EQ(measured, c.measured);
    // The buffer is as large as the room, not as the value, since the replaced text may be longer
    // than what it starts from.
    std::string buffer(static_cast<size_t>(c.room), '\0');
    std::memcpy(buffer.data(), c.value, static_cast<size_t>(length < c.room ? length : c.room));
    // Goes in as the size of the buffer and comes back as the number of bytes in use, which is
    // where the result is cut.
    std::int32_t room = c.room;
    replaceDelimiters(reinterpret_cast<unsigned char*>(buffer.data()), length, &information,
                      reinterpret_cast<const unsigned char*>(c.separator), newLength, &room);
    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(room)), c.expected);
  }
}

// A span converted field by field into UTF-16LE is described in UTF-16LE: its separator, blank
// and tab, two bytes a character, and a scanner of UTF-16LE with the quote pair converted, made
// once for its source scanner. Separator replacement then finds the converted value's separators
// and passes over the one inside quotes, which the description in ASCII would miss.
TEST_F(FunctionMachinery, AConvertedSpanIsDescribedInTheTargetEncoding) {
  DelimitedFieldScanner source;
  source.define(1, kEncodingAscii, ";", 1, " \t", 2);
  source.addEnclosingCharacters("\"", "\"");
  // A value set on purpose, so that the target scanner can be seen to take it over from its
  // source.
  source.setFieldCapacity(8);
  // A run's copy of the definition's node, as evaluations use.
  VHFunctionNode* defined = vhfunction_new_encode_enclosed(
      kEncodingAscii, kEncodingAscii, kEncodingUtf16LE, kEncodingUtf16LE, 1, 1);
  auto* node = static_cast<VHEncodeEnclosedValueFunctionNode*>(defined->clone());
  runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
  node->addArgument(textLiteral("x", 7));
  FieldResolutionContext context{};
  ValueAttributes result;
  vh_init_field_attributes(&result);
  std::int32_t flag = 0;
  // Has to come before describeSeparation: the analysis settles the argument and readies the node,
  // and result.valid tells whether it went through.
  node->analyseArguments(nullptr, &context, nullptr, &result, &flag);
  ASSERT_EQ(result.valid, 1);
  // Starts from a fresh ASCII description on each call and returns what the node made of it.
  // Record and state end with the call, so the description must not point into them; the separator
  // and the scanner are read much later.
  auto described = [&](std::int32_t* status) {
    ExtractedValueInfo information;
    extractedvalueinfo_reset(&information);
    information.delimited = 1;
    information.separator = reinterpret_cast<const uint8_t*>(";");
    information.separatorLength = 1;
    information.scanner = &source;
    information.enclosingDefined = 1;
    RecordInstance record{};
    ValueEvaluationState state;
    valueevaluationstate_init(&state);
    node->describeSeparation(&information, &record, &state, status);
    return information;
  };
  std::int32_t status = 0;
  const ExtractedValueInfo first = described(&status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(first.separatorLength, 2);
  // Strings with zero bytes are given their length here, as a plain literal would end at the first
  // zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.separator), 2), std::string(";\0", 2));
  EXPECT_EQ(first.bytesPerCharacter, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.blanks), 4), std::string(" \0\t\0", 4));
  ASSERT_NE(first.scanner, nullptr);
  ASSERT_NE(first.scanner, &source);
  const auto* target = static_cast<const DelimitedFieldScanner*>(first.scanner);
  EXPECT_EQ(target->width(), 2);
  EXPECT_EQ(target->separatorKind(), 1);
  EXPECT_EQ(target->getSeparator(), std::string(";\0", 2));
  EXPECT_EQ(target->fieldCapacity(), 8);
  ASSERT_EQ(target->enclosingPairs().size(), 1u);
  EXPECT_EQ(target->enclosingPairs()[0].first, std::string("\"\0", 2));
  EXPECT_EQ(target->enclosingPairs()[0].second, std::string("\"\0", 2));
  // The next record's value finds the scanner made for the first.
  EXPECT_EQ(described(&status).scanner, first.scanner);

  // "x;y";z in UTF-16LE, its separators replaced by a two-byte bar.
  std::string value("\"\0x\0;\0y\0\"\0;\0z\0", 14);
  std::int32_t measured = 0;
  // Seven characters, 14 bytes. The semicolon at byte 4 is inside the quotes and stays, the one at
  // byte 10 becomes the bar; both are two bytes wide, so the length does not change.
  replaceDelimitersLength(reinterpret_cast<const unsigned char*>(value.data()), 14, &first, 2,
                          &measured);
  EXPECT_EQ(measured, 14);
  std::int32_t room = 14;
  replaceDelimiters(reinterpret_cast<unsigned char*>(value.data()), 14, &first,
                    reinterpret_cast<const unsigned char*>("|\0"), 2, &room);
  EXPECT_EQ(value, std::string("\"\0x\0;\0y\0\"\0|\0z\0", 14));

  // A failed evaluation is left as it was.
  status = kValueNull;
  EXPECT_EQ(described(&status).scanner, &source);

  // Runs of blanks separate: no separator to convert, a scanner of UTF-16LE blanks.
  DelimitedFieldScanner blankRuns;
  // Kind 0 has no separator text of its own; the blank and tab given here do the separating.
  blankRuns.define(0, kEncodingAscii, nullptr, 0, " \t", 2);
  ExtractedValueInfo information;
  extractedvalueinfo_reset(&information);
  information.delimited = 1;
  information.mergeWhitespace = 0;
  information.scanner = &blankRuns;
  RecordInstance record{};
  ValueEvaluationState state;
  valueevaluationstate_init(&state);
  status = 0;
  node->describeSeparation(&information, &record, &state, &status);
  EXPECT_EQ(information.separatorLength, 0);
  // The node already holds a scanner for the first source. This source is another object and gets
  // a scanner of its own, recognisable by its kind and its two-byte blank.
  ASSERT_NE(information.scanner, &blankRuns);
  const auto* blanks = static_cast<const DelimitedFieldScanner*>(information.scanner);
  EXPECT_EQ(blanks->separatorKind(), 0);
  EXPECT_EQ(blanks->getSeparator(), std::string(" \0", 2));
  EXPECT_EQ(blanks->tab(), std::string("\t\0", 2));
}

// The converter remembers what it has converted by the description it came from. The count goes up
// for a new one only, and a repeated one gets the list made before.
TEST_F(FunctionMachinery, EachEnclosingDescriptionIsConvertedOnce) {
  TextListNode quote{};
  quote.text = "\"";
  quote.length = 1;
  quote.encoding = 8;
  TextListNode apostrophe = quote;
  apostrophe.text = "'";
  EncodedCharacterPairs* quotes = vhfileencodingspec_encode_character_pairs(&quote, kEncodingAscii);
  EncodedCharacterPairs* apostrophes =
      vhfileencodingspec_encode_character_pairs(&apostrophe, kEncodingAscii);
  VHEnclosingCharactersUnicodeConverter converter(kEncodingAscii, kEncodingUtf16BE);
  // convert rewrites the structure it is given, so each call works on a copy and *quotes stays as
  // it was for the next use.
  EncodedCharacterPairs first = *quotes;
  converter.convert(&first, 2);
  EXPECT_EQ(first.form, 1);
  ASSERT_NE(first.list, nullptr);
  EXPECT_EQ(first.list->openingLength, 2);
  // UTF-16BE puts the zero byte first, so the quote is 00 22.
  EXPECT_EQ(std::memcmp(first.list->opening, "\0\"", 2), 0);
  EncodedCharacterPairs again = *quotes;
  converter.convert(&again, 2);
  EXPECT_EQ(converter.getConversionCount(), 1);
  // The same pointer, not just equal contents: the second call found the earlier list. Users of
  // the descriptions share it and must not change or free it.
  EXPECT_EQ(again.list, first.list);
  EncodedCharacterPairs other = *apostrophes;
  converter.convert(&other, 2);
  EXPECT_EQ(converter.getConversionCount(), 2);
  // A copied converter starts with nothing converted, so it shares no lists with the one it was
  // made from.
  VHEnclosingCharactersUnicodeConverter copy(converter);
  EXPECT_EQ(copy.getConversionCount(), 0);
}

TEST_F(FunctionMachinery, EncodeTakesTheByteOrderOfTheTaskFiles) {
  struct Case {
    const char* name;
    std::int32_t fileEncoding;
    std::int32_t target;
  };
  // A name without byte order takes it from the file encoding: UTF-16 becomes little endian beside
  // a UTF-16LE file and big endian where the file gives no order. A name with its order ignores
  // the file, case does not matter, and an empty name means ASCII.
  const Case cases[] = {
      {"UTF-16", kEncodingUtf16LE, kEncodingUtf16LE}, {"UTF-16", kEncodingUtf8, kEncodingUtf16BE},
      {"utf-32", kEncodingUtf32LE, kEncodingUtf32LE}, {"UTF-32", 9, kEncodingUtf32BE},
      {"utf-16le", 9, kEncodingUtf16LE},             {"", 9, kEncodingAscii},
      {"LOCALE", 9, kEncodingLocal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.fileEncoding));
    auto* node = new VHEncodeFunctionNode();
    runcontext_get_object_collector()->add(static_cast<VHFunctionNode*>(node));
    node->setName("Encode", 6);
    node->addArgument(textLiteral("", 7));
    node->addArgument(textLiteral(c.name, 7));
    FieldResolutionContext context{};
    // The context is read while the arguments are validated, so the file encoding has to be set
    // before that.
    context.fileEncoding = c.fileEncoding;
    ValueAttributes first = textAttributes(kEncodingUtf8);
    ASSERT_TRUE(node->validateArgument(1, &first, &context, nullptr));
    ValueAttributes second = textAttributes(kEncodingAscii);
    // The second argument names the target. Its validation resolves the name, so getTargetEncoding
    // is asked after it.
    ASSERT_TRUE(node->validateArgument(2, &second, &context, nullptr));
    EXPECT_EQ(node->getTargetEncoding(), c.target);
  }
}

using FunctionMachineryDeathTest = FunctionMachinery;

// With the same encoding in all four places no conversion is left to do, and the factory ends the
// process with a message naming the node class. EXPECT_DEATH runs the call in a child process, so
// the other tests go on.
TEST_F(FunctionMachineryDeathTest, AnEncodeEnclosedNodeWithNothingToConvertStops) {
  EXPECT_DEATH(vhfunction_new_encode_enclosed(kEncodingUtf8, kEncodingUtf8, kEncodingUtf8,
                                              kEncodingUtf8, 1, 0),
               "VHEncodeEnclosedValueFunctionNode");
}

}  // namespace TALVANE_UNITY_ID
