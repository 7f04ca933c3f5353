#include "launch/program_entry.h"

#include "screen/keyboard.h"

namespace bindery {

bool IsProgramEntry(std::string_view text, LineKind kind) {
  return !IsRunLine(kind) && text.substr(0, kProgramMarker.size()) == kProgramMarker;
}

ProgramEntry ParseProgramEntry(std::string_view text) {
  ProgramEntry e;
  size_t i = kProgramMarker.size();
  for (int place = 0; place < 2; ++place) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '-') {
      const char option = i + 1 < text.size() ? char(UpperCase(uint8_t(text[i + 1]))) : '\0';
      if (option == 'P') e.no_pause = true;
      if (option == 'S') e.no_swap = true;
      i += 2;
    }
  }

  std::string_view command;
  const size_t colon = i < text.size() ? text.find(':', i) : std::string_view::npos;
  if (colon == std::string_view::npos) {
    e.malformed = true;
    // Name what can be read: the text after the options, up to a ']'.
    const std::string_view rest = i < text.size() ? text.substr(i) : std::string_view();
    command = rest.substr(0, rest.find(']'));
  } else {
    // The closing bracket is looked for from the second character of the
    // command on, so a command may itself begin with ']'.
    const size_t close = colon + 2 <= text.size() ? text.find(']', colon + 2) : std::string_view::npos;
    if (close == std::string_view::npos) {
      e.malformed = true;
      command = text.substr(colon + 1);
      command = command.substr(0, command.find(']'));
    } else {
      command = text.substr(colon + 1, close - colon - 1);
    }
  }

  const size_t space = command.find(' ');
  e.name = std::string(command.substr(0, space));
  if (space != std::string_view::npos) {
    const std::string_view params = command.substr(space + 1);
    const size_t first = params.find_first_not_of(' ');
    if (first != std::string_view::npos) e.parameters = std::string(params.substr(first));
  }
  e.upper_name = UpperCaseText(e.name);
  return e;
}

}  // namespace bindery
