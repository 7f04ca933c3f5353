// The parts of process.h that are the same on every system: the error codes
// and how a command tail splits into arguments.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/process.h"

namespace bindery {

int ExecCodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return exec_code::kNotFound;
    case ENOTDIR: return exec_code::kPathNotFound;
    case EACCES: return exec_code::kAccessDenied;
    case ENOMEM:
    case E2BIG: return exec_code::kNoMemory;
    case ENOEXEC: return exec_code::kBadFormat;
    default: return exec_code::kAccessDenied;
  }
}

std::vector<std::string> SplitArguments(const std::string& tail) {
  std::vector<std::string> out;
  std::string current;
  bool in_argument = false;  // "" is an argument too, though it holds nothing
  bool quoted = false;
  for (char c : tail) {
    if (c == '"') {
      quoted = !quoted;
      in_argument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_argument) out.push_back(std::move(current));
      current.clear();
      in_argument = false;
    } else {
      current.push_back(c);
      in_argument = true;
    }
  }
  // A quote left open runs to the end of the line.
  if (in_argument) out.push_back(std::move(current));
  return out;
}

}  // namespace bindery
