#include "unicode/search_fold.h"

#include "unicode/composition.h"
#include "unicode/utf8.h"

namespace bindery {
namespace {

using ucd::Piece;

// Scratch for the characters that fold together, kept between calls so that
// the slow path allocates only while its buffers grow.
struct Scratch {
  std::vector<Piece> decomposed, segment, pieces;
  std::vector<char32_t> round, next, folded;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

void AppendFolded(char32_t c, std::vector<char32_t>& out) {
  const uint32_t index = c < 0x80 ? 0 : ucd::CaseFoldIndex(c);
  if (index == 0) {
    out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return;
  }
  const std::string_view entry = ucd::PoolEntry(ucd::kCaseFoldPool, index);
  for (size_t i = 0; i < entry.size();) {
    char32_t f = 0;
    i += DecodeUtf8(entry, i, f);
    out.push_back(f);
  }
}

// What a character of the decomposed text folds to before composition:
// case-folded and decomposed again, the invisible ones dropped; without
// accents also the accent marks dropped and base letters taken, until that
// changes nothing more (a base letter may fold or decompose again).
void Expand(char32_t c, uint32_t source, Accents accents, Scratch& s) {
  s.round.assign(1, c);
  for (int round = 0; round < 4; ++round) {
    s.next.clear();
    for (char32_t x : s.round) {
      s.folded.clear();
      AppendFolded(x, s.folded);
      for (char32_t f : s.folded) {
        s.pieces.clear();
        ucd::AppendDecomposition(f, 0, s.pieces);
        for (const Piece& p : s.pieces) {
          const uint16_t flags = p.c < 0x80 ? 0 : ucd::PropsOf(p.c).flags;
          if (flags & ucd::kDefaultIgnorable) continue;
          if (accents == Accents::kIgnore) {
            if (flags & ucd::kAccentMark) continue;
            s.next.push_back(ucd::BaseLetter(p.c));
          } else {
            s.next.push_back(p.c);
          }
        }
      }
    }
    const bool settled = accents == Accents::kMatch || s.next == s.round;
    s.round.swap(s.next);
    if (settled) break;
  }
  for (char32_t x : s.round) s.segment.push_back({x, source});
}

// Folds text[begin, end) as a whole into s.segment: canonical decomposition
// in canonical order first, as canonical caseless matching has it (a mark
// that case folding turns into a letter must not jump the marks it was
// ordered behind), then each character expanded, ordered and composed.
void FoldTogether(std::string_view text, size_t begin, size_t end, Accents accents, Scratch& s) {
  s.decomposed.clear();
  for (size_t k = begin; k < end;) {
    char32_t c;
    size_t n = DecodeUtf8(text, k, c);
    if (n == 0) c = kReplacementCharacter, n = 1;
    ucd::AppendDecomposition(c, uint32_t(k), s.decomposed);
    k += n;
  }
  ucd::OrderCanonically(s.decomposed, 0);
  s.segment.clear();
  for (const Piece& p : s.decomposed) Expand(p.c, p.source, accents, s);
  ucd::OrderCanonically(s.segment, 0);
  ucd::ComposeCanonically(s.segment, 0);
}

inline char Lower(char c) { return char(c | ((unsigned(c - 'A') < 26u) << 5)); }

// One pass for both forms of FoldForSearch; sources is null when the caller
// wants none.
//
// Most characters fold one at a time through the table: a character marked
// stable starts with a starter that composes with nothing before it. At any
// other character (a combining mark, a Hangul vowel, a character that
// composition changes) the run from the last stable character up to the next
// is folded together and composed, in place of what was written for it.
void Fold(std::string_view text, Accents accents, std::string& out, std::vector<uint32_t>* sources) {
  out.clear();
  if (sources) sources->clear();
  const size_t size = text.size();
  const uint16_t stable_flag = accents == Accents::kMatch ? ucd::kKeepFoldStable : ucd::kStripFoldStable;
  size_t segment_in = 0, segment_out = 0;
  auto stable = [&](char32_t c) { return c < 0x80 || (ucd::PropsOf(c).flags & stable_flag); };
  for (size_t i = 0; i < size;) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      size_t end = i + 1;
      while (end < size && static_cast<unsigned char>(text[end]) < 0x80) ++end;
      const size_t at = out.size();
      out.append(text.substr(i, end - i));
      for (size_t k = at; k < out.size(); ++k) out[k] = Lower(out[k]);
      if (sources) {
        for (size_t k = i; k < end; ++k) sources->push_back(uint32_t(k));
      }
      segment_in = end - 1;
      segment_out = out.size() - 1;
      i = end;
      continue;
    }
    char32_t c;
    size_t n = DecodeUtf8(text, i, c);
    if (n == 0) c = kReplacementCharacter, n = 1;
    if (stable(c)) {
      segment_in = i;
      segment_out = out.size();
      const uint32_t index = ucd::SearchFoldIndex(c);
      if (index == 0) {
        if (n == 1) {
          AppendUtf8(out, c);
        } else {
          out.append(text.substr(i, n));
        }
      } else {
        const std::string_view keep = ucd::PoolEntry(ucd::kSearchFoldPool, index);
        out.append(accents == Accents::kMatch
                       ? keep
                       : ucd::PoolEntry(ucd::kSearchFoldPool, index + 1 + uint32_t(keep.size())));
      }
      if (sources) sources->resize(out.size(), uint32_t(i));
      i += n;
      continue;
    }
    size_t end = i + n;
    while (end < size) {
      n = DecodeUtf8(text, end, c);
      if (n == 0 || stable(c)) break;
      end += n;
    }
    out.resize(segment_out);
    if (sources) sources->resize(segment_out);
    Scratch& s = ThreadScratch();
    FoldTogether(text, segment_in, end, accents, s);
    uint32_t source = uint32_t(segment_in);
    for (const Piece& p : s.segment) {
      if (p.c < 0x300 || ucd::PropsOf(p.c).combining_class == 0) source = p.source;
      AppendUtf8(out, p.c);
      if (sources) sources->resize(out.size(), source);
    }
    i = end;
  }
  if (sources) sources->push_back(uint32_t(size));
}

}  // namespace

void FoldForSearch(std::string_view text, Accents accents, FoldedText& out) {
  Fold(text, accents, out.text, &out.source);
}

void FoldForSearch(std::string_view text, Accents accents, std::string& out) { Fold(text, accents, out, nullptr); }

SourceSpan OriginalSpan(const FoldedText& folded, size_t begin, size_t end) {
  const std::vector<uint32_t>& source = folded.source;
  if (end <= begin) return {source[begin], source[begin]};
  size_t k = end;
  while (k + 1 < source.size() && source[k] == source[end - 1]) ++k;
  return {source[begin], source[k]};
}

bool HasAccents(std::string_view query) {
  std::string kept, stripped;
  FoldForSearch(query, Accents::kMatch, kept);
  FoldForSearch(query, Accents::kIgnore, stripped);
  return kept != stripped;
}

}  // namespace bindery
