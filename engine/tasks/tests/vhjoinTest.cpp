// The join's key comparison and key hash over held records: trailing blanks, bytes below the
// blank, absent keys and keys of several fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/tasks/vhjpath.h"

namespace TALVANE_UNITY_ID {

// A key value: text, or absent.
struct Key {
  const char* text;  // none: absent
};

// A held record whose keys are the given values.
struct Held {
  std::vector<JoinKeyValue> values;
  JoinRecordNode node{};
  explicit Held(std::initializer_list<Key> keys) {
    for (const Key& k : keys) {
      JoinKeyValue v{};
      if (k.text == nullptr) {
        v.absent = 1;
      } else {
        v.value = reinterpret_cast<const unsigned char*>(k.text);
        v.length = static_cast<int32_t>(std::strlen(k.text));
      }
      values.push_back(v);
    }
    node.keys = values.data();
  }
};

// A control over character keys (no comparison routine of their own).
struct Control {
  JoinKeyItem items[2]{};
  JoinSideRun left{};
  JoinControl control{};
  explicit Control(int32_t keys) {
    left.keyCount = keys;
    left.keys = items;
    control.left = &left;
    control.keyCount = keys;
  }
};

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(JoinKeys, CompareAndHashAgreeOnEqualKeys) {
  struct Case {
    Held left, right;
    int expected;  // sign of the comparison
  };
  Case cases[] = {
      {Held{{"AB"}}, Held{{"AB  "}}, 0},    // trailing blanks are padding
      {Held{{"AB"}}, Held{{"AB"}}, 0},
      {Held{{"AB"}}, Held{{"ABC"}}, -1},
      {Held{{"AB\t"}}, Held{{"AB"}}, -1},   // a byte below the blank is lower than padding
      {Held{{"B"}}, Held{{"AZ"}}, 1},
      {Held{{""}}, Held{{"   "}}, 0},
      // Two absent keys are equal (stored results of earlier runs depend on it); an absent key
      // is lower than any present one.
      {Held{{nullptr}}, Held{{nullptr}}, 0},
      {Held{{nullptr}}, Held{{""}}, -1},
      {Held{{"a"}}, Held{{nullptr}}, 1},
  };
  Control c(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.left.values[0].absent ? "(absent)" : std::string(
        reinterpret_cast<const char*>(k.left.values[0].value), k.left.values[0].length)));
    EXPECT_EQ(sign(vhjoin_compare(&k.left.node, &k.right.node, &c.control)), k.expected);
    EXPECT_EQ(sign(vhjoin_compare(&k.right.node, &k.left.node, &c.control)), -k.expected);
    if (k.expected == 0) {
      EXPECT_EQ(vhjoin_hash(&k.left.node, 1), vhjoin_hash(&k.right.node, 1));
    }
  }
}

TEST(JoinKeys, TheFirstDifferingKeyDecides) {
  Control c(2);
  Held a{{"k"}, {"2"}};
  Held b{{"k  "}, {"10"}};
  Held d{{"j"}, {"9"}};
  EXPECT_EQ(sign(vhjoin_compare(&a.node, &b.node, &c.control)), 1);
  EXPECT_EQ(sign(vhjoin_compare(&d.node, &a.node, &c.control)), -1);
  Held same{{"k"}, {"2 "}};
  EXPECT_EQ(vhjoin_compare(&a.node, &same.node, &c.control), 0);
  EXPECT_EQ(vhjoin_hash(&a.node, 2), vhjoin_hash(&same.node, 2));
  // Keys that differ only in where one field ends and the next starts are not equal.
  Held split{{"k2"}, {""}};
  EXPECT_NE(vhjoin_compare(&a.node, &split.node, &c.control), 0);
}

}  // namespace TALVANE_UNITY_ID
