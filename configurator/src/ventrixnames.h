#pragma once

// Names the configurator goes by: the application's name is also its client name on the
// message bus.
namespace ventrix {

inline constexpr char APP_NAME[] = "ventrix";
inline constexpr char VERSION[] = "0.0.13";
inline constexpr char ORGANISATION_NAME[] = "Holvek";
inline constexpr char ORGANISATION_DOMAIN[] = "holvek.ru";
// The vendor folder under the all-users profile folder that holds the settings files.
inline constexpr char WORK_DIR[] = "TELVO";

} // namespace ventrix
