/*
 * Keeps the window's words in a constant table and picks an entry by the first two letters of a
 * locale name; the references handed out stay valid for the whole run.
 */
#include "engine/runtime_missing.hpp"

#include <array>
#include <cctype>

namespace brivane::engine {
namespace {

// English stays first because the lookup falls back to the front entry. Language codes are lower
// case, since only the locale's letters are lowered before comparing.
constexpr std::array<RuntimeMissingTexts, 3> kTexts = {{
    {"en",
     "Brivane needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
     "computer. Download and install it, then start Brivane again.",
     "Download WebView2 Runtime"},
    {"de",
     "Brivane ben\u00f6tigt die Microsoft Edge WebView2 Runtime, die auf diesem Computer nicht "
     "installiert ist. Lade sie herunter, installiere sie und starte Brivane dann erneut.",
     "WebView2 Runtime herunterladen"},
    {"fr",
     "Brivane a besoin du Microsoft Edge WebView2 Runtime, qui n'est pas install\u00e9 sur cet "
     "ordinateur. T\u00e9l\u00e9chargez-le et installez-le, puis relancez Brivane.",
     "T\u00e9l\u00e9charger WebView2 Runtime"},
}};

}  // namespace

std::span<const RuntimeMissingTexts> runtime_missing_texts() { return kTexts; }

const RuntimeMissingTexts& runtime_missing_texts_for(std::string_view locale) {
    for (const RuntimeMissingTexts& texts : kTexts) {
        // The length check keeps both index reads below in range; "" and "C" end up English.
        if (texts.language == "en" || locale.size() < 2) continue;
        if (std::tolower(static_cast<unsigned char>(locale[0])) == texts.language[0] &&
            std::tolower(static_cast<unsigned char>(locale[1])) == texts.language[1])
            return texts;
    }
    return kTexts.front();
}

}  // namespace brivane::engine
