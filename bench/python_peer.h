// Runs a peer written in Python in its own process of Debian's interpreter (where its
// python3-* modules import) and reads the seconds the script prints; -1 when that fails.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace zvqr::bench {

inline double pythonPeerSeconds(const char* script, const std::string& args) {
  const char* python = "/usr/bin/python3";
  if (FILE* probe = std::fopen(python, "r")) std::fclose(probe);
  else return -1;
  std::string quoted;
  for (const char* c = script; *c; ++c) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
  const std::string cmd = std::string(python) + " -c '" + quoted + "' " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  pclose(p);
  return seconds;
}

// One manually timed iteration of the peer: its seconds, `items` per iteration, or a skip when
// the interpreter or its modules are missing.
inline void runPythonPeer(benchmark::State& state, const char* script, const std::string& args,
                          const std::string& label, int64_t items) {
  state.SetLabel(label);
  for (auto _ : state) {
    const double seconds = pythonPeerSeconds(script, args);
    if (seconds <= 0) {
      state.SkipWithError("the Python peer is not available");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace zvqr::bench
