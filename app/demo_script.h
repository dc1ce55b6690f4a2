// The built-in demo: a first run walked from the title through the terms,
// the sign-in panel and play, where she is dressed in a few looks through the
// item browser (a screenshot of each), photographed in camera mode, saved to
// a slot with its preview, then the settings, back to the title.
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
# look 1: a bob, a T-shirt and a mini skirt, round glasses, a pearl necklace, a smile
item hair 14
item shirts 1
item skirts 159
item glasses 11
item necklace 32
item facial 2
frames 5
screenshot demo-6-look-bob.png
# look 2: a ponytail with a ribbon, the school uniform, knee socks and sneakers,
# star earrings, waving, in another room
item hair 17
item onepiece 18
item socks 302
item shoes 400
item hat 6
item earring 25
item animation 7
item bg 1
frames 10
screenshot demo-7-look-ponytail.png
# look 3: long hair, a sundress and heels, a tiara, a heart pose
item hair 26
item onepiece 5
item shoes 403
item hat 9
item animation 9
frames 10
screenshot demo-8-look-tiara.png
# camera mode: the menus give way to the camera panel; a picture for the gallery
tap Vornika/InGame Canvas/Photo Button
frames 2
expect-state CameraMode
screenshot demo-9-camera-mode.png
message CameraModeScreenShot
frames 3
expect-gallery 1
message NotifyOk
message CameraModeExit
# the look saved to the first slot, with her picture as its preview
tap Vornika/InGame Canvas/SaveLoad Button
expect-state SaveMode
message Save1
message NotifyOk
frames 2
expect-file SaveData_0.png
screenshot demo-10-saved-slot.png
message Exit
tap Vornika/InGame Canvas/System Button
frames 2
expect-state SystemPopup
screenshot demo-11-settings.png
tap Vornika/InGame Canvas/System Popup/Settings/Title
frames 2
expect-state Title
expect-file vornika.acc
)";
}
