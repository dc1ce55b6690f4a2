// The built-in demo: a first run walked from the title through the terms,
// the sign-in panel, play and the settings, back to the title.
#pragma once

#include <string>

inline std::string DemoScript() {
    return R"(# first run: the title hands over to the terms of use
frames 2
expect-state UserAgree
screenshot demo-1-terms.png
tap Vornika/Title Canvas/Login Root/Guide Panel/View Terms
frames 5
screenshot demo-2-terms-text.png
tap Vornika/Title Canvas/Login Root/Terms Panel/Close
tap Vornika/Title Canvas/Login Root/Guide Panel/Agree
frames 2
expect-state Login
screenshot demo-3-sign-in.png
tap Vornika/Title Canvas/Login Root/Login Panel/Close
frames 2
expect-state Title
screenshot demo-4-title.png
tap Vornika/Title Canvas/Title Panel/Play Button
frames 10
expect-state Play
expect-log Level Loaded
screenshot demo-5-play.png
tap Vornika/InGame Canvas/System Button
frames 2
expect-state SystemPopup
screenshot demo-6-settings.png
tap Vornika/InGame Canvas/System Popup/Settings/Title
frames 2
expect-state Title
expect-file vornika.acc
)";
}
