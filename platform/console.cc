#include "platform/console.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace bindery {

Console::Console(std::unique_ptr<ConsoleBackend> backend) : backend_(std::move(backend)) {
  ResizeToDisplay();
}

void Console::ResizeToDisplay() { SetRows(backend_->Rows()); }

void Console::SetRows(int rows) {
  rows_ = std::clamp(rows, 1, 255);
  cells_.assign(size_t(rows_) * kScreenColumns, Cell{});
}

Cell& Console::At(int col, int row) {
  if (!InRange(col, row)) {
    scratch_ = Cell{};
    return scratch_;
  }
  return cells_[size_t(row - 1) * kScreenColumns + size_t(col - 1)];
}

const Cell& Console::At(int col, int row) const {
  if (!InRange(col, row)) return scratch_;
  return cells_[size_t(row - 1) * kScreenColumns + size_t(col - 1)];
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
      for (int c = 1; c <= kScreenColumns; ++c) At(c, top) = Cell{' ', text_attr_};
    return;
  }
  auto row = [&](int r) { return cells_.begin() + (r - 1) * kScreenColumns; };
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
    if (k != kSizeChangedKey) return k;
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
  SetRows(backend_->Rows());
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
  return backend_->Rows() < kMinScreenRows || backend_->Columns() < kScreenColumns;
}

// The book cannot be shown: one line says why, and every key typed meanwhile
// is dropped, since a command would act on a screen the reader cannot see.
void Console::WaitUntilBigEnough() {
  const int rows = rows_;
  const std::vector<Cell> cells = cells_;
  const uint8_t start = cursor_start_, end = cursor_end_;
  cursor_start_ = cursor_end_ = 0;
  do {
    const int height = backend_->Rows(), width = std::min(backend_->Columns(), kScreenColumns);
    SetRows(height);
    const std::string message = TooSmallMessage(height, backend_->Columns());
    const int len = int(message.size());
    int col = len >= width ? 1 : 1 + (width - len) / 2;
    for (char c : message) {
      if (col > width) break;
      At(col++, (rows_ + 1) / 2) = Cell{uint8_t(c), 0x07};
    }
    Present();
    (void)backend_->ReadKey();
    backend_->TakeSizeChange();
  } while (DisplayTooSmall());
  // What was shown comes back; with views registered they draw it afresh.
  rows_ = rows;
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
         "; the book needs at least " + std::to_string(kScreenColumns) + " x " + std::to_string(kMinScreenRows);
}

}  // namespace bindery
