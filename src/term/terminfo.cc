#include "term/terminfo.h"

#include <term.h>

#include <string_view>

namespace notix {
namespace {

// terminfo strings may carry padding ($<5>) that only tputs understands;
// terminals that need padding are long gone.
std::string WithoutPadding(std::string_view cap) {
  std::string out;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      std::size_t end = cap.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(cap[i]);
  }
  return out;
}

}  // namespace

bool SetUpTerminfo(const char* termName, int fd) {
  // One entry at a time: the previous one is not needed any more.
  if (cur_term != nullptr) del_curterm(cur_term);
  int error = 0;
  return setupterm(termName, fd, &error) == 0;  // OK
}

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return WithoutPadding(value);
}

bool TerminfoFlag(const char* name) { return tigetflag(name) > 0; }

int TerminfoNumber(const char* name) {
  int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

std::string ExpandCap(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return "";
  const char* expanded = tiparm(cap.c_str(), p1, p2);
  return expanded == nullptr ? "" : WithoutPadding(expanded);
}

}  // namespace notix
