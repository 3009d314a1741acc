// Database tasks through the command program: the password of a /DBCONNECTION reaches neither
// a message, the quoted task line nor anything else the program prints, and the program ends
// with status 2 when the connection cannot be used.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/files/tests/CommandRunFolder.h"

namespace TALVANE_UNITY_ID {

class DatabaseCommand : public talvane_test::CommandRunFolder {
 protected:
  DatabaseCommand() : CommandRunFolder("tlv_dbcommand") {}
  // Runs the task; the exit status, everything printed in *output.
  int run(const std::string& task, std::string* output) {
    write("job.task", task);
    const std::string command = "'" + program_ + "' < '" + dir_ + "/job.task' > '" + dir_ +
                                "/job.log' 2>&1";
    const int status = std::system(command.c_str());
    *output = read("job.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(DatabaseCommand, ThePasswordIsNeverPrinted) {
  struct Case {
    const char* task;
    const char* printed;  // a text the output holds
  };
  const Case cases[] = {
      // A fault on the password's own line quotes the line with the password hidden.
      {"/DBCONNECTION ORACLE orcl USER 'scott' 'Tiger4711' ALIAS a ALIAS b\n", "(MULTIPLEALIAS)"},
      {"/DBCONNECTION ORACLE orcl USER 'scott' 'Tiger4711'\n/DBINPUT orcl TABLE a\n"
       "/DBINPUT orcl TABLE b\n/OUTFILE out.txt\n",
       "(DBCNNTES) database connection \"ORCL\" to ORACLE data source \"ORCL\" could not be "
       "established"},
      {"/DBCONNECTION ORACLE orcl ENCRYPTEDPASSWORD 'scott' 'Tiger4711'\n/DBINPUT nosuch TABLE a\n"
       "/OUTFILE out.txt\n",
       "(DBCONNND) database connection \"NOSUCH\" is not defined"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(run(c.task, &output), 2) << c.task << output;
    EXPECT_NE(output.find(c.printed), std::string::npos) << output;
    EXPECT_EQ(output.find("Tiger4711"), std::string::npos) << output;
  }
}

}  // namespace TALVANE_UNITY_ID
