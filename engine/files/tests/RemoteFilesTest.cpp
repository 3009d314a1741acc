// Sources and targets on FTP and Secure FTP servers, end to end through the command program:
// real servers on loopback (common/RemoteFileAccess/tests/RemoteServers.h), generated files,
// GNU sort, sftp and curl as oracles, and the failures a user meets, each with its message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/RemoteFileAccess/tests/RemoteServers.h"
#include "common/RepositoryManager/SecureFtpKeySetDefinitionRepositoryManager.h"

namespace TALVANE_UNITY_ID {

// Runs whole tasks through the command program against FTP and Secure FTP servers on loopback and
// compares the results with those of independent tools. The servers object lives for the whole
// suite and supplies the user's home, account, password and ports to the helpers; SetUp fails or
// skips a test when the servers are not running. A test puts its data into that home, joins a
// connection statement with the alias box to a task text, passes it to runTalvane and checks exit
// status, messages and target. The home, with the known-hosts file in it, carries over from one
// test to the next.
std::unique_ptr<RemoteServers> servers;

std::string program() { return std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane"; }

// Returns what the command writes to standard output and drops its exit status. Standard error is
// caught only where the command itself redirects it, and a pipe that cannot be opened gives an
// empty string.
std::string shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// A file of text lines in the user's home, made by python3 as the user would.
void makeLines(const std::string& name, int lines, int seed) {
  const std::string path = servers->home + "/" + name;
  // The fixed seed gives the same lines on each run. A line is an eight-digit number, which serves
  // as the key, a blank and 0 to 29 letters, so the records differ in length.
  shell("python3 -c \"import random\nrandom.seed(" + std::to_string(seed) +
        ")\nwith open('" + path + "','w') as f:\n  for i in range(" + std::to_string(lines) +
        "): f.write('%08d %s\\n' % (random.randrange(10**8), 'x' * random.randrange(30)))\"");
  // The test process writes the file, so it is handed over to the user whose account the servers
  // and the program work with.
  chown(path.c_str(), servers->uid, servers->gid);
}

std::string sortedLocally(const std::string& name) {
  // Byte order and a stable sort on the first eight characters match the task of sortTask.
  // Stability matters: 200,000 keys drawn from 100 million give about 200 equal pairs, whose input
  // order has to be kept.
  return shell("LC_ALL=C sort -s -k1.1,1.8 '" + servers->home + "/" + name + "'");
}

// The file fetched from the Secure FTP server with the sftp client.
std::string fetchBySftp(const std::string& remotePath) {
  const std::string local = servers->dir + "/fetched";
  // Without this, a failed fetch would leave the copy of an earlier one to be read as the result.
  unlink(local.c_str());
  // The client takes its commands from standard input and logs on with its own key. Host key
  // checking is off and the known hosts go to /dev/null, so this check neither depends on the file
  // the program keeps nor changes it.
  shell("echo 'get " + remotePath + " " + local + "' | sftp -q -b - -i '" + servers->dir +
        "/oracle_key' -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null " +
        servers->user + "@127.0.0.1 2>&1");
  return RemoteServers::read(local);
}

std::string fetchByCurl(const std::string& port, const std::string& remotePath) {
  // In an FTP URL a path is relative to the login directory. The encoded slash makes it absolute:
  // /home/u/f is asked for as /%2Fhome/u/f.
  return shell("curl -s -u '" + servers->user + ":" + servers->password + "' 'ftp://127.0.0.1:" +
               port + "/%2F" + remotePath.substr(1) + "'");
}

// An empty argument stands for the user's right password, which is quoted here. Other credentials
// go in as they are, so the caller brings its own quotes or a whole PUBLICKEY clause.
std::string sftpConnection(const std::string& credentials = "") {
  return "/SERVERCONNECTION \"127.0.0.1\" SFTP USER \"" + servers->user + "\" " +
         (credentials.empty() ? "\"" + servers->password + "\"" : credentials) + " ALIAS box\n";
}

// An empty password stands for the right one, so this helper cannot be used to try an empty
// password.
std::string ftpConnection(const std::string& port, const std::string& password = "") {
  return "/SERVERCONNECTION \"127.0.0.1:" + port + "\" FTP USER \"" + servers->user + "\" \"" +
         (password.empty() ? servers->password : password) + "\" ALIAS box\n";
}

// Source and target both go through the alias box, so the connection text has to define it.
// OVERWRITE lets a test run the same task twice onto one target.
std::string sortTask(const std::string& connection, const std::string& source,
                     const std::string& target) {
  return connection + "/INFILE " + source + " SERVERCONNECTION box STREAM LF\n" +
         "/KEYS 1 CHARACTER 8\n" + "/OUTFILE " + target +
         " SERVERCONNECTION box OVERWRITE STREAM LF\n/END\n";
}

bool hasMessage(const std::string& output, const std::string& mnemonic) {
  // Messages carry their mnemonic in parentheses. Searching with them keeps a mnemonic from
  // matching inside a longer word.
  return output.find("(" + mnemonic + ")") != std::string::npos;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RemoteFilesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The servers' script lies in the remote-file component's test data.
    std::string root = TALVANE_TEST_DATA;
    // The test data path is cut back to the root of the source tree, from which the other
    // component's data directory is reached.
    root = root.substr(0, root.rfind("/engine/files/tests/data"));
    servers = std::make_unique<RemoteServers>(root + "/common/RemoteFileAccess/tests/data");
  }
  static void TearDownTestSuite() { servers.reset(); }
  void SetUp() override {
    // The failure is looked at first, so servers that broke while starting fail the test and do
    // not pass for ones that merely could not be used here.
    if (!servers->failure.empty()) FAIL() << servers->failure;
    if (!servers->started) GTEST_SKIP() << servers->skipReason;
  }
};

TEST_F(RemoteFilesTest, SortsFromAndToSecureFtpAndTrustsTheServerOnFirstUse) {
  makeLines("lines.txt", 200000, 1);
  const std::string target = servers->home + "/sorted.sftp";
  const std::string task = sortTask(sftpConnection(), servers->home + "/lines.txt", target);
  // Forgetting the known hosts makes the server a stranger again, whatever ran before, so the
  // first run has to give the warning.
  shell("rm -rf '" + servers->home + "/.talvane'");
  std::string output;
  const int first = servers->runTalvane(program(), task, output);
  EXPECT_LE(first, 1) << output;  // completed, with the warning
  ASSERT_TRUE(hasMessage(output, "SFTPSRNT")) << output;
  EXPECT_NE(output.find("127.0.0.1"), std::string::npos);
  EXPECT_NE(output.find(servers->home + "/.talvane/tlv_known_hosts"), std::string::npos) << output;
  EXPECT_NE(output.find("ssh-rsa SHA256:"), std::string::npos) << output;
  struct stat status {};
  ASSERT_EQ(stat((servers->home + "/.talvane").c_str(), &status), 0);
  // The mask 07777 takes in the set-id and sticky bits as well, so the directory must have exactly
  // these rights. It must also belong to the user.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_EQ(status.st_uid, servers->uid);
  EXPECT_EQ(fetchBySftp(target), sortedLocally("lines.txt"));
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);

  // The same task again: the key recorded by the first run is found, so the warning is gone and
  // the status is a plain 0.
  const int second = servers->runTalvane(program(), task, output);
  EXPECT_EQ(second, 0) << output;
  EXPECT_FALSE(hasMessage(output, "SFTPSRNT")) << output;
  EXPECT_EQ(fetchBySftp(target), sortedLocally("lines.txt"));
}

TEST_F(RemoteFilesTest, SortsFromAndToFtpInPassiveAndActiveMode) {
  makeLines("ftplines.txt", 200000, 2);
  // The second port takes active transfers only, so the program has to manage both ways of opening
  // a data connection.
  for (const std::string& port : {servers->ftpPort, servers->ftpActivePort}) {
    SCOPED_TRACE(port == servers->ftpPort ? "passive" : "active only");
    // The port in the name keeps the two targets apart, so the second run cannot pass on the file
    // of the first.
    const std::string target = servers->home + "/sorted." + port;
    std::string output;
    const int rc = servers->runTalvane(
        program(), sortTask(ftpConnection(port), servers->home + "/ftplines.txt", target), output);
    EXPECT_EQ(rc, 0) << output;
    // Either result is fetched through the passive server, since both ports serve the same home.
    EXPECT_EQ(fetchByCurl(servers->ftpPort, target), sortedLocally("ftplines.txt"));
  }
}

// A password the task gives scrambled (ENCRYPTEDPASSWORD) logs on as one given in clear.
TEST_F(RemoteFilesTest, LogsOnWithAScrambledPassword) {
  makeLines("scrambled.txt", 1000, 10);
  const std::string scrambled = scramble_string(servers->password);
  struct Case {
    const char* name;
    std::string connection;
  };
  const Case cases[] = {
      {"ftp", "/SERVERCONNECTION \"127.0.0.1:" + servers->ftpPort + "\" FTP ENCRYPTEDPASSWORD \"" +
                  servers->user + "\" \"" + scrambled + "\" ALIAS box\n"},
      {"sftp", "/SERVERCONNECTION \"127.0.0.1\" SFTP ENCRYPTEDPASSWORD \"" + servers->user +
                   "\" \"" + scrambled + "\" ALIAS box\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = servers->home + "/scrambled." + c.name;
    std::string output;
    // Status 1 is accepted as well as 0, because a Secure FTP run that meets the host key for the
    // first time completes with a warning.
    EXPECT_LE(servers->runTalvane(program(),
                                  sortTask(c.connection, servers->home + "/scrambled.txt", target),
                                  output),
              1)
        << output;
    EXPECT_EQ(RemoteServers::read(target), sortedLocally("scrambled.txt"));
  }
}

// 100,000 random bytes up to the server and back, byte for byte, also over a longer target.
TEST_F(RemoteFilesTest, CopiesBytesUpAndBackUnchanged) {
  std::mt19937 random(7);
  std::string bytes(100000, '\0');
  // Keeping the low eight bits of each number lets any byte value occur, line feeds and zero bytes
  // included, so a conversion as text would show.
  for (char& c : bytes) c = static_cast<char>(random());
  servers->writeUserFile("bytes.bin", bytes, 0644);
  struct Case {
    const char* name;
    std::string connection;
  };
  const Case cases[] = {{"sftp", sftpConnection()}, {"ftp", ftpConnection(servers->ftpPort)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string remote = servers->home + "/up." + c.name;
    const std::string back = servers->home + "/back." + c.name;
    // The target starts with 300,000 bytes, three times what is sent. If the upload did not cut it
    // off, the old letters would remain behind the new bytes.
    servers->writeUserFile(std::string("up.") + c.name, std::string(300000, 'z'), 0644);
    std::string output;
    // Records of 100 fixed bytes divide the 100,000 bytes into exactly 1,000, with no short record
    // at the end and no separators added.
    EXPECT_EQ(servers->runTalvane(program(),
                                  c.connection + "/COPY\n/INFILE " + servers->home +
                                      "/bytes.bin 100 FIXED\n/OUTFILE " + remote +
                                      " SERVERCONNECTION box OVERWRITE 100 FIXED\n/END\n",
                                  output),
              0)
        << output;
    EXPECT_EQ(RemoteServers::read(remote), bytes);
    // The second leg takes the uploaded file as its source and writes a local one, so the reading
    // side is tested apart from the writing side.
    EXPECT_EQ(servers->runTalvane(program(),
                                  c.connection + "/COPY\n/INFILE " + remote +
                                      " SERVERCONNECTION box 100 FIXED\n/OUTFILE " + back +
                                      " OVERWRITE 100 FIXED\n/END\n",
                                  output),
              0)
        << output;
    EXPECT_EQ(RemoteServers::read(back), bytes);
  }
}

TEST_F(RemoteFilesTest, LogsOnWithAKeySetOfTheRepository) {
  const std::string key = servers->home + "/k1_key";
  // The new key pair has a pass phrase, and its public half is appended to the user's authorized
  // keys so that the server accepts it. The files then go to the user, because ssh-keygen was run
  // by the test process.
  shell("rm -f '" + key + "' '" + key + ".pub'; ssh-keygen -q -t rsa -b 2048 -N 'pp-secret-42' -f '" +
        key + "' && cat '" + key + ".pub' >> '" + servers->home + "/.ssh/authorized_keys' && chown " +
        servers->user + ": '" + key + "' '" + key + ".pub'");
  // The key set is stored as the user, whose home holds the repository that the program will read.
  // A set of the same name left from before is deleted first, so that it cannot stand in the way
  // of the new one.
  const std::string added = servers->runAsUser([&] {
    SecureFtpKeySetDefinitionRepositoryManager repository(0);
    repository.deleteKeySet("k1");
    SecureFtpKeySetDefinition keySet("k1", key + ".pub", key, scramble_string("pp-secret-42"));
    return std::string(repository.addKeySet(keySet) ? "added" : "refused");
  });
  ASSERT_EQ(added, "added");
  makeLines("keyed.txt", 5000, 3);
  const std::string target = servers->home + "/keyed.sorted";
  std::string output;
  const int rc = servers->runTalvane(
      program(), sortTask(sftpConnection("PUBLICKEY 'k1'"), servers->home + "/keyed.txt", target),
      output);
  EXPECT_LE(rc, 1) << output;
  EXPECT_EQ(RemoteServers::read(target), sortedLocally("keyed.txt"));
  const std::string file = RemoteServers::read(servers->home + "/.talvane/key_set_definitions");
  // The repository is given the scrambled form, so the pass phrase itself must not appear in its
  // file.
  EXPECT_EQ(file.find("pp-secret-42"), std::string::npos);
}

// Each failure ends the run with its own message.
TEST_F(RemoteFilesTest, ReportsEachFailureWithItsMessage) {
  makeLines("small.txt", 100, 4);
  const std::string source = servers->home + "/small.txt";
  struct Case {
    const char* name;
    std::string task;
    std::vector<const char*> mnemonics;
    const char* text;  // also in the output, or null
  };
  const std::string missing = servers->home + "/no_such_file";
  makeLines("kept.txt", 10, 5);
  const std::string kept = servers->home + "/kept.txt";
  const std::string keptBefore = RemoteServers::read(kept);
  // The disposition brings its own trailing blank, as in "APPEND ". An empty one leaves the
  // statement without any, which is how an existing target comes to be refused.
  const auto ontoKept = [&](const std::string& connection, const char* disposition) {
    return connection + "/INFILE " + source + " SERVERCONNECTION box STREAM LF\n/KEYS 1 CHARACTER 8\n" +
           "/OUTFILE " + kept + " SERVERCONNECTION box " + disposition + "STREAM LF\n/END\n";
  };
  // The texts narrow down the cause: 530 is the FTP reply to a refused logon, 550 the one for a
  // file that cannot be had, and sftp code 2 means no such file. "onnection refused" leaves out
  // its first letter so that either case matches.
  const Case cases[] = {
      {"existing Secure FTP target", ontoKept(sftpConnection(), ""), {"RSOFNS"}, nullptr},
      {"appending to an FTP target", ontoKept(ftpConnection(servers->ftpPort), "APPEND "),
       {"SVRCAPIV"}, nullptr},
      {"wrong Secure FTP password",
       sortTask(sftpConnection("\"not-the-password\""), source, servers->home + "/f1"),
       {"SFTPCAPW"}, nullptr},
      {"wrong FTP password",
       sortTask(ftpConnection(servers->ftpPort, "not-the-password"), source, servers->home + "/f2"),
       {"FTPLIFD"}, "530 "},
      {"Secure FTP connection refused",
       "/SERVERCONNECTION \"127.0.0.2\" SFTP USER \"u\" \"p\" ALIAS box\n/INFILE " + source +
           " SERVERCONNECTION box STREAM LF\n/KEYS 1 CHARACTER 8\n/OUTFILE f3 STREAM LF\n/END\n",
       {"SFTPCNNF"}, "onnection refused"},
      {"FTP connection refused",
       sortTask(ftpConnection("1"), source, servers->home + "/f4"), {"FTPCNFD"}, nullptr},
      {"missing Secure FTP source", sortTask(sftpConnection(), missing, servers->home + "/f5"),
       {"FTPIOFL"}, "following sftp error code (2)"},
      {"missing FTP source", sortTask(ftpConnection(servers->ftpPort), missing, servers->home + "/f6"),
       {"FTPIOFL"}, "550 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    // Status 2 sets a failed run apart from one that completed with a warning, which gives 1.
    EXPECT_EQ(servers->runTalvane(program(), c.task, output), 2) << output;
    for (const char* mnemonic : c.mnemonics) EXPECT_TRUE(hasMessage(output, mnemonic)) << output;
    if (c.text != nullptr) {
      EXPECT_NE(output.find(c.text), std::string::npos) << output;
    }
  }
  // Both refused writes, the existing Secure FTP target and the FTP append, must have left the
  // file as it was.
  EXPECT_EQ(RemoteServers::read(kept), keptBefore);
}

// A data dictionary named with SERVERCONNECTION is fetched from the server, and so is every
// dictionary it links; a COBOL copybook likewise. A dictionary the server does not have gives
// 2262 naming the file and the connection, and the task goes on without it.
TEST_F(RemoteFilesTest, ReadsDataDictionariesThroughTheConnection) {
  const auto put = [](const std::string& name, const std::string& text) {
    RemoteServers::write(servers->home + "/" + name, text, 0644);
    chown((servers->home + "/" + name).c_str(), servers->uid, servers->gid);
  };
  // F1 takes bytes 1 to 4 and F2 bytes 5 to 10, so the record abcd000200 has F2 = 200.
  put("inner.tlv", "/RECORDLAYOUT A { F1 CHARACTER 4, F2 EN 6 }\n");
  // The condition uses F2, which only the inner dictionary defines. The task can work only if the
  // linked file is fetched too.
  put("outer.tlv", "/DATADICTIONARY " + servers->home + "/inner.tlv VARNHOLT\n"
                   "/CONDITION C F2 GT 100\n");
  // The seven blanks put the level number 01 into column 8, where area A of a COBOL source line
  // begins.
  put("rec.cpy", "       01 R.\n           05 NAME PIC X(4).\n           05 N PIC 9(6).\n");
  put("in.txt", "abcd000200\nzzzz000050\nmmmm000300\naaaa000001\n");
  const std::string in = servers->home + "/in.txt";
  const std::string out = servers->home + "/out.txt";
  struct Case {
    const char* name;
    std::string statement;
    std::string tail;
    int status;
    const char* written;   // the target, or null
    const char* mnemonic;  // a message the output holds, or null
  };
  // With the condition F2 GT 100, only 200 and 300 of the four records remain, in that order. The
  // copybook case has no condition and so keeps all four, ordered by N.
  const std::string sortByF2 = "/INFILE " + in + " STREAM LF\n/KEYS F2\n";
  const Case cases[] = {
      {"linked through the connection", "/DATADICTIONARY " + servers->home +
       "/outer.tlv VARNHOLT RECURSIVE SERVERCONNECTION box", sortByF2 + "/INCLUDE C\n", 0,
       "abcd000200\nmmmm000300\n", nullptr},
      {"a copybook", "/DATADICTIONARY " + servers->home + "/rec.cpy COBOL SERVERCONNECTION box",
       "/INFILE " + in + " STREAM LF\n/KEYS N\n", 0,
       "aaaa000001\nzzzz000050\nabcd000200\nmmmm000300\n", nullptr},
      {"missing on the server", "/DATADICTIONARY " + servers->home +
       "/none.tlv VARNHOLT SERVERCONNECTION box", "/INFILE " + in + " STREAM LF\n/KEYS 1 CHARACTER 4\n",
       2, nullptr, "RSEXMDNF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is removed before each case, so its content can come only from this run.
    unlink(out.c_str());
    std::string output;
    const std::string task = sftpConnection() + c.statement + "\n" + c.tail + "/OUTFILE " + out +
                             " STREAM LF\n/END\n";
    EXPECT_EQ(servers->runTalvane(program(), task, output), c.status) << output;
    if (c.written != nullptr) {
      EXPECT_EQ(RemoteServers::read(out), c.written) << output;
    }
    if (c.mnemonic != nullptr) {
      EXPECT_TRUE(hasMessage(output, c.mnemonic)) << output;
      // The file name can be fixed here because only the case of the missing dictionary has a
      // mnemonic.
      EXPECT_NE(output.find("none.tlv\" through remote file connection \"box\""),
                std::string::npos) << output;
    }
  }
}

// An XML document on a server is read through the connection and gives the records the same
// document gives locally; one the server lacks is 2054 naming the connection.
// An orders document of 5,000 orders (an id attribute, a customer with an escaped "&") that
// refers to its XML Schema, both in the user's home; *expected receives the records a copy of
// it writes (each value at its 256-byte place).
std::string writeOrdersDocument(const std::string& name, std::string* expected) {
  const std::string schema =
      "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
      "<xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
      "<xs:element name=\"order\" minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:complexType>\n"
      "<xs:sequence><xs:element name=\"customer\" type=\"xs:string\"/></xs:sequence>\n"
      "<xs:attribute name=\"id\" type=\"xs:string\" use=\"required\"/>\n"
      "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n"
      "</xs:schema>\n";
  std::string document =
      "<?xml version=\"1.0\"?>\n<orders xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:noNamespaceSchemaLocation=\"" + servers->home + "/remote.xsd\">\n";
  std::mt19937 random(62);
  // The loop appends to the caller's string, so what it held before has to go.
  expected->clear();
  for (int i = 0; i < 5000; ++i) {
    const std::string id = std::to_string(random() % 1000000);
    // The escape is five characters in the document and one in the value. For "c&amp;123", 9
    // characters long, the value "c&123" has 5, and the padding 256 - 9 + 4 = 251 fills its place
    // to 256. substr(6) steps over "c&amp;" to the number.
    const std::string customer = "c&amp;" + std::to_string(random() % 1000);
    document += "<order id=\"" + id + "\"><customer>" + customer + "</customer></order>\n";
    *expected += id + std::string(256 - id.size(), ' ') + "c&" + customer.substr(6) +
                 std::string(256 - customer.size() + 4, ' ') + "\n";
  }
  document += "</orders>\n";
  // The schema has one fixed name whatever the document is called. Each call writes the same text
  // there, so documents made by different tests can share it.
  RemoteServers::write(servers->home + "/remote.xsd", schema, 0644);
  RemoteServers::write(servers->home + "/" + name, document, 0644);
  chown((servers->home + "/" + name).c_str(), servers->uid, servers->gid);
  return document;
}

TEST_F(RemoteFilesTest, ReadsXmlSourcesThroughTheConnection) {
  std::string expected;
  // The returned text is kept because a local variant of the document is cut from it below.
  const std::string document = writeOrdersDocument("orders.xml", &expected);
  const std::string out = servers->home + "/xml.out";
  struct Case {
    const char* name;
    std::string connection;
    std::string source;
    int status;
  };
  const Case cases[] = {
      {"Secure FTP", sftpConnection(), servers->home + "/orders.xml", 0},
      {"FTP", ftpConnection(servers->ftpPort), servers->home + "/orders.xml", 0},
      {"missing on the server", sftpConnection(), servers->home + "/none.xml", 2},
  };
  // A local document named by its layout, the layout from an XML dictionary on the server.
  const std::string local = servers->home + "/local.xml";
  std::string plain = document;
  const size_t reference = plain.find(" xsi:noNamespaceSchemaLocation");
  // The cut runs from the blank before the attribute to its closing quote, leaving the ">" of the
  // root element. Without the reference, the document can be read only by the layout the task
  // names.
  plain.erase(reference, plain.find("\">", reference) + 1 - reference);
  RemoteServers::write(local, plain, 0644);
  // Here the document on the server serves as the dictionary: it supplies the layout orders, while
  // the records come from the local file. The output must equal that of the other cases.
  const std::string dictionaryTask =
      sftpConnection() + "/DATADICTIONARY " + servers->home +
      "/orders.xml XML SERVERCONNECTION box\n/COPY\n/INFILE " + local +
      " XML LAYOUT orders\n/OUTFILE " + out + " OVERWRITE STREAM LF\n/END\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(out.c_str());
    std::string output;
    const std::string task = c.connection + "/COPY\n/INFILE " + c.source +
                             " SERVERCONNECTION box XML\n/OUTFILE " + out +
                             " OVERWRITE STREAM LF\n/END\n";
    EXPECT_EQ(servers->runTalvane(program(), task, output), c.status) << output;
    if (c.status == 0) {
      EXPECT_EQ(RemoteServers::read(out), expected) << output;
    } else {
      EXPECT_TRUE(hasMessage(output, "FTPIOFL")) << output;
      EXPECT_NE(output.find("none.xml\" accessed through remote file connection \"box\""),
                std::string::npos) << output;
    }
  }
  {
    SCOPED_TRACE("an XML dictionary on the server");
    unlink(out.c_str());
    std::string output;
    EXPECT_EQ(servers->runTalvane(program(), dictionaryTask, output), 0) << output;
    EXPECT_EQ(RemoteServers::read(out), expected) << output;
  }
  {
    SCOPED_TRACE("an XML dictionary the server lacks");
    std::string task = dictionaryTask;
    // The 11 characters replaced are "/orders.xml". Searching with the words that follow makes
    // sure that the dictionary's name is the one changed.
    task.replace(task.find("/orders.xml XML SERVERCONNECTION"), 11, "/none.xml");
    std::string output;
    EXPECT_EQ(servers->runTalvane(program(), task, output), 2) << output;
    EXPECT_TRUE(hasMessage(output, "RSEXMDNF")) << output;
  }
}

// A gzip or bzip2 document on a server is read through the connection and decompressed as a
// local one is; an XML target on a server is written there with its exported XML Schema, which
// the document names by the connection's URL.
TEST_F(RemoteFilesTest, ReadsCompressedXmlSourcesAndWritesXmlTargetsThroughTheConnection) {
  std::string expected;
  writeOrdersDocument("packed.xml", &expected);
  const std::string packed = servers->home + "/packed.xml";
  // Both packed files are made from the same document, so all source cases share one expected
  // output.
  shell("gzip -c '" + packed + "' > '" + packed + ".gz'; bzip2 -c '" + packed + "' > '" + packed +
        ".bz2'");
  chown((packed + ".gz").c_str(), servers->uid, servers->gid);
  chown((packed + ".bz2").c_str(), servers->uid, servers->gid);
  const std::string out = servers->home + "/packed.out";
  struct Case {
    const char* name;
    std::string connection;
    const char* suffix;
  };
  const Case sources[] = {
      {"gzip by Secure FTP", sftpConnection(), ".gz"},
      {"gzip by FTP", ftpConnection(servers->ftpPort), ".gz"},
      {"bzip2 by Secure FTP", sftpConnection(), ".bz2"},
  };
  for (const Case& c : sources) {
    SCOPED_TRACE(c.name);
    unlink(out.c_str());
    std::string output;
    // COMPRESSED stands without a kind, so the program has to tell gzip from bzip2 by itself.
    const std::string task = c.connection + "/COPY\n/INFILE " + packed + c.suffix +
                             " SERVERCONNECTION box COMPRESSED XML\n/OUTFILE " + out +
                             " OVERWRITE STREAM LF\n/END\n";
    EXPECT_EQ(servers->runTalvane(program(), task, output), 0) << output;
    EXPECT_EQ(RemoteServers::read(out), expected) << output;
  }
  // The target: the local document's ids and customers, sorted by id, on the server.
  const std::string want = shell(
      "python3 -c \"import xml.etree.ElementTree as E\n"
      "rows = sorted((o.get('id'), o.find('customer').text) for o in E.parse('" + packed +
      "').getroot())\nfor r in rows: print(r[0] + '|' + r[1])\"");
  const std::string target = servers->home + "/served.xml";
  // For the targets, the suffix member holds the start of the URL that the schema location must
  // have, not an ending of a file name.
  const Case targets[] = {
      {"a target by Secure FTP", sftpConnection(), "sftp://127.0.0.1/"},
      {"a target by FTP", ftpConnection(servers->ftpPort),
       "ftp://127.0.0.1:"},
  };
  for (const Case& c : targets) {
    SCOPED_TRACE(c.name);
    // Document and schema are both removed, so neither can be left over from the previous
    // connection.
    unlink(target.c_str());
    unlink((target + ".xsd").c_str());
    std::string output;
    // The keys are id and then customer, the order in which the python rows are sorted. Ids are
    // compared as text, so "10" comes before "9".
    const std::string task =
        c.connection + "/INFILE " + packed + " XML\n/KEYS id, customer\n" +
        "/DYNAMICLAYOUT S XML EXPORT SCHEMA COMPRESSED VALUE id ALIAS id, customer ALIAS customer\n"
        "/OUTFILE " + target + " SERVERCONNECTION box OVERWRITE XML /REFORMAT LAYOUT S\n/END\n";
    EXPECT_EQ(servers->runTalvane(program(), task, output), 0) << output;
    const std::string written = RemoteServers::read(target);
    // The FTP form lacks its port, which is added with a slash; the Secure FTP form is complete.
    // As the target path itself begins with a slash, the URL has two of them before the path.
    const std::string location = std::string(c.suffix) +
                                 (c.suffix[0] == 'f' ? servers->ftpPort + "/" : "") + target +
                                 ".xsd\"";
    EXPECT_NE(written.find("xsi:noNamespaceSchemaLocation=\"" + location), std::string::npos)
        << written.substr(0, 400);
    // Standard error goes into the pipe before standard output is dropped, so grep sees xmllint's
    // verdict. The line that reports success is filtered out, and anything left is an error.
    EXPECT_EQ(shell("xmllint --noout --schema '" + target + ".xsd' '" + target +
                    "' 2>&1 >/dev/null | grep -v ' validates$'"),
              "");
    // The layout's values follow one another under its root element, id then customer.
    EXPECT_EQ(shell("python3 -c \"import xml.etree.ElementTree as E\n"
                    "v = [e.text for e in E.parse('" + target + "').getroot()]\n"
                    "for i in range(0, len(v), 2): print(v[i] + '|' + v[i + 1])\""),
              want);
  }
}

// A gzip or bzip2 file on a server is read and written through the connection as on a local
// disk: the compressed bytes cross the connection, the records are the uncompressed ones. The
// server's folder is hidden from the command program, so nothing is read or written there
// but through the server.
TEST_F(RemoteFilesTest, ReadsAndWritesCompressedFilesThroughTheConnection) {
  const std::string served = servers->home + "/served";
  mkdir(served.c_str(), 0755);
  chown(served.c_str(), servers->uid, servers->gid);
  // The name is taken relative to the home, so it can lead into the folder, which therefore has to
  // exist by now.
  makeLines("served/packed.txt", 50000, 11);
  const std::string plain = served + "/packed.txt";
  shell("gzip -c '" + plain + "' > '" + plain + ".gz'; bzip2 -c '" + plain + "' > '" + plain +
        ".bz2'");
  chown((plain + ".gz").c_str(), servers->uid, servers->gid);
  chown((plain + ".bz2").c_str(), servers->uid, servers->gid);
  // The expected text comes from the plain file. It is compared with the target after unpacking,
  // so the compressed bytes themselves may differ from those of the tools.
  const std::string expected = sortedLocally("served/packed.txt");
  struct Case {
    const char* name;
    std::string connection;
    const char* source;
    const char* kind;
    const char* tester;
  };
  const Case cases[] = {
      {"gzip by Secure FTP", sftpConnection(), ".gz", "GZIP", "gzip"},
      {"bzip2 by Secure FTP", sftpConnection(), ".bz2", "BZIP2", "bzip2"},
      {"gzip by FTP", ftpConnection(servers->ftpPort), ".gz", "GZIP", "gzip"},
      {"bzip2 by FTP", ftpConnection(servers->ftpPort), ".bz2", "BZIP2", "bzip2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = served + "/packed.sorted";
    unlink(target.c_str());
    std::string output;
    // The source is only called COMPRESSED and its kind has to be found out, while the target must
    // name the kind to write.
    const std::string task = c.connection + "/INFILE " + plain + c.source +
                             " SERVERCONNECTION box STREAM LF COMPRESSED\n/KEYS 1 CHARACTER 8\n" +
                             "/OUTFILE " + target + " SERVERCONNECTION box OVERWRITE STREAM LF " +
                             "COMPRESSED " + c.kind + "\n/END\n";
    // The last argument is the folder to hide from the program. An empty environment argument has
    // to stand before it.
    EXPECT_EQ(servers->runTalvane(program(), task, output, "", served), 0) << output;
    const std::string tester = std::string(c.tester);
    // The tool's own check must succeed for "sound" to be printed, and a complaint would show in
    // the text since standard error is joined in.
    EXPECT_EQ(shell(tester + " -t '" + target + "' 2>&1 && echo sound"), "sound\n");
    const std::string written = shell(tester + " -dc '" + target + "' 2>/dev/null");
    // The sizes are compared first, as a short hint on failure. The contents are compared as a
    // truth value, which keeps a failure from printing megabytes of text.
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

// A source on a server that names its fields in a header record: the names record is read
// through the connection (uncompressed from a gzip file too), and the records after it are data.
TEST_F(RemoteFilesTest, ReadsTheNamesRecordOfASourceThroughTheConnection) {
  // Blanks surround two of the names, yet the task refers to plain A and C, so the names must be
  // trimmed when they are read.
  std::string data = " A , B ,C\n";
  std::string want;
  for (int i = 0; i < 2000; ++i) {
    // Counting from 10000 gives every number five digits. The first record x10000,y10000,z10000 is
    // written as z10000,x10000, and /COPY keeps the input order.
    const std::string n = std::to_string(10000 + i);
    data += "x" + n + ",y" + n + ",z" + n + "\n";
    want += "z" + n + ",x" + n + "\n";
  }
  servers->writeUserFile("named.csv", data, 0644);
  const std::string plain = servers->home + "/named.csv";
  shell("gzip -c '" + plain + "' > '" + plain + ".gz'");
  chown((plain + ".gz").c_str(), servers->uid, servers->gid);
  struct Case {
    const char* name;
    std::string connection;
    const char* source;
  };
  const Case cases[] = {
      {"sftp", sftpConnection(), " STREAM LF"},
      {"sftp gzip", sftpConnection(), ".gz STREAM LF COMPRESSED"},
      {"ftp", ftpConnection(servers->ftpPort), " STREAM LF"},
      {"ftp gzip", ftpConnection(servers->ftpPort), ".gz STREAM LF COMPRESSED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = servers->home + "/named.out";
    unlink(target.c_str());
    std::string output;
    // The reformat asks for C before A and leaves out B. The output can be right only if the names
    // were matched to their columns and the header record was not taken as data.
    EXPECT_EQ(servers->runTalvane(program(),
                                  c.connection +
                                      "/HEADER hdr 1 RECORDS NAMESRECORD 1 LAYOUT names\n"
                                      "/INFILE " + plain + c.source +
                                      " SERVERCONNECTION box FIELDSEPARATOR ',' HEADER hdr "
                                      "LAYOUT names\n/COPY\n/OUTFILE " + target +
                                      " OVERWRITE STREAM LF \",\"\n/REFORMAT C, A\n/END\n",
                                  output),
              0)
        << output;
    EXPECT_EQ(RemoteServers::read(target), want);
  }
}

// Without its driver library a connection cannot be made: 2906 for FTP, 2772 for Secure FTP.
TEST_F(RemoteFilesTest, ReportsAMissingDriverLibrary) {
  makeLines("driverless.txt", 10, 8);
  // The libraries stay where they are. This folder is only hidden from the program during the run,
  // so other tests still find their drivers.
  const std::string drivers = std::string(TALVANE_BINARY_DIR) + "/drivers";
  struct Case {
    std::string connection;
    const char* mnemonic;
    const char* library;
  };
  const Case cases[] = {{ftpConnection(servers->ftpPort), "FTPLLFD", "libRORizEzuruz_64.so"},
                        {sftpConnection(), "SFTPLBLF", "libRAVovizuZudide_64.so"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    std::string output;
    EXPECT_EQ(servers->runTalvane(program(),
                                  sortTask(c.connection, servers->home + "/driverless.txt",
                                           servers->home + "/driverless.out"),
                                  output, "", drivers),
              2)
        << output;
    EXPECT_TRUE(hasMessage(output, c.mnemonic)) << output;
    // The message must name the library that could not be loaded, which differs between the two
    // protocols.
    EXPECT_NE(output.find(c.library), std::string::npos) << output;
  }
}

TEST_F(RemoteFilesTest, NamesAnUndefinedConnectionOncePerReference) {
  std::string output;
  // The task holds no connection statement at all, and its source and its target both refer to the
  // unknown name.
  const std::string task = "/INFILE " + servers->home +
                           "/a SERVERCONNECTION nosuch STREAM LF\n/KEYS 1 CHARACTER 1\n"
                           "/OUTFILE out SERVERCONNECTION nosuch STREAM LF\n/END\n";
  EXPECT_EQ(servers->runTalvane(program(), task, output), 2) << output;
  // At least one message is required, and two are the limit, one for each reference. A higher
  // count would mean that a reference was reported repeatedly.
  EXPECT_GE(occurrences(output, "(SVRCONND)"), 1) << output;
  EXPECT_LE(occurrences(output, "(SVRCONND)"), 2) << output;
}

TEST_F(RemoteFilesTest, RefusesAServerWhoseHostKeyChangedAndReadsNothing) {
  makeLines("rekey.txt", 100, 5);
  const std::string target = servers->home + "/rekeyed";
  const std::string task = sortTask(sftpConnection(), servers->home + "/rekey.txt", target);
  std::string output;
  // This run records the server's present key, so that the change below has something to conflict
  // with. It may end with 1 if the key is new.
  ASSERT_LE(servers->runTalvane(program(), task, output), 1) << output;
  // The target of the first run is removed, so its absence at the end shows that the refused run
  // wrote nothing.
  unlink(target.c_str());
  servers->rekey();
  EXPECT_EQ(servers->runTalvane(program(), task, output), 2) << output;
  EXPECT_TRUE(hasMessage(output, "SFTPPBKM")) << output;
  // The statistics line would appear if the sort had read its input, so the refusal must come
  // before that.
  EXPECT_EQ(output.find("Records read:"), std::string::npos) << output;
  struct stat status {};
  EXPECT_NE(stat(target.c_str(), &status), 0);
  // The file still holds the old key. Left there, it would make the following Secure FTP runs be
  // refused as well.
  shell("rm -f '" + servers->home + "/.talvane/tlv_known_hosts'");
}

// Without a place for the known-hosts file the server is refused at once (2797); the driver is
// never asked about a file that has no name.
TEST_F(RemoteFilesTest, RefusesTheServerWhenTheKnownHostsFileCannotBeHad) {
  makeLines("nohosts.txt", 10, 9);
  shell("rm -rf '" + servers->home + "/.talvane'");
  // The directory for the known hosts was just removed, and without write permission on the home
  // the program, which runs as the user, cannot make it again.
  chmod(servers->home.c_str(), 0555);
  std::string output;
  const int rc = servers->runTalvane(
      program(), sortTask(sftpConnection(), servers->home + "/nohosts.txt", "/tmp/unused.out"),
      output);
  // The permissions come back before anything is checked, so a failed check cannot leave the home
  // closed to the tests that follow.
  chmod(servers->home.c_str(), 0755);
  EXPECT_EQ(rc, 2) << output;
  EXPECT_TRUE(hasMessage(output, "SFTPRRFF")) << output;
}

// Nothing the client writes (message log, job log, trace, known hosts, key sets) holds a
// password or pass phrase in clear.
TEST_F(RemoteFilesTest, WritesNoSecretInClear) {
  makeLines("secret.txt", 1000, 6);
  const std::string trace = servers->home + "/trace";
  mkdir(trace.c_str(), 0755);
  chown(trace.c_str(), servers->uid, servers->gid);
  // The job log and full tracing are switched on so that as much as possible gets written. The
  // trace goes below the home, which is searched at the end.
  const std::string environment =
      "TLVJobLogFormat=1 TLVTraceDirectory='" + trace + "' TLV_TRACE_ALL=1";
  std::string log;
  std::string output;
  // Both protocols run with the right password and with a wrong one, because a failed logon takes
  // other paths and writes other messages. The exit statuses do not matter here.
  for (const std::string& connection :
       {sftpConnection(), ftpConnection(servers->ftpPort), sftpConnection("\"wrong-pass-77\""),
        ftpConnection(servers->ftpPort, "wrong-pass-78")}) {
    servers->runTalvane(program(),
                        sortTask(connection, servers->home + "/secret.txt", servers->home + "/s.out"),
                        output, environment);
    // The output of all four runs is collected, since the search below is made once at the end.
    log += output;
  }
  RemoteServers::write(servers->dir + "/message.log", log, 0600);
  // The words are searched as fixed strings, and binary files are read as text so that none is
  // passed over. Only file names are listed, so a failure shows where a password lies without
  // printing it. The pass phrase of the key set test is among the words.
  const std::string found = shell("grep -rlaF -e '" + servers->password +
                                  "' -e wrong-pass-77 -e wrong-pass-78 -e pp-secret-42 '" +
                                  servers->home + "' '" + servers->dir + "/message.log' 2>/dev/null");
  EXPECT_EQ(found, "");
}

}  // namespace TALVANE_UNITY_ID
