// The command-line filter: client-server recognition and the stored arguments. The flag is
// process-wide and never clears, so the whole sequence runs in one test, in a fresh process of its
// own: the other tests of this program run outside client-server mode.
#include "engine/api/vhclargi.h"

#include <gtest/gtest.h>

#include "engine/api/tests/FreshProcess.h"
#include "talvane/vhutil.h"

namespace {

TEST(CommandLineFilter, OnlyTheExactSecondArgumentSwitchesToClientServerForGood) {
  expectInFreshProcess([] {
    char program[] = "talvane";
    char lower[] = "/client_server";
    char longer[] = "/CLIENT_SERVERX";
    char shorter[] = "/CLIENT_SERVE";
    char exact[] = "/CLIENT_SERVER";
    char task[] = "/INFILE";
    char other[] = "/OUTFILE";

    struct Case {
      char* second;
    };
    const Case notClientServer[] = {{lower}, {longer}, {shorter}, {task}};
    for (const Case& c : notClientServer) {
      char* argv[] = {program, c.second, nullptr};
      EXPECT_EQ(vhclargi(2, argv), 0) << c.second;
      int count = 0;
      char** vector = nullptr;
      vhclargi_arguments(&count, &vector);
      EXPECT_EQ(count, 2);
      EXPECT_EQ(vector, argv);
    }
    char* alone[] = {program, nullptr};
    EXPECT_EQ(vhclargi(1, alone), 0);
    EXPECT_EQ(vhclargi_client_server(), 0);

    char* argv[] = {program, exact, task, nullptr};
    EXPECT_EQ(vhclargi(3, argv), 1);
    int count = 0;
    char** vector = nullptr;
    vhclargi_arguments(&count, &vector);
    EXPECT_EQ(count, 2);  // the program name is dropped: the stored arguments start at the keyword
    EXPECT_EQ(vector, argv + 1);
    EXPECT_EQ(vhclargi_client_server(), 1);

    // Later calls keep the flag and still drop one argument.
    char* again[] = {program, other, task, nullptr};
    EXPECT_EQ(vhclargi(3, again), 1);
    vhclargi_arguments(&count, &vector);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(vector, again + 1);
    EXPECT_EQ(vhclargi(1, alone), 1);
    vhclargi_arguments(&count, &vector);
    EXPECT_EQ(count, 0);
  });
}

}  // namespace
