// The options and keys as the documents show them: Markdown tables for the README and docs/, and
// roff for the manual page, each made from the rows show/options.cpp keeps.
#pragma once

#include <optional>
#include <string>

namespace docs {

// The Markdown table of one named block: "options", "keys" or "setup-keys"; nothing for another name.
std::optional<std::string> markdownTable(const std::string& block);

// `text` with every generated block, from its opening line "<!-- generated: NAME -->" to the line
// "<!-- end generated -->", made anew. An unknown name or an unclosed block is an error, in `error`.
std::optional<std::string> renewMarkdown(const std::string& text, std::string& error);

// The manual page's OPTIONS and KEYS sections: `manTemplate` with each line ".\" generated: NAME"
// (options, keys, setup-keys) replaced by the roff of that block.
std::optional<std::string> renewManPage(const std::string& manTemplate, std::string& error);

} // namespace docs
