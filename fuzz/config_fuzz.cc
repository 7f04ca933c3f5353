// The ConfigFile loader on arbitrary file contents: a record edited by hand
// or cut short must leave the reader on a real line of the book, and what is
// saved afterwards must load and resume again.
//
// Input: one byte of answer to the resume question ('Y', 'N' or anything
// else, which is followed by Esc), then the file's contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1024) return 0;
  static const Book kBook = [] {
    testing::RawBook raw;
    raw.lines = testing::NumberedLines(120);
    raw.sections = {{"One", 1}, {"Two", 50}, {"Three", 100}};
    return raw.Build();
  }();
  const std::string path = Scratch().File("book.CFG");
  testing::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1));

  testing::TestReader tr(kBook);
  Session& r = tr.r();
  r.startup.exe_path = Scratch().File("book");
  r.startup.config_path = path;
  tr.backend->Push(Char(data[0]));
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

  // Whatever was saved loads again and resumes on a real line.
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) == kConfigRecordSize) {
    testing::TestReader again(kBook);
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
