#pragma once
// What a package's signature vouches for beyond its bytes: the version and the release channel it
// was built as. Both sit in the signature's trusted comment, which the global signature covers, as
// "version:<version>" and "channel:<channel>" among words separated by blanks. A manifest can then
// neither install a package under another version nor move it to another channel.

#include <expected>
#include <string>
#include <string_view>

namespace kestrow::updater {

// Refuses a trusted comment that does not name exactly `version` and `channel`, each once. The
// texts start with "signature verification failed", as the other refusals of a signature do.
std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                      std::string_view version, std::string_view channel);

}  // namespace kestrow::updater
