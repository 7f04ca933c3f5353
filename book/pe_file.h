// What a Windows book's own executable layout means for the book bound to
// it. The payload and its trailer follow the runtime's sections, where
// Windows never looks. Signing the book (Authenticode) appends the
// certificate table after them, named by the security directory of the PE
// header and aligned to eight bytes with zeros; the signature's hash covers
// everything in front of that table, the book included. So a signed book's
// trailer ends where its certificate table (and that padding) begins.
//
// The runtime also carries a version resource whose description and product
// name the bind tool replaces with the book's title, so that Windows names
// the book (in Explorer, Task Manager, the SmartScreen prompt) rather than
// the reader it was bound from.
#ifndef BINDERY_BOOK_PE_FILE_H_
#define BINDERY_BOOK_PE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace bindery {

// The bytes of a file's start that SignatureStart needs at most: a PE
// header lies in the first few hundred bytes.
inline constexpr size_t kPeHeadBytes = 4096;

// Where the certificate table starts in a PE file of file_size bytes whose
// first bytes are head (up to kPeHeadBytes of them), when its security
// directory names a table that ends the file; nothing for any other file
// (not PE, unsigned, or a table that does not end it).
std::optional<uint64_t> SignatureStart(const uint8_t* head, size_t head_size, uint64_t file_size);

// Empties the security directory of a PE file and its checksum, which
// signing set (what a file is once its certificate table is cut off);
// nothing for any other file.
void ClearSecurityDirectory(std::vector<uint8_t>& file);

// Where the fields lie that signing sets in a PE file whose first bytes are
// head: the header's checksum (4 bytes) and the security directory's entry
// (8 bytes). Nothing for any other file.
struct SigningFields {
  size_t checksum_at = 0;
  size_t security_entry_at = 0;
};
std::optional<SigningFields> FindSigningFields(const uint8_t* head, size_t head_size);

// The most UTF-16 units of a title the version resource holds.
inline constexpr size_t kVersionTitleUnits = 127;

// Writes title (UTF-8) into the FileDescription and ProductName strings of
// the version resource of a runtime, cut to what their room holds (never in
// the middle of a character), spaces after it to the room's end (the
// strings keep their lengths). False when the file has no such strings with
// room; it is then unchanged.
bool StampVersionTitle(std::vector<uint8_t>& runtime, std::string_view title);

}  // namespace bindery

#endif  // BINDERY_BOOK_PE_FILE_H_
