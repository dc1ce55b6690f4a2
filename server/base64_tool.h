// Base64Tool: the game server's body and answer encodings. A request body is
// the Base64 text of the message's JSON; an answer is the Base64 text of a
// JSON-like text that may be written with single quotes and u prefixes (a
// printed dictionary) or hold nested objects as quoted strings, which
// Decoding and ReplaceError turn back into JSON.
//
// No engine code here: the reference game server uses it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Base64Tool {
public:
    // The UTF-8 bytes of the Base64 text (standard alphabet, padded to a
    // multiple of four) of the UTF-8 bytes of `text`.
    static std::vector<std::uint8_t> Encoding(std::string_view text);
    // Base64-decodes `text`, then replaces every "u'" by "'" and every "'"
    // by a double quote. Nullopt when `text` is not Base64.
    static std::optional<std::string> Decoding(std::string_view text);
    // Replaces every double quote followed by "{" by "{", every "}"
    // followed by a double quote by "}", then removes every backslash.
    static std::string ReplaceError(std::string_view text);

    // The plain codec under the two above.
    static std::string Encode(std::string_view bytes);
    // Whitespace is skipped; nullopt for any other character outside the
    // alphabet, for misplaced padding and for a length that is not a whole
    // number of groups.
    static std::optional<std::string> Decode(std::string_view text);
};
