// The receiving peer of cmBase.sendFile, for the tests and the benchmark: registers a service with
// the stand-in's agent, writes "ready" to standard output, accepts one connection and runs the
// receiving side of the transfer.
//   sendfile_receiver <service> <answer> <output file or -> [remote output] [challenge length]
// It sends a challenge (of the given length, 16 by default), checks the digest of the shared
// secret and the challenge, reads the announcement and sends the answer; with the answer 0 it
// reads the announced number of raw bytes into the output file ("-": counts them only). With a
// remote output text it then sends the text as one record (none for an empty text) and closes.
// It prints "digest ok|bad", "announce <record>", "received <n>" and, when the answer refused,
// "after refusal <n>" (the bytes that still came), and exits with 0.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/jni/cmsendfile.h"
#include "bridge/runtime/ms_sha.h"
#include "bridge/tesscomm/tesscomm.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sendfile_receiver <service> <answer> <output> [remote output] [challenge length]\n");
    return 2;
  }
  const char* service = argv[1];
  std::string answer = argv[2];
  std::string output = argv[3];
  bool remote = argc > 4;
  std::string remoteText = remote ? argv[4] : "";
  int challengeLength = argc > 5 ? std::atoi(argv[5]) : 16;
  int listening = CM_NOHANDLE, handle = CM_NOHANDLE;
  if (int code = cm_ap_register_str(service, CM_KIND_REUSABLE, "receiver", &listening)) {
    std::printf("register failed %d\n", code);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  if (int code = cm_ap_accept(listening, 60000, &handle)) {
    std::printf("accept failed %d\n", code);
    return 1;
  }
  std::string challenge;
  for (int i = 0; i < challengeLength; ++i) challenge += static_cast<char>('0' + (i * 7) % 10);
  cm_send_rec(handle, challenge.data(), static_cast<int>(challenge.size()), nullptr);
  unsigned char digest[20], want[20];
  int length = 0;
  cm_recv_rec(handle, digest, 20, &length);
  std::string joined = std::string(tessjni::kSendFileSecret) + challenge;
  ms_sha_pi(static_cast<int>(joined.size()), reinterpret_cast<const unsigned char*>(joined.data()), want);
  std::printf("digest %s\n", length == 20 && std::memcmp(digest, want, 20) == 0 ? "ok" : "bad");
  std::vector<char> record(1025);
  cm_recv_rec(handle, record.data(), 1024, &length);
  std::string announcement(record.data(), static_cast<size_t>(length));
  std::printf("announce %s\n", announcement.c_str());
  cm_send_rec(handle, answer.c_str(), static_cast<int>(answer.size()), nullptr);
  int socket = -1;
  cm_pkg_socket(handle, &socket);
  std::vector<char> block(1 << 20);
  if (answer == "0") {
    long long size = std::atoll(announcement.c_str() + announcement.find(';', announcement.find(';') + 1) + 1);
    FILE* out = output == "-" ? nullptr : std::fopen(output.c_str(), "wb");
    long long got = 0;
    while (got < size) {
      ssize_t n = ::read(socket, block.data(), static_cast<size_t>(std::min<long long>(size - got, block.size())));
      if (n <= 0) break;
      if (out) std::fwrite(block.data(), 1, static_cast<size_t>(n), out);
      got += n;
    }
    if (out) std::fclose(out);
    std::printf("received %lld\n", got);
    if (remote) {
      if (!remoteText.empty()) cm_send_rec(handle, remoteText.data(), static_cast<int>(remoteText.size()), nullptr);
    }
  } else {
    // Whatever still comes before the sender closes.
    long long extra = 0;
    ::shutdown(socket, SHUT_WR);
    for (;;) {
      ssize_t n = ::read(socket, block.data(), block.size());
      if (n <= 0) break;
      extra += n;
    }
    std::printf("after refusal %lld\n", extra);
  }
  std::fflush(stdout);
  cm_closesocket(handle);
  cm_closesocket(listening);
  return 0;
}
