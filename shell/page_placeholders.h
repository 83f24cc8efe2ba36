#pragma once
// Placeholders the page build step writes into pages and the page server
// replaces with a fresh nonce on every response. The build step refuses a page
// that already contains either text, so an occurrence is always ours.
#include <string_view>

namespace quorvane {

inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__QUORVANE_STYLE_NONCE_7c41e9b2d05f__";
inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__QUORVANE_SCRIPT_NONCE_3a86f1c0e4d7__";

}  // namespace quorvane
