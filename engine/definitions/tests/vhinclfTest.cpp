// The included task files of a reader and file modification times.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhinclf.h"

namespace TALVANE_UNITY_ID {

// The bytes are copied without a terminating null, so nameLength alone says where the name ends.
// The text must fit the name array, as nothing here checks it.
TaskFileName nameOf(const char* text) {
  TaskFileName name{};
  name.nameLength = static_cast<int32_t>(std::strlen(text));
  std::memcpy(name.name, text, static_cast<size_t>(name.nameLength));
  return name;
}

class IncludedFiles : public DefinitionsTest {};

// A lookup that fails on a non-empty list leaves node at the last entry, and the add that follows
// links the new file behind it. Each add therefore needs a lookup just before it.
TEST_F(IncludedFiles, AFileNamedAgainIsFoundAndTheLastNodeIsTheAppendPoint) {
  IncludedFile* head = nullptr;
  IncludedFile* node = nullptr;
  const TaskFileName a = nameOf("a.task");
  const TaskFileName b = nameOf("b.task");
  // This is the first five bytes of "a.task", so a comparison that ignored the length would
  // wrongly match it.
  const TaskFileName ab = nameOf("a.tas");
  EXPECT_EQ(vh_find_included_file(&a, head, &node), 0);
  EXPECT_EQ(node, nullptr);  // an empty list leaves the out node alone
  IncludedFile* first = vh_add_included_file(&a, nullptr, &head, node);
  EXPECT_EQ(head, first);
  EXPECT_EQ(vh_find_included_file(&b, head, &node), 0);
  IncludedFile* second = vh_add_included_file(&b, nullptr, &head, node);
  EXPECT_EQ(first->nextFile, second);
  EXPECT_EQ(second->previousFile, first);
  EXPECT_EQ(vh_find_included_file(&b, head, &node), 1);
  EXPECT_EQ(node, second);
  EXPECT_EQ(vh_find_included_file(&ab, head, &node), 0);  // same bytes, other length
  EXPECT_EQ(node, second);
  vh_drop_last_included_file(&head);
  EXPECT_EQ(first->nextFile, nullptr);
  EXPECT_EQ(vh_find_included_file(&b, head, &node), 0);
  TaskFileName cleared = a;
  // Any non-null pointer would do here; it lets the check below see that clearing resets the word
  // too.
  cleared.word = &cleared;
  vhscan_clear_text(&cleared);
  EXPECT_EQ(cleared.nameLength, 0);
  EXPECT_EQ(cleared.word, nullptr);
}

TEST(FileModificationTime, AnExistingFileHasOneAndAMissingFileGivesMinusOne) {
  // The root directory is used because it exists on every POSIX system, so the test needs no file
  // of its own.
  EXPECT_GT(vhfile_modification_time("/"), 0);
  EXPECT_EQ(vhfile_modification_time("/nonexistent/file/of/this/test"), -1);
}

}  // namespace TALVANE_UNITY_ID
