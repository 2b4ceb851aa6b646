// Where the system has no browser engine for the program to use (on Windows:
// no WebView2 runtime installed), the program says so in a small window of its
// own, in the launcher's languages, with a button that opens the engine's
// download page in the system's browser; closing it ends the program with
// code 0. These are that window's words and address.
#pragma once

#include <span>
#include <string_view>

namespace brivane::engine {

// The page the button opens: where the runtime is offered for download.
inline constexpr std::string_view kWebView2DownloadUrl =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

struct RuntimeMissingTexts {
    std::string_view language;  // "en", "de", "fr"
    std::string_view message;   // what is missing and what to do
    std::string_view download;  // the button
};

// All languages the launcher speaks, English first.
std::span<const RuntimeMissingTexts> runtime_missing_texts();

// The texts for a locale or language name ("de-DE", "fr_FR.UTF-8", "en-US"):
// German or French by their first letters, as the launcher picks its
// language, else English.
const RuntimeMissingTexts& runtime_missing_texts_for(std::string_view locale);

}  // namespace brivane::engine
