#include "platform/console.h"

#include <algorithm>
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
  Present();
  return backend_->KeyWaiting();
}

Key Console::ReadKey() {
  Present();
  return backend_->ReadKey();
}

void Console::Pause(int ms) {
  Present();
  backend_->Pause(ms);
}

}  // namespace bindery
