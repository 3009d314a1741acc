// The servers of the remote-file tests: an sshd on port 22 and two vsftpd (passive, and with
// passive mode off) on 127.0.0.1, for a throwaway user with a temporary home and a random
// password (data/servers.sh). The test process first moves into a network namespace of its
// own, so port 22 is its own and parallel test processes do not meet. Client-side work runs as
// the throwaway user (runAsUser, runTalvane), so ~/.talvane is that user's.
//
// Servers stop and the user is removed when the object goes; a machine that cannot run them
// (no root, no daemons) leaves skipReason set.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class RemoteServers {
 public:
  // scriptDirectory: the folder of servers.sh.
  explicit RemoteServers(const std::string& scriptDirectory) : script_(scriptDirectory + "/servers.sh") {
    if (geteuid() != 0) {
      skipReason = "the servers need root (useradd, port 22)";
      return;
    }
    if (!ownNetwork()) {
      skipReason = "no network namespace of its own: " + std::string(std::strerror(errno));
      return;
    }
    char pattern[] = "/tmp/talvane-remote-servers.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      skipReason = "no temporary folder";
      return;
    }
    dir = pattern;
    const int status = std::system(("bash '" + script_ + "' start '" + dir + "' > '" + dir +
                                    "/start.log' 2>&1").c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      skipReason = WIFEXITED(status) && WEXITSTATUS(status) == 77
                       ? "the servers cannot run here: " + read(dir + "/start.log")
                       : "";
      failure = skipReason.empty() ? "servers did not start: " + read(dir + "/start.log") : "";
      return;
    }
    user = line(dir + "/user");
    password = line(dir + "/password");
    home = line(dir + "/home");
    ftpPort = line(dir + "/ftp_port");
    ftpActivePort = line(dir + "/ftp_active_port");
    const passwd* entry = getpwnam(user.c_str());
    if (entry != nullptr) {
      uid = entry->pw_uid;
      gid = entry->pw_gid;
    }
    started = true;
  }
  RemoteServers(const RemoteServers&) = delete;
  RemoteServers& operator=(const RemoteServers&) = delete;
  ~RemoteServers() {
    if (!dir.empty()) {
      std::system(("bash '" + script_ + "' stop '" + dir + "' > /dev/null 2>&1").c_str());
      std::system(("rm -rf '" + dir + "'").c_str());
    }
  }

  // The sshd again with a new host key.
  void rekey() {
    std::system(("bash '" + script_ + "' rekey '" + dir + "' >> '" + dir + "/start.log' 2>&1")
                    .c_str());
  }

  // Runs body in a child process as the throwaway user (HOME its home); its text comes back.
  // prelude runs in the child first, still as root; a text it answers ends the child with it.
  std::string runAsUser(const std::function<std::string()>& body,
                        const std::function<std::string()>& prelude = nullptr) const {
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      std::string answer = prelude ? prelude() : std::string();
      if (!answer.empty()) {
        // the prelude failed: its text is the answer
      } else if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
          setresuid(uid, uid, uid) != 0) {
        answer = "cannot become the user";
      } else {
        setenv("HOME", home.c_str(), 1);
        answer = body();
      }
      size_t written = 0;
      while (written < answer.size()) {
        const ssize_t n = ::write(channel[1], answer.data() + written, answer.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
      }
      _exit(0);
    }
    close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
      if (n <= 0) break;
      answer.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return answer;
  }

  // Runs the command program as the throwaway user in its home with the task on standard
  // input; extraEnvironment is "NAME=value" words. Output is standard output and error. With
  // hiddenFolder the program sees an empty folder there (a mount namespace of its own).
  int runTalvane(const std::string& program, const std::string& task, std::string& output,
                 const std::string& extraEnvironment = "",
                 const std::string& hiddenFolder = "") const {
    const std::string taskFile = home + "/task." + std::to_string(++runs_) + ".txt";
    write(taskFile, task, 0600);
    chown(taskFile.c_str(), uid, gid);
    const std::string outputFile = dir + "/talvane.out";
    std::string command = "setpriv --reuid=" + user + " --regid=" + std::to_string(gid) +
                          " --clear-groups env HOME='" + home + "' " + extraEnvironment + " '" +
                          program + "'";
    if (!hiddenFolder.empty()) {
      command = "unshare --mount --propagation private sh -c \"mount -t tmpfs tmpfs '" +
                hiddenFolder + "' && exec " + command + "\"";
    }
    command = "cd '" + home + "' && " + command + " < '" + taskFile + "' > '" + outputFile +
              "' 2>&1";
    const int status = std::system(command.c_str());
    output = read(outputFile);
    unlink(taskFile.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A file of the user's home, owned by the user.
  void writeUserFile(const std::string& name, const std::string& contents, mode_t mode) const {
    write(home + "/" + name, contents, mode);
    chown((home + "/" + name).c_str(), uid, gid);
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void write(const std::string& path, const std::string& contents, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return;
    size_t written = 0;
    while (written < contents.size()) {
      const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    fchmod(fd, mode);
    close(fd);
  }

  // The process's own network namespace with its loopback up (once per process).
  static bool ownNetwork() {
    static int done = -1;
    if (done >= 0) return done == 1;
    done = 0;
    if (unshare(CLONE_NEWNET) != 0) return false;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    done = up ? 1 : 0;
    return up;
  }


  std::string skipReason;  // set when the machine cannot run the servers
  std::string failure;     // set when they should have started and did not
  bool started = false;
  std::string dir;
  std::string user;
  std::string password;
  std::string home;
  std::string ftpPort;
  std::string ftpActivePort;
  uid_t uid = 0;
  gid_t gid = 0;

 private:
  static std::string line(const std::string& path) {
    std::string text = read(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  std::string script_;
  mutable int runs_ = 0;
};
