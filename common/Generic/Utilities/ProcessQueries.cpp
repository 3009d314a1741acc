// Process and host queries: thin forwards to sysconf, sched_getaffinity and pthread_self, and the
// reading of a control group's CPU quota.
#include "common/Generic/Utilities/ProcessQueries.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads a small text file whole into `text`; false when it cannot be opened or is empty.
bool readSmallFile(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return false;
  text.clear();
  char buffer[512];
  size_t length = 0;
  while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, length);
  std::fclose(file);
  return !text.empty();
}

// Reads a whole positive number at the start of `text` (after blanks); 0 when there is none.
long long leadingNumber(const char* text, const char** end) {
  char* stop = nullptr;
  const long long value = std::strtoll(text, &stop, 10);
  if (end != nullptr) *end = stop;
  return stop != text && value > 0 ? value : 0;
}

// Processors a quota over a period grants, rounded up; 0 for no quota.
long quotaProcessors(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<long>((quota + period - 1) / period);
}

// The quota of one group's folder of the unified hierarchy ("max 100000" or "150000 100000").
long unifiedQuota(const std::string& folder) {
  std::string text;
  if (!readSmallFile(folder + "/cpu.max", text)) return 0;
  const char* rest = nullptr;
  const long long quota = leadingNumber(text.c_str(), &rest);
  return quota > 0 ? quotaProcessors(quota, leadingNumber(rest, nullptr)) : 0;
}

// The quota of one group's folder of the cpu controller (cfs quota -1 for none).
long controllerQuota(const std::string& folder) {
  std::string quota, period;
  if (!readSmallFile(folder + "/cpu.cfs_quota_us", quota)) return 0;
  const long long microseconds = leadingNumber(quota.c_str(), nullptr);
  // -1: no quota, and the period is not read.
  if (microseconds <= 0 || !readSmallFile(folder + "/cpu.cfs_period_us", period)) return 0;
  return quotaProcessors(microseconds, leadingNumber(period.c_str(), nullptr));
}

// The smallest quota from `path`'s group up to the hierarchy's root at `mount`; 0 for none.
long smallestQuotaUpwards(const std::string& mount, std::string path, bool unified) {
  long smallest = 0;
  while (true) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    const std::string folder = mount + path;
    const long quota = unified ? unifiedQuota(folder) : controllerQuota(folder);
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) break;
    path.erase(slash);
  }
  return smallest;
}

// Whether the comma-separated controller list names the cpu controller.
bool namesCpuController(const std::string& controllers) {
  size_t start = 0;
  while (start <= controllers.size()) {
    size_t comma = controllers.find(',', start);
    if (comma == std::string::npos) comma = controllers.size();
    if (controllers.compare(start, comma - start, "cpu") == 0) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

long get_online_processor_count() { return sysconf(_SC_NPROCESSORS_ONLN); }

long get_permitted_processor_count() {
  cpu_set_t permitted;
  CPU_ZERO(&permitted);
  if (sched_getaffinity(0, sizeof permitted, &permitted) != 0) return get_online_processor_count();
  const long processors = CPU_COUNT(&permitted);
  std::string membership;
  if (!readSmallFile("/proc/self/cgroup", membership)) return processors;
  const long granted = get_cgroup_quota_processors("/sys/fs/cgroup", membership.c_str());
  return granted > 0 && granted < processors ? granted : processors;
}

long get_cgroup_quota_processors(const char* root, const char* membership) {
  const std::string mount(root);
  const std::string text(membership);
  long smallest = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // "id:controllers:path"; the unified hierarchy's line has no controllers.
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    long quota = 0;
    if (controllers.empty()) {
      // Mounted alone at the root, or beside the controllers' own hierarchies ("unified").
      quota = smallestQuotaUpwards(mount, path, true);
      if (quota == 0) quota = smallestQuotaUpwards(mount + "/unified", path, true);
    } else if (namesCpuController(controllers)) {
      quota = smallestQuotaUpwards(mount + "/" + controllers, path, false);
      // The controller's own folder when it is mounted with others ("cpu,cpuacct"), else it is
      // the one just read.
      if (quota == 0 && controllers != "cpu") {
        quota = smallestQuotaUpwards(mount + "/cpu", path, false);
      }
    }
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
  }
  return smallest;
}

long get_clock_ticks_per_second() { return sysconf(_SC_CLK_TCK); }

uint64_t get_current_thread_id() { return static_cast<uint64_t>(pthread_self()); }

long user_cpu_ticks(long userTicks, long, long, long) { return userTicks; }

long get_platform_memory_reserve() { return 0; }
