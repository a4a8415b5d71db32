#pragma once
// What a process holds in memory, as the kernel counts it in /proc.

#include <sys/types.h>

#include <string>
#include <string_view>

// Resident and proportional set sizes in mebibytes, and the peak resident size since the
// process started or since `reset_peak_of_this_process`. All zero for a process not found.
struct Memory {
    double rss = 0;
    double pss = 0;
    double peak_rss = 0;
};

Memory memory_of(pid_t pid);

void reset_peak_of_this_process();

// A process below this one whose name starts with `name` (the kernel keeps 15 characters of
// it), also through a sandbox in between; 0 if there is none.
pid_t descendant_named(std::string_view name);

// This process and every process below it, summed.
Memory memory_of_tree();

// "RSS 150.2 MiB, PSS 77.9 MiB"
std::string describe(const Memory& memory);
