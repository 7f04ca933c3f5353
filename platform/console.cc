#include "platform/console.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "unicode/grapheme.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

namespace bindery {

namespace {

// Clusters of several code points, numbered as they are first shown. A book
// shows few distinct ones (a script's letters with their marks, some emoji),
// so the table stays small however long the book is read.
struct ClusterTable {
  std::vector<std::u32string> clusters{std::u32string()};
  std::unordered_map<std::u32string, uint32_t> numbers;

  uint32_t Number(const std::u32string& cps) {
    auto [it, added] = numbers.try_emplace(cps, uint32_t(clusters.size()));
    if (added) clusters.push_back(cps);
    return it->second;
  }
};

ClusterTable& Clusters() {
  static ClusterTable table;
  return table;
}

}  // namespace

Cell GlyphCell(std::string_view g, uint8_t attr) {
  Cell cell;
  cell.attr = attr;
  if (g.empty()) return cell;
  std::u32string cps;
  for (size_t i = 0; i < g.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8(g, i, c);
    if (n == 0) {
      c = kReplacementCharacter;
      ++i;
    } else {
      i += n;
    }
    cps.push_back(c);
  }
  const int width = GraphemeWidth(g);
  if (width < 0) return cell;  // a control draws nothing: a blank
  if (width == 0) cps.insert(cps.begin(), U' ');  // a mark alone, on a blank
  cell.ch = cps[0];
  cell.width = uint8_t(width == 2 ? 2 : 1);
  if (cps.size() > 1) cell.cluster = Clusters().Number(cps);
  return cell;
}

const std::u32string& ClusterText(uint32_t cluster) {
  const ClusterTable& t = Clusters();
  return cluster < t.clusters.size() ? t.clusters[cluster] : t.clusters[0];
}

void AppendCellText(std::string& out, const Cell& cell) {
  if (cell.width == 0) return;
  if (cell.cluster == 0) {
    AppendUtf8(out, cell.ch);
    return;
  }
  for (char32_t c : ClusterText(cell.cluster)) AppendUtf8(out, c);
}

std::string CellText(const Cell& cell) {
  std::string out;
  AppendCellText(out, cell);
  return out;
}

int PutText(Console& con, int col, int row, uint8_t attr, std::string_view utf8, int last) {
  last = std::min(last, con.Columns());
  for (size_t i = 0; i < utf8.size();) {
    const size_t next = NextGraphemeBoundary(utf8, i);
    const std::string_view g = utf8.substr(i, next - i);
    i = next;
    const unsigned char b = static_cast<unsigned char>(g[0]);
    if (g.size() == 1 && b >= 0x20 && b < 0x7F) {  // ASCII, the common case
      if (col > last) break;
      if (col >= 1) con.At(col, row) = Cell{char32_t(b), attr};
      ++col;
      continue;
    }
    const Cell cell = GlyphCell(g, attr);
    if (GraphemeWidth(g) < 0) continue;
    if (col + cell.width - 1 > last) break;
    if (col >= 1) con.At(col, row) = cell;
    if (cell.width == 2 && col + 1 >= 1) con.At(col + 1, row) = Cell{U' ', attr, 0};
    col += cell.width;
  }
  return col;
}

int TextColumns(std::string_view utf8) { return TextWidth(utf8); }

std::string_view FitColumns(std::string_view utf8, int columns) {
  int used = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t next = NextGraphemeBoundary(utf8, i);
    const int w = std::max(GraphemeWidth(utf8.substr(i, next - i)), 0);
    if (used + w > columns) break;
    used += w;
    i = next;
  }
  return utf8.substr(0, i);
}

Console::Console(std::unique_ptr<ConsoleBackend> backend) : backend_(std::move(backend)) {
  ResizeToDisplay();
}

void Console::ResizeToDisplay() { SetSize(backend_->Columns(), backend_->Rows()); }

void Console::SetRows(int rows) { SetSize(backend_->Columns(), rows); }

void Console::SetSize(int columns, int rows) {
  rows_ = std::clamp(rows, 1, 255);
  cols_ = std::clamp(columns, 1, kMaxScreenColumns);
  cells_.assign(size_t(rows_) * size_t(cols_), Cell{});
}

Cell* Console::Linear(int index) {
  if (index < 0 || index >= int(cells_.size())) return nullptr;
  return &cells_[size_t(index)];
}

void Console::ScrollRows(int top, int bottom, int dir) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top >= bottom) {
    if (top == bottom)
      for (int c = 1; c <= cols_; ++c) At(c, top) = Cell{' ', text_attr_};
    return;
  }
  auto row = [&](int r) { return cells_.begin() + (r - 1) * cols_; };
  if (dir > 0) {
    std::move(row(top + 1), row(bottom + 1), row(top));
    std::fill(row(bottom), row(bottom + 1), Cell{' ', text_attr_});
  } else {
    std::move_backward(row(top), row(bottom), row(bottom + 1));
    std::fill(row(top), row(top + 1), Cell{' ', text_attr_});
  }
  backend_->NoteScroll(top, bottom, dir);
}

void Console::Present() { backend_->Present(*this); }

bool Console::KeyWaiting() {
  FollowDisplaySize();
  Present();
  return backend_->KeyWaiting();
}

Key Console::ReadKey() {
  for (;;) {
    FollowDisplaySize();
    Present();
    const Key k = backend_->ReadKey();
    if (k == kSizeChangedKey) continue;
    // Ctrl-Z stops the book for the shell wherever it waits for a key (the
    // text view, a menu, a box, a prompt, a question) and, once continued,
    // the same wait goes on over the same screen: no command ever sees it.
    if (stop_key_taken_ && IsStopKey(k)) {
      backend_->StopForShell();
      continue;
    }
    return k;
  }
}

void Console::Pause(int ms) {
  using Clock = std::chrono::steady_clock;
  FollowDisplaySize();
  Present();
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  backend_->Pause(ms);
  // A resize ends the back end's pause early; the screen is laid out at once
  // and the rest of the time still waited, so a timed message keeps its time.
  while (backend_->TakeSizeChange()) {
    LayOutForNewSize();
    Present();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    backend_->Pause(int(left));
  }
}

void Console::FollowDisplaySize() {
  if (backend_->TakeSizeChange()) LayOutForNewSize();
}

void Console::LayOutForNewSize() {
  if (DisplayTooSmall()) WaitUntilBigEnough();
  if (layouts_.empty()) return;
  ResizeToDisplay();
  const uint8_t attr = text_attr_;
  const int col = cursor_col_, row = cursor_row_;
  // Each view starts with the cursor where the resize found it, so a prompt
  // can put it back in its column, whatever the views beneath it did. By
  // index: a view's function only draws, but the list must not be walked by
  // an iterator that a change to it would leave dangling.
  for (size_t i = 0; i < layouts_.size(); ++i) {
    MoveCursor(col, row);
    layouts_[i]();
  }
  text_attr_ = attr;
}

bool Console::DisplayTooSmall() {
  return backend_->Rows() < kMinScreenRows || backend_->Columns() < kMinScreenColumns;
}

// The book cannot be shown: one line says why, and every key typed meanwhile
// is dropped, since a command would act on a screen the reader cannot see.
void Console::WaitUntilBigEnough() {
  const int rows = rows_, cols = cols_;
  const std::vector<Cell> cells = cells_;
  const uint8_t start = cursor_start_, end = cursor_end_;
  cursor_start_ = cursor_end_ = 0;
  do {
    const int height = backend_->Rows(), width = backend_->Columns();
    ResizeToDisplay();
    // On a very narrow display the notice takes several rows, so that none
    // of it is cut.
    const std::vector<std::string> lines = TooSmallLines(height, width, cols_);
    int row = std::max(1, (rows_ + 1) / 2 - int(lines.size()) / 2);
    for (const std::string& line : lines) {
      const int len = TextColumns(line);
      PutText(*this, len >= cols_ ? 1 : 1 + (cols_ - len) / 2, row++, 0x07, line);
    }
    Present();
    (void)backend_->ReadKey();
    backend_->TakeSizeChange();
  } while (DisplayTooSmall());
  // What was shown comes back; with views registered they draw it afresh.
  rows_ = rows;
  cols_ = cols;
  cells_ = cells;
  cursor_start_ = start;
  cursor_end_ = end;
}

LayoutScope::LayoutScope(Console& console, std::function<void()> lay_out) : console_(console) {
  console_.layouts_.push_back(std::move(lay_out));
}

LayoutScope::~LayoutScope() { console_.layouts_.pop_back(); }

std::string TooSmallMessage(int rows, int columns) {
  return "The terminal is " + std::to_string(columns) + " x " + std::to_string(rows) +
         "; the book needs at least " + std::to_string(kMinScreenColumns) + " x " + std::to_string(kMinScreenRows);
}

std::vector<std::string> TooSmallLines(int rows, int columns, int width) {
  const std::string message = TooSmallMessage(rows, columns);
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < message.size()) {
    size_t end = message.find(' ', i);
    if (end == std::string::npos) end = message.size();
    std::string word = message.substr(i, end - i);
    i = end + 1;
    // A word longer than the row (never on a display a person can read) is
    // cut into pieces of the row's width.
    while (int(word.size()) > width && width > 0) {
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, size_t(width)));
      word.erase(0, size_t(width));
    }
    if (line.empty()) {
      line = word;
    } else if (int(line.size() + 1 + word.size()) <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace bindery
