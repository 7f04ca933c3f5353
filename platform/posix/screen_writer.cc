#include "platform/posix/screen_writer.h"

#include <algorithm>
#include <map>

#include "unicode/width.h"

namespace bindery {
namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
// Updates of more cells than this are drawn inside the synchronized-output
// bracket: they may take the terminal a visible moment. A one-line scroll or
// a changed counter cannot flicker and saves the bracket's bytes.
constexpr int kSyncCells = 2 * kScreenColumns;
// The cells a sideways shift of a row must save writing to be worth its
// bytes (a move, a colour, the sequence).
constexpr int kShiftWorth = 12;

bool IsBlank(const Cell& c) { return c.ch == U' ' && c.cluster == 0 && c.width == 1; }

// The parameters of an SGR sequence ("\x1b[1;33m" -> "1;33"), or nothing
// when s is another sequence.
bool SgrParameters(std::string_view s, std::string_view* params) {
  if (s.size() < 3 || s.substr(0, 2) != "\x1b[" || s.back() != 'm') return false;
  const std::string_view p = s.substr(2, s.size() - 3);
  for (char ch : p)
    if ((ch < '0' || ch > '9') && ch != ';') return false;
  *params = p;
  return true;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The shorter of two moves; an empty candidate means "not possible".
void Keep(std::string& best, std::string candidate, bool possible = true) {
  if (possible && (best.empty() || candidate.size() < best.size())) best = std::move(candidate);
}

}  // namespace

bool ClusterWidthInDoubt(const std::u32string& cluster) {
  if (cluster.size() < 2) return false;
  for (char32_t c : cluster) {
    if (c == 0xFE0F || c == 0xFE0E || c == 0x200D || c == 0x20E3) return true;
    if (c >= 0x1F3FB && c <= 0x1F3FF) return true;  // skin tones
    if (c >= 0x1F1E6 && c <= 0x1F1FF) return true;  // regional indicators: flags
    if (c >= 0xE0020 && c <= 0xE007F) return true;  // tags: subdivision flags
  }
  return false;
}

ScreenWriter::ScreenWriter(const TerminalDescription& d, const ScreenWriterOptions& options, int rows, int cols)
    : options_(options), rows_(rows), cols_(cols), encoder_(options.charset, d.String("acsc")) {
  const std::pair<std::string*, const char*> strings[] = {
      {&cup_, "cup"},     {&csr_, "csr"},     {&sgr0_, "sgr0"},   {&clear_, "clear"}, {&el_, "el"},
      {&ech_, "ech"},     {&hpa_, "hpa"},     {&vpa_, "vpa"},     {&cuu1_, "cuu1"},   {&cuu_, "cuu"},
      {&cud_, "cud"},     {&cuf1_, "cuf1"},   {&cuf_, "cuf"},     {&cub1_, "cub1"},   {&cub_, "cub"},
      {&cr_, "cr"},       {&ind_, "ind"},     {&ri_, "ri"},       {&home_, "home"},   {&ht_, "ht"},
      {&civis_, "civis"}, {&cnorm_, "cnorm"}, {&smacs_, "smacs"}, {&rmacs_, "rmacs"}, {&smam_, "smam"},
      {&rmam_, "rmam"},   {&bold_, "bold"},   {&rev_, "rev"},     {&smul_, "smul"},   {&op_, "op"},
      {&ed_, "ed"},       {&indn_, "indn"},   {&dch_, "dch"},     {&dch1_, "dch1"},   {&ich_, "ich"},
      {&ich1_, "ich1"},
  };
  for (const auto& [field, name] : strings) *field = std::string(d.String(name));
  for (int c = 0; c < 16; ++c) {
    // Terminals that lack setaf / setab number colours the CGA way in
    // setf / setb (blue before red).
    static constexpr int kTerminalToCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int cga = kTerminalToCga[c & 7] + (c & 8);
    setaf_[size_t(c)] = d.Has("setaf") ? d.Format("setaf", c) : d.Format("setf", cga);
    setab_[size_t(c)] = d.Has("setab") ? d.Format("setab", c) : d.Format("setb", cga);
  }
  bce_ = d.Flag("bce");
  am_ = d.Flag("am");
  xenl_ = d.Flag("xenl");
  msgr_ = d.Flag("msgr");
  // A tab moves to the next multiple of eight where the terminal keeps its
  // tab stops as they start; the back end writes tabs untranslated.
  tabs_ = d.Number("it") == 8 && ht_ == "\t";
  sgr0_ends_alternate_ = !rmacs_.empty() && (sgr0_.find(rmacs_) != std::string::npos ||
                                            sgr0_.find('\x0f') != std::string::npos ||
                                            sgr0_.find("\x1b(B") != std::string::npos);
  if (rmacs_.empty()) sgr0_ends_alternate_ = true;
  for (int a = 0; a < 256; ++a) looks_[size_t(a)] = LookOfAttribute(uint8_t(a), options_.colours);
  picture_.assign(size_t(rows_) * kScreenColumns, Cell{});
  shown_.assign(size_t(rows_) * kScreenColumns, Shown{});
  dirty_.assign(size_t(rows_), 1);
}

const std::string& ScreenWriter::Formatted(const std::string& cap, int p1, int p2) const {
  // Filling a capability in reads its whole string; the moves an update
  // weighs ask for the same few again and again.
  const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(&cap)) << 24 ^ uint64_t(uint32_t(p1)) << 12 ^ uint32_t(p2);
  auto it = formatted_.find(key);
  if (it == formatted_.end()) {
    if (formatted_.size() > 4096) formatted_.clear();
    it = formatted_.emplace(key, TerminalDescription::FormatString(cap, p1, p2)).first;
  }
  return it->second;
}

void ScreenWriter::Resize(int rows, int cols) {
  std::vector<Cell> picture(size_t(rows) * kScreenColumns, Cell{});
  for (int r = 1; r <= std::min(rows, rows_); ++r)
    std::copy_n(picture_.begin() + (r - 1) * kScreenColumns, kScreenColumns, picture.begin() + (r - 1) * kScreenColumns);
  picture_ = std::move(picture);
  rows_ = rows;
  cols_ = cols;
  if (want_row_ > rows_) want_row_ = rows_;
  Forget();
}

void ScreenWriter::Forget() {
  shown_.assign(size_t(rows_) * kScreenColumns, Shown{});
  dirty_.assign(size_t(rows_), 1);
  screen_known_ = false;
  pending_.clear();
  row_ = col_ = 0;
  pen_ = Pen{};
  alternate_ = Alternate::kUnknown;
  region_top_ = region_bottom_ = 0;
  region_set_ = true;
  cursor_known_ = false;
}

void ScreenWriter::NoteScroll(int top, int bottom, int dir) {
  if (!screen_known_) return;  // the next update paints everything anyway
  if (top < 1 || bottom > rows_ || top >= bottom || (dir != 1 && dir != -1) || csr_.empty() ||
      (dir > 0 ? ind_ : ri_).empty() || pending_.size() >= 8) {
    // No scroll to send (or one too many to be worth it): the rows are
    // written again instead.
    pending_.clear();
    screen_known_ = false;
    return;
  }
  pending_.push_back({top, bottom, dir});
}

const Cell& ScreenWriter::Picture(int row, int col) const {
  static const Cell kBlank;
  if (row < 1 || row > rows_ || col < 1 || col > kScreenColumns) return kBlank;
  return picture_[size_t(row - 1) * kScreenColumns + size_t(col - 1)];
}

int ScreenWriter::Update(const Console& console, std::string& out) {
  const int rows = std::min(console.Rows(), rows_);
  const int cols = LastColumn();
  for (int r = 1; r <= rows; ++r) {
    bool changed = false;
    for (int c = 1; c <= kScreenColumns; ++c) {
      const Cell& x = console.At(c, r);
      // A wide character whose halves do not stand together (one was
      // overwritten, or it reaches past the last column) shows as blanks,
      // so that the columns after it stay where the buffer has them.
      const bool broken = x.width != 1 && ((x.width == 2 && (c >= cols || console.At(c + 1, r).width != 0)) ||
                                           (x.width == 0 && (c == 1 || console.At(c - 1, r).width != 2)));
      const Cell cell = broken ? Cell{U' ', x.attr} : x;
      Cell& kept = PictureAt(r, c);
      if (kept == cell) continue;
      kept = cell;
      changed = true;
    }
    if (changed) dirty_[size_t(r - 1)] = 1;
  }
  want_visible_ = console.CursorVisible() && console.CursorRow() >= 1 && console.CursorRow() <= rows_ &&
                  console.CursorColumn() >= 1 && console.CursorColumn() <= cols_;
  if (want_visible_) {
    want_row_ = console.CursorRow();
    want_col_ = console.CursorColumn();
  }
  return Paint(out);
}

int ScreenWriter::Repaint(std::string& out) {
  Forget();
  return Paint(out);
}

int ScreenWriter::Paint(std::string& out) {
  body_.clear();
  sgr_end_ = std::string::npos;
  const bool clearing = !screen_known_;
  if (clearing) {
    ClearAll();
  } else {
    EmitScrolls();
    for (int r = 1; r <= rows_; ++r)
      if (dirty_[size_t(r - 1)]) ShiftRow(r);
    EraseReplacedRows();
  }
  int written = 0;
  for (int r = 1; r <= rows_; ++r)
    if (dirty_[size_t(r - 1)]) WriteRow(r, written);
  PlaceCursor();
  if (body_.empty()) return 0;
  const bool bracket = options_.sync_output && (clearing || written > kSyncCells);
  if (bracket) out += kSyncBegin;
  out += body_;
  if (bracket) out += kSyncEnd;
  return written;
}

int ScreenWriter::BlankKey(uint8_t attr) const {
  const TerminalLook& l = looks_[attr];
  if (options_.colours > 0) return l.bg;
  return (l.reverse ? 2 : 0) | (l.underline ? 1 : 0);
}

bool ScreenWriter::Same(const Shown& s, const Cell& want) const {
  if (!s.known) return false;
  if (s.cell == want) return true;
  return IsBlank(s.cell) && IsBlank(want) && BlankKey(s.cell.attr) == BlankKey(want.attr);
}

bool ScreenWriter::CanErase(uint8_t attr) const {
  // Terminals erase in the background colour in force where they say so
  // (bce); without colours, an erased cell is plain.
  return options_.colours > 0 ? bce_ : BlankKey(attr) == 0;
}

ScreenWriter::Shown ScreenWriter::Erased(uint8_t attr) const {
  Shown s;
  s.cell = Cell{U' ', attr};
  s.known = CanErase(attr) && pen_.known && BlankKey(attr) == PenBlankKey();
  return s;
}

bool ScreenWriter::WidthInDoubt(const Cell& cell) const {
  return options_.charset == TerminalCharset::kUtf8 && cell.cluster != 0 && ClusterWidthInDoubt(ClusterText(cell.cluster));
}

void ScreenWriter::ClearAll() {
  pending_.clear();
  // The blanks most of the picture shows: a clear in their colour leaves the
  // fewest cells to write.
  std::map<int, std::pair<int, uint8_t>> blanks;  // key -> count, an attribute of it
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= LastColumn(); ++c) {
      const Cell& x = PictureAt(r, c);
      if (!IsBlank(x)) continue;
      auto& [count, attr] = blanks[BlankKey(x.attr)];
      if (count++ == 0) attr = x.attr;
    }
  uint8_t attr = 0x07;
  int most = 0;
  for (const auto& [key, entry] : blanks)
    if (entry.first > most) most = entry.first, attr = entry.second;
  if (CanErase(attr)) SetPen(attr, true);
  if (options_.colours == 0 && pen_.known && (pen_.look.reverse || pen_.look.underline)) ResetPen();
  // The whole screen as the scroll region lets a line feed serve as a move.
  if (!csr_.empty()) SetRegion(1, rows_);
  bool erased_all = true;
  if (!clear_.empty()) {
    body_ += clear_;
    row_ = col_ = 1;
  } else if (!ed_.empty()) {
    MoveTo(1, 1);
    body_ += ed_;
  } else {
    erased_all = false;  // every cell is written over instead
  }
  const Shown erased = erased_all ? Erased(attr) : Shown{};
  for (Shown& s : shown_) s = erased;
  dirty_.assign(size_t(rows_), 1);
  screen_known_ = true;
}

void ScreenWriter::EmitScrolls() {
  const int cols = LastColumn();
  for (size_t i = 0; i < pending_.size(); ++i) {
    const Scroll& op = pending_[i];
    SetRegion(op.top, op.bottom);
    // Where the row this scroll brings in ends up after the scrolls still to
    // come: its colour is the one to erase it in, and its first cell to
    // write the place to scroll from, since the cursor stays there.
    const int exposed = op.dir > 0 ? op.bottom : op.top;
    int final_row = exposed;
    for (size_t j = i + 1; j < pending_.size() && final_row > 0; ++j) {
      const Scroll& later = pending_[j];
      if (final_row < later.top || final_row > later.bottom) continue;
      final_row -= later.dir;
      if (final_row < later.top || final_row > later.bottom) final_row = 0;
    }
    int first = col_ > 0 ? col_ : 1;
    uint8_t erase_attr = 0x07;
    if (final_row > 0) {
      const Cell& end = PictureAt(final_row, cols);
      erase_attr = end.attr;
      int c = 1;
      while (c <= cols && IsBlank(PictureAt(final_row, c)) && BlankKey(PictureAt(final_row, c).attr) == BlankKey(end.attr))
        ++c;
      if (c <= cols) first = c;
    }
    MoveTo(exposed, first);
    if (final_row > 0 && CanErase(erase_attr)) {
      // The pen for the first cell to write, where it erases in the right
      // colour too: one attribute change instead of two.
      const Cell& first_cell = PictureAt(final_row, first);
      const bool same_ground = BlankKey(first_cell.attr) == BlankKey(erase_attr) && !IsBlank(first_cell);
      SetPen(same_ground ? first_cell.attr : erase_attr, !same_ground);
    }
    body_ += op.dir > 0 ? ind_ : ri_;

    auto row = [&](int r) { return shown_.begin() + (r - 1) * kScreenColumns; };
    if (op.dir > 0)
      std::move(row(op.top + 1), row(op.bottom + 1), row(op.top));
    else
      std::move_backward(row(op.top), row(op.bottom), row(op.bottom + 1));
    std::fill(row(exposed), row(exposed + 1), Erased(erase_attr));
    for (int r = op.top; r <= op.bottom; ++r) dirty_[size_t(r - 1)] = 1;
  }
  pending_.clear();
}

void ScreenWriter::EraseReplacedRows() {
  // Rows whose picture has nearly nothing in common with what the terminal
  // shows (a page turned) are cheaper erased together, by scrolling them out
  // of a region, and written afresh, than each written over and its rest
  // erased. A row's cost written over is the cells that differ; erased, the
  // cells that are not blanks of the erase.
  if (csr_.empty() || (indn_.empty() && ind_.empty())) return;
  if (std::count(dirty_.begin(), dirty_.end(), 1) < 2) return;
  const int cols = LastColumn();
  int best_top = 0, best_bottom = 0, best_gain = 0;
  int top = 0, gain = 0, key = -1;
  for (int r = 1; r <= rows_ + 1; ++r) {
    int differ = 0, ink = 0, row_key = -1;
    if (r <= rows_) {
      const Cell& end = PictureAt(r, cols);
      row_key = CanErase(end.attr) ? BlankKey(end.attr) : -1;
      for (int c = 1; c <= cols; ++c) {
        const Cell& want = PictureAt(r, c);
        differ += !Same(ShownAt(r, c), want);
        ink += !(IsBlank(want) && BlankKey(want.attr) == BlankKey(end.attr));
      }
    }
    // A row that stays as it is ends a run, unless it is blank (an erase
    // costs it nothing).
    const bool ends = r > rows_ || row_key < 0 || (differ == 0 && ink > 0);
    if (ends || (top > 0 && row_key != key)) {
      top = 0;
      gain = 0;
      if (ends) continue;
    }
    if (top == 0) {
      top = r;
      key = row_key;
    }
    // Written over, a row also costs a move to each run and the erase of
    // its rest; erased, its cells follow one another.
    if (differ > 0) gain += differ - ink + 3;
    // The erase itself: a region, a move to its bottom, the scroll.
    const int cost = (region_top_ == top && region_bottom_ == r ? 0 : 8) + 12;
    if (r > top && gain - cost > best_gain) {
      best_gain = gain - cost;
      best_top = top;
      best_bottom = r;
    }
    if (gain < 0) top = 0, gain = 0;
  }
  if (best_top == 0) return;
  SetRegion(best_top, best_bottom);
  MoveTo(best_bottom, col_ > 0 ? col_ : 1);
  const uint8_t attr = PictureAt(best_bottom, cols).attr;
  // The pen of the first cell to write after, where it erases alike.
  uint8_t first = attr;
  bool found = false;
  for (int r = best_top; r <= best_bottom && !found; ++r)
    for (int c = 1; c <= cols && !found; ++c) {
      const Cell& want = PictureAt(r, c);
      if (IsBlank(want) && BlankKey(want.attr) == BlankKey(attr)) continue;
      found = true;
      if (!IsBlank(want) && BlankKey(want.attr) == BlankKey(attr)) first = want.attr;
    }
  SetPen(first, first == attr && !found);
  const int n = best_bottom - best_top + 1;
  body_ += indn_.empty() ? Repeat(ind_, n) : Formatted(indn_, n);
  const Shown erased = Erased(attr);
  for (int r = best_top; r <= best_bottom; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) ShownAt(r, c) = erased;
}

void ScreenWriter::WriteRow(int r, int& written) {
  const int cols = LastColumn();
  const Cell& end = PictureAt(r, cols);
  // From `tail` on, the row is blanks in the colour of its last cell.
  int tail = cols + 1;
  if (IsBlank(end)) {
    tail = cols;
    while (tail > 1 && IsBlank(PictureAt(r, tail - 1)) && BlankKey(PictureAt(r, tail - 1).attr) == BlankKey(end.attr))
      --tail;
  }
  // An erase reaches the terminal's last column: on a terminal wider than
  // the picture it would colour what lies beyond, so only ech serves there.
  const bool erase_to_end = !el_.empty() && cols == cols_;
  const bool can_erase = (erase_to_end || !ech_.empty()) && CanErase(end.attr);
  for (int c = 1; c <= cols;) {
    const Cell& want = PictureAt(r, c);
    if (Same(ShownAt(r, c), want)) {
      ++c;
      continue;
    }
    if (c >= tail && can_erase) {
      int differing = 0;
      for (int k = c; k <= cols; ++k) differing += !Same(ShownAt(r, k), PictureAt(r, k));
      const size_t erase_cost = erase_to_end ? el_.size() : ech_.size() + 1;
      if (size_t(differing) > erase_cost) {
        EraseToEnd(r, c, end.attr);
        written += differing;
        MarkRow(r);
        return;
      }
    }
    const int n = WriteCell(r, c);
    written += n;
    c += std::max(n, 1);
  }
  MarkRow(r);
}

void ScreenWriter::MarkRow(int r) {
  // Clean when the terminal shows the row as the picture has it; a cell left
  // unknown (after a cluster of doubtful width) keeps it for the next update.
  bool clean = true;
  for (int c = 1; c <= LastColumn() && clean; ++c) clean = Same(ShownAt(r, c), PictureAt(r, c));
  dirty_[size_t(r - 1)] = !clean;
}

void ScreenWriter::ShiftRow(int r) {
  // A row moved sideways (the text shifted a few columns, as it does when
  // the reader looks sideways) is cheaper shifted on the terminal, deleting
  // or inserting characters, than written again.
  const bool can_delete = !dch_.empty() || !dch1_.empty();
  const bool can_insert = !ich_.empty() || !ich1_.empty();
  if (!can_delete && !can_insert) return;
  const int cols = LastColumn();
  int differ = 0;
  for (int c = 1; c <= cols; ++c) {
    const Shown& s = ShownAt(r, c);
    const Cell& want = PictureAt(r, c);
    if (!s.known || s.cell.width != 1 || want.width != 1 || WidthInDoubt(s.cell) || WidthInDoubt(want)) return;
    differ += !Same(s, want);
  }
  if (differ < kShiftWorth) return;
  // The longest run of the picture's cells that the terminal shows k columns
  // to the right (delete k) or to the left (insert k), counting the cells
  // a shift would save writing.
  int best_saved = 0, best_k = 0, best_at = 0;
  // A shift worth trying brings the first cell to write (not a blank) into
  // place; the others are not looked at further.
  int first = 1;
  while (first <= cols && (Same(ShownAt(r, first), PictureAt(r, first)) || IsBlank(PictureAt(r, first)))) ++first;
  for (int k = -8; k <= 8; ++k) {
    if (k == 0 || (k > 0 && !can_delete) || (k < 0 && !can_insert)) continue;
    if (first > cols || first + k < 1 || first + k > cols || !Same(ShownAt(r, first + k), PictureAt(r, first))) continue;
    int run_start = 0, saved = 0;
    for (int c = 1; c <= cols + 1; ++c) {
      const int from = c + k;
      const bool match = c <= cols && from >= 1 && from <= cols && Same(ShownAt(r, from), PictureAt(r, c));
      if (match) {
        if (run_start == 0) run_start = c, saved = 0;
        saved += !Same(ShownAt(r, c), PictureAt(r, c)) && !IsBlank(PictureAt(r, c));
        continue;
      }
      if (run_start > 0 && saved > best_saved) best_saved = saved, best_k = k, best_at = run_start;
      run_start = 0;
    }
  }
  // The shift itself: a move, its colour for the blanks it brings in, the
  // sequence.
  if (best_saved < kShiftWorth) return;
  const uint8_t attr = PictureAt(r, cols).attr;
  auto row = [&](int c) { return shown_.begin() + (r - 1) * kScreenColumns + (c - 1); };
  if (best_k > 0) {
    // Delete k where the run starts: what stood k further right moves there.
    MoveTo(r, best_at);
    SetPen(attr, true);
    body_ += best_k == 1 && !dch1_.empty() ? dch1_ : Formatted(dch_, best_k);
    std::move(row(best_at + best_k), row(cols + 1), row(best_at));
    // The columns that come in at the end: blanks of the terminal's last
    // columns, or, on a wider terminal, what stood beyond the picture.
    const Shown in = cols == cols_ ? Erased(attr) : Shown{};
    std::fill(row(cols - best_k + 1), row(cols + 1), in);
  } else {
    const int k = -best_k;
    const int at = best_at - k;  // where the run stands now
    MoveTo(r, at);
    SetPen(attr, true);
    body_ += k == 1 && !ich1_.empty() ? ich1_ : Formatted(ich_, k);
    std::move_backward(row(at), row(cols - k + 1), row(cols + 1));
    std::fill(row(at), row(at + k), Erased(attr));
  }
}

void ScreenWriter::EraseToEnd(int r, int c, uint8_t attr) {
  const int cols = LastColumn();
  MoveTo(r, c);
  SetPen(attr, true);
  if (!el_.empty() && cols == cols_)
    body_ += el_;
  else
    body_ += Formatted(ech_, cols - c + 1);
  // The erase takes a wide character it cuts in half whole.
  if (c > 1 && ShownAt(r, c - 1).cell.width == 2) ShownAt(r, c - 1).known = false;
  const Shown erased = Erased(attr);
  for (int k = c; k <= cols; ++k) ShownAt(r, k) = erased;
}

int ScreenWriter::WriteCell(int r, int c) {
  const int cols = LastColumn();
  Cell want = PictureAt(r, c);
  if (want.width == 0) {
    // The right half of a wide character is shown by writing its left one.
    return c > 1 ? WriteCell(r, c - 1) - 1 : 1;
  }
  const int width = want.width == 2 ? 2 : 1;
  const bool last_column = c + width - 1 == cols_;
  if (last_column && am_ && !xenl_) {
    // Such a terminal wraps as soon as the last column is written, and at the
    // bottom of the scroll region that scrolls it: only the whole screen's
    // bottom-right cell is left, and that one only with wrapping off.
    if (region_set_ && !csr_.empty()) SetRegion(1, rows_);
    if (r == rows_ && rmam_.empty()) {
      ShownAt(r, c) = Shown{want, true};
      return width;
    }
  }
  const bool doubt = WidthInDoubt(want);
  if (doubt && width == 2 && c + 1 <= cols) {
    // The terminal may draw it a column narrower: the column it may leave
    // shows a blank, not what was there before.
    MoveTo(r, c + 1);
    SetPen(want.attr, true);
    SetAlternate(false);
    body_ += ' ';
    ShownAt(r, c + 1) = Shown{Cell{U' ', want.attr}, true};
    col_ = c + 1 == cols_ ? 0 : c + 2;
  }
  // Drawn apart, each of its characters at its own width, such a cluster
  // could pass the end of the row, and the terminal would wrap it onto the
  // next one: there only its first character, of certain width, is sent.
  int spill = 0;
  if (doubt)
    for (char32_t cp : ClusterText(want.cluster)) spill += std::max(CodePointWidth(cp), 0);
  Cell sent = want;
  if (doubt && c + spill - 1 > cols_) sent.cluster = 0;  // ch is its first code point
  MoveTo(r, c);
  SetPen(want.attr, IsBlank(want));
  const bool wrap_off = last_column && am_ && !xenl_ && r == rows_;
  if (wrap_off) body_ += rmam_;
  PutBytes(encoder_.Encode(sent));
  if (wrap_off) body_ += smam_;

  // A wide character written over half of another takes that one whole.
  for (int k = c; k < c + width; ++k) {
    const Cell& old = ShownAt(r, k).cell;
    if (old.width == 2 && k + 1 >= c + width && k + 1 <= kScreenColumns) ShownAt(r, k + 1).known = false;
    if (old.width == 0 && k - 1 < c && k > 1) ShownAt(r, k - 1).known = false;
  }
  ShownAt(r, c) = Shown{want, true};
  if (width == 2) ShownAt(r, c + 1) = Shown{PictureAt(r, c + 1), true};

  if (last_column) {
    // Past the last column the cursor waits to wrap, or has wrapped: where
    // it is, only an absolute move says for sure.
    col_ = 0;
    if (am_ && !xenl_) row_ = 0;
  } else if (doubt) {
    // The terminal may have drawn it narrower, or wider, up to each of its
    // characters apart: the next cell is placed explicitly, and those it may
    // have drawn over are written again.
    col_ = 0;
    for (int k = c + width; k < c + std::max(spill, width + 1) && k <= cols; ++k) ShownAt(r, k).known = false;
  } else {
    col_ = c + width;
  }
  return width;
}

void ScreenWriter::PutBytes(const GlyphBytes& g) {
  for (size_t i = 0; i < g.bytes.size(); ++i) {
    const bool alt = (g.alternate >> i) & 1;
    SetAlternate(alt);
    body_ += g.bytes[i];
  }
}

void ScreenWriter::SetAlternate(bool on) {
  const Alternate want = on ? Alternate::kOn : Alternate::kOff;
  if (alternate_ == want) return;
  if (on) {
    body_ += smacs_;
  } else if (!rmacs_.empty()) {
    body_ += rmacs_;
  }
  alternate_ = want;
  sgr_end_ = std::string::npos;
}

void ScreenWriter::PlaceCursor() {
  if (want_visible_ != cursor_shown_ || !cursor_known_) {
    body_ += want_visible_ ? cnorm_ : civis_;
    cursor_shown_ = want_visible_;
    cursor_known_ = true;
  }
  if (want_visible_) MoveTo(want_row_, want_col_);
}

void ScreenWriter::SetRegion(int top, int bottom) {
  if (region_top_ == top && region_bottom_ == bottom) return;
  body_ += Formatted(csr_, top - 1, bottom - 1);
  region_top_ = top;
  region_bottom_ = bottom;
  region_set_ = !(top == 1 && bottom == rows_);
  // Where the cursor is after a new region differs between terminals.
  row_ = col_ = 0;
}

bool ScreenWriter::LineFeedSafe(int from_row, int to_row) const {
  // A line feed on the bottom row of the scroll region scrolls it; on the
  // last row of the screen it may.
  if (region_bottom_ == 0) return false;
  for (int r = from_row; r < to_row; ++r)
    if (r == region_bottom_ || r >= rows_) return false;
  return true;
}

std::string ScreenWriter::Rewrite(int r, int from, int to) const {
  // The cells between written again as they are: possible where each is
  // known, narrow, in the pen's look and the line-drawing state in force.
  if (!pen_.known || alternate_ == Alternate::kUnknown) return {};
  std::string out;
  GlyphEncoder& enc = const_cast<GlyphEncoder&>(encoder_);
  for (int k = from; k < to; ++k) {
    const Shown& s = ShownAt(r, k);
    if (!s.known || s.cell.width != 1 || WidthInDoubt(s.cell)) return {};
    if (IsBlank(s.cell) ? BlankKey(s.cell.attr) != PenBlankKey() : !PenShows(looks_[s.cell.attr])) return {};
    const GlyphBytes& g = enc.Encode(s.cell);
    const uint32_t all = (1u << g.bytes.size()) - 1;
    if (g.alternate != (alternate_ == Alternate::kOn ? all : 0)) return {};
    out += g.bytes;
    if (out.size() > 8) return {};  // no shorter than a move any more
  }
  return out;
}

std::string ScreenWriter::Forward(int r, int from, int to) const {
  const int n = to - from;
  std::string best;
  if (!cuf_.empty()) Keep(best, Formatted(cuf_, n));
  if (!cuf1_.empty() && n <= 4) Keep(best, Repeat(cuf1_, n));
  const std::string again = Rewrite(r, from, to);
  Keep(best, again, !again.empty());
  if (tabs_) {
    // Tabs to the last stop before `to`, then the rest.
    std::string tabs;
    int at = from;
    for (;;) {
      const int next = ((at - 1) / 8 + 1) * 8 + 1;
      if (next > to || next > cols_) break;
      tabs += ht_;
      at = next;
    }
    if (at > from) {
      if (at == to) {
        Keep(best, tabs);
      } else {
        std::string rest;
        if (!cuf_.empty()) Keep(rest, Formatted(cuf_, to - at));
        const std::string tail = Rewrite(r, at, to);
        Keep(rest, tail, !tail.empty());
        if (!rest.empty()) Keep(best, tabs + rest);
      }
    }
  }
  return best;
}

std::string ScreenWriter::Horizontal(int r, int from, int to) const {
  std::string best;
  if (from == to) return best;
  if (!hpa_.empty()) Keep(best, Formatted(hpa_, to - 1));
  if (from > 0 && to > from) {
    const std::string f = Forward(r, from, to);
    Keep(best, f, !f.empty());
  }
  if (from > 0 && to < from) {
    const int n = from - to;
    if (!cub_.empty()) Keep(best, Formatted(cub_, n));
    if (!cub1_.empty() && n <= 4) Keep(best, Repeat(cub1_, n));
  }
  if (!cr_.empty()) {
    if (to == 1) {
      Keep(best, cr_);
    } else {
      const std::string f = Forward(r, 1, to);
      if (!f.empty()) Keep(best, cr_ + f);
    }
  }
  return best;
}

std::string ScreenWriter::BestMove(int r, int c) const {
  std::string best = Formatted(cup_, r - 1, c - 1);
  if (r == 1 && c == 1 && !home_.empty()) Keep(best, home_);
  if (row_ == 0) return best;
  auto then = [&](std::string vertical, int col_after) {
    const std::string h = col_after == c ? std::string() : Horizontal(r, col_after, c);
    if (col_after != c && h.empty()) return;
    Keep(best, vertical + h);
  };
  if (r == row_) {
    if (col_ == c) return {};
    const std::string h = Horizontal(r, col_, c);
    if (!h.empty()) Keep(best, h);
    return best;
  }
  const int n = std::abs(r - row_);
  if (!vpa_.empty()) then(Formatted(vpa_, r - 1), col_);
  // A move up or down stops at the edge of the scroll region it starts in.
  const bool region_known = region_top_ > 0 || csr_.empty();
  const bool in_region = region_top_ > 0 && row_ >= region_top_ && row_ <= region_bottom_;
  if (r < row_ && region_known && (!in_region || r >= region_top_)) {
    if (!cuu_.empty()) then(Formatted(cuu_, n), col_);
    if (!cuu1_.empty() && n <= 4) then(Repeat(cuu1_, n), col_);
  } else if (r > row_) {
    if (!cud_.empty() && region_known && (!in_region || r <= region_bottom_))
      then(Formatted(cud_, n), col_);
    // A line feed moves down a row where it does not scroll (the back end
    // sends it as it is, not as CR LF).
    if (n <= 4 && LineFeedSafe(row_, r)) {
      then(Repeat("\n", n), col_);
      if (!cr_.empty()) then(cr_ + Repeat("\n", n), 1);
    }
  }
  return best;
}

void ScreenWriter::MoveTo(int r, int c) {
  if (row_ == r && col_ == c) return;
  if (!msgr_ && pen_.known && (pen_.look.bold || pen_.look.reverse || pen_.look.underline)) ResetPen();
  if (row_ == r && col_ > 0 && c == col_ + 1) {
    // One cell over (the blank between two words): writing it again is as
    // short as a move gets.
    const std::string again = Rewrite(r, col_, c);
    if (again.size() == 1) {
      body_ += again;
      col_ = c;
      return;
    }
  }
  body_ += BestMove(r, c);
  row_ = r;
  col_ = c;
}

int ScreenWriter::PenBlankKey() const {
  if (options_.colours > 0) return pen_.look.bg;
  return (pen_.look.reverse ? 2 : 0) | (pen_.look.underline ? 1 : 0);
}

bool ScreenWriter::PenShows(const TerminalLook& l) const {
  const TerminalLook& p = pen_.look;
  if (options_.colours > 0) return p.fg == l.fg && p.bg == l.bg && p.bold == l.bold;
  return p.bold == l.bold && p.reverse == l.reverse && p.underline == l.underline;
}

void ScreenWriter::ResetPen() {
  body_ += sgr0_;
  sgr_end_ = sgr0_.size() >= 3 && sgr0_.substr(sgr0_.size() - 3) == "\x1b[m" ? body_.size() : std::string::npos;
  pen_.known = true;
  pen_.look = TerminalLook{-2, -2, false, false, false};  // the terminal's own colours
  if (sgr0_ends_alternate_) {
    alternate_ = Alternate::kOff;
  } else if (alternate_ == Alternate::kOn) {
    alternate_ = Alternate::kUnknown;
  }
}

void ScreenWriter::AppendSgr(const std::string& sgr) {
  std::string_view params;
  // Two SGR sequences in a row are one with both parameter lists.
  if (sgr_end_ == body_.size() && SgrParameters(sgr, &params)) {
    const size_t start = body_.rfind("\x1b[");
    std::string_view previous;
    if (start != std::string::npos && SgrParameters(std::string_view(body_).substr(start), &previous)) {
      body_.pop_back();  // the 'm'
      if (previous.empty()) body_ += '0';
      body_ += ';';
      body_ += params.empty() ? std::string_view("0") : params;
      body_ += 'm';
      sgr_end_ = body_.size();
      return;
    }
  }
  body_ += sgr;
  sgr_end_ = SgrParameters(sgr, &params) ? body_.size() : std::string::npos;
}

void ScreenWriter::SetPen(uint8_t attr, bool blank_only) {
  const TerminalLook& want = looks_[attr];
  if (!pen_.known) ResetPen();
  TerminalLook& have = pen_.look;
  if (options_.colours > 0) {
    // Bold is the bright foreground of eight colours; a blank shows none.
    if (have.bold && !want.bold && !blank_only) ResetPen();
    if (want.bold && !have.bold && !blank_only) {
      AppendSgr(bold_);
      have.bold = true;
    }
    if (!blank_only && have.fg != want.fg) {
      AppendSgr(setaf_[size_t(want.fg)]);
      have.fg = want.fg;
    }
    if (have.bg != want.bg) {
      AppendSgr(setab_[size_t(want.bg)]);
      have.bg = want.bg;
    }
    return;
  }
  const bool need_bold = want.bold && !blank_only;
  if ((have.bold && !need_bold && !blank_only) || (have.reverse && !want.reverse) || (have.underline && !want.underline))
    ResetPen();
  if (need_bold && !have.bold) AppendSgr(bold_), have.bold = true;
  if (want.reverse && !have.reverse) AppendSgr(rev_), have.reverse = true;
  if (want.underline && !have.underline) AppendSgr(smul_), have.underline = true;
}

void ScreenWriter::Release(std::string& out) {
  body_.clear();
  sgr_end_ = std::string::npos;
  if (region_set_ && !csr_.empty()) SetRegion(1, rows_);
  ResetPen();
  SetAlternate(false);
  MoveTo(rows_, 1);
  out += body_;
  Forget();
}

std::string ScreenWriter::ResetBytes() const {
  std::string out;
  if (!csr_.empty()) out += Formatted(csr_, 0, rows_ - 1);
  out += sgr0_;
  out += rmacs_;
  out += op_;
  return out;
}

std::string ScreenWriter::LookBytes(const TerminalLook& look) const {
  std::string out = sgr0_;
  if (look.bold) out += bold_;
  if (look.underline) out += smul_;
  if (look.reverse) out += rev_;
  if (look.fg >= 0) out += setaf_[size_t(look.fg)];
  if (look.bg >= 0) out += setab_[size_t(look.bg)];
  return out;
}

}  // namespace bindery
