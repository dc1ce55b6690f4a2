// UTF-8 decoding that never fails: each malformed sequence (stray
// continuation byte, truncated sequence, overlong form, surrogate, value past
// U+10FFFF) becomes one U+FFFD and decoding goes on with the next byte.
#pragma once

#include <string>
#include <string_view>

namespace engine {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at text[pos] and moves pos past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
std::u32string DecodeUtf8(std::string_view text);

}  // namespace engine
