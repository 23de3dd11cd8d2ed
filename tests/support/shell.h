#pragma once
// Runs a shell command and returns what it printed on stdout (add 2>&1 to
// the command for stderr too).

#include <string>

namespace qxtest {

// status, when given, receives the command's exit code (-1 when it did not exit).
std::string Shell(const std::string& command, int* status = nullptr);

}  // namespace qxtest
