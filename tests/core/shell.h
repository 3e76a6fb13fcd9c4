// Runs a command line through the shell, as a user at a terminal would, and returns its standard
// output and exit status (-1 when it did not exit normally). Redirections in the line decide
// where standard error goes.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qelvo::test {

struct ShellRun {
  int status = -1;
  std::string out;
};

inline ShellRun RunShell(const std::string& command_line) {
  ShellRun r;
  FILE* p = ::popen(command_line.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace qelvo::test
