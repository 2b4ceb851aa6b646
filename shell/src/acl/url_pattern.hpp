// Address patterns of the permission tables. A page pattern such as
// "https://chat.brivane.ai/*" fixes scheme, host and port exactly and matches
// the path with "*" wildcards, whatever the query and fragment. A scope
// pattern such as "https://*" is matched against the whole address text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivane::acl {

// "*" stands for any run of characters (slashes included); everything else,
// letter case too, must be equal; the whole text must match.
bool wildcard_match(std::string_view pattern, std::string_view text);

class PagePattern {
public:
    // nullopt when `pattern` is not an absolute address with a host.
    static std::optional<PagePattern> parse(std::string_view pattern);

    // Does the page at `page_url` (its full address) fall under the pattern?
    bool matches(std::string_view page_url) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
};

}  // namespace brivane::acl
