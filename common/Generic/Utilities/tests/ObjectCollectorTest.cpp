#include "common/Generic/Utilities/ObjectCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Appends its id to a shared log when destroyed; optional hooks act on the collector meanwhile.
struct Tracked {
  Tracked(std::vector<int>* log, int id) : log(log), id(id) {}
  virtual ~Tracked() { log->push_back(id); }
  std::vector<int>* log;
  int id;
};

struct Derived : Tracked {
  Derived(std::vector<int>* log, int id, std::string* note) : Tracked(log, id), note(note) {}
  ~Derived() override { *note = "derived destructor ran"; }
  std::string* note;
};

// Whose destructor hands another registered object back to the collector.
struct DestroysOther : Tracked {
  DestroysOther(std::vector<int>* log, int id, ObjectCollector* c, void* other)
      : Tracked(log, id), collector(c), other(other) {}
  ~DestroysOther() override { collector->destroy(other); }
  ObjectCollector* collector;
  void* other;
};

// Whose destructor registers a new object with the collector.
struct AddsNew : Tracked {
  AddsNew(std::vector<int>* log, int id, ObjectCollector* c) : Tracked(log, id), collector(c) {}
  ~AddsNew() override { collector->add(new Tracked(log, id + 100)); }
  ObjectCollector* collector;
};

TEST(ObjectCollectorTest, DestroysLowestAddressFirstAndRunsEachDestructor) {
  std::vector<int> log;
  std::vector<std::pair<uintptr_t, int>> byAddress;
  {
    ObjectCollector collector;
    std::vector<Tracked*> objects;
    for (int i = 0; i < 8; ++i) {
      objects.push_back(new Tracked(&log, i));
      byAddress.emplace_back(reinterpret_cast<uintptr_t>(objects.back()), i);
    }
    // Registered middle-out, so that neither allocation nor registration order is address order.
    for (int i : {4, 3, 5, 2, 6, 1, 7, 0}) collector.add(objects[i]);
  }
  // Expected order: by address, whatever the order of registration.
  std::sort(byAddress.begin(), byAddress.end());
  std::vector<int> expected;
  for (const auto& entry : byAddress) expected.push_back(entry.second);
  EXPECT_EQ(log, expected);
}

TEST(ObjectCollectorTest, DeletesEachObjectThroughItsOwnType) {
  // Leaks or wrong deletes show up under the address sanitizer.
  std::vector<int> log;
  std::string note;
  {
    ObjectCollector collector;
    collector.add(new std::string(100, 'x'));
    collector.add(new std::map<int, std::string>{{1, std::string(50, 'a')}});
    collector.add(new std::set<std::string>{std::string(60, 'b')});
    collector.add(new std::vector<int>(1000));
    Tracked* polymorphic = new Derived(&log, 7, &note);
    collector.add(polymorphic);  // registered as the base type
  }
  EXPECT_EQ(note, "derived destructor ran");
  EXPECT_EQ(log, std::vector<int>{7});
}

TEST(ObjectCollectorTest, ReleaseAndDestroyTakeObjectsBack) {
  std::vector<int> log;
  auto* released = new Tracked(&log, 1);
  auto* destroyed = new Tracked(&log, 2);
  {
    ObjectCollector collector;
    collector.add(released);
    collector.add(destroyed);
    collector.add(new Tracked(&log, 3));
    collector.add(static_cast<Tracked*>(nullptr));  // ignored
    collector.release(released);
    collector.destroy(destroyed);
    EXPECT_EQ(log, std::vector<int>{2});
    collector.add(released);  // may be registered again after release
    collector.release(released);
  }
  EXPECT_EQ(log, (std::vector<int>{2, 3}));
  delete released;
}

TEST(ObjectCollectorTest, DestructorsMayUseTheCollectorWhileItIsDestroyed) {
  std::vector<int> log;
  {
    ObjectCollector collector;
    auto* a = new Tracked(&log, 1);
    auto* b = new Tracked(&log, 2);
    collector.add(a);
    collector.add(b);
    // Both destroy a: the first call (or the collector itself) frees it, later calls find nothing.
    collector.add(new DestroysOther(&log, 10, &collector, a));
    collector.add(new DestroysOther(&log, 11, &collector, a));
    collector.add(new AddsNew(&log, 20, &collector));
  }
  std::multiset<int> seen(log.begin(), log.end());
  EXPECT_EQ(seen, (std::multiset<int>{1, 2, 10, 11, 20, 120}));
  // The object added during destruction is gone before the collector's destructor returns.
}

TEST(ObjectCollectorTest, MutualDestroyOfTwoObjectsDestroysEachOnce) {
  std::vector<int> log;
  auto collector = std::make_unique<ObjectCollector>();
  auto* first = new DestroysOther(&log, 1, collector.get(), nullptr);
  auto* second = new DestroysOther(&log, 2, collector.get(), first);
  first->other = second;
  collector->add(first);
  collector->add(second);
  int lower = reinterpret_cast<uintptr_t>(first) < reinterpret_cast<uintptr_t>(second) ? 1 : 2;
  collector.reset();
  // The lower one goes first; its destructor destroys the higher one from inside, whose own
  // attempt to destroy the lower one is accepted silently. Each is destroyed once.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], lower);
  EXPECT_NE(log[0], lower);
}

TEST(ObjectCollectorTest, BrokenHandBacksStop) {
  EXPECT_DEATH(
      {
        ObjectCollector collector;
        int* p = new int(1);
        collector.add(p);
        collector.add(p);
      },
      "internal error has occurred \\(57 in .*ObjectCollector.inl\\)");
  EXPECT_DEATH(
      {
        ObjectCollector collector;
        int value = 0;
        collector.release(&value);
      },
      "\\(226 in .*ObjectCollector.cpp\\)");
  EXPECT_DEATH(
      {
        ObjectCollector collector;
        int* p = new int(1);
        collector.add(p);
        collector.release(p);
        collector.release(p);
      },
      "\\(226 in .*ObjectCollector.cpp\\)");
  EXPECT_DEATH(
      {
        ObjectCollector collector;
        collector.destroy(nullptr);
      },
      "\\(134 in .*ObjectCollector.cpp\\)");
}

TEST(ObjectCollectorTest, ManyThreadsAddReleaseAndDestroy) {
  std::vector<int> log;  // only the final destroyAll appends, from this thread
  auto collector = std::make_unique<ObjectCollector>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&collector] {
      for (int i = 0; i < 500; ++i) {
        auto* kept = new std::string("kept");
        auto* gone = new std::vector<int>(10);
        auto* back = new int(i);
        collector->add(kept);
        collector->add(gone);
        collector->add(back);
        collector->destroy(gone);
        collector->release(back);
        delete back;
      }
    });
  }
  for (auto& t : threads) t.join();
  collector->add(new Tracked(&log, 1));
  collector.reset();  // frees the 2000 kept strings; a leak would fail under the sanitizer
  EXPECT_EQ(log, std::vector<int>{1});
}

}  // namespace
