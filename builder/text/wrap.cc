#include "builder/text/wrap.h"

#include "book/book_image.h"
#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"

namespace bindery {
namespace {

// Builds one output line while tracking the colour in force.
class LineBuilder {
 public:
  explicit LineBuilder(char open) : open_(open) {
    if (open_) text_.push_back(open_);
  }
  void Append(char b) {
    if (IsColourCode(uint8_t(b))) open_ = CloserOf(b) ? b : 0;
    width_ += VisibleWidth(std::string_view(&b, 1));
    text_.push_back(b);
  }
  int width() const { return width_; }
  char open() const { return open_; }
  // Closes emphasis still open and drops a code pair left with nothing inside.
  std::string Finish() {
    if (open_) text_.push_back(CloserOf(open_));
    if (width_ == 0) return std::string();
    return text_;
  }

 private:
  std::string text_;
  char open_ = 0;
  int width_ = 0;
};

// An address cut in two cannot be typed or followed; it may run past the
// width instead (the reader scrolls sideways).
bool IsAddress(std::string_view word) {
  const std::string w = StripColourCodes(word);
  return w.find("://") != std::string::npos || w.find("mailto:") != std::string::npos ||
         w.find("www.") != std::string::npos;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, bool cut_addresses) {
  if (width < 1) width = 1;
  std::vector<std::string> lines;
  char open = 0;  // emphasis carried from line to line
  LineBuilder line(0);
  bool pending_space = false;

  auto end_line = [&] {
    open = line.open();
    lines.push_back(line.Finish());
    line = LineBuilder(open);
    pending_space = false;
  };

  size_t i = 0;
  while (i < text.size()) {
    char b = text[i];
    if (b == '\n') {
      end_line();
      ++i;
      continue;
    }
    if (b == ' ') {
      pending_space = line.width() > 0;
      ++i;
      continue;
    }
    // A word: up to the next space or forced break, codes included.
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    std::string_view word = text.substr(i, end - i);
    int word_width = VisibleWidth(word);
    int needed = word_width + (pending_space ? 1 : 0);
    if (line.width() > 0 && line.width() + needed > width) end_line();
    if (pending_space && line.width() > 0) line.Append(' ');
    pending_space = false;
    const bool whole = !cut_addresses && IsAddress(word);
    for (char w : word) {
      if (!whole && !IsColourCode(uint8_t(w)) && line.width() >= width) end_line();
      line.Append(w);
    }
    i = end;
  }
  std::string last = line.Finish();
  if (!last.empty() || lines.empty()) lines.push_back(last);
  return lines;
}

std::string CutAtWord(std::string_view s, size_t capacity) {
  if (s.size() <= capacity) return std::string(s);
  size_t cut = s.rfind(' ', capacity);
  if (cut == std::string_view::npos || cut < capacity / 4) return std::string(Trim(s.substr(0, capacity)));
  // A comma or colon left at the cut ends nothing.
  std::string_view kept = Trim(s.substr(0, cut));
  while (kept.size() > 1 && (kept.back() == ',' || kept.back() == ';' || kept.back() == ':')) kept.remove_suffix(1);
  return std::string(kept);
}

}  // namespace bindery
