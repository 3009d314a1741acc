// Mutexes whose failures are thrown as status exceptions.
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/VerifiedMutexSystemObject.h"

namespace TALVANE_UNITY_ID {

// A mutex that fails the operations it is told to, with a text of its own.
class Refusing : public MutexSystemObject {
 public:
  // The number chooses the one operation that fails: 0 init, 1 lock, 2 unlock.
  explicit Refusing(int failing) : failing_(failing) {}
  int getLastError(std::string& text, int& number) const override {
    text = "refused";
    number = 1;
    return 1;
  }
  bool init() override { return failing_ != 0; }
  bool lock() override { return failing_ != 1; }
  bool unlock() override { return failing_ != 2; }

 private:
  int failing_;
};

// The failing init has to throw from the constructor already, so the line after it is reached only
// when no exception came.
TEST(VerifiedMutexSystemObject, AFailureIsAnExceptionWithTheErrorText) {
  try {
    VerifiedMutexSystemObject mutex(new Refusing(0));
    ADD_FAILURE();
  } catch (const ExceptionWithStatus& exception) {
    EXPECT_EQ(exception.getStatusMessage().getMessageId(), 1853);
  }
  const struct {
    int failing;
    int message;
  } cases[] = {{1, 1925}, {2, 1863}};
  for (const auto& c : cases) {
    // With 1 the lock throws 1925 and unlock is never reached; with 2 the lock succeeds and unlock
    // throws 1863. Both carry the text from getLastError as their only argument.
    VerifiedMutexSystemObject mutex(new Refusing(c.failing));
    try {
      mutex.lock();
      mutex.unlock();
      ADD_FAILURE() << c.message;
    } catch (const ExceptionWithStatus& exception) {
      const StatusMessage message = exception.getStatusMessage();
      EXPECT_EQ(message.getMessageId(), c.message);
      EXPECT_EQ(message.getArguments(), std::vector<std::string>{"refused"});
      EXPECT_EQ(message.getSeverity(), 2);
    }
  }
  // Built without a mutex of the test's own, the wrapper has to lock and unlock without an
  // exception.
  VerifiedMutexSystemObject real;
  EXPECT_TRUE(real.lock());
  EXPECT_TRUE(real.unlock());
}

}  // namespace TALVANE_UNITY_ID
