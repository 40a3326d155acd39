// The documents' options and keys against the program's own tables: the README's and docs/'s
// generated tables as `make docs` makes them, the manual page's sections made from the same rows,
// and the block markers that a hand edit could break.
#include "show/options.h"
#include "tools/docs/docs_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The tests generate the documents' tables again in memory and compare them with the text on disk,
// so a stale document fails and no file is changed. Each source is read in binary, which keeps its
// line endings for the exact comparison. The renewing functions return an optional text and fill
// an error string when they fail, so each result is checked before it is dereferenced. A file that
// cannot be opened reads as empty text.
std::string readSource(const fs::path& relative) {
    std::ifstream in(fs::path(VARTELIO_SOURCE_DIR) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DocsTables, TheReadmeAndDocsSayWhatTheTablesSay) {
    std::vector<fs::path> files{"README.md"};
    for (const auto& entry : fs::directory_iterator(fs::path(VARTELIO_SOURCE_DIR) / "docs")) {
        // Paths are kept relative to the source folder, because readSource puts that folder in
        // front again. Subfolders of docs/ are not searched.
        if (entry.path().extension() == ".md") files.push_back(fs::relative(entry.path(), VARTELIO_SOURCE_DIR));
    }
    for (const fs::path& file : files) {
        const std::string text = readSource(file);
        std::string error;
        const auto renewed = docs::renewMarkdown(text, error);
        // A fatal check, since the result is dereferenced just below.
        ASSERT_TRUE(renewed) << file << ": " << error;
        if (*renewed == text) continue;
        // The first line that differs, rather than the whole file twice.
        std::istringstream have(text), want(*renewed);
        std::string had, wanted;
        int line = 0;
        while (true) {
            ++line;
            const bool more = bool(std::getline(have, had)), more2 = bool(std::getline(want, wanted));
            if (had != wanted || more != more2) break;
        }
        ADD_FAILURE() << file.string() << ":" << line << " differs from show/options.cpp's tables (run `make docs`)\n"
                      << "  it says:    " << had << "\n  the table:  " << wanted;
    }
    // The comparison above cannot notice a block whose two markers were both deleted, so the
    // README's blocks are looked for by name.
    const std::string readme = readSource("README.md");
    for (const char* block : {"options", "keys"}) {
        EXPECT_NE(readme.find(std::string("<!-- generated: ") + block + " -->"), std::string::npos) << block;
    }
}

TEST(DocsTables, EveryOptionAndKeyIsARowOfItsTable) {
    const std::string options = *docs::markdownTable("options");
    for (const show::DocRow& row : show::optionRows()) {
        // Option names stand in backquotes in the table, so "-h" cannot match by chance inside a
        // longer name such as "--help".
        for (const std::string& name : row.names) EXPECT_NE(options.find("`" + name + "`"), std::string::npos) << name;
        EXPECT_NE(options.find(row.text), std::string::npos) << row.text;
    }
    EXPECT_NE(options.find("| `-h`, `--help` |"), std::string::npos) << options;
    const std::string keys = *docs::markdownTable("keys");
    EXPECT_NE(keys.find("| Alt+Enter, F11 | toggle desktop fullscreen |"), std::string::npos) << keys;
    // An unknown table name gives an empty result, not an empty table.
    EXPECT_FALSE(docs::markdownTable("colours"));
}

TEST(DocsTables, TheManualPageIsMadeFromTheSameRows) {
    std::string error;
    const auto page = docs::renewManPage(readSource("packaging/vartelio.6"), error);
    ASSERT_TRUE(page) << error;
    // The manual page loses its block markers when it is made, whereas renewed Markdown keeps them
    // so that it can be renewed again.
    EXPECT_EQ(page->find(".\\\" generated:"), std::string::npos);
    // Hyphens in option names are escaped for roff. A single name is set with .B; two names use
    // .BR, which alternates bold and roman so that the comma between them is not bold.
    EXPECT_NE(page->find(".TP\n.B \\-\\-fullscreen\nStart in desktop fullscreen"), std::string::npos) << *page;
    EXPECT_NE(page->find(".TP\n.BR \\-h \", \" \\-\\-help\n"), std::string::npos) << *page;
    for (const auto& rows : {show::optionRows(), show::showKeyRows(), show::setupKeyRows()}) {
        // The first character is skipped because the page starts a description with a capital. A
        // row's text must not be empty, or substr(1) throws.
        for (const show::DocRow& row : rows) EXPECT_NE(page->find(row.text.substr(1)), std::string::npos) << row.text;
    }
}

TEST(DocsTables, ABrokenBlockIsAnErrorNotASilentEdit) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"a\n<!-- generated: colours -->\n<!-- end generated -->\n", "line 2: no generated block called 'colours'"},
        {"<!-- generated: keys -->\n| Key |\n", "the generated block 'keys' has no line \"<!-- end generated -->\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(docs::renewMarkdown(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    // A stale table is made anew, and the text around it kept.
    std::string error;
    const auto renewed = docs::renewMarkdown("before\n<!-- generated: keys -->\n| old |\n<!-- end generated -->\nafter\n", error);
    ASSERT_TRUE(renewed) << error;
    // The end marker follows the table directly, so the table's text has to bring its own final
    // newline.
    EXPECT_EQ(*renewed, "before\n<!-- generated: keys -->\n" + *docs::markdownTable("keys") + "<!-- end generated -->\nafter\n");
}

} // namespace
