// The ConfigFile loader on arbitrary file contents, for a book of the code
// page 437 layouts (the classic record) and for a Unicode book (its own
// record): a record edited by hand, cut short, of the other kind or damaged
// must leave the reader on a real line of the book, and what is saved
// afterwards must be a whole record of the book's kind that loads and
// resumes again.
//
// Input: one byte, whose low seven bits are the answer to the resume
// question ('Y', 'N' or anything else, which is followed by Esc) and whose
// high bit chooses the Unicode book; then the file's contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/key_loop.h"
#include "tests/headless_backend.h"
#include "tests/test_reader.h"
#include "viewer/config_file.h"
#include "viewer/navigation.h"
#include "viewer/reader.h"
#include "viewer/render.h"

namespace {

using namespace bindery;

// The scratch directory, removed when the fuzzer exits.
const testing::TempDir& Scratch() {
  static const testing::TempDir dir;
  return dir;
}

void CheckView(const Reader& r) {
  if (r.view.top_line < 1 || r.view.top_line > r.LineCount()) std::abort();
  if (r.view.h_offset > 193) std::abort();
  if (r.nav.history_count > r.nav.history.size()) std::abort();
}

const Book& TheBook(bool unicode) {
  static const Book kClassic = [] {
    testing::RawBook raw;
    raw.lines = testing::NumberedLines(120);
    raw.sections = {{"One", 1}, {"Two", 50}, {"Three", 100}};
    return raw.Build();
  }();
  // Past what sixteen bits count, so that a record's 32-bit lines reach it.
  static const Book kUnicode = [] {
    testing::RawBook raw;
    raw.layout = ImageLayout::kUnicode;
    raw.lines = testing::NumberedLines(70000);
    raw.sections = {{"Jeden", 1}, {"Dwa", 50}, {"Trzy", 66000}};
    return raw.Build();
  }();
  return unicode ? kUnicode : kClassic;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1024) return 0;
  const bool unicode = (data[0] & 0x80) != 0;
  const Book& book = TheBook(unicode);
  const std::string path = Scratch().File("book.CFG");
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  testing::WriteFileBytes(path, std::string(contents));

  // A record that decodes says the same when written and read again.
  if (const std::optional<ConfigRecord> rec = DecodeConfigRecord(contents, unicode); rec && unicode) {
    const std::vector<uint8_t> bytes = EncodeConfigRecord(*rec, true);
    const std::optional<ConfigRecord> again =
        DecodeConfigRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
    if (!again || again->history != rec->history || again->bookmark != rec->bookmark ||
        again->history_count != rec->history_count || again->scheme != rec->scheme || again->menu_quit != rec->menu_quit)
      std::abort();
  }

  testing::TestReader tr(book);
  Session& r = tr.r();
  r.startup.exe_path = Scratch().File("book");
  r.startup.config_path = path;
  tr.backend->Push(Char(data[0] & 0x7F));
  tr.backend->Push(key::kEsc);
  try {
    LoadConfig(r);
    CheckView(r);
    // Walk back through the loaded history and to the loaded bookmark.
    for (int i = 0; i < 11; ++i) {
      HandleKey(r, key::kBackspace);
      CheckView(r);
    }
    HandleKey(r, Ctrl(U's'));
    CheckView(r);
    SaveConfig(r, 0);
  } catch (const ScriptExhausted&) {
    return 0;
  }

  // What was saved is a record of the book's kind, or the file was left as
  // it was; a saved record loads again and resumes on a real line.
  const std::string saved = testing::ReadFileBytes(path);
  const size_t record = unicode ? kUnicodeConfigRecordSize : kConfigRecordSize;
  if (saved != contents) {
    if (saved.size() != record || !DecodeConfigRecord(saved, unicode)) std::abort();
  }
  if (saved.size() == record && DecodeConfigRecord(saved, unicode)) {
    testing::TestReader again(book);
    again.r().startup.exe_path = r.startup.exe_path;
    again.r().startup.config_path = path;
    again.backend->Push(Char('Y'));
    try {
      LoadConfig(again.r());
    } catch (const ScriptExhausted&) {
      return 0;
    }
    CheckView(again.r());
  }
  return 0;
}
