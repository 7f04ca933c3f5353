#include "platform/posix/terminal_description.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

// term.h names every capability as a macro; none of them is used here.
#undef lines
#undef columns

namespace bindery {
namespace {

// A little-endian 16-bit number of a compiled entry, sign included (-1 and -2
// mark absent and cancelled capabilities).
int Short(std::string_view b, size_t at) { return int16_t(uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8)); }

int32_t Long(std::string_view b, size_t at) {
  return int32_t(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
                 uint32_t(uint8_t(b[at + 3])) << 24);
}

size_t Count(const char* const* names) {
  size_t n = 0;
  while (names[n] != nullptr) ++n;
  return n;
}

}  // namespace

std::string WithoutPadding(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t close = s.find('>', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

TerminalDescription::Lookup TerminalDescription::FromDatabase(const std::string& name, TerminalDescription* out) {
  int found = 0;
  // setupterm reports through `found` instead of printing or exiting. It
  // reads the entry and the window size, and changes nothing on the terminal.
  if (setupterm(name.c_str(), STDOUT_FILENO, &found) != OK)
    return found == 1 ? Lookup::kUnusable : Lookup::kMissing;
  TerminalDescription d;
  d.name_ = name;
  for (const char* const* cap = boolnames; *cap != nullptr; ++cap)
    if (tigetflag(*cap) > 0) d.flags_.insert(*cap);
  for (const char* const* cap = numnames; *cap != nullptr; ++cap) {
    const int n = tigetnum(*cap);
    if (n >= 0) d.numbers_[*cap] = n;
  }
  for (const char* const* cap = strnames; *cap != nullptr; ++cap) {
    const char* s = tigetstr(*cap);
    if (s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0') d.strings_[*cap] = WithoutPadding(s);
  }
  // Nothing of the library's stays in use: the description is ours now.
  del_curterm(cur_term);
  *out = std::move(d);
  return Lookup::kFound;
}

std::optional<TerminalDescription> TerminalDescription::FromCompiled(std::string_view e) {
  if (e.size() < 12) return std::nullopt;
  const int magic = Short(e, 0);
  if (magic != 0432 && magic != 01036) return std::nullopt;
  const size_t number_size = magic == 01036 ? 4 : 2;
  const int names = Short(e, 2), booleans = Short(e, 4), numbers = Short(e, 6), strings = Short(e, 8),
            table = Short(e, 10);
  if (names <= 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return std::nullopt;

  size_t at = 12;
  const size_t names_at = at;
  at += size_t(names);
  const size_t booleans_at = at;
  at += size_t(booleans);
  at += at % 2;  // the numbers start on an even byte
  const size_t numbers_at = at;
  at += size_t(numbers) * number_size;
  const size_t offsets_at = at;
  at += size_t(strings) * 2;
  const size_t table_at = at;
  at += size_t(table);
  if (at > e.size()) return std::nullopt;

  TerminalDescription d;
  const std::string_view all_names = e.substr(names_at, size_t(names));
  const size_t end = all_names.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  d.name_ = std::string(all_names.substr(0, std::min(end, all_names.find('|'))));

  // The standard capabilities come in the order the library lists them; an
  // entry from a newer tic may hold more than this library knows of.
  const size_t known_booleans = Count(boolnames), known_numbers = Count(numnames), known_strings = Count(strnames);
  for (size_t i = 0; i < size_t(booleans) && i < known_booleans; ++i)
    if (e[booleans_at + i] == 1) d.flags_.insert(boolnames[i]);
  for (size_t i = 0; i < size_t(numbers) && i < known_numbers; ++i) {
    const int32_t n = number_size == 4 ? Long(e, numbers_at + 4 * i) : Short(e, numbers_at + 2 * i);
    if (n >= 0) d.numbers_[numnames[i]] = int(n);
  }
  const std::string_view text = e.substr(table_at, size_t(table));
  for (size_t i = 0; i < size_t(strings) && i < known_strings; ++i) {
    const int offset = Short(e, offsets_at + 2 * i);
    if (offset < 0) continue;  // absent or cancelled
    if (size_t(offset) >= text.size()) return std::nullopt;
    const size_t stop = text.find('\0', size_t(offset));
    if (stop == std::string_view::npos) return std::nullopt;
    if (stop > size_t(offset)) d.strings_[strnames[i]] = WithoutPadding(text.substr(size_t(offset), stop - size_t(offset)));
  }
  return d;
}

std::string_view TerminalDescription::String(std::string_view cap) const {
  const auto it = strings_.find(cap);
  return it != strings_.end() ? std::string_view(it->second) : std::string_view();
}

int TerminalDescription::Number(std::string_view cap) const {
  const auto it = numbers_.find(cap);
  return it != numbers_.end() ? it->second : -1;
}

bool TerminalDescription::Flag(std::string_view cap) const { return flags_.count(cap) != 0; }

std::string TerminalDescription::Format(std::string_view cap, int p1, int p2) const {
  const auto it = strings_.find(cap);
  return it != strings_.end() ? FormatString(it->second, p1, p2) : std::string();
}

std::string TerminalDescription::FormatString(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  // tiparm needs no terminal set up: the string alone says what to do.
  const char* filled = tiparm(cap.c_str(), p1, p2);
  return filled != nullptr ? std::string(filled) : std::string();
}

}  // namespace bindery
