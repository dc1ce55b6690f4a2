// The built-in demo: a first run walked from the title through the terms,
// the sign-in panel, play and the settings, back to the title.
#pragma once

#include <string>

inline std::string DemoScript() {
    return R"(# first run: the title hands over to the terms of use
frames 2
expect-state UserAgree
message UserTermsShow
frames 5
message UserTermsClose
message UserAgreeOK
frames 2
expect-state Login
message LoginClose
frames 2
expect-state Title
message PlayButton
frames 10
expect-state Play
expect-log Level Loaded
message SystemButton
frames 2
expect-state SystemPopup
message Title
frames 2
expect-state Title
expect-file vornika.acc
)";
}
