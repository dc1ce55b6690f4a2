// How log lines show an e-mail address or an account key: the first
// character, then "***" and everything from the "@" on ("s***@example.com.g"),
// so a line says which account without naming the person.
#pragma once

#include <string>
#include <string_view>

std::string MaskedEmail(std::string_view email);
