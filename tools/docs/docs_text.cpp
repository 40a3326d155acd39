/*
 * Turns rows of options and keys into Markdown tables or roff and puts them into documents at
 * marker lines. Both renewing functions walk their text line by line, take a block's name from its
 * marker and look its rows up through one shared function. The first unknown name ends the run
 * with an error and no text, so a caller never gets a half-renewed document.
 */
#include "tools/docs/docs_text.h"

#include "show/options.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace docs {
namespace {

constexpr const char* Opening = "<!-- generated: ";
constexpr const char* Closing = "<!-- end generated -->";
constexpr const char* ManLine = ".\\\" generated: ";

// Names must match exactly; the empty result is what the callers turn into their unknown-block
// error.
std::optional<std::vector<show::DocRow>> rowsOf(const std::string& block) {
    if (block == "options") return show::optionRows();
    if (block == "keys") return show::showKeyRows();
    if (block == "setup-keys") return show::setupKeyRows();
    return std::nullopt;
}

// A table cell: a pipe would end it.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// roff: a backslash doubled, a hyphen of an option kept a hyphen.
std::string roff(const std::string& text, bool option) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '-' && option) out += "\\-";
        else out += c;
    }
    return out;
}

// The cast matters because toupper is undefined for a negative char, which a byte above 127 can
// be. An empty text becomes just a full stop.
std::string sentence(std::string text) {
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

std::string manBlock(const std::string& block, const std::vector<show::DocRow>& rows) {
    std::string out;
    for (const show::DocRow& row : rows) {
        out += ".TP\n";
        if (block == "options") {
            if (row.names.size() == 1) {
                out += ".B " + roff(row.names[0], true) + "\n";
            } else {
                // .BR alternates bold and roman arguments, so the quoted separators come out
                // roman: -h and --help give .BR \-h ", " \-\-help.
                out += ".BR";
                for (std::size_t i = 0; i < row.names.size(); ++i) {
                    out += (i ? " \", \" " : " ") + roff(row.names[i], true);
                }
                out += "\n";
            }
        } else {
            out += ".B " + roff(row.names[0], false) + "\n";
        }
        out += roff(sentence(row.text), false) + "\n";
    }
    return out;
}

// getline drops the newlines and the callers add one to each line, so a text whose last line lacks
// a newline gains it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

std::optional<std::string> markdownTable(const std::string& block) {
    const auto rows = rowsOf(block);
    if (!rows) return std::nullopt;
    std::string out = block == "options" ? "| Option | What it does |\n|---|---|\n" : "| Key | What it does |\n|---|---|\n";
    for (const show::DocRow& row : *rows) {
        std::string names;
        for (const std::string& name : row.names) {
            if (!names.empty()) names += ", ";
            names += block == "options" ? "`" + name + "`" : cell(name);
        }
        out += "| " + names + " | " + cell(row.text) + " |\n";
    }
    return out;
}

std::optional<std::string> renewMarkdown(const std::string& text, std::string& error) {
    std::string out;
    std::string open; // the block being replaced
    int lineNumber = 0;
    for (const std::string& line : linesOf(text)) {
        ++lineNumber;
        // Old rows are dropped up to the closing line, which falls through and is copied like
        // ordinary text.
        if (!open.empty()) {
            if (line != Closing) continue;
            open.clear();
        } else if (line.rfind(Opening, 0) == 0 && line.size() > 4 && line.substr(line.size() - 4) == " -->") {
            // For "<!-- generated: keys -->", 24 characters less 4 and 16 leaves the 4 of "keys".
            const std::string name = line.substr(std::string(Opening).size(), line.size() - 4 - std::string(Opening).size());
            const auto table = markdownTable(name);
            if (!table) {
                error = "line " + std::to_string(lineNumber) + ": no generated block called '" + name + "'";
                return std::nullopt;
            }
            // The marker itself is kept, so the next run can find the block again.
            out += line + "\n" + *table;
            open = name;
            continue;
        }
        out += line + "\n";
    }
    // Without this check, a missing closing line would silently swallow the rest of the document.
    if (!open.empty()) {
        error = "the generated block '" + open + "' has no line \"" + Closing + "\"";
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> renewManPage(const std::string& manTemplate, std::string& error) {
    std::string out;
    for (const std::string& line : linesOf(manTemplate)) {
        if (line.rfind(ManLine, 0) == 0) {
            const std::string name = line.substr(std::string(ManLine).size());
            const auto rows = rowsOf(name);
            if (!rows) {
                error = "no generated block called '" + name + "'";
                return std::nullopt;
            }
            // The marker line is replaced outright and needs no closing line, since the template
            // holds no earlier rows to skip.
            out += manBlock(name, *rows);
            continue;
        }
        out += line + "\n";
    }
    return out;
}

} // namespace docs
