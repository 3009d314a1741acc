// The current key list: appends that keep the list's end give the same list as appends from the
// head, and a kept end of another list, or of a list whose head changed, is never followed.
#include <gtest/gtest.h>

#include "engine/api/InvocationContext.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhkeyspec.h"

namespace {

TEST(KeyList, AppendsKeepingTheEndBuildTheListInOrder) {
  TaskDefinition task{};
  KeyDefinition keys[4]{};
  KeyListEnd end{};
  for (KeyDefinition& key : keys) vh_append_key_kept(&task, &key, &end);
  ASSERT_EQ(task.keys, &keys[0]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keys[i].next, &keys[i + 1]) << i;
  EXPECT_EQ(keys[3].next, nullptr);
  KeyDefinition* last = nullptr;
  EXPECT_EQ(vhGetLastKeySpec(&task, &last), 1);
  EXPECT_EQ(last, &keys[3]);
  EXPECT_EQ(end.last, &keys[3]);
}

TEST(KeyList, AKeptEndOfAnotherListIsNotFollowed) {
  TaskDefinition task{};
  KeyDefinition taskKey{}, groupKey{}, second{};
  KeyListEnd end{};
  vh_append_key_kept(&task, &taskKey, &end);
  OutputSelection group{};
  task.taskSelectionsTail = &group;  // a record group now takes the keys
  vh_append_key_kept(&task, &groupKey, &end);
  EXPECT_EQ(taskKey.next, nullptr);
  EXPECT_EQ(group.keys, &groupKey);
  KeyDefinition* last = nullptr;
  EXPECT_EQ(vh_last_key_kept(&task, &end, &last), 0);
  EXPECT_EQ(last, &groupKey);

  group.keys = &second;  // the list was replaced: its new head is walked, not the old end
  EXPECT_EQ(vh_last_key_kept(&task, &end, &last), 0);
  EXPECT_EQ(last, &second);
  EXPECT_EQ(groupKey.next, nullptr);
}

}  // namespace
