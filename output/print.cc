#include "output/print.h"

#include <optional>
#include <string>

#include "book/decoder.h"
#include "output/output_range.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/typed_number.h"
#include "screen/windows.h"
#include "viewer/dialogue.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr int kDefaultPageLength = 66;
constexpr int kMinPageLength = 13;
constexpr int kMaxPageLength = 199;
constexpr size_t kPageLengthCapacity = 8;
// Six lines of header and six of bottom margin are not body.
constexpr int kPageMargins = 12;
constexpr int kHeaderLines = 6;
constexpr int kPageNumberWidth = 73;
constexpr const char* kCrLf = "\r\n";
constexpr const char* kPrintingLine = "  PRINTING (press Esc to cancel)  ";

enum CodeSlot { kBoldOn, kBoldOff, kItalicOn, kItalicOff, kUnderlineOn, kUnderlineOff, kStart };

void FillPrinterCodes(PrintState& p) {
  const std::string esc = "\x1B";
  if (p.printer_kind_hp) {
    p.printer_codes = {esc + "(s5B", esc + "(s0B", esc + "(s1S", esc + "(s0S", esc + "&dD", esc + "&d@", ""};
  } else {
    p.printer_codes = {esc + "E", esc + "F", esc + "4", esc + "5",
                       esc + "-" + std::string(1, '\x01'), esc + "-" + std::string(1, '\x00'), esc + "C"};
  }
}

// What the printer takes for a character of the text: its code page 437 byte
// (every character of a code page 437 book has one, so its printout is what
// it always was), else its stand-in there (a base letter, a plain form, "?").
std::string PrinterForm(char32_t c) {
  if (const std::optional<uint8_t> b = UnicodeToCp437(c)) return std::string(1, char(*b));
  std::string utf8;
  AppendUtf8(utf8, c);
  return Utf8ToCp437StandIns(utf8);
}

// The translation of the box-drawing characters for printers without them.
char PlainLineDrawing(uint8_t c) {
  switch (c) {
    case 0xC4: case 0xCD: return '-';
    case 0xB3: case 0xBA: return '|';
    case 0xBF: case 0xBB: case 0xDA: case 0xC9: case 0xC0: case 0xC8: case 0xD9:
    case 0xBC: case 0xC5: case 0xCE: case 0xCC: case 0xB9: case 0xC3: case 0xB4: return '+';
    default: return 0;
  }
}

// One printout from the start string to the last line.
class Printout {
 public:
  Printout(Reader& r, const OutputRange& range, PrintState& p, PrinterChannel& channel, bool pause_after_page)
      : r_(r), range_(range), p_(p), out_(channel), pause_(pause_after_page), page_length_(p.page_length),
        marked_(range.marked_range_chosen) {
    // Paper takes the lines at the book's own width, whatever the window's.
    const Book::BoundLines bound(r.book);
    const int starts = r.book.SectionStartCount();
    before_first_section_ = starts > 0 ? int(r.book.SectionStart(1)) - 1 : -1;
    margin_ = r.book.LeftMargin();
  }

  // False when the printout was stopped (Esc, or No at a pause).
  bool Run() {
    out_.Write(p_.printer_codes[kStart]);
    p_.page_number = 1;
    lines_on_page_ = 0;
    PageHeader();
    std::string text;
    const OutputRange stored = BoundRange(r_, range_);
    const unsigned first = stored.range_first, last = stored.range_last;
    for (unsigned n = first; n <= last; ++n) {
      if (KeyWaiting(r_.screen) && GetKey(r_.screen) == key::kEsc) return false;
      // A printer that failed or was given up takes nothing more.
      if (out_.Failed() || out_.GivenUp()) return false;
      if (lines_on_page_ == page_length_ - kPageMargins && !PageBreak()) return false;
      const LineKind kind = [&] {
        const Book::BoundLines bound(r_.book);
        return DecodeLine(r_.book, int(n), true, text);
      }();
      if (!IsRunLine(kind) && text.starts_with(kScreenOnlyMarker)) continue;
      // A page break that opens a line breaks the page before the line: sent
      // after the margin, it would leave the margin's blanks at the foot of
      // the old page and start the new one with the line at column 1.
      size_t start = 0;
      if (!IsRunLine(kind))
        for (; start < text.size() && IsPageBreak(uint8_t(text[start])); ++start)
          if (!PrintChar(char32_t(uint8_t(text[start])), int(n))) return false;
      out_.Write(std::string(margin_, ' '));
      for (size_t i = start; i < text.size();) {
        char32_t c = 0;
        const size_t len = DecodeUtf8(text, i, c);
        i += len == 0 ? 1 : len;
        if (!PrintChar(len == 0 ? U'?' : c, int(n))) return false;
      }
      out_.Write(kCrLf);
      ++lines_on_page_;
    }
    if (!marked_)
      for (int k = lines_on_page_ + 1; k <= page_length_ - kHeaderLines; ++k) out_.Write(kCrLf);
    return true;
  }

 private:
  void PageHeader() {
    if (marked_) {
      out_.Write("\r\n\r\n");
      return;
    }
    out_.Write(NumStr(p_.page_number, kPageNumberWidth) + "." + kCrLf);
    for (int k = 0; k < kHeaderLines - 1; ++k) out_.Write(kCrLf);
  }

  bool IsPageBreak(uint8_t c) const { return c == kFormFeed || c == kDecodedPageBreak; }

  bool PageBreak() {
    out_.Write("\f");
    ++p_.page_number;
    if (pause_) {
      // The page must be out of the printer before the reader is asked.
      out_.Flush();
      AskYesNo(r_, "Continue with next page", p_.continue_next_page);
      if (!p_.continue_next_page) return false;
      WriteAt(r_.screen, 1, r_.view.screen_rows, MakeAttr(14, 1), kPrintingLine);
    }
    PageHeader();
    lines_on_page_ = 0;
    return true;
  }

  bool PrintChar(char32_t c, int line) {
    switch (c) {
      case kEmphasis1On: out_.Write(p_.printer_codes[kBoldOn]); return true;
      case kEmphasis1Off: out_.Write(p_.printer_codes[kBoldOff]); return true;
      case kEmphasis2On: out_.Write(p_.printer_codes[kItalicOn]); return true;
      case kEmphasis2Off: out_.Write(p_.printer_codes[kItalicOff]); return true;
      case kEmphasis3On: out_.Write(p_.printer_codes[kUnderlineOn]); return true;
      case kEmphasis3Off: out_.Write(p_.printer_codes[kUnderlineOff]); return true;
      case kTab: out_.Write("        "); return true;
      case kLineEnd: out_.Write(kCrLf); return true;
      default: break;
    }
    if (c == kFormFeed) return PageBreak();
    if (c == kDecodedPageBreak) {
      // The break that would put the front matter's last line alone, or
      // eject an empty page, is dropped.
      if (line == before_first_section_ || lines_on_page_ == 0) return true;
      return PageBreak();
    }
    std::string bytes = PrinterForm(c);
    if (p_.alt_line_drawing)
      for (char& b : bytes)
        if (const char plain = PlainLineDrawing(uint8_t(b)); plain != 0) b = plain;
    out_.Write(bytes);
    return true;
  }

  Reader& r_;
  const OutputRange& range_;
  uint8_t margin_ = 0;
  PrintState& p_;
  PrinterChannel& out_;
  const bool pause_;
  const int page_length_;
  const bool marked_;
  int before_first_section_ = -1;
  int lines_on_page_ = 0;
};

void NotReady(Reader& r) {
  r.con().Backend().Bell();
  ShowMessage(r, "Printer not ready");
  DrawBars(r);
}

}  // namespace

void Print(Reader& r, OutputRange& range, PrintState& p) {
  AutoScrollOff(r);
  bool pause_after_page = false;
  if (!PrinterReady()) {
    NotReady(r);
    return;
  }

  const uint8_t kind =
      AskChoice(r, " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? ", 'E', "EH");
  if (kind == kCancelled) return;
  p.printer_kind_hp = kind == 'H';
  FillPrinterCodes(p);
  p.page_length = kDefaultPageLength;

  for (;;) {
    ChooseOutputRange(r, range);
    if (r.prompt_exit_key == key::kEsc) return;
    std::string answer = AskText(r, "Printing page length: ", std::to_string(p.page_length));
    if (r.prompt_exit_key == key::kEsc) return;
    if (answer.size() > kPageLengthCapacity) answer.resize(kPageLengthCapacity);
    const std::optional<int> length = ParseWholeNumber(answer);
    p.page_length = length.value_or(kDefaultPageLength);
    if (length && p.page_length >= kMinPageLength && p.page_length <= kMaxPageLength) break;
  }

  DrawBars(r);
  AskYesNo(r, "Pause after each page", pause_after_page);
  AskYesNo(r, "Use alternative line drawing characters", p.alt_line_drawing);
  auto show_printing = [&r] { WriteAt(r.screen, 1, r.view.screen_rows, MakeAttr(14, 1), kPrintingLine); };
  show_printing();

  // The printer is told the page length the reader settled on, not the one
  // offered at first.
  if (!p.printer_kind_hp) p.printer_codes[kStart] = "\x1B" "C" + std::string(1, char(uint8_t(p.page_length)));

  PrinterChannel channel;
  if (!channel.Open()) {
    NotReady(r);
    return;
  }
  // A printer that stops taking the printout never holds the reader: Esc
  // gives the printout up, and a signal ends the program as anywhere else.
  channel.SetWaiting([&r] { return !(KeyWaiting(r.screen) && GetKey(r.screen) == key::kEsc); });
  {
    const LayoutScope layout = KeepLaidOut(r, show_printing);
    Printout(r, range, p, channel, pause_after_page).Run();
  }
  if (!channel.Close() && channel.Failed()) {
    // The user must not think it printed.
    r.con().Backend().Bell();
    ShowMessage(r, "Printer not ready: " + channel.Error());
  }
  DrawBars(r);
}

}  // namespace bindery
