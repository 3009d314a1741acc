// The worker activities of the database layer report what their work throws.
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/StageController/HalvornActivity.h"

namespace TALVANE_UNITY_ID {

// Runs an activity whose work throws a status exception (kind 1), throws a standard exception
// (kind 2) or simply returns, and reads what the writer received. Since run lets no exception out,
// the single message 1326 is the only sign of a failure, and a run that succeeds must write
// nothing.
class Throwing : public HalvornActivity {
 public:
  Throwing(MessageWriterInterface* writer, int kind) : HalvornActivity(writer), kind_(kind) {}

 protected:
  void doWork() override {
    if (kind_ == 1) throw ExceptionWithStatus(StatusMessage(9001, "cause", 2));
    if (kind_ == 2) throw std::runtime_error("other");
  }

 private:
  int kind_;
};

TEST(HalvornActivity, ReportsAFailedRunInsteadOfThrowing) {
  const struct {
    int kind;
    // This last insert tells the two cases apart: 59 for the status exception, 67 for the other
    // one.
    const char* line;
    size_t associated;
  } cases[] = {{1, "59", 1}, {2, "67", 0}};
  for (const auto& c : cases) {
    standin::RecordingMessageWriter writer;
    Throwing activity(&writer, c.kind);
    EXPECT_NO_THROW(activity.run());
    const auto messages = writer.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, 1326);
    EXPECT_EQ(messages[0].arguments,
              (std::vector<std::string>{"Unknown exception",
                                        "HalvornEngine/implementation/Common/HalvornActivity",
                                        c.line}));
  }
  // A new writer, so messages of the failing runs cannot be mistaken for this one's.
  standin::RecordingMessageWriter writer;
  Throwing fine(&writer, 0);
  fine.run();
  EXPECT_TRUE(writer.messages().empty());
}

}  // namespace TALVANE_UNITY_ID
