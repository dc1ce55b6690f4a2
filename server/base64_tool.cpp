/*
 * Turns bytes into padded Base64 text and back, and repairs decoded server answers into JSON text.
 * Encode and Decode are the codec; Encoding wraps the first for request bodies, and Decoding
 * follows the second with quote replacements. An answer passes through Decoding and then
 * ReplaceError before it is parsed. Nothing is kept between calls but two constant tables.
 */
#include "server/base64_tool.h"

#include <array>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts Alphabet at compile time. Bytes outside the alphabet stay -1, which Decode takes as a
// refusal; 'A' gives 0 and '/' gives 63.
constexpr std::array<std::int8_t, 256> DecodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto Table = DecodeTable();

// Makes one pass from left to right and never rescans what it has put in, so `to` may contain
// `from`. `from` must not be empty: the search would then stop advancing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out.append(to);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

}  // namespace

std::string Base64Tool::Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[i + 2]);
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += Alphabet[group >> 6 & 63];
        out += Alphabet[group & 63];
    }
    // One or two bytes may be left over. One byte gives two characters and "==", so "M" becomes
    // "TQ=="; two bytes give three characters and "=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += Alphabet[group >> 18 & 63];
        out += Alphabet[group >> 12 & 63];
        out += rest == 2 ? Alphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64Tool::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int count = 0;    // characters of the current group, padding included
    int padding = 0;  // '=' seen; only whitespace and more '=' may follow
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            if (count < 2) return std::nullopt;  // "=" cannot start a group or be its second character
            ++padding;
            ++count;
        } else {
            const std::int8_t value = Table[static_cast<unsigned char>(c)];
            if (value < 0 || padding > 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(value);
            ++count;
        }
        if (count == 4) {
            // Padding adds no bits, so the group is shifted to its full 24 bits first. For "TQ=="
            // the group is 19 * 64 + 16 = 1232; shifted left by 12 and right by 16 it gives 77,
            // "M".
            group <<= 6 * padding;
            out += static_cast<char>(group >> 16 & 0xff);
            if (padding < 2) out += static_cast<char>(group >> 8 & 0xff);
            if (padding < 1) out += static_cast<char>(group & 0xff);
            group = 0;
            count = 0;
            // With 3 here, a further alphabet character fails the padding test and a further "="
            // fails the count test, while whitespace still passes.
            if (padding > 0) padding = 3;  // the text must end here
        }
    }
    if (count != 0) return std::nullopt;
    return out;
}

std::vector<std::uint8_t> Base64Tool::Encoding(std::string_view text) {
    std::string encoded = Encode(text);
    return {encoded.begin(), encoded.end()};
}

// The prefixed quotes go first, or their u would be left in front of a double quote: {u'status':
// u'ok'} becomes {"status": "ok"}.
std::optional<std::string> Base64Tool::Decoding(std::string_view text) {
    std::optional<std::string> decoded = Decode(text);
    if (!decoded) return std::nullopt;
    ReplaceAll(*decoded, "u'", "'");
    ReplaceAll(*decoded, "'", "\"");
    return decoded;
}

// Unwraps an object held as a quoted string: "data":"{\"userid\":\"7\"}" first loses the quotes
// around its braces, then its backslashes, and ends as "data":{"userid":"7"}.
std::string Base64Tool::ReplaceError(std::string_view text) {
    std::string out(text);
    ReplaceAll(out, "\"{", "{");
    ReplaceAll(out, "}\"", "}");
    ReplaceAll(out, "\\", "");
    return out;
}
