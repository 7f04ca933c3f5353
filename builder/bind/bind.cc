#include "builder/bind/bind.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "book/file_check.h"
#include "book/payload.h"
#include "book/pe_file.h"
#include "book/runtime_mark.h"
#include "builder/readers/epub/epub_reader.h"
#include "builder/readers/markdown/markdown_reader.h"
#include "builder/image/unicode_writer.h"
#include "builder/readers/plain/plain_text_reader.h"
#include "builder/text/book_text.h"
#include "builder/text/charset.h"
#include "builder/text/numbers.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"
#include "unicode/scripts.h"

namespace bindery {

namespace {

std::string Ratio(const ImageResult& r) {
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%.3f", r.stats.Ratio());
  return ratio;
}

std::string Sizes(const ImageResult& r) {
  return Counted(r.stats.book_lines, "line") + ", " + Counted(r.stats.stored_bytes, "stored byte") + " for " +
         Counted(r.stats.text_bytes, "byte") + " of text (ratio " + Ratio(r) + ")";
}

const char* LayoutName(const ImageResult& r) {
  switch (r.layout) {
    case ImageLayout::kLarge: return "large";
    case ImageLayout::kUnicode: return "Unicode";
    case ImageLayout::kClassic: break;
  }
  return "classic";
}

std::string Summary(const std::string& output, const std::string& target, const ImageResult& r) {
  return "bound " + output + " for " + target + " in the " + LayoutName(r) + " layout: " + Sizes(r) + "\n";
}

// What `bindery check` prints: whether the book would bind, how much room
// is left or how far it runs over and from where, and the sections.
std::string CheckReport(const std::string& file, const std::string& target, const Manuscript& m,
                        const ImageResult& image, bool would_bind) {
  std::string s;
  const long stored_lines = long(m.lines.size() + m.backdrop.size());
  const long max_lines = image.layout == ImageLayout::kLarge     ? kMaxLargeStoredLines
                         : image.layout == ImageLayout::kUnicode ? long(kMaxUnicodeLines)
                                                                 : kMaxStoredLines;
  if (would_bind) {
    s += file + ": would bind for " + target + " in the " + LayoutName(image) + " layout: " + Sizes(image) + "\n";
    const long left = image.fit.bytes_left;
    s += "Room left: " + Counted(left, "stored byte");
    if (image.stats.Ratio() > 0)
      s += " (about " + Counted(std::lround(double(left) / image.stats.Ratio() / 100) * 100, "byte") +
           " of text at this ratio)";
    s += " and " + Counted(max_lines - stored_lines, "line") + "\n";
  } else if (m.stopped_for_lines > 0) {
    s += file + ": does not fit: more lines than the book holds, from line " + WithThousands(m.stopped_for_lines) +
         " on at the latest\n";
  } else if (stored_lines > max_lines) {
    const size_t first_over = size_t(max_lines) - std::min(m.backdrop.size(), size_t(max_lines));
    s += file + ": does not fit: " + Counted(stored_lines - max_lines, "line") + " too many";
    if (first_over < m.lines.size() && m.lines[first_over].source_line > 0)
      s += ", from line " + WithThousands(m.lines[first_over].source_line) + " on";
    s += "\n";
  } else if (image.fit.known && image.fit.bytes_left < 0) {
    s += file + ": does not fit: " + Counted(-image.fit.bytes_left, "stored byte") + " too many";
    if (image.fit.first_unfit_source_line > 0)
      s += ", from line " + WithThousands(image.fit.first_unfit_source_line) + " on";
    s += "\n";
  } else {
    s += file + ": would not bind (see the messages above)\n";
  }
  if (!m.sections.empty()) {
    s += "Sections (" + std::to_string(m.sections.size()) + "):\n";
    for (size_t k = 0; k < m.sections.size(); ++k) {
      const ManuscriptSection& sec = m.sections[k];
      const int source = size_t(sec.first_line) < m.lines.size() ? m.lines[size_t(sec.first_line)].source_line : 0;
      char row[96];
      std::snprintf(row, sizeof row, "  %3zu  book line %5d  manuscript line %5d  ", k + 1, sec.first_line + 1, source);
      // A section of a level below the top stands in under the one above it.
      s += row + std::string(2 * size_t(std::max(sec.level - 1, 0)), ' ') + ShownText(sec.name, m.settings.encoding) +
           "\n";
    }
  } else {
    s += "Sections: none (the book has no section menu)\n";
  }
  return s;
}

// Removes the ConfigFile beside the book just written: it holds the reading
// position of the book that was there before. Only a file of exactly one
// record, of either layout's kind, is the reader's; anything else of that
// name is left alone. Returns its name, or "".
std::string RemoveStaleConfigFile(const std::string& book) {
  const std::string config = ConfigFileName(book);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(config, ec)) return "";
  const auto size = std::filesystem::file_size(config, ec);
  if (ec) return "";
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(config);
  if (!bytes) return "";
  const std::string_view head(reinterpret_cast<const char*>(bytes->data()), std::min<size_t>(bytes->size(), 4));
  if (!IsConfigRecordFile(size, head)) return "";
  return std::remove(config.c_str()) == 0 ? config : "";
}

// Whether code page 437 has a form for every character of a book read in
// UTF-8: its lines, its names and its pictures. Only then can the classic
// and large layouts hold it as it is.
// Whether every character of UTF-8 text is one code page 437 has or stands
// in for; the codes of a line (emphasis, tabs, form feeds) are the same in
// every layout, and a byte that is not UTF-8 is no character.
bool Cp437HoldsText(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    // ASCII but DEL is held as it is, and is most text.
    if (uint8_t(s[i]) < 0x7F) {
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t n = DecodeUtf8(s, i, c);
    if (n == 0) return false;
    i += n;
    if (c >= 0x20 && BookTextForm(c) == nullptr) return false;
  }
  return true;
}

bool Cp437HasEveryCharacter(const Manuscript& m) {
  auto lines = [&](const std::vector<ManuscriptLine>& all) {
    for (const ManuscriptLine& l : all) {
      if (l.kind == ManuscriptLine::Kind::kText) {
        if (!Cp437HoldsText(l.text)) return false;
        continue;
      }
      for (const RunCell& cell : l.run)
        if (cell.character && !UnicodeToCp437(cell.character)) return false;
    }
    return true;
  };
  const BookSettings& s = m.settings;
  if (!Cp437HoldsText(s.title) || !lines(m.lines) || !lines(m.backdrop)) return false;
  for (const std::string& b : s.banner_lines)
    if (!Cp437HoldsText(b)) return false;
  for (const std::string& i : s.info_lines)
    if (!Cp437HoldsText(i)) return false;
  for (const ManuscriptSection& sec : m.sections)
    if (!Cp437HoldsText(sec.name)) return false;
  return true;
}

// A reader draws every line from left to right; text of a script written
// the other way is worth a word, once.
void NoteRightToLeft(const std::string& file, const Manuscript& m, std::vector<Diagnostic>& diagnostics) {
  for (const ManuscriptLine& l : m.lines) {
    if (l.kind != ManuscriptLine::Kind::kText) continue;
    for (size_t i = 0; i < l.text.size();) {
      char32_t c = 0;
      const size_t n = DecodeUtf8(l.text, i, c);
      if (n == 0) break;
      i += n;
      if (c < 0x590 || !IsRightToLeft(c)) continue;
      diagnostics.push_back(Diagnostic{file, l.source_line, 0,
                                       "the book has text written right to left (such as " + DescribeCharacter(c) +
                                           "); it is shown in the order it is stored, from left to right",
                                       true});
      return;
    }
  }
}

// Reads the manuscript in one encoding: an EPUB when the name ends in
// ".epub", Markdown when it ends in ".md", plain text otherwise.
bool ReadManuscript(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
                    BookEncoding encoding, Manuscript& m, std::vector<Diagnostic>& diagnostics,
                    PartProgress progress) {
  ManuscriptOptions o = options;
  o.encoding = encoding;
  o.progress = &progress;
  progress.Step("reading", 0);
  // Without a layout named, code page 437 text takes the large layout when
  // the classic one cannot number its lines.
  o.max_lines = encoding == BookEncoding::kUtf8              ? size_t(kMaxUnicodeLines)
                : options.layout == ImageLayout::kClassic ? size_t(kMaxStoredLines)
                                                          : size_t(kMaxLargeStoredLines);
  return IsEpubName(file_name)       ? ReadEpub(file_name, text, o, m, diagnostics)
         : IsMarkdownName(file_name) ? ReadMarkdown(file_name, text, o, m, diagnostics)
                                     : ReadPlainText(file_name, text, o, m, diagnostics);
}

// What each part of a bind takes of the whole for the progress figure:
// reading once (a layout named), or twice (in UTF-8, then in code page 437),
// then writing the image.
constexpr double kReadOnce = 0.6, kReadTwice[] = {0.45, 0.8};

bool BindUnicode(const std::string& file_name, const Manuscript& m, ImageResult& out,
                 std::vector<Diagnostic>& diagnostics, BindProgress* progress, double done) {
  if (progress) progress->Step("writing", done);
  NoteRightToLeft(file_name, m, diagnostics);
  return WriteUnicodeImage(m, file_name, out, diagnostics);
}

// Why the file call just made failed, as " (No such file or directory)":
// "cannot write book" alone leaves the author guessing between a missing
// directory, a directory of that name and a read-only disk.
std::string Reason(int err) { return err ? std::string(" (") + std::strerror(err) + ")" : std::string(); }

}  // namespace

bool IsMarkdownName(const std::string& file_name) { return file_name.ends_with(".md"); }

bool CheckCommandLine(const std::string& file_name, const ManuscriptOptions& options,
                      std::vector<Diagnostic>& diagnostics) {
  const size_t before = diagnostics.size();
  auto error = [&](const std::string& message) { diagnostics.push_back(Diagnostic{"bindery", 0, 0, message}); };
  auto given = [&](const char* option) { return options.given.count(option) != 0; };
  if (IsEpubName(file_name)) {
    for (const char* option : {"sections", "keep-lines", "section-level"})
      if (given(option))
        error(std::string("--") + option + " has no meaning for an EPUB: its sections are the entries of its "
              "table of contents, and its paragraphs are filled to the width");
  } else if (IsMarkdownName(file_name)) {
    if (given("sections"))
      error("--sections has no meaning for Markdown: its sections are its headings (--section-level chooses their "
            "level)");
    if (given("keep-lines"))
      error("--keep-lines has no meaning for Markdown: paragraphs are filled to the width, and code blocks keep "
            "their lines");
  } else if (given("section-level")) {
    error("--section-level has no meaning for plain text: its sections start at the lines --sections matches");
  }
  if (given("title")) {
    // The classic and large layouts hold the title in code page 437, the
    // Unicode one in display columns; without a layout named, the Unicode
    // one takes what the others cannot hold.
    const bool cp437 = options.layout == ImageLayout::kClassic || options.layout == ImageLayout::kLarge;
    const BookEncoding encoding = cp437 ? BookEncoding::kCp437 : BookEncoding::kUtf8;
    std::string title;
    std::vector<TextIssue> issues;
    AppendBookText(options.title, TextUse::kPlainLine, encoding, title, &issues);
    const auto problem = std::find_if(issues.begin(), issues.end(),
                                      [](const TextIssue& i) { return i.problem != TextProblem::kStandIn; });
    if (problem != issues.end() && problem->problem == TextProblem::kInvalidUtf8) {
      error("--title: the title is not valid UTF-8");
    } else if (problem != issues.end()) {
      error("--title: " + NoFormMessage(problem->character));
    } else if (title.find_first_of("\t\r\n") != std::string::npos) {
      error("--title: the title is one line without tabs");
    } else if (cp437 && title.size() > size_t(kTitleCapacity)) {
      error("--title: the title is " + std::to_string(title.size()) + " characters long; the top row holds " +
            std::to_string(kTitleCapacity));
    } else if (!cp437 && VisibleWidth(title, encoding) > kUnicodeTitleColumns) {
      error("--title: the title is " + std::to_string(VisibleWidth(title, encoding)) +
            " columns wide; the top row holds " + std::to_string(kUnicodeTitleColumns));
    }
  }
  if (given("margin") && given("width") && options.left_margin + options.width > kScreenWidth)
    error("--width " + std::to_string(options.width) + " does not fit beside --margin " +
          std::to_string(options.left_margin) + " (at most " + std::to_string(kScreenWidth - options.left_margin) +
          ")");
  return diagnostics.size() == before;
}

bool BindText(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
              ImageResult& out, std::vector<Diagnostic>& diagnostics, Manuscript* manuscript) {
  if (!CheckCommandLine(file_name, options, diagnostics)) return false;
  Manuscript local;
  Manuscript& m = manuscript ? *manuscript : local;
  // A layout named: the manuscript is read for it alone. The classic and
  // large layouts keep the pipeline of code page 437 as it always was, so
  // that a book binds to the same bytes whatever this tool has learnt since.
  BindProgress* progress = options.progress;
  if (options.layout == ImageLayout::kUnicode) {
    return ReadManuscript(file_name, text, options, BookEncoding::kUtf8, m, diagnostics,
                          PartProgress(progress, 0, kReadOnce)) &&
           BindUnicode(file_name, m, out, diagnostics, progress, kReadOnce);
  }
  if (options.layout) {
    if (!ReadManuscript(file_name, text, options, BookEncoding::kCp437, m, diagnostics,
                        PartProgress(progress, 0, kReadOnce)))
      return false;
    if (progress) progress->Step("writing", kReadOnce);
    return WriteImage(m, file_name, out, diagnostics, options.layout);
  }
  // Without one: the classic layout when the book fits it and code page 437
  // has every character, the large one when only its length is too much
  // for the classic one, the Unicode one otherwise.
  //
  // The text read as those two layouts take it, and bound so when nothing of
  // it was lost to their fields; false (and nothing said) when it was, or
  // when the reading or the writing failed.
  auto bind_in_code_page = [&](double from, double to) {
    Manuscript classic;
    std::vector<Diagnostic> classic_diagnostics;
    ImageResult image;
    if (!ReadManuscript(file_name, text, options, BookEncoding::kCp437, classic, classic_diagnostics,
                        PartProgress(progress, from, to)) ||
        classic.shortened)
      return false;
    if (progress) progress->Step("writing", to);
    if (!WriteImage(classic, file_name, image, classic_diagnostics)) return false;
    diagnostics.insert(diagnostics.end(), classic_diagnostics.begin(), classic_diagnostics.end());
    m = std::move(classic);
    out = std::move(image);
    return true;
  };
  // Plain text whose every character code page 437 holds (or stands in for)
  // needs no reading in UTF-8 to say so; where that binding fails it goes
  // the whole way below, and says what it says there. Only plain text: the
  // other readers make characters of their own (entities, typography) that
  // its bytes do not show.
  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (!IsEpubName(file_name) && !IsMarkdownName(file_name) && Cp437HoldsText(body) &&
      bind_in_code_page(0, kReadOnce))
    return true;
  // What the book is in UTF-8 says whether code page 437 can hold it; only
  // then is it read again as the other layouts take it.
  std::vector<Diagnostic> unicode_diagnostics;
  const bool read = ReadManuscript(file_name, text, options, BookEncoding::kUtf8, m, unicode_diagnostics,
                                   PartProgress(progress, 0, kReadTwice[0]));
  // Lines the large layout cannot number even with a wider margin of lines
  // than the two layouts' wrapping ever makes.
  const bool too_long = m.lines.size() + m.backdrop.size() > 2 * size_t(kMaxLargeStoredLines);
  // Links that lead inside the book (to a heading, a chapter, a note) are
  // kept only by the Unicode layout: a book that has them takes it, so that
  // its reader can follow them (and fill its text to a narrow display).
  const bool inner_links = std::any_of(m.links.begin(), m.links.end(), [](const ManuscriptLink& l) {
    return l.kind != ManuscriptLink::Kind::kOutside;
  });
  if (read && !too_long && !inner_links && Cp437HasEveryCharacter(m) &&
      bind_in_code_page(kReadTwice[0], kReadTwice[1]))
    return true;
  diagnostics.insert(diagnostics.end(), unicode_diagnostics.begin(), unicode_diagnostics.end());
  return read && BindUnicode(file_name, m, out, diagnostics, progress, kReadTwice[1]);
}

std::vector<uint8_t> StripPayload(std::vector<uint8_t> program) {
  // A signed book's signature would no longer fit once its book is
  // replaced, and it stands after the trailer.
  program = WithoutSignature(std::move(program));
  // The trailer identifies a payload even when its checksum no longer
  // matches: a damaged book still loses the whole of its old book.
  while (program.size() >= kTrailerSize) {
    const TrailerInfo info =
        ReadTrailer(program.data() + program.size() - kTrailerSize, program.size() - kTrailerSize);
    if (!info.problem.empty()) break;
    program.resize(program.size() - kTrailerSize - info.length);
  }
  return program;
}

std::string RuntimeInDirectory(const std::string& dir, std::string_view target) {
  std::vector<std::string> names = {RuntimeFileName(target)};
  if (target == kThisTarget) names.push_back("bindery-reader");
  for (const std::string& name : names)
    if (IsFileEntry(dir + "/" + name)) return dir + "/" + name;
  return "";
}

std::vector<std::string> InstalledTargets(const std::string& dir) {
  std::vector<std::string> found;
  for (std::string_view target : kTargets) {
    const std::string path = RuntimeInDirectory(dir, target);
    if (path.empty()) continue;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    if (bytes && FindRuntimeMark(*bytes) == std::string(target)) found.emplace_back(target);
  }
  return found;
}

bool BindManuscript(const BuildRequest& request, std::string_view text, std::string& messages, ImageResult& image,
                    Manuscript* manuscript) {
  std::vector<Diagnostic> diagnostics;
  Manuscript local;
  const bool ok = BindText(request.manuscript, text, request.options, image, diagnostics,
                           manuscript ? manuscript : &local);
  for (const Diagnostic& d : diagnostics) messages += d.Format() + "\n";
  return ok;
}

bool BuildBook(const BuildRequest& request, std::string& messages, std::string& summary, ImageResult* result) {
  auto fail = [&](const std::string& m) {
    messages += "bindery: error: " + m + "\n";
    return false;
  };
  errno = 0;
  std::optional<std::vector<uint8_t>> source = ReadWholeFile(request.manuscript);
  if (!source) return fail("cannot read the manuscript " + request.manuscript + Reason(errno));
  if (!request.output.empty() && SameFile(request.manuscript, request.output))
    return fail("the output " + request.output + " is the manuscript itself; choose another name");

  ImageResult image;
  Manuscript manuscript;
  bool ok = BindManuscript(request, std::string_view(reinterpret_cast<const char*>(source->data()), source->size()),
                           messages, image, &manuscript);
  const std::string target_named = request.target.empty() ? std::string(kThisTarget) : request.target;
  if (!ok) {
    if (request.check_only) summary = CheckReport(request.manuscript, target_named, manuscript, image, false);
    return fail(request.check_only ? "the book would not bind" : "nothing was written");
  }

  std::string runtime_path = request.runtime;
  const std::string target = request.target.empty() && runtime_path.empty() ? std::string(kThisTarget)
                                                                            : request.target;
  if (runtime_path.empty()) {
    std::string self = SelfExePath();
    if (self.empty()) return fail("cannot find this program's own directory; name the reader with --runtime");
    runtime_path = RuntimeInDirectory(DirectoryOf(self), target);
    if (runtime_path.empty())
      return fail("no runtime for " + target + " is installed beside bindery (bindery-reader-" + target +
                  " in " + DirectoryOf(self) + "); name one with --runtime");
  }
  errno = 0;
  std::optional<std::vector<uint8_t>> runtime = ReadWholeFile(runtime_path);
  if (!runtime || runtime->empty())
    return fail("cannot read the reader program " + runtime_path + Reason(errno) + "; name it with --runtime");

  std::vector<uint8_t> bytes = StripPayload(std::move(*runtime));
  // Anything else bound in front of a book would be run as the book: a text
  // file, for one, would be run by the shell.
  const std::optional<std::string> runtime_target = FindRuntimeMark(bytes);
  if (!runtime_target) return fail(runtime_path + " is not a reader runtime (it carries no runtime mark)");
  if (!target.empty() && *runtime_target != target)
    return fail(runtime_path + " is the runtime for " + *runtime_target + ", not for " + target);
  if (request.check_only) {
    summary = CheckReport(request.manuscript, *runtime_target, manuscript, image, true);
    if (result) *result = std::move(image);
    return true;
  }
  if (request.options.progress) request.options.progress->Step("writing", 0.99);
  // Windows names a program by its version resource: the book's title.
  if (IsWindowsTarget(*runtime_target)) StampVersionTitle(bytes, Book(image.payload, image.layout).TitleText());
  bytes.insert(bytes.end(), image.payload.begin(), image.payload.end());
  std::vector<uint8_t> trailer = MakeTrailer(image.payload, image.layout);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  // The check over the whole file, runtime part and all; a runtime from
  // before it carries no record, and its book is read as books were.
  SealBook(bytes);
  // A Windows book is run by its name only when that ends in ".exe".
  const std::string output = BookFileName(request.output, *runtime_target);
  if (output != request.output && SameFile(request.manuscript, output))
    return fail("the output " + output + " is the manuscript itself; choose another name");
  errno = 0;
  if (!WriteFileAtomically(output, bytes, 0755)) return fail("cannot write " + output + Reason(errno));
  summary = Summary(output, *runtime_target, image);
  const std::string removed = RemoveStaleConfigFile(output);
  if (!removed.empty())
    summary += "removed " + removed + ": it held the reading position in the book that was replaced\n";
  if (result) *result = std::move(image);
  return true;
}

}  // namespace bindery
