// Writes the lookup tables of the unicode library from the Unicode Character
// Database files (Debian's unicode-data package):
//
//   bindery-unicode-tables DATA_DIR OUT_DIR
//
// leaves OUT_DIR/unicode_tables.h and OUT_DIR/unicode_tables.cc. Every
// runtime and the bind tool compile the same two files, so the widths, breaks
// and foldings they use are the same data.
//
// Each per-code-point property goes into a table of two or three stages: the
// code point's high bits pick a block, its low bits a value inside the block,
// and blocks that hold the same values are stored once. The stages and block
// sizes are chosen per table for the smallest total.
//
// What the generator derives beyond the files' own fields (the search forms,
// the base letters, the plain spellings of symbols) is computed here once, so
// that the library looks it up instead of working it out per character.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "unicode/char_props.h"
#include "unicode/utf8.h"

namespace {

using bindery::ucd::CharProps;
using Codes = std::vector<char32_t>;

constexpr char32_t kCodeSpace = 0x110000;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "bindery-unicode-tables: " << message << "\n";
  std::exit(1);
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(s);
  while (std::getline(in, field, sep)) out.push_back(Trim(field));
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

char32_t Hex(const std::string& s) {
  size_t used = 0;
  const unsigned long v = std::stoul(s, &used, 16);
  if (used != s.size() || v >= kCodeSpace) Fail("bad code point '" + s + "'");
  return char32_t(v);
}

Codes HexList(const std::string& s) {
  Codes out;
  std::istringstream in(s);
  std::string word;
  while (in >> word) out.push_back(Hex(word));
  return out;
}

struct Range {
  char32_t first, last;
};

Range ParseRange(const std::string& s) {
  const size_t dots = s.find("..");
  if (dots == std::string::npos) return {Hex(s), Hex(s)};
  return {Hex(s.substr(0, dots)), Hex(s.substr(dots + 2))};
}

std::ifstream Open(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  return in;
}

// The files of the form "RANGE ; FIELD ; FIELD # comment". Lines "# @missing:
// RANGE; VALUE" give defaults; they come before the data they underlie, and
// the callback sees them first (missing = true).
void ReadPropertyFile(const std::string& path,
                      const std::function<void(Range, const std::vector<std::string>&, bool missing)>& take) {
  std::ifstream in = Open(path);
  std::string line;
  while (std::getline(in, line)) {
    bool missing = false;
    if (line.rfind("# @missing:", 0) == 0) {
      line = line.substr(11);
      missing = true;
    } else {
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
    }
    if (Trim(line).empty()) continue;
    std::vector<std::string> fields = Split(line, ';');
    const Range r = ParseRange(fields[0]);
    fields.erase(fields.begin());
    take(r, fields, missing);
  }
}

std::string FirstLine(const std::string& path) {
  std::ifstream in = Open(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// ---------------------------------------------------------------------------
// The database, one entry per code point.

struct Database {
  std::vector<std::string> category = std::vector<std::string>(kCodeSpace, "Cn");
  std::vector<uint8_t> ccc = std::vector<uint8_t>(kCodeSpace, 0);
  std::vector<std::string> east_asian_width = std::vector<std::string>(kCodeSpace, "N");
  std::vector<uint8_t> grapheme = std::vector<uint8_t>(kCodeSpace, bindery::ucd::kGbOther);
  std::vector<uint16_t> flags = std::vector<uint16_t>(kCodeSpace, 0);
  std::vector<bool> default_ignorable = std::vector<bool>(kCodeSpace, false);
  std::vector<bool> diacritic = std::vector<bool>(kCodeSpace, false);
  std::vector<bool> composition_excluded = std::vector<bool>(kCodeSpace, false);
  std::vector<bool> nfc_unstable = std::vector<bool>(kCodeSpace, false);
  std::vector<bool> right_to_left = std::vector<bool>(kCodeSpace, false);
  std::map<char32_t, Codes> canonical;      // one level, as the file gives it
  std::map<char32_t, Codes> compatibility;  // one level, tagged mappings only
  std::map<char32_t, Codes> case_fold;      // statuses C and F
  std::unordered_map<char32_t, std::string> name;
  std::unordered_map<std::string, char32_t> by_name;
  std::string version;
};

const std::map<std::string, uint8_t> kGraphemeValues = {
    {"CR", bindery::ucd::kGbCR},
    {"LF", bindery::ucd::kGbLF},
    {"Control", bindery::ucd::kGbControl},
    {"Extend", bindery::ucd::kGbExtend},
    {"ZWJ", bindery::ucd::kGbZWJ},
    {"Regional_Indicator", bindery::ucd::kGbRegionalIndicator},
    {"Prepend", bindery::ucd::kGbPrepend},
    {"SpacingMark", bindery::ucd::kGbSpacingMark},
    {"L", bindery::ucd::kGbL},
    {"V", bindery::ucd::kGbV},
    {"T", bindery::ucd::kGbT},
    {"LV", bindery::ucd::kGbLV},
    {"LVT", bindery::ucd::kGbLVT},
    {"Other", bindery::ucd::kGbOther},
};

void ReadUnicodeData(const std::string& dir, Database& db) {
  std::ifstream in = Open(dir + "/UnicodeData.txt");
  std::string line;
  char32_t range_first = 0;
  bool in_range = false;  // after the "First>" line of a range
  while (std::getline(in, line)) {
    if (Trim(line).empty()) continue;
    const std::vector<std::string> f = Split(line, ';');
    if (f.size() < 15) Fail("UnicodeData.txt: short line " + line);
    const char32_t c = Hex(f[0]);
    const std::string& nm = f[1];
    const uint8_t ccc = uint8_t(std::stoi(f[3]));
    if (nm.size() > 8 && nm.compare(nm.size() - 8, 8, ", First>") == 0) {
      range_first = c;
      in_range = true;
      continue;
    }
    char32_t first = c;
    if (in_range && nm.size() > 7 && nm.compare(nm.size() - 7, 7, ", Last>") == 0) {
      first = range_first;
    } else {
      db.name[c] = nm;
      if (nm[0] != '<') db.by_name[nm] = c;
    }
    in_range = false;
    for (char32_t k = first; k <= c; ++k) {
      db.category[k] = f[2];
      db.ccc[k] = ccc;
      db.right_to_left[k] = f[4] == "R" || f[4] == "AL";
    }
    const std::string& decomposition = f[5];
    if (!decomposition.empty()) {
      if (decomposition[0] == '<') {
        db.compatibility[c] = HexList(decomposition.substr(decomposition.find('>') + 1));
      } else {
        db.canonical[c] = HexList(decomposition);
      }
    }
  }
}

void ReadAll(const std::string& dir, Database& db) {
  ReadUnicodeData(dir, db);
  db.version = FirstLine(dir + "/DerivedCoreProperties.txt");
  const size_t dash = db.version.find('-');
  const size_t dot_txt = db.version.find(".txt");
  if (dash == std::string::npos || dot_txt == std::string::npos) Fail("no version in DerivedCoreProperties.txt");
  db.version = db.version.substr(dash + 1, dot_txt - dash - 1);

  ReadPropertyFile(dir + "/EastAsianWidth.txt", [&](Range r, const std::vector<std::string>& f, bool) {
    for (char32_t c = r.first; c <= r.last; ++c) db.east_asian_width[c] = f.at(0);
  });
  ReadPropertyFile(dir + "/auxiliary/GraphemeBreakProperty.txt", [&](Range r, const std::vector<std::string>& f, bool) {
    auto it = kGraphemeValues.find(f.at(0));
    if (it == kGraphemeValues.end()) Fail("unknown Grapheme_Cluster_Break value " + f.at(0));
    for (char32_t c = r.first; c <= r.last; ++c) db.grapheme[c] = it->second;
  });
  const std::map<std::string, uint16_t> emoji_flags = {
      {"Extended_Pictographic", bindery::ucd::kExtendedPictographic},
      {"Emoji", bindery::ucd::kEmoji},
      {"Emoji_Presentation", bindery::ucd::kEmojiPresentation},
      {"Emoji_Modifier", bindery::ucd::kEmojiModifier},
      {"Emoji_Modifier_Base", bindery::ucd::kEmojiModifierBase},
  };
  ReadPropertyFile(dir + "/emoji/emoji-data.txt", [&](Range r, const std::vector<std::string>& f, bool missing) {
    auto it = emoji_flags.find(f.at(0));
    if (missing || it == emoji_flags.end()) return;
    for (char32_t c = r.first; c <= r.last; ++c) db.flags[c] |= it->second;
  });
  ReadPropertyFile(dir + "/DerivedCoreProperties.txt", [&](Range r, const std::vector<std::string>& f, bool missing) {
    if (missing || f.at(0) != "Default_Ignorable_Code_Point") return;
    for (char32_t c = r.first; c <= r.last; ++c) db.default_ignorable[c] = true;
  });
  ReadPropertyFile(dir + "/PropList.txt", [&](Range r, const std::vector<std::string>& f, bool missing) {
    if (missing || f.at(0) != "Diacritic") return;
    for (char32_t c = r.first; c <= r.last; ++c) db.diacritic[c] = true;
  });
  ReadPropertyFile(dir + "/DerivedNormalizationProps.txt", [&](Range r, const std::vector<std::string>& f, bool missing) {
    if (missing) return;
    if (f.at(0) == "Full_Composition_Exclusion") {
      for (char32_t c = r.first; c <= r.last; ++c) db.composition_excluded[c] = true;
    } else if (f.at(0) == "NFC_QC" && (f.at(1) == "N" || f.at(1) == "M")) {
      for (char32_t c = r.first; c <= r.last; ++c) db.nfc_unstable[c] = true;
    }
  });
  ReadPropertyFile(dir + "/CaseFolding.txt", [&](Range r, const std::vector<std::string>& f, bool missing) {
    if (missing) return;
    if (f.at(0) == "C" || f.at(0) == "F") db.case_fold[r.first] = HexList(f.at(1));
  });
}

// ---------------------------------------------------------------------------
// Normalisation, plainly: the generator's own, to derive the search forms.
// The library's table-driven one is checked against NormalizationTest.txt.

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

class Normalizer {
 public:
  explicit Normalizer(const Database& db) : db_(db) {
    for (const auto& [c, d] : db.canonical) {
      if (d.size() == 2 && !db.composition_excluded[c]) compose_[{d[0], d[1]}] = c;
    }
  }

  void Decompose(char32_t c, Codes& out) const {
    if (c >= kSBase && c < kSBase + kSCount) {
      const char32_t s = c - kSBase;
      out.push_back(kLBase + s / kNCount);
      out.push_back(kVBase + (s % kNCount) / kTCount);
      if (s % kTCount) out.push_back(kTBase + s % kTCount);
      return;
    }
    auto it = db_.canonical.find(c);
    if (it == db_.canonical.end()) {
      out.push_back(c);
      return;
    }
    for (char32_t d : it->second) Decompose(d, out);
  }

  void DecomposeCompatibly(char32_t c, Codes& out) const {
    auto it = db_.compatibility.find(c);
    if (it != db_.compatibility.end()) {
      for (char32_t d : it->second) DecomposeCompatibly(d, out);
      return;
    }
    auto canon = db_.canonical.find(c);
    if (canon != db_.canonical.end()) {
      for (char32_t d : canon->second) DecomposeCompatibly(d, out);
      return;
    }
    Decompose(c, out);  // Hangul syllables
  }

  void Order(Codes& s) const {
    for (size_t i = 1; i < s.size(); ++i) {
      for (size_t k = i; k > 0 && db_.ccc[s[k]] != 0 && db_.ccc[s[k - 1]] > db_.ccc[s[k]]; --k) std::swap(s[k], s[k - 1]);
    }
  }

  Codes Nfd(const Codes& in) const {
    Codes out;
    for (char32_t c : in) Decompose(c, out);
    Order(out);
    return out;
  }

  Codes Nfc(const Codes& in) const {
    Codes s = Nfd(in);
    Codes out;
    size_t starter = SIZE_MAX;
    int last_ccc = -1;
    for (char32_t c : s) {
      const int ccc = db_.ccc[c];
      if (starter != SIZE_MAX && (last_ccc < ccc || (last_ccc == 0 && out.size() == starter + 1))) {
        if (auto composed = Compose(out[starter], c)) {
          out[starter] = *composed;
          continue;
        }
      }
      if (ccc == 0) starter = out.size();
      last_ccc = ccc;
      out.push_back(c);
    }
    return out;
  }

  std::optional<char32_t> Compose(char32_t a, char32_t b) const {
    if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
      return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
    }
    if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase && b < kTBase + kTCount) {
      return a + (b - kTBase);
    }
    auto it = compose_.find({a, b});
    if (it == compose_.end()) return std::nullopt;
    return it->second;
  }

  const std::map<std::pair<char32_t, char32_t>, char32_t>& Compositions() const { return compose_; }

 private:
  const Database& db_;
  std::map<std::pair<char32_t, char32_t>, char32_t> compose_;
};

Codes CaseFold(const Database& db, const Codes& in) {
  Codes out;
  for (char32_t c : in) {
    auto it = db.case_fold.find(c);
    if (it == db.case_fold.end()) {
      out.push_back(c);
    } else {
      out.insert(out.end(), it->second.begin(), it->second.end());
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Derived properties.

int Width(const Database& db, char32_t c) {
  const std::string& gc = db.category[c];
  const uint8_t gcb = db.grapheme[c];
  if (gc == "Cc" || gc == "Zl" || gc == "Zp") return -1;
  // The medial vowels and final consonants of conjoining Hangul sit inside
  // the syllable block their leading consonant opens.
  if (gcb == bindery::ucd::kGbV || gcb == bindery::ucd::kGbT) return 0;
  // The Hangul choseong filler opens a syllable block too, though ignorable.
  if (db.default_ignorable[c] && gcb != bindery::ucd::kGbL) return 0;
  if (gc == "Mn" || gc == "Me" || gc == "Cf") return 0;
  const std::string& eaw = db.east_asian_width[c];
  if (eaw == "W" || eaw == "F") return 2;
  return 1;
}

bool IsAccentMark(const Database& db, char32_t c) {
  return db.diacritic[c] && db.category[c] == "Mn" && db.ccc[c] != 9;
}

// The letter a Latin letter with a stroke, a hook or another attached mark
// is built on, where no decomposition says so: its name without the "WITH
// ..." part, or without "DOTLESS" ("LATIN SMALL LETTER L WITH STROKE" is
// built on "LATIN SMALL LETTER L"). The letters of other scripts that carry
// such marks are letters of their own alphabets, and keep them.
std::map<char32_t, char32_t> BaseLetters(const Database& db) {
  std::map<char32_t, char32_t> base;
  for (const auto& [c, nm] : db.name) {
    if (db.category[c][0] != 'L' || db.canonical.count(c) || nm.rfind("LATIN ", 0) != 0) continue;
    const size_t letter = nm.find(" LETTER ");
    if (letter == std::string::npos) continue;
    std::string plain = nm;
    const size_t with = plain.find(" WITH ");
    if (with != std::string::npos) plain.resize(with);
    const size_t dotless = plain.find(" LETTER DOTLESS ");
    if (dotless != std::string::npos) plain.erase(dotless + 8, 8);
    if (plain == nm) continue;
    auto it = db.by_name.find(plain);
    if (it != db.by_name.end() && db.category[it->second][0] == 'L') base[c] = it->second;
  }
  // Follow chains to the end ("DOTLESS J WITH STROKE" to "DOTLESS J" to "J").
  for (auto& [c, b] : base) {
    for (int i = 0; i < 4 && base.count(b); ++i) b = base[b];
  }
  return base;
}

// The search forms of one character. With accents kept: full case folding
// between canonical decompositions, composed again (NFC), default ignorables
// dropped. With accents removed: the same with the accent marks dropped and
// letters taken to their base letters, repeated until nothing changes (a
// folded or based letter may decompose again).
struct SearchForms {
  Codes keep, strip;
};

Codes DropIgnorable(const Database& db, const Codes& in) {
  Codes out;
  for (char32_t c : in) {
    if (!db.default_ignorable[c]) out.push_back(c);
  }
  return out;
}

Codes StripExpansion(const Database& db, const Normalizer& n, const std::map<char32_t, char32_t>& base, char32_t c) {
  Codes x = {c};
  for (int round = 0; round < 4; ++round) {
    const Codes folded = n.Nfd(CaseFold(db, n.Nfd(x)));
    Codes next;
    for (char32_t d : folded) {
      if (IsAccentMark(db, d) || db.default_ignorable[d]) continue;
      auto it = base.find(d);
      next.push_back(it == base.end() ? d : it->second);
    }
    if (next == x) break;
    x = next;
  }
  return x;
}

// ---------------------------------------------------------------------------
// Plain spellings of symbols for character sets that lack them, from the
// families the names form. Each is a list of candidates, the first the set
// has wins: a symbol of the same meaning, then ASCII.

std::vector<std::string> PlainSpellings(const Database& db, char32_t c) {
  const auto it = db.name.find(c);
  if (it == db.name.end()) return {};
  const std::string& nm = it->second;
  const std::string& gc = db.category[c];
  auto has = [&](const char* word) { return nm.find(word) != std::string::npos; };
  auto words = [&](std::initializer_list<const char*> list) {
    int n = 0;
    for (const char* w : list) n += has(w) ? 1 : 0;
    return n;
  };
  const bool symbol = gc == "So" || gc == "Sm";
  if (symbol && has("ARROW") && !has("HARPOON")) {
    if (has("LEFT RIGHT") && words({"UPWARDS", "DOWNWARDS", "UP DOWN"}) == 0) {
      return has("DOUBLE ARROW") ? std::vector<std::string>{"\u21D4", "<=>"} : std::vector<std::string>{"\u2194", "<->"};
    }
    if (has("UP DOWN") && words({"LEFTWARDS", "RIGHTWARDS", "LEFT RIGHT"}) == 0) return {"\u2195", "^v"};
    if (words({"RIGHTWARDS", "LEFTWARDS", "UPWARDS", "DOWNWARDS", "LEFT RIGHT", "UP DOWN"}) != 1) return {};
    const bool twice = has("DOUBLE ARROW");
    if (has("RIGHTWARDS")) return twice ? std::vector<std::string>{"\u21D2", "=>"} : std::vector<std::string>{"\u2192", "->"};
    if (has("LEFTWARDS")) return twice ? std::vector<std::string>{"\u21D0", "<="} : std::vector<std::string>{"\u2190", "<-"};
    if (has("UPWARDS")) return {"\u2191", "^"};
    if (has("DOWNWARDS")) return {"\u2193", "v"};
  }
  if (gc == "So" && has("-POINTING") && (has("TRIANGLE") || has("POINTER"))) {
    if (words({"RIGHT-POINTING", "LEFT-POINTING", "UP-POINTING", "DOWN-POINTING"}) != 1) return {};
    if (has("RIGHT-POINTING")) return {"\u25BA", ">"};
    if (has("LEFT-POINTING")) return {"\u25C4", "<"};
    if (has("UP-POINTING")) return {"\u25B2", "^"};
    return {"\u25BC", "v"};
  }
  if (symbol && (has("CHECK MARK") || nm.rfind("BALLOT BOX WITH", 0) == 0)) return {"[x]"};
  if (symbol && nm == "BALLOT BOX") return {"[ ]"};
  if (symbol && (has("BALLOT X") || nm == "CROSS MARK" || has("MULTIPLICATION X"))) return {"x"};
  if (has("QUOTATION MARK") && (gc[0] == 'P' || gc == "So")) {
    if (has("ANGLE QUOTATION MARK")) {
      const bool left = has("LEFT-POINTING");
      if (has("DOUBLE")) return left ? std::vector<std::string>{"\u00AB", "<<"} : std::vector<std::string>{"\u00BB", ">>"};
      return {left ? "<" : ">"};
    }
    return {has("DOUBLE") ? "\"" : "'"};
  }
  if (gc == "Pd") {
    if (has("EM DASH") || nm == "HORIZONTAL BAR") return {"--"};
    if (has("WAVE")) return {"~"};
    return {"-"};
  }
  if (nm == "MINUS SIGN") return {"-"};
  if ((gc == "Po" || symbol) && has("BULLET")) return {"*"};
  // Letters named as two Latin letters, and ligatures, are those letters
  // joined: Æ, Œ, ꜳ (not Ŋ, "ENG", whose name is a word).
  for (const std::string prefix : {"LATIN CAPITAL LETTER ", "LATIN SMALL LETTER ", "LATIN CAPITAL LIGATURE ",
                                   "LATIN SMALL LIGATURE "}) {
    if (nm.rfind(prefix, 0) != 0) continue;
    std::string letters = nm.substr(prefix.size());
    const size_t most = prefix.find("LIGATURE") != std::string::npos ? 3 : 2;
    if (letters.size() < 2 || letters.size() > most) continue;
    bool plain = true;
    for (char& l : letters) {
      plain = plain && l >= 'A' && l <= 'Z';
      if (prefix.find("SMALL") != std::string::npos) l = char(std::tolower(static_cast<unsigned char>(l)));
    }
    if (plain) return {letters};
  }
  if (gc == "Po" && has("PRIME")) return {has("DOUBLE") ? "\"" : "'"};
  return {};
}

// Box drawings as the weight of their four arms (2 bits each: none, light,
// heavy, double; up, down, left, right from the low bits), from their names:
// "BOX DRAWINGS DOWN HEAVY AND LEFT UP LIGHT". 0 for the diagonals, which
// have no arms.
uint8_t BoxArms(const std::string& nm) {
  const std::string prefix = "BOX DRAWINGS ";
  if (nm.rfind(prefix, 0) != 0 || nm.find("DIAGONAL") != std::string::npos) return 0;
  std::istringstream in(nm.substr(prefix.size()));
  std::vector<std::string> tokens;
  for (std::string w; in >> w;) tokens.push_back(w);
  // Dashed and rounded lines read as the plain line of their weight.
  std::vector<std::string> kept;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "ARC" || tokens[i] == "DASH") continue;
    if (i + 1 < tokens.size() && tokens[i + 1] == "DASH") continue;  // DOUBLE / TRIPLE / QUADRUPLE DASH
    kept.push_back(tokens[i]);
  }
  const std::map<std::string, int> weights = {{"LIGHT", 1}, {"SINGLE", 1}, {"HEAVY", 2}, {"DOUBLE", 3}};
  const std::map<std::string, int> arms = {{"UP", 1}, {"DOWN", 2}, {"LEFT", 4}, {"RIGHT", 8},
                                           {"VERTICAL", 3}, {"HORIZONTAL", 12}};
  uint8_t result = 0;
  int weight = 0;
  std::vector<int> group;  // arms waiting for their weight
  auto close = [&](int w) {
    for (int a : group) {
      for (int bit = 0; bit < 4; ++bit) {
        if (a & (1 << bit)) result = uint8_t(result | (w << (2 * bit)));
      }
    }
    group.clear();
  };
  for (const std::string& t : kept) {
    if (t == "AND") {
      if (!group.empty()) close(weight);
      continue;
    }
    if (auto w = weights.find(t); w != weights.end()) {
      weight = w->second;
      if (!group.empty()) close(weight);  // "DOWN HEAVY": the weight follows its arms
      continue;
    }
    auto a = arms.find(t);
    if (a == arms.end()) return 0;
    group.push_back(a->second);
  }
  if (!group.empty()) close(weight);
  return weight == 0 ? 0 : result;
}

// ---------------------------------------------------------------------------
// Output.

std::string Utf8(const Codes& codes) {
  std::string s;
  for (char32_t c : codes) bindery::AppendUtf8(s, c);
  return s;
}

const char* TypeFor(uint32_t max) {
  if (max <= 0xFF) return "uint8_t";
  if (max <= 0xFFFF) return "uint16_t";
  return "uint32_t";
}

size_t SizeOf(uint32_t max) { return max <= 0xFF ? 1 : max <= 0xFFFF ? 2 : 4; }

// values cut into blocks of 2^bits entries: each block's number (index) and
// the distinct blocks one after the other (data).
struct Blocks {
  std::vector<uint32_t> index, data;
  uint32_t blocks = 0;
};

Blocks CutIntoBlocks(const std::vector<uint32_t>& values, int bits) {
  const size_t n = size_t(1) << bits;
  Blocks out;
  std::map<std::vector<uint32_t>, uint32_t> seen;
  for (size_t b = 0; b < values.size(); b += n) {
    std::vector<uint32_t> block(values.begin() + long(b), values.begin() + long(std::min(b + n, values.size())));
    block.resize(n, 0);
    auto [it, added] = seen.emplace(block, out.blocks);
    if (added) {
      out.data.insert(out.data.end(), block.begin(), block.end());
      ++out.blocks;
    }
    out.index.push_back(it->second);
  }
  return out;
}

class Writer {
 public:
  void Array(const std::string& type, const std::string& name, const std::vector<uint32_t>& values) {
    cc_ << "extern const " << type << " " << name << "[" << values.size() << "];\n";
    cc_ << "const " << type << " " << name << "[" << values.size() << "] = {";
    for (size_t i = 0; i < values.size(); ++i) cc_ << (i % 16 == 0 ? "\n    " : " ") << values[i] << ",";
    cc_ << "\n};\n\n";
    h_ << "extern const " << type << " " << name << "[" << values.size() << "];\n";
    bytes_ += values.size() * (type == "uint8_t" ? 1 : type == "uint16_t" ? 2 : type == "char32_t" ? 4 : 4);
  }

  void Bytes(const std::string& name, const std::string& bytes) {
    std::vector<uint32_t> values(bytes.begin(), bytes.end());
    for (uint32_t& v : values) v &= 0xFF;
    if (values.empty()) values.push_back(0);
    cc_ << "extern const unsigned char " << name << "[" << values.size() << "];\n";
    cc_ << "const unsigned char " << name << "[" << values.size() << "] = {";
    for (size_t i = 0; i < values.size(); ++i) cc_ << (i % 20 == 0 ? "\n    " : " ") << values[i] << ",";
    cc_ << "\n};\n\n";
    h_ << "extern const unsigned char " << name << "[" << values.size() << "];\n";
    bytes_ += values.size();
  }

  // A table of one value per code point and its lookup function NAME(c),
  // in two or three stages, whichever is smallest: the code point's high bits
  // index the first stage, which names a block of the next, down to the
  // values. Blocks that hold the same entries are stored once.
  void Table(const std::string& name, const std::vector<uint32_t>& values) {
    const uint32_t max = *std::max_element(values.begin(), values.end());
    struct Choice {
      size_t size = SIZE_MAX;
      int low = 0, mid = 0;  // bits of the value block and of the middle block (0: two stages)
    } best;
    for (int low = 3; low <= 10; ++low) {
      const Blocks values_split = CutIntoBlocks(values, low);
      const uint32_t blocks = values_split.blocks;
      const size_t data = values_split.data.size() * SizeOf(max);
      const size_t two = values_split.index.size() * SizeOf(blocks - 1) + data;
      if (two < best.size) best = {two, low, 0};
      for (int mid = 2; mid <= 8; ++mid) {
        const Blocks index_split = CutIntoBlocks(values_split.index, mid);
        const size_t three = index_split.index.size() * SizeOf(index_split.blocks - 1) +
                             index_split.data.size() * SizeOf(blocks - 1) + data;
        if (three < best.size) best = {three, low, mid};
      }
    }
    const Blocks bottom = CutIntoBlocks(values, best.low);
    const std::string value_type = TypeFor(max);
    const std::string low_mask = std::to_string((1u << best.low) - 1);
    h_ << "// " << name << ": " << (best.mid ? "three" : "two") << " stages, " << best.size << " bytes.\n";
    if (best.mid == 0) {
      Array(TypeFor(bottom.blocks - 1), name + "Stage1", bottom.index);
      Array(value_type, name + "Stage2", bottom.data);
      h_ << "inline " << value_type << " " << name << "(char32_t c) {\n"
         << "  if (c >= 0x110000) c = 0xFFFD;\n"
         << "  return " << name << "Stage2[(size_t(" << name << "Stage1[c >> " << best.low << "]) << " << best.low
         << ") | (c & " << low_mask << ")];\n}\n\n";
      return;
    }
    const Blocks top = CutIntoBlocks(bottom.index, best.mid);
    Array(TypeFor(top.blocks - 1), name + "Stage1", top.index);
    Array(TypeFor(bottom.blocks - 1), name + "Stage2", top.data);
    Array(value_type, name + "Stage3", bottom.data);
    const int high = best.low + best.mid;
    h_ << "inline " << value_type << " " << name << "(char32_t c) {\n"
       << "  if (c >= 0x110000) c = 0xFFFD;\n"
       << "  const size_t block = " << name << "Stage2[(size_t(" << name << "Stage1[c >> " << high << "]) << "
       << best.mid << ") | ((c >> " << best.low << ") & " << ((1u << best.mid) - 1) << ")];\n"
       << "  return " << name << "Stage3[(block << " << best.low << ") | (c & " << low_mask << ")];\n}\n\n";
  }

  void HeaderLine(const std::string& line) { h_ << line << "\n"; }
  void SourceLine(const std::string& line) { cc_ << line << "\n"; }

  void Save(const std::string& dir, const Database& db) {
    std::ofstream h(dir + "/unicode_tables.h");
    h << "// Generated by bindery-unicode-tables from the Unicode Character Database " << db.version
      << ". Do not edit.\n"
      << "#ifndef BINDERY_UNICODE_TABLES_H_\n#define BINDERY_UNICODE_TABLES_H_\n\n"
      << "#include <cstddef>\n#include <cstdint>\n\n#include \"unicode/char_props.h\"\n\n"
      << "namespace bindery::ucd {\n\n"
      << "inline constexpr const char kUnicodeVersion[] = \"" << db.version << "\";\n"
      << "// Bytes of data in the tables below.\n"
      << "inline constexpr size_t kTableBytes = " << bytes_ << ";\n\n"
      << h_.str() << "\n}  // namespace bindery::ucd\n\n#endif  // BINDERY_UNICODE_TABLES_H_\n";
    std::ofstream cc(dir + "/unicode_tables.cc");
    cc << "// Generated by bindery-unicode-tables from the Unicode Character Database " << db.version
       << ". Do not edit.\n"
       << "#include \"unicode_tables.h\"\n\nnamespace bindery::ucd {\n\n"
       << cc_.str() << "}  // namespace bindery::ucd\n";
    if (!h || !cc) Fail("cannot write the tables into " + dir);
  }

 private:
  std::ostringstream h_, cc_;
  size_t bytes_ = 0;
};

// Pools of length-prefixed entries; offset 0 is the empty entry ("none").
class Pool {
 public:
  Pool() : bytes_(1, '\0') {}
  uint32_t Add(const std::string& entry) {
    auto it = seen_.find(entry);
    if (it != seen_.end()) return it->second;
    const uint32_t offset = uint32_t(bytes_.size());
    bytes_ += entry;
    seen_[entry] = offset;
    return offset;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::map<std::string, uint32_t> seen_;
};

std::string Counted(const std::string& s) {
  if (s.size() > 255) Fail("entry too long");
  return std::string(1, char(s.size())) + s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: bindery-unicode-tables DATA_DIR OUT_DIR");
  const std::string dir = argv[1];
  Database db;
  ReadAll(dir, db);
  const Normalizer n(db);
  const std::map<char32_t, char32_t> base = BaseLetters(db);
  Writer w;

  // Search forms first: their stability is a flag of the character record.
  Pool fold_pool;
  std::vector<uint32_t> fold_index(kCodeSpace, 0);
  std::vector<uint16_t> stable(kCodeSpace, 0);
  auto starts_stable = [&](const Codes& s) { return !s.empty() && db.ccc[s[0]] == 0 && !db.nfc_unstable[s[0]]; };
  for (char32_t c = 0; c < kCodeSpace; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const Codes self = {c};
    const Codes keep = n.Nfc(DropIgnorable(db, CaseFold(db, n.Nfd(self))));
    const Codes strip = n.Nfc(StripExpansion(db, n, base, c));
    const bool starter = db.ccc[c] == 0 && !db.nfc_unstable[c];
    if (starter && starts_stable(keep)) stable[c] |= bindery::ucd::kKeepFoldStable;
    if (starter && starts_stable(strip)) stable[c] |= bindery::ucd::kStripFoldStable;
    if (keep != self || strip != self) fold_index[c] = fold_pool.Add(Counted(Utf8(keep)) + Counted(Utf8(strip)));
  }

  // The character records.
  std::map<std::tuple<uint8_t, uint8_t, int8_t, uint16_t>, uint32_t> records;
  std::vector<uint32_t> props_index(kCodeSpace);
  std::ostringstream record_list;
  for (char32_t c = 0; c < kCodeSpace; ++c) {
    uint16_t flags = uint16_t(db.flags[c] | stable[c]);
    if (db.default_ignorable[c]) flags |= bindery::ucd::kDefaultIgnorable;
    if (IsAccentMark(db, c)) flags |= bindery::ucd::kAccentMark;
    if (db.nfc_unstable[c]) flags |= bindery::ucd::kNotNfcStable;
    if (db.category[c][0] == 'M') flags |= bindery::ucd::kMark;
    if (db.category[c][0] == 'L') flags |= bindery::ucd::kLetter;
    if (db.right_to_left[c]) flags |= bindery::ucd::kRightToLeft;
    const auto key = std::make_tuple(db.ccc[c], db.grapheme[c], int8_t(Width(db, c)), flags);
    auto [it, added] = records.emplace(key, uint32_t(records.size()));
    if (added) {
      record_list << "    {" << int(db.ccc[c]) << ", " << int(db.grapheme[c]) << ", " << Width(db, c) << ", 0, " << flags
                  << "},\n";
    }
    props_index[c] = it->second;
  }
  w.HeaderLine("// The character records, and the record of each code point.");
  w.HeaderLine("extern const CharProps kCharProps[" + std::to_string(records.size()) + "];");
  w.SourceLine("extern const CharProps kCharProps[" + std::to_string(records.size()) + "];");
  w.SourceLine("const CharProps kCharProps[" + std::to_string(records.size()) + "] = {\n" + record_list.str() + "};\n");
  w.Table("CharPropsIndex", props_index);
  w.HeaderLine("inline const CharProps& PropsOf(char32_t c) { return kCharProps[CharPropsIndex(c)]; }\n");

  // Canonical decompositions, fully expanded (Hangul syllables are left to
  // arithmetic), and compatibility ones where they differ: code points as
  // UTF-8, length-prefixed.
  Pool decomposition_pool, compatibility_pool;
  std::vector<uint32_t> decomposition_index(kCodeSpace, 0), compatibility_index(kCodeSpace, 0);
  for (const auto& [c, d] : db.canonical) {
    Codes full;
    n.Decompose(c, full);
    decomposition_index[c] = decomposition_pool.Add(Counted(Utf8(full)));
  }
  for (char32_t c = 0; c < kCodeSpace; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    Codes canonical, compatible;
    n.Decompose(c, canonical);
    n.DecomposeCompatibly(c, compatible);
    n.Order(canonical);
    n.Order(compatible);
    if (compatible != canonical) compatibility_index[c] = compatibility_pool.Add(Counted(Utf8(compatible)));
  }
  w.HeaderLine("// Full canonical decomposition (Hangul syllables excepted): an offset into");
  w.HeaderLine("// kDecompositionPool of a length byte and that many UTF-8 bytes; 0 for none.");
  w.Table("DecompositionIndex", decomposition_index);
  w.Bytes("kDecompositionPool", decomposition_pool.Bytes());
  w.HeaderLine("// The full compatibility decomposition where it differs from the canonical one.");
  w.Table("CompatibilityIndex", compatibility_index);
  w.Bytes("kCompatibilityPool", compatibility_pool.Bytes());

  // Canonical compositions: (first, second) -> composite, sorted for a
  // binary search; Hangul is arithmetic.
  std::vector<uint32_t> pair_first, pair_second, pair_composite;
  for (const auto& [pair, composite] : n.Compositions()) {
    pair_first.push_back(pair.first);
    pair_second.push_back(pair.second);
    pair_composite.push_back(composite);
  }
  w.HeaderLine("// Canonical compositions sorted by (first, second).");
  w.HeaderLine("inline constexpr size_t kCompositionCount = " + std::to_string(pair_first.size()) + ";");
  w.Array("char32_t", "kCompositionFirst", pair_first);
  w.Array("char32_t", "kCompositionSecond", pair_second);
  w.Array("char32_t", "kCompositionResult", pair_composite);

  // Full case folding (C + F), as UTF-8.
  Pool case_pool;
  std::vector<uint32_t> case_index(kCodeSpace, 0);
  for (const auto& [c, f] : db.case_fold) case_index[c] = case_pool.Add(Counted(Utf8(f)));
  w.HeaderLine("// Full case folding: an offset into kCaseFoldPool (length byte, UTF-8), 0 for none.");
  w.Table("CaseFoldIndex", case_index);
  w.Bytes("kCaseFoldPool", case_pool.Bytes());

  w.HeaderLine("// The search forms of a character: an offset into kSearchFoldPool of its form");
  w.HeaderLine("// with accents (length byte, UTF-8) followed by its form without; 0 where both");
  w.HeaderLine("// are the character itself.");
  w.Table("SearchFoldIndex", fold_index);
  w.Bytes("kSearchFoldPool", fold_pool.Bytes());

  std::vector<uint32_t> base_letter, base_of;
  for (const auto& [c, b] : base) base_letter.push_back(c), base_of.push_back(b);
  w.HeaderLine("// Latin letters with an attached mark and no decomposition, and their base letters.");
  w.HeaderLine("inline constexpr size_t kBaseLetterCount = " + std::to_string(base_letter.size()) + ";");
  w.Array("char32_t", "kBaseLetterFrom", base_letter);
  w.Array("char32_t", "kBaseLetterTo", base_of);

  std::vector<uint32_t> arms;
  for (char32_t c = 0x2500; c < 0x2580; ++c) arms.push_back(db.name.count(c) ? BoxArms(db.name.at(c)) : 0);
  w.HeaderLine("// U+2500..U+257F: the weight of each arm, 2 bits each (none, light, heavy,");
  w.HeaderLine("// double) for up, down, left, right from the low bits; 0 for the diagonals.");
  w.Array("uint8_t", "kBoxArms", arms);

  // Spellings: each entry's candidates as length-prefixed strings, ended by
  // an empty one.
  Pool spelling_pool;
  std::vector<uint32_t> spelled, spelling;
  for (char32_t c = 0; c < kCodeSpace; ++c) {
    const std::vector<std::string> candidates = PlainSpellings(db, c);
    if (candidates.empty()) continue;
    std::string entry;
    for (const std::string& s : candidates) entry += Counted(s);
    entry.push_back('\0');
    spelled.push_back(c);
    spelling.push_back(spelling_pool.Add(entry));
  }
  w.HeaderLine("// Symbols with plain spellings: an offset into kSpellingPool of the candidates,");
  w.HeaderLine("// length-prefixed UTF-8, best first, ended by an empty one.");
  w.HeaderLine("inline constexpr size_t kSpellingCount = " + std::to_string(spelled.size()) + ";");
  w.Array("char32_t", "kSpelled", spelled);
  w.Array(TypeFor(*std::max_element(spelling.begin(), spelling.end())), "kSpelling", spelling);
  w.Bytes("kSpellingPool", spelling_pool.Bytes());

  w.Save(argv[2], db);
  return 0;
}
