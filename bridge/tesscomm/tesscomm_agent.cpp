// The stand-in's agent: keeps the table of services registered on this host (name -> port and
// kind) and answers lookups. Listens on 127.0.0.1 at the port given (0: any free one); writes
// the port it listens on to the file given, then serves until it is killed. A request to shut a
// module's port ("SHUTPORT STREAM|DGRAM <port> HARD") is answered "OK" and, when a request file
// is given, appended to it as a line with the time in milliseconds: "<ms> <request>". The agent
// shuts nothing: the tests read the file. Datagrams that reach the agent's port (UDP, the same
// number) are handed on to the datagram port registered as "vhlogudp", the central logger's, and
// dropped while none is registered.
//   tesscomm_agent <port> <port file> [request file]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "bridge/tesscomm/cmwire.h"

namespace {
std::mutex tableLock;
std::map<std::string, std::pair<int, int>> services;  // name -> port, kind
const char* requestFile = nullptr;

void serve(int fd) {
  std::string text;
  if (!cmwire::readText(fd, text) || !cmwire::writeText(fd, "CM1 0 cmagent")) {
    ::close(fd);
    return;
  }
  while (cmwire::readText(fd, text)) {
    std::istringstream in(text);
    std::string verb, name;
    in >> verb >> name;
    std::string answer = "ERR";
    std::lock_guard<std::mutex> hold(tableLock);
    if (verb == "REG") {
      int port = 0, kind = 0;
      in >> port >> kind;
      services[name] = {port, kind};
      answer = "OK";
    } else if (verb == "UNREG") {
      services.erase(name);
      answer = "OK";
    } else if (verb == "SHUTPORT") {
      if (requestFile) {
        std::string request(text.c_str());  // the request carries its terminating zero
        long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
        if (FILE* f = std::fopen(requestFile, "a")) {
          std::fprintf(f, "%lld %s\n", ms, request.c_str());
          std::fclose(f);
        }
      }
      answer = "OK";
    } else if (verb == "LOOKUP") {
      auto it = services.find(name);
      answer = it == services.end() ? "NONE"
                                    : "PORT " + std::to_string(it->second.first) + " " + std::to_string(it->second.second);
    }
    if (!cmwire::writeText(fd, answer)) break;
  }
  ::close(fd);
}
// Hands every datagram of the agent's port on to the central logger's datagram port.
void relayDatagrams(int udp) {
  char datagram[65536];
  for (;;) {
    ssize_t n = ::recv(udp, datagram, sizeof datagram, 0);
    if (n < 0) continue;
    int port = 0;
    {
      std::lock_guard<std::mutex> hold(tableLock);
      auto it = services.find("vhlogudp");
      if (it != services.end()) port = it->second.first;
    }
    if (port == 0) continue;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::sendto(udp, datagram, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tesscomm_agent <port> <port file>\n");
    return 2;
  }
  if (argc > 3) requestFile = argv[3];
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 64) != 0) {
    std::perror("tesscomm_agent");
    return 1;
  }
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (udp >= 0 && ::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) std::thread(relayDatagrams, udp).detach();
  std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "%d\n", ntohs(a.sin_port));
  std::fclose(f);
  std::rename(tmp.c_str(), argv[2]);
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::thread(serve, fd).detach();
  }
}
