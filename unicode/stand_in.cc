#include "unicode/stand_in.h"

#include <algorithm>
#include <vector>

#include "unicode/composition.h"
#include "unicode/grapheme.h"
#include "unicode/normalize.h"
#include "unicode/utf8.h"

namespace bindery {
namespace {

using ucd::Piece;

bool AllIn(std::string_view utf8, CharacterSet set) {
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    i += DecodeUtf8(utf8, i, c);  // the tables hold valid UTF-8
    if (!set(c)) return false;
  }
  return true;
}

// How far apart two line weights look (none, light, heavy, double): heavy is
// nearer double than light.
int WeightDistance(int a, int b) {
  static constexpr int kDistance[4][4] = {{0, 9, 9, 9}, {9, 0, 2, 3}, {9, 2, 0, 1}, {9, 3, 1, 0}};
  return kDistance[a][b];
}

// The box drawing of the set with the same arms as `arms` in the nearest
// weights; 0 when the set has none. A half line takes a whole one.
char32_t NearestBoxDrawing(uint8_t arms, CharacterSet set) {
  for (int pair = 0; pair < 2; ++pair) {
    const int a = (arms >> (4 * pair)) & 3, b = (arms >> (4 * pair + 2)) & 3;
    const int other_pair = (arms >> (4 * (1 - pair))) & 15;
    if (other_pair == 0 && (a == 0) != (b == 0)) arms = uint8_t(arms | ((a | b) * 5) << (4 * pair));
  }
  char32_t best = 0;
  int best_cost = 1 << 20;
  for (char32_t u = 0x2500; u < 0x2580; ++u) {
    const uint8_t candidate = ucd::kBoxArms[u - 0x2500];
    if (candidate == 0 || !set(u)) continue;
    int cost = 0;
    for (int arm = 0; arm < 4; ++arm) {
      const int x = (arms >> (2 * arm)) & 3, y = (candidate >> (2 * arm)) & 3;
      if ((x == 0) != (y == 0)) cost = 1 << 20;
      cost += WeightDistance(x, y);
    }
    if (cost < best_cost) best = u, best_cost = cost;
  }
  return best;
}

bool TryStandIn(std::string& out, char32_t c, CharacterSet set, int depth) {
  if (set(c)) {
    AppendUtf8(out, c);
    return true;
  }
  if (c < 0xA0) return false;  // a control, or ASCII the set lacks
  const ucd::CharProps& props = ucd::PropsOf(c);
  if (props.flags & (ucd::kDefaultIgnorable | ucd::kMark)) return true;
  if (props.flags & ucd::kLetter) {
    // The letter with fewer of its marks, down to the bare base letter.
    std::vector<Piece> pieces;
    ucd::AppendDecomposition(c, 0, pieces);
    for (size_t keep = pieces.size() - 1; keep >= 1; --keep) {
      std::vector<Piece> fewer(pieces.begin(), pieces.begin() + long(keep));
      ucd::ComposeCanonically(fewer, 0);
      if (fewer.size() == 1 && set(fewer[0].c)) {
        AppendUtf8(out, fewer[0].c);
        return true;
      }
    }
    const char32_t base = ucd::BaseLetter(pieces[0].c);
    if (set(base)) {
      AppendUtf8(out, base);
      return true;
    }
  }
  if (const uint32_t index = ucd::CompatibilityIndex(c); index != 0 && depth < 4) {
    const std::string_view entry = ucd::PoolEntry(ucd::kCompatibilityPool, index);
    std::string spelt;
    bool whole = true;
    for (size_t i = 0; i < entry.size() && whole;) {
      char32_t part = 0;
      i += DecodeUtf8(entry, i, part);
      whole = TryStandIn(spelt, part, set, depth + 1);
    }
    if (whole && !spelt.empty()) {
      out += spelt;
      return true;
    }
  }
  const char32_t* spelled_end = ucd::kSpelled + ucd::kSpellingCount;
  const char32_t* spelled = std::lower_bound(ucd::kSpelled, spelled_end, c);
  if (spelled != spelled_end && *spelled == c) {
    for (uint32_t at = ucd::kSpelling[spelled - ucd::kSpelled]; ucd::kSpellingPool[at] != 0;) {
      const std::string_view candidate = ucd::PoolEntry(ucd::kSpellingPool, at);
      if (AllIn(candidate, set)) {
        out += candidate;
        return true;
      }
      at += 1 + uint32_t(candidate.size());
    }
  }
  if (c >= 0x2500 && c < 0x2580 && ucd::kBoxArms[c - 0x2500] != 0) {
    const uint8_t arms = ucd::kBoxArms[c - 0x2500];
    if (const char32_t box = NearestBoxDrawing(arms, set)) {
      AppendUtf8(out, box);
      return true;
    }
    const bool vertical = arms & 0x0F, horizontal = arms & 0xF0;
    const char plain = vertical && horizontal ? '+' : vertical ? '|' : '-';
    if (set(char32_t(plain))) {
      out.push_back(plain);
      return true;
    }
  }
  return false;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

bool IsAsciiCharacter(char32_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLatin1Character(char32_t c) { return IsAsciiCharacter(c) || (c >= 0xA0 && c <= 0xFF); }

void AppendStandIn(std::string& out, char32_t c, CharacterSet set) {
  if (!TryStandIn(out, c, set, 0)) out.push_back('?');
}

std::string StandInText(std::string_view utf8, CharacterSet set) {
  const std::string text = ToNfc(utf8);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t end = NextGraphemeBoundary(text, i);
    char32_t c = 0;
    size_t n = DecodeUtf8(text, i, c);  // ToNfc left valid UTF-8
    if (IsControl(c)) {
      for (; i < end; i += n) {
        n = DecodeUtf8(text, i, c);
        if (set(c)) {
          AppendUtf8(out, c);
        } else {
          out.push_back('?');
        }
      }
      continue;
    }
    if (!TryStandIn(out, c, set, 0)) {
      out.push_back('?');
      i = end;
      continue;
    }
    // What joins the cluster's first character comes along where the set
    // has a form for it, and is dropped where not.
    for (i += n; i < end; i += n) {
      n = DecodeUtf8(text, i, c);
      TryStandIn(out, c, set, 0);
    }
  }
  return out;
}

}  // namespace bindery
