#include "process_memory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The sizes in a /proc file of "Name:   1234 kB" lines, in mebibytes; other lines are skipped.
std::map<std::string, double> sizes_in(const std::string& path) {
    std::map<std::string, double> sizes;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name, unit;
        double kib;
        if (fields >> name >> kib >> unit && unit == "kB") sizes[name] = kib / 1024;
    }
    return sizes;
}

}  // namespace

Memory memory_of(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    auto rollup = sizes_in(proc + "/smaps_rollup");
    auto status = sizes_in(proc + "/status");
    return {rollup["Rss:"], rollup["Pss:"], status["VmHWM:"]};
}

void reset_peak_of_this_process() { std::ofstream("/proc/self/clear_refs") << "5"; }

namespace {

struct ProcessTable {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
};

ProcessTable process_table() {
    ProcessTable table;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and brackets, so it ends at the
        // last ")".
        auto open = line.find('(');
        auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        table.parents[pid] = parent;
        table.names[pid] = line.substr(open + 1, close - open - 1);
    }
    return table;
}

bool below_this_process(const ProcessTable& table, pid_t pid) {
    for (auto up = table.parents.find(pid); up != table.parents.end() && up->second > 1;
         up = table.parents.find(up->second))
        if (up->second == getpid()) return true;
    return false;
}

}  // namespace

pid_t descendant_named(std::string_view name) {
    const ProcessTable table = process_table();
    for (const auto& [pid, process_name] : table.names)
        if (process_name.starts_with(name) && below_this_process(table, pid)) return pid;
    return 0;
}

Memory memory_of_tree() {
    const ProcessTable table = process_table();
    Memory sum = memory_of(getpid());
    for (const auto& entry : table.names) {
        if (!below_this_process(table, entry.first)) continue;
        Memory one = memory_of(entry.first);
        sum.rss += one.rss;
        sum.pss += one.pss;
        sum.peak_rss += one.peak_rss;
    }
    return sum;
}

std::string describe(const Memory& memory) {
    std::ostringstream text;
    text.precision(1);
    text << std::fixed << "RSS " << memory.rss << " MiB, PSS " << memory.pss << " MiB";
    return text.str();
}
