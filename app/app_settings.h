// Settings fixed at build time: addresses and store links the app opens.
#pragma once

namespace AppSettings {

// The maker's support mailbox for the contact mail.
inline constexpr const char* SupportMailAddress = "support@vornika.app";
// The store page of the maker's other app ("Talvane").
inline constexpr const char* OtherAppStoreLink = "market://details?id=com.vornika.talvane";
// This app's store identifier; its store page is made from it.
inline constexpr const char* StoreIdentifier = "com.vornika.app";
inline constexpr const char* StoreLinkPrefix = "market://details?id=";

}  // namespace AppSettings
