#pragma once
// A broken rule ends the run the way a crash does, so that libFuzzer keeps the input that broke
// it and the corpus replay fails on it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korvena::fuzz {

inline void require(bool holds, const char* rule, std::string_view input) {
    if (holds) return;
    std::fprintf(stderr, "broken rule: %s\ninput: %.*s\n", rule, static_cast<int>(input.size()),
                 input.data());
    std::abort();
}

}  // namespace korvena::fuzz
