/*
 * Exercises the engine's linked lists of item pointers: appending, deleting, splicing, walking
 * from end to end, and the pending lists built on them. Most items are small integers cast to
 * pointers, so content can be compared by value without anything being pointed at. A list is read
 * back by walking it with items(), and its count is checked on its own, because the links and the
 * counter could go out of step separately. Misuse is covered by death tests, which expect the
 * process to stop with an internal error.
 */
#include "engine/api/vhlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/api/tests/InvocationFixture.h"

namespace {

using EngineLists = InvocationTest;

// Stops when vhlist_next answers null, so the walk depends on the last node having no successor
// reported, not even the sentinel.
std::vector<long> items(EngineList* list) {
  std::vector<long> out;
  for (EngineListNode* n = vhlist_first(list); n != nullptr; n = vhlist_next(list, n))
    out.push_back(reinterpret_cast<long>(vhlist_item(list, n)));
  return out;
}

TEST_F(EngineLists, KeepInsertionOrderThroughDeletions) {
  struct Case {
    int appended;
    std::vector<int> deleteAt;  // positions in the current list
    std::vector<long> expected;
  };
  const Case cases[] = {
      {3, {1}, {1, 3}},
      {3, {0}, {2, 3}},
      {3, {2}, {1, 2}},
      {4, {1, 1}, {1, 4}},
      {2, {0, 0}, {}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    EngineList* list = vhlist_new();
    // These two vectors mirror the list: the same index gives a node and the item it carries, so
    // both must shrink together on each deletion.
    std::vector<EngineListNode*> nodes;
    std::vector<long> values;
    for (long i = 1; i <= c.appended; ++i) {
      nodes.push_back(vhlist_append(list, reinterpret_cast<void*>(i)));
      values.push_back(i);
    }
    // Each position refers to the list as left by the deletions before it. With four items and {1,
    // 1}, the first pass removes 2, the second removes 3, and 1 and 4 remain.
    for (int at : c.deleteAt) {
      EXPECT_EQ(vhlsdel(list, nodes[at]), reinterpret_cast<void*>(values[at]));
      nodes.erase(nodes.begin() + at);
      values.erase(values.begin() + at);
    }
    EXPECT_EQ(items(list), c.expected);
    EXPECT_EQ(vhlist_count(list), static_cast<int>(c.expected.size()));
  }
}

TEST_F(EngineLists, SplicingMovesEveryNodeInOrderAndEmptiesTheSource) {
  struct Case {
    int into;
    int moved;
  };
  // Covers both lists filled, an empty target, an empty source and both empty, since the joining
  // links differ at an empty end.
  const Case cases[] = {{2, 3}, {0, 2}, {2, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.into << " + " << c.moved);
    EngineList* to = vhlist_new();
    EngineList* from = vhlist_new();
    std::vector<long> expected;
    std::vector<EngineListNode*> movedNodes;
    for (long i = 1; i <= c.into; ++i) {
      vhlist_append(to, reinterpret_cast<void*>(i));
      expected.push_back(i);
    }
    for (long i = 1; i <= c.moved; ++i) {
      // Moved items are numbered from 101 so that they cannot be confused with those already in
      // the target.
      movedNodes.push_back(vhlist_append(from, reinterpret_cast<void*>(100 + i)));
      expected.push_back(100 + i);
    }
    vh_splice_lists(to, from);
    EXPECT_EQ(items(to), expected);
    EXPECT_EQ(vhlist_count(to), c.into + c.moved);
    EXPECT_EQ(items(from), std::vector<long>{});
    EXPECT_EQ(vhlist_count(from), 0);
    // The moved nodes belong to the target now: deleting one there leaves the rest in order.
    if (!movedNodes.empty()) {
      EXPECT_EQ(vhlsdel(to, movedNodes.front()), reinterpret_cast<void*>(101));
      // The first moved item sits right behind the target's own. For 2 + 3 the list is 1, 2, 101,
      // 102, 103, so index 2 is erased.
      expected.erase(expected.begin() + c.into);
      EXPECT_EQ(items(to), expected);
    }
    // Both lists work on: the source takes new items, the target appends after the moved ones.
    vhlist_append(from, reinterpret_cast<void*>(9));
    vhlist_append(to, reinterpret_cast<void*>(8));
    expected.push_back(8);
    EXPECT_EQ(items(from), std::vector<long>{9});
    EXPECT_EQ(items(to), expected);
  }
  // Splicing a list into itself must change nothing; emptying the source afterwards would lose the
  // item.
  EngineList* same = vhlist_new();
  vhlist_append(same, reinterpret_cast<void*>(1));
  vh_splice_lists(same, same);
  EXPECT_EQ(items(same), std::vector<long>{1});
  EXPECT_EQ(vhlist_count(same), 1);
}

TEST_F(EngineLists, EndsAndTheSentinelAnswerNone) {
  EngineList* list = vhlist_new();
  EXPECT_EQ(vhlist_first(list), nullptr);
  EngineListNode* only = vhlist_append(list, reinterpret_cast<void*>(7));
  EXPECT_EQ(vhlist_next(list, only), nullptr);
  EXPECT_EQ(vhlist_next(list, nullptr), nullptr);
  EXPECT_EQ(vhlist_item(list, nullptr), nullptr);
  // The sentinel is a node of the list but carries no item, so it answers the same as a null node.
  EXPECT_EQ(vhlist_item(list, list->sentinel), nullptr);
  EXPECT_EQ(vhlsdel(list, only), reinterpret_cast<void*>(7));
  EXPECT_EQ(vhlist_first(list), nullptr);
}

// A pending item is linked twice, once in the list of its kind and once in the list of all, and
// needs both nodes again to be removed.
TEST_F(EngineLists, PendingItemsAreListedByKindAndInAll) {
  vhrt_lists_init();
  PendingLists* lists = vhpnd_current();
  ASSERT_NE(lists, nullptr);
  EngineListNode *k1, *a1, *k2, *a2, *k3, *a3;
  int x = 1, y = 2, z = 3;
  vhpnd_add(lists, &x, &k1, &a1, 1);
  vhpnd_add(lists, &y, &k2, &a2, 2);
  vhpnd_add(lists, &z, &k3, &a3, 1);
  EXPECT_EQ(vhlist_count(&lists->all), 3);
  EXPECT_EQ(vhlist_count(&lists->kind1), 2);
  EXPECT_EQ(vhlist_count(&lists->kind2), 1);
  // Removing x must unlink it from both lists: y then leads the list of all, and z leads kind 1.
  EXPECT_EQ(vhpnd_del(lists, k1, a1, 1), &x);
  EXPECT_EQ(vhlist_item(&lists->all, vhlist_first(&lists->all)), &y);
  EXPECT_EQ(vhlist_item(&lists->kind1, vhlist_first(&lists->kind1)), &z);
}

using EngineListsDeathTest = EngineLists;

TEST_F(EngineListsDeathTest, MisuseStopsWithItsCase) {
  struct Case {
    const char* name;
    void (*call)();
    const char* trace;
  };
  const Case cases[] = {
      {"no list", [] { vhlsdel(nullptr, nullptr); }, "INERR"},
      {"empty list", [] { EngineList* l = vhlist_new(); vhlsdel(l, l->sentinel); }, "INERR"},
      {"sentinel",
       [] {
         EngineList* l = vhlist_new();
         // The appended item makes the list non-empty, so this case reaches the sentinel check and
         // not merely the one for an empty list.
         vhlist_append(l, nullptr);
         vhlsdel(l, l->sentinel);
       },
       "INERR"},
      {"other kind", [] {
         vhrt_lists_init();
         EngineListNode *k, *a;
         vhpnd_add(vhpnd_current(), nullptr, &k, &a, 3);
       }, "INERR"},
  };
  // A death test runs its call in a child process, so one stopped case does not keep the next from
  // running.
  for (const Case& c : cases) EXPECT_DEATH(c.call(), c.trace) << c.name;
}

}  // namespace
