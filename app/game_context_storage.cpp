// GameContext: the storage-permission operations, each a call into the
// controller's StoragePermission flow (capture/storage_permission.h).
#include "app/game_context.h"
#include "capture/storage_permission.h"

// Returns the flow's answer as it is; no result is cached here.
bool GameContext::CheckStoragePermission() {
    return storagePermission.Check();
}

void GameContext::GetStoragePermission() {
    storagePermission.Ask();
}

void GameContext::StorageButtonCallbackFirst(const std::string& button) {
    storagePermission.OnFirstButton(button);
}

void GameContext::StorageButtonCallback(const std::string& button) {
    storagePermission.OnButton(button);
}

void GameContext::AndroidSetting() {
    storagePermission.OpenAppSettings();
}

// Passes on both gaining and losing focus, unfiltered, so telling the two apart is left to the
// flow.
void GameContext::OnApplicationFocus(bool focus) {
    storagePermission.OnApplicationFocus(focus);
}
