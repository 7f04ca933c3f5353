#include "builder/bind/bind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

#include "book/book_image.h"
#include "book/decoder.h"
#include "book/file_check.h"
#include "book/payload.h"
#include "book/runtime_mark.h"
#include "book/unicode_image.h"
#include "builder/text/book_text.h"
#include "builder/text/charset.h"
#include "platform/process.h"
#include "tests/epub_writer.h"
#include "tests/test_support.h"
#include "unicode/normalize.h"

namespace bindery {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Texts nobody here wrote (the corpus novels, Project Gutenberg's licence at
// their end): bound and read back, they keep every word in order, and text
// of the code page's own characters needs no verbatim line.
class RealTextTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTextTest, BindsWithItsWordsInOrder) {
  const std::string source = testing::ReadTestData(GetParam());
  ASSERT_FALSE(source.empty()) << GetParam();
  std::string expected_text;
  std::istringstream lines(source.starts_with("\xEF\xBB\xBF") ? source.substr(3) : source);
  bool ascii = true;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char c : line) ascii = ascii && uint8_t(c) < 0x80;
    std::string cp437, problem;
    ASSERT_TRUE(Utf8LineToBook(line, BookEncoding::kCp437, cp437, problem)) << problem;
    expected_text += cp437 + "\n";
  }

  ImageResult image;
  std::vector<Diagnostic> diags;
  ASSERT_TRUE(BindText(GetParam(), source, {}, image, diags)) << (diags.empty() ? "" : diags[0].Format());
  Book book(image.payload);
  std::string decoded;
  for (int n = 1; n <= book.LineCount(); ++n) decoded += testing::DecodedCp437(book, n, false) + "\n";
  EXPECT_EQ(Words(decoded), Words(expected_text));
  EXPECT_LT(image.stats.Ratio(), 0.7);
  if (ascii) {
    EXPECT_EQ(image.stats.verbatim_lines, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealTextTest,
                         ::testing::Values("corpus/alice.txt", "corpus/christmas_carol.txt",
                                           "corpus/time_machine.txt"));

// Books in the languages code page 437 cannot write: short texts written
// for the tests (tests/data/languages) bound as plain text, as Markdown and
// as an EPUB take the Unicode layout, keep their words in order and
// composed, and keep their lines within the width.
// The book's text as a reader filling its paragraphs again would have it:
// each paragraph's lines joined as their kinds say, one paragraph a line;
// the rules under headings left out.
struct Read {
  std::string paragraphs;
  int widest = 0;  // the widest line, in columns
};

// A stored line's text, after its kind and the length of its lead: the
// bytes as the book keeps them, without the codes and marks that take no
// column.
std::string TextOf(std::string_view stored, size_t from) {
  std::string out;
  for (char c : stored.substr(std::min(from, stored.size())))
    if (!IsColourCode(uint8_t(c)) && !IsUnicodeMark(uint8_t(c))) out.push_back(c);
  return out;
}

Read ReadBack(const ImageResult& image) {
  Read r;
  const Book book(image.payload, ImageLayout::kUnicode);
  EXPECT_EQ(book.UnicodeProblem(), "");
  for (int n = 1; n <= book.LineCount(); ++n) {
    const std::string_view stored = book.UnicodeLine(n);
    if (stored.empty() || stored[0] == uline::kRule) continue;
    const bool prose = uline::IsProse(stored[0]);
    const std::string shown = TextOf(stored, prose ? 2 : 1);
    r.widest = std::max(r.widest, VisibleWidth(shown, BookEncoding::kUtf8));
    // A paragraph's later lines start with the lead, which the first line has.
    const std::string words = prose ? TextOf(stored, 2 + uint8_t(stored[1])) : shown;
    switch (stored[0]) {
      case uline::kProseAfterBlank: r.paragraphs += " " + words; break;
      case uline::kProseJoined: r.paragraphs += words; break;
      default: r.paragraphs += "\n" + shown; break;
    }
  }
  return r;
}

struct Language {
  const char* code;
  bool wide;  // East Asian: its lines fill with wide characters
};

class LanguageTest : public ::testing::TestWithParam<Language> {};

TEST_P(LanguageTest, BindsInEveryFormatWithItsWordsInOrder) {
  const std::string text = testing::ReadTestData(std::string("languages/") + GetParam().code + ".txt");
  ASSERT_FALSE(text.empty());
  std::vector<std::string> paragraphs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) paragraphs.push_back(line);
  ASSERT_GE(paragraphs.size(), 3u);

  std::string markdown = "# " + paragraphs[0] + "\n";
  testing::EpubDraft draft;
  draft.title = paragraphs[0];
  std::string body = "<h1>" + testing::XmlEscaped(paragraphs[0]) + "</h1>";
  for (size_t k = 1; k < paragraphs.size(); ++k) {
    markdown += "\n" + paragraphs[k] + "\n";
    body += "<p>" + testing::XmlEscaped(paragraphs[k]) + "</p>";
  }
  draft.chapters.push_back(testing::EpubChapter{"one.xhtml", paragraphs[0], body, {}});
  const struct {
    const char* name;
    std::string bytes;
  } formats[] = {{"book.txt", text},
                 {"book.md", markdown},
                 {"book.epub", testing::MakeEpub(draft)},
                 // Decomposed, as some systems write it: the book has it composed.
                 {"decomposed.txt", ToNfd(text)},
                 {"decomposed.md", ToNfd(markdown)}};
  std::string expected;
  for (const std::string& p : paragraphs) expected += p + "\n";
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    ImageResult image;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(BindText(format.name, format.bytes, {}, image, diagnostics))
        << (diagnostics.empty() ? "" : diagnostics[0].Format());
    EXPECT_TRUE(diagnostics.empty()) << diagnostics[0].Format();
    EXPECT_EQ(image.layout, ImageLayout::kUnicode);
    const Read read = ReadBack(image);
    EXPECT_EQ(Words(read.paragraphs), Words(expected));
    EXPECT_EQ(read.paragraphs, ToNfc(read.paragraphs));
    // The text width of the default margin: 70 columns.
    EXPECT_LE(read.widest, 70);
    if (GetParam().wide) {
      EXPECT_GE(read.widest, 66) << "a line of wide characters fills the width";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(Language{"pl", false}, Language{"pt", false}, Language{"fr", false},
                                           Language{"cs", false}, Language{"ro", false}, Language{"da", false},
                                           Language{"ru", false}, Language{"el", false}, Language{"ja", true},
                                           Language{"zh", true}, Language{"ko", false}),
                         [](const auto& p) { return std::string(p.param.code); });


// What the book format cannot hold is refused by the image writer, in the
// same words for either format, at the manuscript line where it starts: the
// readers pass an over-long name or line, and every section and line, on.
TEST(BindText, RefusesWhatTheFormatCannotHoldWhereItStarts) {
  auto sections = [](const std::string& mark, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += mark + "Section " + std::to_string(i) + "\n\ntext\n\n";
    return text;
  };
  std::string code_lines = "```\n";
  for (int i = 0; i < 16801; ++i) code_lines += "l\n";
  struct Case {
    const char* name;
    std::string file;
    std::string manuscript;
    std::string error;  // the one error, formatted
  };
  const Case cases[] = {
      {"MarkdownSections", "book.md", "---\nsection-level: 1\n---\n" + sections("# ", 57),
       "book.md:228: error: the book has 57 sections; it holds at most 56 section names: 1 section too many"},
      {"PlainTextSections", "book.txt", sections("= ", 57),
       "book.txt:225: error: the book has 57 sections; it holds at most 56 section names: 1 section too many"},
      {"ShortName", "book.md", "# Heading {short=\"A short name that is not short at all, really\"}\n\ntext\n",
       "book.md:1: error: the section name \"A short name that is not short at all, really\" is 45 characters long; "
       "it holds at most 40: 5 characters too many"},
      {"RawLine", "book.md", "text\n\n```raw\n" + std::string(300, 'x') + "\n```\n",
       "book.md:4: error: a line expands to 300 characters; a line holds at most 255: 45 characters too many"},
      // The reader stops at the block that goes past the lines.
      {"Lines", "book.md", code_lines,
       "book.md:16802:1: error: the text makes more lines than the book holds (it holds at most 16,800), as its "
       "lines up to this one show; the rest was not laid out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManuscriptOptions options;
    options.sections_regex = "^= ";
    if (c.file.ends_with(".md")) options.sections_regex.clear();
    // The classic layout's limits; the large one would take the lines.
    options.layout = ImageLayout::kClassic;
    ImageResult image;
    std::vector<Diagnostic> diags;
    EXPECT_FALSE(BindText(c.file, c.manuscript, options, image, diags));
    std::vector<std::string> errors;
    for (const Diagnostic& d : diags)
      if (!d.warning) errors.push_back(d.Format());
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(image.payload.empty());
  }
}

TEST(StripPayload, RemovesABoundBookFromTheRuntime) {
  std::vector<uint8_t> program = {'E', 'L', 'F', '!'};
  std::vector<uint8_t> payload(kPayloadSize, 0x42);
  std::vector<uint8_t> bound = program;
  bound.insert(bound.end(), payload.begin(), payload.end());
  std::vector<uint8_t> trailer = MakeTrailer(payload);
  bound.insert(bound.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(StripPayload(bound), program);
  // Damaged, the payload is still recognised by its trailer and removed.
  bound[10] ^= 0xFF;
  EXPECT_EQ(StripPayload(bound), program);
  EXPECT_EQ(StripPayload(program), program);
}

// A stand-in for a reader runtime: some bytes and the mark of a target.
std::string FakeRuntime(std::string_view target, const std::string& front = "#!runtime bytes\n") {
  const auto mark = MakeRuntimeMark(target);
  return front + std::string(mark.begin(), mark.end()) + "more code";
}

class BuildBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(dir.File("runtime"), FakeRuntime(kThisTarget));
    request.runtime = dir.File("runtime");
    request.output = dir.File("book");
    request.manuscript = dir.File("book.txt");
  }
  bool Build(const std::string& manuscript) {
    testing::WriteFileBytes(request.manuscript, manuscript);
    messages.clear();
    return BuildBook(request, messages, summary);
  }
  testing::TempDir dir;
  BuildRequest request;
  std::string messages, summary;
};

TEST_F(BuildBookTest, WritesRuntimePayloadAndTrailer) {
  ASSERT_TRUE(Build("Hello, reader.\n")) << messages;
  std::string out = testing::ReadFileBytes(request.output);
  const std::string runtime = FakeRuntime(kThisTarget);
  ASSERT_EQ(out.size(), runtime.size() + kPayloadSize + kTrailerSize);
  EXPECT_EQ(out.substr(0, runtime.size()), runtime);
  LoadResult loaded = LoadPayloadFromFile(request.output);
  ASSERT_TRUE(loaded.book) << loaded.error;
  EXPECT_EQ(testing::DecodedCp437(*loaded.book, 1, false), "Hello, reader.");
  struct stat st;
  ASSERT_EQ(stat(request.output.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_NE(summary.find(": 1 line, 14 stored bytes for 15 bytes of text"), std::string::npos) << summary;
  EXPECT_NE(summary.find("for " + std::string(kThisTarget)), std::string::npos) << summary;

  // Rebinding with the bound book as the runtime replaces its book.
  request.runtime = request.output;
  request.output = dir.File("book2");
  ASSERT_TRUE(Build("Second edition.\n")) << messages;
  std::string second = testing::ReadFileBytes(request.output);
  EXPECT_EQ(second.size(), out.size());
  EXPECT_EQ(testing::DecodedCp437(*LoadPayloadFromFile(request.output).book, 1, false), "Second edition.");
}

// A runtime that carries a check record gets it filled in; the book then
// checks its whole file, and binding again with it as the runtime fills in
// the record anew for the new book.
TEST_F(BuildBookTest, FillsInTheRuntimesCheckRecord) {
  const FileCheckRecord empty = MakeEmptyFileCheck();
  const std::string front = "#!runtime bytes\n" + std::string(empty.begin(), empty.end()) + std::string(3000, 'r');
  testing::WriteFileBytes(dir.File("runtime"), FakeRuntime(kThisTarget, front));
  for (const char* text : {"First edition.\n", "Second edition.\n"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Build(text)) << messages;
    std::string out = testing::ReadFileBytes(request.output);
    const std::vector<uint8_t> bytes(out.begin(), out.end());
    const std::optional<size_t> at = FindFileCheck(bytes.data(), bytes.size());
    ASSERT_TRUE(at);
    FileCheckRecord own;
    std::copy_n(bytes.begin() + std::ptrdiff_t(*at), kFileCheckSize, own.begin());
    FileCheck check;
    ASSERT_EQ(ReadFileCheck(own, check), FileCheckState::kFilled);
    EXPECT_EQ(check.book_length, out.size());
    LoadResult loaded = LoadPayload(bytes, "book", &own);
    ASSERT_TRUE(loaded.book) << loaded.error;
    EXPECT_EQ(testing::DecodedCp437(*loaded.book, 1, false) + "\n", text);
    out[*at + kFileCheckSize + 100] ^= 0x01;
    testing::WriteFileBytes(dir.File("damaged"), out);
    EXPECT_EQ(LoadPayloadFromFile(dir.File("damaged")).error,
              dir.File("damaged") + ": the book is damaged (checksum mismatch)");
    request.runtime = request.output;
    request.output = dir.File("rebound");
  }
}

TEST_F(BuildBookTest, RefusedBuildLeavesOutputAsItWas) {
  testing::WriteFileBytes(request.output, "previous book");
  struct Case {
    std::string manuscript;
    std::string message;
  };
  std::string too_many_lines;
  for (int i = 0; i < 16801; ++i) too_many_lines += "line\n\n";
  request.options.layout = ImageLayout::kClassic;
  request.options.unknown = UnknownCharacters::kError;
  for (const Case& c : {Case{"fine\n\xE2\x98\x83\n", "book.txt:2:1: error: character U+2603"},
                        Case{too_many_lines, "it holds at most 16,800"}, Case{"", "holds no text"}}) {
    EXPECT_FALSE(Build(c.manuscript));
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_NE(messages.find("nothing was written"), std::string::npos) << messages;
    EXPECT_EQ(testing::ReadFileBytes(request.output), "previous book");
  }
}

TEST_F(BuildBookTest, RefusesToOverwriteTheManuscriptOrUseAMissingRuntime) {
  request.output = request.manuscript;
  EXPECT_FALSE(Build("text"));
  EXPECT_EQ(testing::ReadFileBytes(request.manuscript), "text");
  request.output = dir.File("book");
  request.runtime = dir.File("missing");
  EXPECT_FALSE(Build("text"));
  EXPECT_NE(messages.find("cannot read the reader program"), std::string::npos) << messages;
  EXPECT_NE(messages.find("(No such file or directory)"), std::string::npos) << messages;
  EXPECT_TRUE(testing::ReadFileBytes(request.output).empty());
}

// Only a reader runtime is bound in front of a book, and only for the
// target asked for.
TEST_F(BuildBookTest, RefusesWhatIsNotTheRuntimeAskedFor) {
  testing::WriteFileBytes(dir.File("arm"), FakeRuntime("linux-arm64"));
  const auto mark = MakeRuntimeMark("linux-arm64");
  std::string damaged(mark.begin(), mark.end());
  damaged[20] ^= 1;  // the check word no longer fits
  testing::WriteFileBytes(dir.File("damaged"), "code" + damaged);
  testing::WriteFileBytes(dir.File("script"), "#!/bin/sh\necho not a book\n");
  // The bind tool holds the mark's first bytes too, but no whole mark.
  testing::WriteFileBytes(dir.File("magic-only"), std::string(kRuntimeMarkMagic) + "linux-x86_64");
  struct Case {
    std::string runtime, target, message;
  };
  for (const Case& c : {
           Case{"script", "", " is not a reader runtime (it carries no runtime mark)"},
           Case{"damaged", "", " is not a reader runtime"},
           Case{"magic-only", "", " is not a reader runtime"},
           Case{"arm", "linux-x86_64", " is the runtime for linux-arm64, not for linux-x86_64"},
       }) {
    request.runtime = dir.File(c.runtime);
    request.target = c.target;
    EXPECT_FALSE(Build("text")) << c.runtime;
    EXPECT_NE(messages.find(dir.File(c.runtime) + c.message), std::string::npos) << messages;
    EXPECT_TRUE(testing::ReadFileBytes(request.output).empty()) << c.runtime;
  }
  request.runtime = dir.File("arm");
  request.target = "linux-arm64";
  ASSERT_TRUE(Build("text")) << messages;
  EXPECT_NE(summary.find(" for linux-arm64 in the classic layout: "), std::string::npos) << summary;
  // The book keeps the runtime's mark, so it can serve as a runtime in turn.
  const std::string book = testing::ReadFileBytes(request.output);
  EXPECT_EQ(FindRuntimeMark(std::vector<uint8_t>(book.begin(), book.end())), "linux-arm64");
}

// What the command line gives is checked against the manuscript's format
// and the layout before the manuscript is read, and errors name the option.
TEST_F(BuildBookTest, CommandLineOptionsAreCheckedAndNamed) {
  struct Case {
    const char* name;
    std::string file;  // the manuscript's name (its format)
    std::function<void(ManuscriptOptions&)> options;
    bool ok;
    std::string message;  // a line of the messages
  };
  const std::string md = "---\ntitle: Front\nmargin: 6\n---\n# Head\n\ntext\n";
  const Case cases[] = {
      {"SectionsForMarkdown", "b.md", [](ManuscriptOptions& o) { o.sections_regex = "x"; o.given = {"sections"}; },
       false,
       "bindery: error: --sections has no meaning for Markdown: its sections are its headings (--section-level "
       "chooses their level)"},
      {"KeepLinesForMarkdown", "b.md", [](ManuscriptOptions& o) { o.keep_lines = true; o.given = {"keep-lines"}; },
       false,
       "bindery: error: --keep-lines has no meaning for Markdown: paragraphs are filled to the width, and code "
       "blocks keep their lines"},
      {"SectionLevelForPlainText", "b.txt",
       [](ManuscriptOptions& o) { o.section_level = 2; o.given = {"section-level"}; }, false,
       "bindery: error: --section-level has no meaning for plain text: its sections start at the lines --sections "
       "matches"},
      {"TitleTooLongForClassic", "b.md",
       [](ManuscriptOptions& o) {
         o.title = "A title that is longer than thirty";
         o.layout = ImageLayout::kClassic;
         o.given = {"title"};
       },
       false, "bindery: error: --title: the title is 34 characters long; the top row holds 30"},
      // Without a layout named, the Unicode one holds 50 columns; wide
      // characters take two.
      {"TitleTooWide", "b.md",
       [](ManuscriptOptions& o) { o.title = "\xE6\x97\xA5\xE6\x9C\xAC" + std::string(47, 'x'); o.given = {"title"}; },
       false, "bindery: error: --title: the title is 51 columns wide; the top row holds 50"},
      {"TitleWithAControl", "b.md", [](ManuscriptOptions& o) { o.title = "Bell \x07"; o.given = {"title"}; }, false,
       "bindery: error: --title: control character U+0007 cannot be stored in a book"},
      {"MarginAndWidthTooWide", "b.md",
       [](ManuscriptOptions& o) { o.left_margin = 30; o.width = 60; o.given = {"margin", "width"}; }, false,
       "bindery: error: --width 60 does not fit beside --margin 30 (at most 50)"},
      {"CommandLineWins", "b.md",
       [](ManuscriptOptions& o) { o.title = "Mine"; o.left_margin = 2; o.given = {"title", "margin"}; }, true,
       "b.md:2: note: --title and --margin from the command line override the front matter's title (line 2) and "
       "margin (line 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request = BuildRequest{};
    request.runtime = dir.File("runtime");
    request.output = dir.File("out");
    request.manuscript = dir.File(c.file);
    c.options(request.options);
    EXPECT_EQ(Build(md), c.ok) << messages;
    EXPECT_NE(messages.find(c.message + "\n"), std::string::npos) << messages;
    if (c.ok) {
      Book book = *LoadPayloadFromFile(request.output).book;
      EXPECT_EQ(book.BookTitle(), "Mine");
      EXPECT_EQ(book.LeftMargin(), 2);
    }
    std::remove(request.output.c_str());
  }
}

// A check reads and lays out the book as a build would, and writes nothing.
TEST_F(BuildBookTest, CheckReportsTheFitAndTheSectionsAndWritesNothing) {
  request.manuscript = dir.File("book.md");
  request.output.clear();
  request.check_only = true;
  ASSERT_TRUE(Build("# One\n\ntext\n\n# Two\n\nmore\n")) << messages;
  EXPECT_NE(summary.find(": would bind for " + std::string(kThisTarget) + " in the classic layout: 9 lines, "),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("Room left: "), std::string::npos) << summary;
  EXPECT_NE(summary.find(" and 16,791 lines\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Sections (2):\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("    1  book line     1  manuscript line     1  One\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("    2  book line     6  manuscript line     5  Two\n"), std::string::npos) << summary;

  // Over capacity: by how much, and from which manuscript line on. Without
  // the dictionary every character takes a byte: 1,400 paragraphs of 99
  // characters, with their gaps, are 141,399 bytes for 129,024.
  std::string big = "---\ndictionary: off\n---\n";
  for (int paragraph = 0; paragraph < 1400; ++paragraph) big += std::string(99, 'a' + paragraph % 26) + "\n\n";
  request.output = dir.File("kept");
  testing::WriteFileBytes(request.output, "old");
  request.options.layout = ImageLayout::kClassic;
  EXPECT_FALSE(Build(big));
  EXPECT_EQ(testing::ReadFileBytes(request.output), "old");
  std::smatch m;
  const std::regex report(": does not fit: ([0-9,]+) stored bytes too many, from line ([0-9,]+) on\n");
  ASSERT_TRUE(std::regex_search(summary, m, report)) << summary;
  const std::string line = m[2];
  // The error names the same line in the FILE:LINE form, and the line is
  // one of a paragraph (even: the settings, then text, gap, text, ...).
  EXPECT_NE(messages.find("book.md:" + std::regex_replace(line, std::regex(","), "") +
                          ": error: the book does not fit from here on"),
            std::string::npos)
      << messages;
  EXPECT_EQ(std::stoi(std::regex_replace(line, std::regex(","), "")) % 2, 0);
  EXPECT_NE(messages.find("bindery: error: the book would not bind"), std::string::npos) << messages;
}

// Binding over a book removes the reading position the reader kept beside
// it, which would offer to "continue" in another text.
TEST_F(BuildBookTest, ReplacingABookRemovesItsConfigFile) {
  const std::string config = dir.File("book.CFG");
  ASSERT_TRUE(Build("First edition.\n")) << messages;
  testing::WriteFileBytes(config, std::string(69, '\x01'));
  ASSERT_TRUE(Build("Second edition.\n")) << messages;
  EXPECT_FALSE(IsFileEntry(config));
  EXPECT_NE(summary.find("removed " + config + ": it held the reading position in the book that was replaced\n"),
            std::string::npos)
      << summary;
  // A file of that name that is no ConfigFile is not the reader's: it stays.
  testing::WriteFileBytes(config, "notes of my own\n");
  ASSERT_TRUE(Build("Third edition.\n")) << messages;
  EXPECT_EQ(testing::ReadFileBytes(config), "notes of my own\n");
  EXPECT_EQ(summary.find("removed"), std::string::npos) << summary;
}

TEST(Runtimes, AreFoundBesideTheToolByTarget) {
  testing::TempDir dir;
  EXPECT_EQ(RuntimeInDirectory(dir.path, kThisTarget), "");
  EXPECT_TRUE(InstalledTargets(dir.path).empty());
  testing::WriteFileBytes(dir.File("bindery-reader"), FakeRuntime(kThisTarget));
  testing::WriteFileBytes(dir.File("bindery-reader-linux-arm64"), FakeRuntime("linux-arm64"));
  // A file under a target's name with another target's mark is not listed.
  testing::WriteFileBytes(dir.File("bindery-reader-linux-armhf"), FakeRuntime("linux-arm64"));
  EXPECT_EQ(RuntimeInDirectory(dir.path, kThisTarget), dir.File("bindery-reader"));
  EXPECT_EQ(RuntimeInDirectory(dir.path, "linux-arm64"), dir.File("bindery-reader-linux-arm64"));
  std::vector<std::string> want = {std::string(kThisTarget)};
  if (kThisTarget != "linux-arm64") want.push_back("linux-arm64");
  EXPECT_EQ(InstalledTargets(dir.path), want);
}

// A Windows runtime goes by its ".exe" name, and its books by one too: the
// name asked for gets ".exe" unless it already ends so, in any case.
TEST(Runtimes, WindowsRuntimesAndBooksEndInExe) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("bindery-reader-windows-x86_64"), FakeRuntime("windows-x86_64"));
  EXPECT_EQ(RuntimeInDirectory(dir.path, "windows-x86_64"), "") << "found without .exe";
  testing::WriteFileBytes(dir.File("bindery-reader-windows-x86_64.exe"), FakeRuntime("windows-x86_64"));
  EXPECT_EQ(RuntimeInDirectory(dir.path, "windows-x86_64"), dir.File("bindery-reader-windows-x86_64.exe"));
  const std::vector<std::string> found = InstalledTargets(dir.path);
  EXPECT_NE(std::find(found.begin(), found.end(), "windows-x86_64"), found.end());
}

TEST_F(BuildBookTest, AWindowsBookIsWrittenUnderAnExeName) {
  testing::WriteFileBytes(dir.File("win"), FakeRuntime("windows-x86_64"));
  struct Case {
    std::string asked, written;
  };
  for (const Case& c : {Case{"novel", "novel.exe"}, Case{"novel.exe", "novel.exe"}, Case{"NOVEL.EXE", "NOVEL.EXE"},
                        Case{"novel.txt", "novel.txt.exe"}, Case{"exe", "exe.exe"}}) {
    request.runtime = dir.File("win");
    request.target = "windows-x86_64";
    request.output = dir.File(c.asked);
    ASSERT_TRUE(Build("text")) << messages;
    const std::string book = testing::ReadFileBytes(dir.File(c.written));
    EXPECT_EQ(FindRuntimeMark(std::vector<uint8_t>(book.begin(), book.end())), "windows-x86_64") << c.asked;
    EXPECT_NE(summary.find(dir.File(c.written)), std::string::npos) << summary;
    if (c.asked != c.written) {
      EXPECT_FALSE(PathExists(dir.File(c.asked))) << c.asked;
    }
    RemoveEntry(dir.File(c.written));
  }
}

// A file error names its cause, so the author knows what to change.
TEST_F(BuildBookTest, FileErrorsSayWhy) {
  request.output = dir.path;  // a directory of that name
  EXPECT_FALSE(Build("text"));
  EXPECT_NE(messages.find("cannot write " + dir.path + " (Is a directory)"), std::string::npos) << messages;
  request.output = dir.File("no-such-directory/book");
  EXPECT_FALSE(Build("text"));
  EXPECT_NE(messages.find("(No such file or directory)"), std::string::npos) << messages;
  request.output = dir.File("book");
  request.manuscript = dir.path;
  messages.clear();
  EXPECT_FALSE(BuildBook(request, messages, summary));
  EXPECT_NE(messages.find("cannot read the manuscript " + dir.path + " (Is a directory)"), std::string::npos)
      << messages;
}

}  // namespace
}  // namespace bindery
