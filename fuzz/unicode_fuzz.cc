// The unicode library on arbitrary bytes: whatever comes in, what comes out
// is UTF-8, each normal form is stable and reached from the other, folding a
// folded text changes nothing, the offsets of a folded text run forward
// through the original, cluster boundaries advance to the end, and stand-ins
// are in the set asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "unicode/grapheme.h"
#include "unicode/normalize.h"
#include "unicode/search_fold.h"
#include "unicode/stand_in.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

namespace {

using namespace bindery;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckFolding(std::string_view text, Accents accents) {
  FoldedText folded;
  FoldForSearch(text, accents, folded);
  std::string plain;
  FoldForSearch(text, accents, plain);
  Check(plain == folded.text);
  Check(IsValidUtf8(folded.text));
  Check(folded.source.size() == folded.text.size() + 1);
  Check(folded.source.back() == text.size());
  for (size_t k = 1; k < folded.source.size(); ++k) Check(folded.source[k - 1] <= folded.source[k]);
  std::string again;
  FoldForSearch(folded.text, accents, again);
  Check(again == folded.text);
  if (!folded.text.empty()) {
    const SourceSpan span = OriginalSpan(folded, 0, folded.text.size());
    Check(span.begin <= span.end && span.end <= text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string nfc = ToNfc(text), nfd = ToNfd(text);
  Check(IsValidUtf8(nfc) && IsValidUtf8(nfd));
  Check(ToNfc(nfc) == nfc && ToNfd(nfd) == nfd);
  Check(ToNfc(nfd) == nfc && ToNfd(nfc) == nfd);

  size_t at = 0;
  while (at < text.size()) {
    const size_t next = NextGraphemeBoundary(text, at);
    Check(next > at && next <= text.size());
    Check(GraphemeWidth(text.substr(at, next - at)) <= 2);
    at = next;
  }
  Check(TextWidth(text) >= 0);

  CheckFolding(text, Accents::kMatch);
  CheckFolding(text, Accents::kIgnore);

  const std::string ascii = StandInText(text, IsAsciiCharacter);
  for (char c : ascii) Check(IsAsciiCharacter(static_cast<unsigned char>(c)));
  return 0;
}
