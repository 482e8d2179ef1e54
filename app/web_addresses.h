// Every web address the program opens, in one place.
#pragma once

namespace web {

// The portal's room page for the game ("Rooms" > "Pogo").
inline constexpr const char* kPogoRoom = "https://www.pogo.com/games/quarro";
// The maker's website ("Help" > "Website", and the About box link).
inline constexpr const char* kWebsite = "https://quarro-mimbo.example/";
// Where a user asks for a feature ("Options" > "Request a feature").
inline constexpr const char* kFeatureRequest = "https://quarro-mimbo.example/feature-request";
// The maker's contact-support page, behind the About box's e-mail address.
inline constexpr const char* kContactPage = "https://quarro-mimbo.example/contact";
inline constexpr const char* kContactEmail = "support@quarro-mimbo.example";

}  // namespace web
