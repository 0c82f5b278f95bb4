// Runs a program as a child process and collects what it printed.
//
// Tests use it wherever the behaviour under test ends the process (runtime
// errors, the debugger's stop protocol, signals) or is the whole program
// (end-to-end runs of huddlewick). The child gets its own stdin text; stdout
// and stderr are read concurrently so a chatty child never blocks on a full
// pipe. A child still running after the timeout is killed with SIGKILL.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
  int exitStatus = -1;   // exit code 0..255, or -1 when it died by a signal
  int signal = 0;        // the terminating signal, 0 when it exited
  bool timedOut = false; // killed after the timeout
  std::string out;       // everything written to stdout
  std::string err;       // everything written to stderr
};

// argv[0] is the program's path (searched on PATH when it has no slash).
// stdinText is written and then stdin is closed; nullptr leaves stdin closed
// from the start. The child runs in workDir when it is not empty.
ChildResult RunChild(const std::vector<std::string>& argv, const char* stdinText = nullptr,
                     double timeoutSeconds = 30.0, const std::string& workDir = "");

// Folder of the running test executable (the build's bin folder, where the
// project's other executables and the data folder are).
std::string TestBinDir();
