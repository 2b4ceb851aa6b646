// Menu accelerators such as "CmdOrCtrl+," written in the notation of a native
// toolkit's accelerator parser ("<Control>comma").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivane::menu {

// Which key "CmdOrCtrl" stands for: Command on macOS, Control elsewhere.
enum class CommandKey { Control, Command };

// Converts "Modifier+...+Key" to "<Mod>...keyname", the key written as its
// keysym name: a letter (lower case), a digit, a punctuation name ("comma",
// "backslash", "equal", "minus", ...) or F1 to F24. Modifiers: CmdOrCtrl
// (CommandOrControl), Ctrl (Control), Cmd (Command) as <Meta>, Super, Alt
// (Option), Shift; matched without regard to case. nullopt for an empty text,
// an unknown modifier or key, or no key.
std::optional<std::string> toolkit_accelerator(std::string_view accelerator, CommandKey command_key);

}  // namespace brivane::menu
