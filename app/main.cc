// The bound reader: the book is the payload at the end of this very file.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "app/startup.h"
#include "bindery_version.h"  // written by the build
#include "book/file_check.h"
#include "book/payload.h"
#include "book/runtime_mark.h"
#include "book/runtime_version.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal_backend.h"
#include "viewer/colours.h"
#include "viewer/config_file.h"
#include "viewer/session.h"

namespace {

// The mark that makes this program a reader runtime for the bind step. It is
// kept even though nothing here reads it.
[[gnu::used]] constexpr std::array<uint8_t, bindery::kRuntimeMarkSize> kMark =
    bindery::MakeRuntimeMark(bindery::kThisTarget);
// The version this runtime was built as, which `bindery info` reads from
// every book bound from it.
static_assert(std::string_view(BINDERY_VERSION).size() <= bindery::kRuntimeVersionBytes);
[[gnu::used]] constexpr std::array<uint8_t, bindery::kRuntimeVersionNoteSize> kVersionNote =
    bindery::MakeRuntimeVersionNote(BINDERY_VERSION);

// What `bindery read` hands a runtime: the book it bound from a manuscript
// into its cache (a payload and its trailer, which this runtime reads
// instead of its own), and the record that keeps its reading position
// ("" or unset: none is kept). Taken out of the environment at once, so that
// no program started from the book takes them for its own.
struct ReadHandOver {
  std::string book;
  std::string state;
};
ReadHandOver TakeReadHandOver() {
  ReadHandOver h{bindery::EnvironmentValue("BINDERY_READ_BOOK"), bindery::EnvironmentValue("BINDERY_READ_STATE")};
  bindery::UnsetEnvironmentValue("BINDERY_READ_BOOK");
  bindery::UnsetEnvironmentValue("BINDERY_READ_STATE");
  return h;
}

// The linker drops what no code refers to, and nothing here reads the two
// marks: they are for the bind tool and `bindery info`. Naming their
// addresses to the compiler, as an empty piece of assembly does, keeps them.
void KeepMarks() { asm volatile("" : : "r"(kMark.data()), "r"(kVersionNote.data())); }

// The check over this whole file, which the bind tool fills in (see
// book/file_check.h). It is read through volatile, from the bytes the
// system mapped from the file, never as the empty record compiled here.
struct CheckRecordBytes {
  uint8_t bytes[bindery::kFileCheckSize];
};
constexpr CheckRecordBytes EmptyCheckRecord() {
  CheckRecordBytes r{};
  const bindery::FileCheckRecord empty = bindery::MakeEmptyFileCheck();
  for (size_t i = 0; i < empty.size(); ++i) r.bytes[i] = empty[i];
  return r;
}
[[gnu::used]] const volatile CheckRecordBytes kOwnCheck = EmptyCheckRecord();

bindery::FileCheckRecord OwnCheckRecord() {
  bindery::FileCheckRecord r;
  for (size_t i = 0; i < r.size(); ++i) r[i] = kOwnCheck.bytes[i];
  return r;
}

// The name every message of the program begins with: the name the user ran
// it by, so that a message says which program spoke. That is the book's file
// name, or "bindery" for a book that `bindery read` bound from a manuscript,
// whose file the user never saw.
std::string ProgramName(int argc, char** argv, const ReadHandOver& read) {
  if (!read.book.empty()) return "bindery";
  if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') {
    const std::string name = bindery::NameRunBy(argv[0]);
    if (!name.empty()) return name;
  }
  return "bindery";
}

// Writes one message on standard error: the program's name, then the text.
// The one place that names the program.
void Say(const std::string& program, const std::string& message) {
  bindery::WriteToStandardError(program + ": " + message + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bindery;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ReadHandOver read = TakeReadHandOver();
  const std::string program = ProgramName(argc, argv, read);

  // A wrong argument is answered before anything else happens, so the
  // message is not lost behind a full-screen terminal; 2 is the status of a
  // command used wrongly.
  if (args.size() > 1) {
    Say(program, "one argument at most: a colour scheme 0..18");
    return 2;
  }
  if (args.size() == 1 && !ParseColourArgument(args[0])) {
    Say(program, "Valid colours 0..18");
    return 2;
  }

  const std::string exe = SelfExePath(argc > 0 ? argv[0] : nullptr);
  if (exe.empty()) {
    Say(program, "cannot find its own file to read the book from");
    return 1;
  }
  KeepMarks();
  // A book `bindery read` kept in its cache is a payload alone, checked by
  // its own checksum; this file's check covers this file.
  const FileCheckRecord own_check = OwnCheckRecord();
  LoadResult loaded = read.book.empty() ? LoadPayloadFromFile(exe, &own_check) : LoadPayloadFromFile(read.book);
  if (!loaded.book) {
    Say(program, loaded.error);
    return 1;
  }

  std::string error;
  std::unique_ptr<ConsoleBackend> backend = OpenTerminal(&error);
  if (!backend) {
    Say(program, error);
    return 1;
  }
  InstallTerminationHandlers();

  Console console(std::move(backend));
  Session reader(std::move(*loaded.book), console);
  reader.startup.exe_path = exe;
  reader.startup.config_path = ConfigFileName(exe);
  reader.startup.state_config_path = StateConfigFileName(exe, UserStateDirectory());
  // A book that `bindery read` bound keeps its reading position where that
  // says, in its private state directory, and nothing beside this runtime.
  if (!read.book.empty()) {
    reader.startup.config_path = "";
    reader.startup.state_config_path = read.state.starts_with('/') ? read.state : "";
  }

  int code = 0;
  int end_signal = 0;
  std::string failure;
  try {
    code = MainProcedure(reader, args);
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const TerminationRequested& t) {
    // Ended from outside: leave as Q would, then end by the same signal so
    // that whoever sent it sees it in the exit status.
    end_signal = t.signal;
    try {
      EndAfterSignal(reader);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    failure = e.what();
    code = 1;
  } catch (...) {
    failure = "unexpected internal error";
    code = 1;
  }
  console.Backend().Shutdown();
  // 253 to 255 come from a book that could not be brought back after a
  // program ran; the code alone would leave the reader guessing.
  if (failure.empty() && code >= 253)
    failure = "the book could not be brought back after running a program";
  if (!failure.empty()) Say(program, failure);
  if (end_signal != 0) EndBySignal(end_signal);
  return code;
}
