// A scripted stand-in of a mainframe's FTP server (data/mainframe_standin.py, over pyftpdlib)
// on a free port of 127.0.0.1, serving a temporary folder whose files are its data sets and
// logging every command it gets. The user is jsmith with the password secret9. A machine without
// python3-pyftpdlib leaves skipReason set.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/RemoteFileAccess/tests/RemoteServers.h"

class MainframeStandIn {
 public:
  // scriptDirectory holds mainframe_standin.py; dataSets are (data set name, contents) pairs
  // put into the served folder before the server starts.
  MainframeStandIn(const std::string& scriptDirectory,
                   const std::vector<std::pair<std::string, std::string>>& dataSets) {
    if (access("/usr/bin/python3", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0) {
      skipReason = "no python3-pyftpdlib";
      return;
    }
    if (geteuid() == 0) RemoteServers::ownNetwork();  // where the other servers' tests are
    char pattern[] = "/tmp/talvane-mainframe.XXXXXX";
    root = mkdtemp(pattern);
    for (const auto& [name, contents] : dataSets) RemoteServers::write(root + "/" + name, contents, 0644);
    log = root + "/commands.log";
    const std::string script = scriptDirectory + "/mainframe_standin.py";
    const std::string portFile = root + "/port";
    pid_ = fork();
    if (pid_ == 0) {
      // The program's own path as its name: with a bare "python3" the interpreter looks itself
      // up on PATH, where the tests' python3 (another installation) may come first.
      execl("/usr/bin/python3", "/usr/bin/python3", script.c_str(), root.c_str(),
            portFile.c_str(), log.c_str(), "jsmith", "secret9", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100 && access(portFile.c_str(), F_OK) != 0; ++i) usleep(100000);
    port = RemoteServers::read(portFile);
  }
  ~MainframeStandIn() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
  }
  MainframeStandIn(const MainframeStandIn&) = delete;
  MainframeStandIn& operator=(const MainframeStandIn&) = delete;

  // The commands logged so far, a line each.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    const std::string text = RemoteServers::read(log);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }

  // The index of the first line equal to line from index from on; -1 when there is none.
  static int indexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
      if (lines[static_cast<size_t>(i)] == line) return i;
    }
    return -1;
  }

  std::string root;
  std::string port;
  std::string log;
  std::string skipReason;

 private:
  pid_t pid_ = -1;
};
