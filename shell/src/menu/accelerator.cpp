/*
 * Translates an accelerator text into the toolkit's notation. toolkit_accelerator cuts the text at
 * its plus signs, hands each part but the last to modifier and the last one to key_name, and joins
 * the answers. If either helper returns nullopt the whole conversion does, so a caller never gets
 * half an accelerator. windows_key reads this output back, so the spelling of modifiers and key
 * names is a contract with its tables.
 */
#include "menu/accelerator.hpp"

#include <array>
#include <utility>
#include <vector>

namespace brivane::menu {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Only the two "or" spellings depend on command_key; "Cmd" gives <Meta> and "Ctrl" gives <Control>
// whichever is passed.
std::optional<std::string> modifier(std::string_view word, CommandKey command_key) {
    const std::string_view command = command_key == CommandKey::Command ? "<Meta>" : "<Control>";
    const std::pair<std::string_view, std::string_view> table[] = {
        {"CmdOrCtrl", command}, {"CommandOrControl", command},
        {"Ctrl", "<Control>"},  {"Control", "<Control>"},
        {"Cmd", "<Meta>"},      {"Command", "<Meta>"},  {"Super", "<Super>"},
        {"Alt", "<Alt>"},       {"Option", "<Alt>"},
        {"Shift", "<Shift>"},
    };
    for (const auto& [name, gtk] : table)
        if (same_word(word, name)) return std::string(gtk);
    return std::nullopt;
}

std::optional<std::string> key_name(std::string_view key) {
    // One-character keys are settled here, so a lone "F" is the letter "f" and not an unfinished
    // function key.
    if (key.size() == 1) {
        const char c = key[0];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return std::string(1, lower(c));
        const std::pair<char, std::string_view> punctuation[] = {
            {',', "comma"},        {'.', "period"},       {'/', "slash"},
            {'\\', "backslash"},   {';', "semicolon"},    {'\'', "apostrophe"},
            {'`', "grave"},        {'[', "bracketleft"},  {']', "bracketright"},
            {'=', "equal"},        {'-', "minus"},        {'+', "plus"},
        };
        for (const auto& [ch, name] : punctuation)
            if (ch == c) return std::string(name);
        return std::nullopt;
    }
    if (key.size() >= 2 && (key[0] == 'F' || key[0] == 'f')) {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
            // Checking inside the loop keeps n small however many digits follow, so the
            // multiplication cannot overflow.
            if (n > 24) return std::nullopt;
        }
        // Refuses "F0" and a leading zero as in "F01".
        if (n < 1 || key[1] == '0') return std::nullopt;
        std::string name = "F";  // appended, not "F" + ...: GCC 12 misreads that at -O2
        name.append(key.substr(1));
        return name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> toolkit_accelerator(std::string_view accelerator, CommandKey command_key) {
    // Split on '+', except that a '+' standing as the last part is the key
    // itself ("Ctrl++"); the key is always the last part.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // start may equal the size: "Ctrl+" then yields an empty last part, which is refused after the
    // loop, as is an empty text.
    while (start <= accelerator.size()) {
        std::size_t plus = accelerator.find('+', start);
        // In "Ctrl++" the plus at 4 ends "Ctrl" and start becomes 5; the next plus is at 5, the
        // last position, so it becomes the key.
        if (plus == start && plus + 1 == accelerator.size()) {  // trailing "+" key
            parts.push_back(accelerator.substr(plus, 1));
            break;
        }
        if (plus == std::string_view::npos) {
            parts.push_back(accelerator.substr(start));
            break;
        }
        parts.push_back(accelerator.substr(start, plus - start));
        start = plus + 1;
    }
    if (parts.empty() || parts.back().empty()) return std::nullopt;

    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto mod = modifier(parts[i], command_key);
        if (!mod) return std::nullopt;
        // A repeated modifier is written once: with CommandKey::Control, "CmdOrCtrl+Ctrl+N" gives
        // "<Control>n".
        if (out.find(*mod) == std::string::npos) out += *mod;
    }
    auto key = key_name(parts.back());
    if (!key) return std::nullopt;
    return out + *key;
}

}  // namespace brivane::menu
