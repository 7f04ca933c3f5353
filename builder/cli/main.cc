// The `bindery` command: binds manuscripts into self-contained terminal
// books and shows what a bound book holds.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "bindery_version.h"  // written by the build
#include "book/decoder.h"
#include "book/payload.h"
#include "book/runtime_mark.h"
#include "book/runtime_version.h"
#include "builder/bind/bind.h"
#include "builder/cli/progress.h"
#include "builder/cli/read.h"
#include "builder/cli/shelf.h"
#include "builder/image/book_report.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace {

// The two literals join at compile time, so BINDERY_VERSION has to expand to a string literal; a
// bare number would not compile.
constexpr const char* kVersion = "bindery " BINDERY_VERSION;

// Printed exactly as it stands, up to the closing parenthesis followed by a quote, so that pair
// must not occur inside the text. The limits named here are written out by hand, while
// ParseBuildOptions takes most of its own from constants; a change of one needs the other.
constexpr const char* kHelp = R"(Usage:
  bindery build MANUSCRIPT -o OUT [options]   bind a manuscript into a book
  bindery check MANUSCRIPT [options]          everything build does, but write nothing:
                                              the messages, the room left, the sections
  bindery text [--stored] BOOK                print the text a reader sees, in UTF-8;
                                              --stored: the stored lines, with their marks
  bindery info BOOK                           show a book's settings, sections, size and dictionary
  bindery read FILE [SCHEME]                  open a manuscript or a book at once: a manuscript is
                                              bound into the cache first, and its reading position
                                              is kept for the next read
  bindery read [--last [SCHEME]]              the manuscripts read lately, to choose one (--last:
                                              the last one) and read on where it was left
  bindery --help | --version

Build options (an option given here overrides the manuscript's front matter):
  -o, --output OUT    the book to write (an executable; an existing file is
                      replaced only when the build succeeds, and the old
                      book's OUT.CFG, its reading position, is removed)
  --target NAME       the machine the book is for (default: this one, or
                      windows-x86_64 for an OUT ending in .exe); the
                      targets whose runtimes are installed are listed below
  --runtime PATH      the reader runtime to bind into (default: the target's
                      runtime beside bindery); a bound book works too
  --title T           the title on the top bar, up to 30 characters (50
                      columns in the Unicode layout; default: the first
                      heading, an EPUB's title, or the file's name)
  --margin N          blank columns left of the text, 0 to 60 (default 8)
  --width N           wrap width, 20 to 80, at most 80 - margin
                      (default 80 - margin - 2, 70 for margin 8)
  --section-level N   Markdown: the headings of level N (1 to 6) start the
                      sections (default: the highest level that occurs at
                      least twice); in the Unicode layout those of level
                      N + 1 stand under them in the menu
  --sections REGEX    plain text: each line matching REGEX (ECMAScript; the
                      line is matched without its leading and trailing
                      blanks) starts a section named by that line (cut to
                      40 characters, 76 columns in the Unicode layout),
                      e.g. --sections '^Chapter [0-9]+'
  --keep-lines        plain text: keep every line as written, none reflowed
                      or wrapped (the reader scrolls sideways to the end of
                      a long line)
  --layout classic    the book's layout: classic holds about 16,800 lines in
  --layout large      129,024 stored bytes, large 65,535 lines and 32 MiB,
  --layout unicode    both in code page 437; unicode holds every character,
                      10 million lines and more, 65,535 sections with their
                      levels (default: classic when the book fits it and
                      code page 437 has every character, large when only
                      its length is too much, unicode otherwise)
  --unknown=error     a control character in the text is an error (the
  --unknown=replace   default for plain text), or shows as '?' with a
                      warning (the default for Markdown and EPUB); with
                      --layout classic or large, a character code page 437
                      lacks is an error too, or takes its stand-in (l for
                      ł, [x] for ✅) with one warning

A MANUSCRIPT ending in ".md" is read as Markdown, one ending in ".epub" as
an EPUB (2 or 3, without DRM); anything else as plain text in UTF-8 (a BOM
and CRLF line ends are fine). Markdown and plain text may begin with a
block of settings between two "---" lines (title, margin, width, banner,
info, output-level, unknown, ...), as the sample book's "Settings and
special blocks" describes. An EPUB's sections are the entries of its table
of contents, its title and info box come from its metadata, and its XHTML
is laid out as the same blocks are in Markdown.

In plain text, a tab advances to the next multiple of 8 columns. Paragraphs
separated by blank lines are reflowed to the width, keeping the indentation
of their first line. A block keeps its line breaks when a line has a gap of
three or more spaces, a tab inside it or box-drawing characters (tables;
a paragraph of one line too), when it has several lines and all are
indented (verse, quotations, code), or when its lines are short for the
width (verse, addresses, lists). A kept line is wrapped only where it does
not fit the screen beside the margin, or is wider than a width the author
gave. Lines starting with "[X" (program entries) or "-C-" (shown on screen
only) pass unchanged, and so do section headings. A line starting with
"- ", "* " or "1. " starts a new paragraph (a list item).

Text laid out for a page wider than the book's, such as a manual page
(man grep | col -b) or a licence indented throughout, is shown as laid
out: when most of its lines are kept or indented under the first line of
their block, and a fifth of those are wider than the screen beside the
margin, every line is kept as written (as with --keep-lines), and unless
the margin is given it narrows until the text fits: 2 for 78 columns.

A book whose every character code page 437 has is stored in that set, by
one table for every kind of manuscript: typographic characters the set
lacks become their plain forms (curly quotes, dashes, the ellipsis,
special spaces, ligatures, EUR, (TM)); symbols that the set has only among
its control codes, which a line, a file or a printer would take as such,
are spelt safely (a bullet as the set's small bullet, arrows as <- and ->,
card suits as H D C S, a smile as :-)). Any other book takes the Unicode
layout: its text in UTF-8, composed (NFC), wrapped by display columns
(East Asian wide characters take two) where the Unicode line-breaking
rules allow, so that Chinese and Japanese break between characters but
never before closing or after opening punctuation. Right-to-left text
(Hebrew, Arabic) is kept, and shown in the order it is stored. Errors name
their line and column. Nothing is written when the build fails.
)";

// The usage, and the targets a book can be bound for here.
void PrintHelp() {
  // The heading ends without a line break: either the "none found" note continues its row, or each
  // target starts a row of its own.
  std::cout << kHelp << "\nTargets (runtimes installed beside bindery):";
  const std::string self = bindery::SelfExePath();
  // When the program cannot tell its own path there is no directory to search, and the empty list
  // then reads the same as no runtime installed.
  const std::vector<std::string> targets =
      self.empty() ? std::vector<std::string>{} : bindery::InstalledTargets(bindery::DirectoryOf(self));
  if (targets.empty()) std::cout << " none found; name a runtime with --runtime";
  for (const std::string& t : targets)
    std::cout << "\n  " << t << (t == bindery::kThisTarget ? " (the default)" : "");
  std::cout << "\n";
}

// Returns the exit status 1, so that a caller can report and leave in one statement, `return
// Usage(...)`. It writes to standard error, which keeps a redirected standard output free of
// messages.
int Usage(const std::string& problem) {
  std::cerr << "bindery: error: " << problem << "\nRun 'bindery --help' for the usage.\n";
  return 1;
}

// True only when the whole of s is a decimal number from low to high. from_chars skips no blanks
// and takes no plus sign, reports an empty or overflowing text through ec, and stops at the first
// foreign character, so "12x" fails because end is not the end of s. A number out of range has
// already been stored in value when false comes back, so a caller must give up on false, as those
// here do.
bool ParseInt(const std::string& s, int low, int high, int& value) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && value >= low && value <= high;
}

// Reads the options of build, check and read into request, and the other
// arguments into `rest` in their order. Returns "" or what is wrong, for
// Usage.
std::string ParseBuildOptions(const std::vector<std::string>& args, bindery::BuildRequest& request,
                              std::vector<std::string>& rest) {
  // Names the settings that came from the command line, which a value alone cannot tell: a margin
  // typed as the default looks like no margin at all. PrepareReading, for one, looks up "unknown"
  // here before it chooses its own default.
  std::set<std::string>& given = request.options.given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i past it, so the loop does not meet it again.
    // Whatever stands there is taken, even a text that starts with a dash; only the end of the
    // list fails. The reference `a` still names the option afterwards, as it is bound to the
    // element and not to i.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    // Holds the text of a value that is converted or compared before it reaches the request; the
    // plain texts go there directly.
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value(request.output)) return a + " needs a file name";
    } else if (a == "--target") {
      if (!value(request.target)) return "--target needs a name";
      // Tested while parsing, so that a mistyped name is answered with the list of valid ones
      // before any manuscript is opened.
      if (!bindery::IsKnownTarget(request.target)) {
        std::string known;
        for (std::string_view t : bindery::kTargets) known += (known.empty() ? "" : ", ") + std::string(t);
        return "unknown target " + request.target + " (targets: " + known + ")";
      }
    } else if (a == "--runtime") {
      if (!value(request.runtime)) return "--runtime needs a path";
    } else if (a == "--title") {
      if (!value(request.options.title)) return "--title needs a text";
      given.insert("title");
    } else if (a == "--sections") {
      if (!value(request.options.sections_regex)) return "--sections needs a pattern";
      given.insert("sections");
    } else if (a == "--margin") {
      // The order matters: value(v) has to fill v before ParseInt reads it. A missing number and a
      // bad one share the same message.
      if (!value(v) || !ParseInt(v, 0, bindery::kMaxLeftMargin, request.options.left_margin))
        return "--margin needs a number from 0 to " + std::to_string(bindery::kMaxLeftMargin);
      // The read cache's key marks such a margin with "!", so a margin typed as the default and
      // one left out give different keys and separate cached books.
      request.options.margin_given = true;
      given.insert("margin");
    } else if (a == "--width") {
      // Only the width's own range is tested here. Its sum with the margin is not, as a --margin
      // may still follow among the arguments.
      if (!value(v) || !ParseInt(v, bindery::kMinTextWidth, bindery::kMaxTextWidth, request.options.width))
        return "--width needs a number from " + std::to_string(bindery::kMinTextWidth) + " to " +
               std::to_string(bindery::kMaxTextWidth);
      given.insert("width");
    } else if (a == "--section-level") {
      if (!value(v) || !ParseInt(v, 1, 6, request.options.section_level))
        return "--section-level needs a heading level from 1 to 6";
      given.insert("section-level");
    } else if (a == "--keep-lines") {
      request.options.keep_lines = true;
      given.insert("keep-lines");
    } else if (a == "--layout" || a.starts_with("--layout=")) {
      // Both spellings end up in v: "--layout=large" is split after its first "=", while a bare
      // "--layout" takes the next argument. "--layout=" leaves v empty and falls through to the
      // message that lists the choices.
      if (a != "--layout") {
        v = a.substr(a.find('=') + 1);
      } else if (!value(v)) {
        return "--layout needs classic, large or unicode";
      }
      // No entry goes into `given` for the layout: the option is itself optional, and unset
      // already means that the bind chooses.
      if (v == "classic")
        request.options.layout = bindery::ImageLayout::kClassic;
      else if (v == "large")
        request.options.layout = bindery::ImageLayout::kLarge;
      else if (v == "unicode")
        request.options.layout = bindery::ImageLayout::kUnicode;
      else
        return "--layout is classic, large or unicode, not " + v;
    } else if (a == "--unknown" || a.starts_with("--unknown=")) {
      if (a != "--unknown") {
        v = a.substr(a.find('=') + 1);
      } else if (!value(v)) {
        return "--unknown needs error or replace";
      }
      // An empty result means the word is neither of the two; it is tested before the dereference
      // below.
      std::optional<bindery::UnknownCharacters> unknown = bindery::ParseUnknown(v);
      if (!unknown) return "--unknown is error or replace, not " + v;
      request.options.unknown = *unknown;
      given.insert("unknown");
    } else if (a.starts_with("-") && a.size() > 1) {
      // "--" is refused here like any other unknown option, so it does not end the options. A file
      // whose name starts with a dash can be given as "./-name".
      return "unknown option " + a;
    } else {
      // A lone "-" lands here as well, since the test above asks for more than one character.
      // Options and files may be mixed in any order; only the files' own order is kept.
      rest.push_back(a);
    }
  }
  return "";
}

// `build`, or `check` when check_only: the same options, but a check needs
// no output and writes nothing.
int Build(const std::vector<std::string>& args, bool check_only) {
  bindery::BuildRequest request;
  request.check_only = check_only;
  std::vector<std::string> manuscripts;
  if (std::string problem = ParseBuildOptions(args, request, manuscripts); !problem.empty()) return Usage(problem);
  // Only the first two are named, which is enough to show an unquoted name with a blank in it: My
  // Book.txt arrives as "My" and "Book.txt".
  if (manuscripts.size() > 1)
    return Usage("more than one manuscript given (" + manuscripts[0] + ", " + manuscripts[1] + ")");
  const char* command = check_only ? "check" : "build";
  if (manuscripts.empty()) return Usage(std::string(command) + " needs a manuscript");
  request.manuscript = manuscripts[0];
  // A check may still be given -o; the name then only helps to choose the target below.
  if (request.output.empty() && !check_only) return Usage("build needs an output file: -o OUT");
  // A name ending in ".exe" asks for a Windows program as plainly as
  // --target would: a book for this machine under that name would run
  // nowhere. The summary names the target either way.
  if (request.target.empty() && request.runtime.empty() && !bindery::IsWindowsTarget(bindery::kThisTarget)) {
    // The last four characters, or nothing for a shorter name, for which substr would get a
    // wrapped-around start and throw. "Novel.EXE" gives ".EXE", which the loop turns into ".exe".
    std::string ext = request.output.size() >= 4 ? request.output.substr(request.output.size() - 4) : "";
    // The cast comes first because tolower is undefined for a negative value, which a non-ASCII
    // byte has where char is signed.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".exe") {
      request.target = "windows-x86_64";
      const std::string self = bindery::SelfExePath();
      // Answered here because the user typed no --target: the message has to explain where the
      // Windows target came from and offer both ways out. When the program's own path is unknown
      // the test is skipped and BuildBook decides.
      if (!self.empty() && bindery::RuntimeInDirectory(bindery::DirectoryOf(self), request.target).empty()) {
        std::cerr << "bindery: error: " << request.output << " names a Windows program, but no runtime for "
                  << request.target << " is installed beside bindery; name one with --runtime, or give the book a "
                  << "name without .exe for " << bindery::kThisTarget << "\n";
        return 1;
      }
    }
  }
  std::string messages, summary;
  // Its clock starts here, and the half second before the first figure counts from this point.
  bindery::TerminalProgress progress((check_only ? "checking " : "binding ") + request.manuscript);
  // The request only borrows the pointer, so progress has to live until BuildBook returns.
  request.options.progress = &progress;
  bool ok = bindery::BuildBook(request, messages, summary);
  // Erased before anything is printed; otherwise the first message would start in the middle of
  // the row that holds the figure.
  progress.Clear();
  // Printed for a failed bind as much as for a good one, since warnings and errors arrive in the
  // same text. The summary goes to standard output, apart from them.
  std::cerr << messages;
  std::cout << summary;
  return ok ? 0 : 1;
}

// `read FILE [SCHEME]` with the build options: the book is bound for this
// machine into the cache, so neither an output nor a target has a place.
// With no file, or with --last, the manuscripts read lately are offered
// (builder/cli/shelf.h).
int Read(std::vector<std::string> args) {
  bindery::BuildRequest request;
  std::vector<std::string> rest;
  // Taken out first, because ParseBuildOptions does not know --last and would call it an unknown
  // option. The list is passed by value so that it can be changed here.
  const bool last = std::erase(args, std::string("--last")) > 0;
  if (std::string problem = ParseBuildOptions(args, request, rest); !problem.empty())
    return Usage(problem + " for read");
  // The shared parser accepts -o and --target, so they are refused after it, with the reason,
  // instead of being silently ignored.
  if (!request.output.empty()) return Usage("read keeps the books it binds in its cache; -o is for build");
  if (!request.target.empty()) return Usage("read binds the book for this machine; --target is for build");
  // With --last the one free argument is the scheme, not a file: `read --last SCHEME` leaves
  // rest[0] as the scheme, whereas `read FILE SCHEME` has it in rest[1].
  if (last && rest.size() > 1) return Usage("read --last takes no file, only a colour scheme");
  if (last || rest.empty()) return bindery::ShelfCommand(request, last, last && !rest.empty() ? rest[0] : "", std::cin, std::cout);
  if (rest.size() > 2) return Usage("read needs a file, and at most a colour scheme after it");
  request.manuscript = rest[0];
  return bindery::ReadCommand(request, rest.size() == 2 ? rest[1] : "");
}

// Prints the reason itself when there is no book, so a caller only has to leave with a failure
// status. The move is spelt out because returning a member of a local does not move it by itself.
std::optional<bindery::Book> Load(const std::string& path) {
  bindery::LoadResult r = bindery::LoadPayloadFromFile(path);
  if (!r.book) std::cerr << "bindery: error: " << r.error << "\n";
  return std::move(r.book);
}

// Line n as the reader shows it (the marks at its start hidden, a picture's
// characters as drawn, its glyphs of the control range too), or with
// `stored` as the menus read it (the marks kept, a picture as its text), in
// UTF-8. The page-break character takes no column and a form feed is a
// blank.
std::string ShownLine(const bindery::Book& book, int n, bool stored) {
  bindery::LineWalker walker(book, n);
  if (!stored) walker.SkipHiddenPrefix();
  // The book's own text: code page 437, of at most 255 characters a line,
  // or UTF-8.
  const bool utf8 = walker.utf8();
  // npos lifts the limit for UTF-8, where the size counts bytes and a cut could fall inside a
  // character. In code page 437 one byte is one character, so a cut anywhere is clean.
  const size_t most = utf8 ? std::string::npos : size_t(bindery::kMaxLineLength);
  std::string shown;
  // The size is tested before Next, so no further piece is fetched once the line is full. A single
  // piece can still overshoot: with a limit of 255, 250 bytes and a run of 10 make 260, which the
  // resize after the loop brings back.
  for (bindery::LinePiece piece; shown.size() < most && walker.Next(piece);) {
    switch (piece.kind) {
      case bindery::LinePiece::kRun:
        if (utf8) {
          // A run's character may take several bytes in UTF-8, so its text is appended once for
          // each repeat instead of filling with one char.
          for (int k = 0; k < piece.count; ++k) shown += piece.text;
        } else {
          // Codes below 32 become blanks only in the stored form; in the shown form they stay, and
          // the conversion at the end turns them into their glyphs.
          shown.append(size_t(piece.count), stored && piece.ch < 32 ? ' ' : char(piece.ch));
        }
        break;
      case bindery::LinePiece::kTabulation:
        shown.append(size_t(bindery::kTabColumns), ' ');
        break;
      case bindery::LinePiece::kText:
        // Going byte by byte is sound for UTF-8 too: the bytes of a longer character are all 0x80
        // or above, so none can be taken for a control code.
        for (char c : piece.text) shown.push_back(uint8_t(c) == bindery::kFormFeed ? ' ' : c);
        break;
      case bindery::LinePiece::kColour:
      case bindery::LinePiece::kPageBreak:
        // Neither leaves a trace in plain text. As the switch has no default label, a compiler
        // that checks enumerations can point here when a kind is added.
        break;
    }
  }
  if (utf8) return shown;
  if (shown.size() > most) shown.resize(most);
  // Converted last, so that the limit counts characters: é is one byte before this call and two
  // after it.
  return bindery::Cp437ToUtf8(shown);
}

int Text(const std::vector<std::string>& args) {
  bool stored = false;
  std::string path;
  for (const std::string& a : args) {
    if (a == "--stored") {
      stored = true;
    } else if (a.starts_with("-") && a.size() > 1) {
      return Usage("unknown option " + a + " for text");
    } else if (path.empty()) {
      path = a;
    } else {
      return Usage("text needs exactly one book");
    }
  }
  if (path.empty()) return Usage("text needs exactly one book");
  std::optional<bindery::Book> book = Load(path);
  if (!book) return 1;
  // Collected whole and written in one go, after the book has loaded, so a book that fails to load
  // leaves standard output empty.
  std::string out;
  // Lines are numbered from 1, so the last one is LineCount() itself.
  for (int n = 1; n <= book->LineCount(); ++n) {
    out += ShownLine(*book, n, stored);
    out += '\n';
  }
  std::cout << out;
  // A full disk or a closed pipe may show only when the buffer is written out, so the flush has to
  // come before the stream's state becomes the exit status.
  std::cout.flush();
  return std::cout ? 0 : 1;
}

int Info(const std::string& path) {
  // One read serves the book and the mark of the runtime in front of it.
  const std::optional<std::vector<uint8_t>> bytes = bindery::ReadWholeFile(path);
  if (!bytes) {
    // Called for its message alone; the result is dropped.
    Load(path);  // says why the file cannot be read
    return 1;
  }
  bindery::LoadResult loaded = bindery::LoadPayload(*bytes, path);
  if (!loaded.book) {
    std::cerr << "bindery: error: " << loaded.error << "\n";
    return 1;
  }
  // Nothing reaches standard output before the book has loaded, so a failure prints only its
  // error.
  std::cout << path << "\n";
  // The machine the book runs on.
  if (std::optional<std::string> target = bindery::FindRuntimeMark(*bytes))
    std::cout << "Target: " << *target << "\n";
  // The version of the bindery that built its reader: the one that bound it,
  // unless --runtime named another. Runtimes from before the note have none.
  const std::optional<std::string> version = bindery::BookRuntimeVersion(*bytes);
  // The parentheses are needed: << binds tighter than ?:, so without them the stream would take
  // `version` itself.
  std::cout << "Runtime: " << (version ? "bindery " + *version : "bindery 0.1.0 or earlier (no version noted)")
            << "\n";
  std::cout << bindery::DescribeBook(*loaded.book);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  // Refers into args, which therefore must not change from here on; the arguments after the
  // command are copied into `rest`.
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    PrintHelp();
    return 0;
  }
  if (command == "--version") {
    std::cout << kVersion << "\n";
    return 0;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // "bindery build --help" is how many authors ask; it gets the usage, not
  // an "unknown option" error.
  if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
    // Only the argument right after the command is looked at, and before the command itself is
    // checked. Further along, as in `build novel.txt --help`, it reaches the option parser and is
    // refused there.
    PrintHelp();
    return 0;
  }
  if (command == "build" || command == "check") return Build(rest, command == "check");
  if (command == "text") return Text(rest);
  if (command == "read") return Read(rest);
  if (command == "info") {
    if (rest.size() != 1) return Usage(command + " needs exactly one book");
    return Info(rest[0]);
  }
  // Options that stand where a command belongs end here too, apart from the help and version ones
  // handled above.
  return Usage("unknown command " + command);
}
