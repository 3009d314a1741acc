/*
 * Tests the error record that the system objects share: a number and a text, set from errno, from
 * a number or from the caller's own words, and read back with getLastError. A bare subclass of the
 * Unix base is used for the record itself. Static helpers that sort error numbers are tested with
 * tables. The last tests cover objects that refuse to store an error, and deletion through the
 * common base.
 */
#include "common/Generic/System/SystemObject.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/System/SystemInformationSystemObject.h"
#include "common/Generic/System/ThreadSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

namespace {

// The smallest Unix system object, to test the base on its own.
class PlainObject : public UnixSystemObject {};

TEST(SystemObjectTest, FreshObjectHasNoLastError) {
  PlainObject object;
  // The stale values show that getLastError fills in both arguments even when there is no error,
  // with 0 and an empty text.
  std::string text = "stale";
  int number = -5;
  EXPECT_EQ(object.getLastError(text, number), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(text, "");
}

TEST(SystemObjectTest, RecordedErrorsCarryTheCLibraryText) {
  struct Case {
    int number;
  } cases[] = {{ENOENT}, {EACCES}, {ETIMEDOUT}};
  for (const auto& c : cases) {
    PlainObject object;
    // errno is set right before the call that reads it, since a library call in between could
    // change it.
    errno = c.number;
    object.setLastErrorFromErrno();
    std::string text;
    int number = 0;
    EXPECT_EQ(object.getLastError(text, number), c.number);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(text, strerror(c.number));
    EXPECT_EQ(SystemObject::getErrorText(c.number), strerror(c.number));
  }
}

TEST(SystemObjectTest, SetLastErrorKeepsTextAndNumberAsGiven) {
  PlainObject object;
  // The number need not be a real system error: the text given is kept and not looked up.
  object.setLastError("own words", 4711);
  std::string text;
  int number = 0;
  EXPECT_EQ(object.getLastError(text, number), 4711);
  EXPECT_EQ(text, "own words");
  // A later success clears nothing; a later failure replaces both.
  object.setLastErrorNumber(EINTR);
  EXPECT_EQ(object.getLastError(text, number), EINTR);
  EXPECT_EQ(text, strerror(EINTR));
}

TEST(SystemObjectTest, CopyLastErrorTakesTheOtherObjectsError) {
  PlainObject source, target;
  errno = EACCES;
  source.setLastErrorFromErrno();
  // An older error is put in first, to show that copying replaces number and text and does not
  // wait for an empty record.
  target.setLastError("older", 1);
  target.copyLastError(source);
  std::string text;
  int number = 0;
  EXPECT_EQ(target.getLastError(text, number), EACCES);
  EXPECT_EQ(text, strerror(EACCES));
}

TEST(SystemObjectTest, ErrorKinds) {
  // Kind 0 matches EEXIST, and kinds 1 and 2 both match ETIMEDOUT. Kinds outside that range, such
  // as 3 and -1, match nothing and are not an error.
  struct Case {
    int number, kind;
    bool expected;
  } cases[] = {
      {EEXIST, 0, true},     {ETIMEDOUT, 1, true},  {ETIMEDOUT, 2, true},
      {ETIMEDOUT, 0, false}, {EEXIST, 3, false},    {EEXIST, 1, false},
      {ENOENT, 0, false},    {ETIMEDOUT, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SystemObject::isErrorOfKind(c.number, c.kind), c.expected)
        << c.number << " kind " << c.kind;
}

TEST(SystemObjectTest, LockUnavailableErrors) {
  struct Case {
    int number;
    bool expected;
  } cases[] = {{EACCES, true}, {EAGAIN, true}, {ENOENT, false}, {0, false}};
  for (const auto& c : cases) {
    // isLockUnavailableError takes no argument and reads errno, so it must be called directly
    // after the failed call. POSIX allows either EACCES or EAGAIN when a file lock is held by
    // someone else.
    errno = c.number;
    EXPECT_EQ(SystemObject::isLockUnavailableError(), c.expected) << c.number;
  }
  errno = EPIPE;
  EXPECT_EQ(SystemObject::getSystemErrorNumber(), EPIPE);
}

TEST(SystemObjectTest, RootSettersStopTheProcess) {
  MutexSystemObject* mutex = MutexSystemObject::create(true);
  // The lock object has no record of its own and reports that of its mutex, so setting an error on
  // it stops the process.
  MutexLockSystemObject lock(mutex, false);
  EXPECT_DEATH(lock.setLastErrorFromErrno(), "\\(227 in SystemObject\\)");
  EXPECT_DEATH(lock.setLastError("x", 1), "\\(241 in SystemObject\\)");
  delete mutex;
}

TEST(SystemObjectTest, FactoryResultsDeleteThroughTheirInterface) {
  // The sanitizer reports a mismatched or partial deletion; the objects own native resources.
  SystemObject* objects[] = {
      MutexSystemObject::create(true),
      SemaphoreSystemObject::create(),
      ThreadSystemObject::create(),
      SystemInformationSystemObject::create(),
  };
  for (SystemObject* object : objects) {
    std::string text;
    int number = -1;
    EXPECT_EQ(object->getLastError(text, number), 0);
    // Deleting through a SystemObject pointer relies on a virtual destructor in that base; without
    // one the behaviour is undefined.
    delete object;
  }
}

}  // namespace
