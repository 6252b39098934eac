// The help file that Help > Tarnwick (and F1) shows tells the same keys as the README: every
// row of the README's key table, its keys and where they work, is a row of the help's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using KeyRow = std::pair<std::string, std::string>; // the keys, where they work

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The README's rows: the table after "### Keys", up to the next heading.
std::vector<KeyRow> ReadmeKeys(const std::string& readme) {
    std::vector<KeyRow> rows;
    size_t at = readme.find("\n### Keys\n");
    size_t end = readme.find("\n## ", at);
    std::istringstream in(readme.substr(at, end - at));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0 || line.rfind("| Keys |", 0) == 0)
            continue;
        size_t second = line.find('|', 1), third = line.find('|', second + 1);
        rows.emplace_back(Trim(line.substr(1, second - 1)),
                          Trim(line.substr(second + 1, third - second - 1)));
    }
    return rows;
}

// The text of an HTML cell: tags dropped, the three escapes the file uses undone.
std::string CellText(std::string html) {
    std::string text;
    for (size_t i = 0; i < html.size(); i++) {
        if (html[i] == '<') {
            i = html.find('>', i);
            continue;
        }
        text += html[i];
    }
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (size_t p; (p = text.find(from)) != std::string::npos;)
            text.replace(p, from.size(), to);
    return text;
}

// The help's rows: the table of the section "Keys".
std::vector<KeyRow> HelpKeys(const std::string& help) {
    std::vector<KeyRow> rows;
    size_t at = help.find("<section id=\"Keys\">");
    size_t end = help.find("</section>", at);
    for (size_t row = help.find("<tr><td>", at); row < end; row = help.find("<tr><td>", row + 1)) {
        size_t k = row + 8, kEnd = help.find("</td>", k);
        size_t w = help.find("<td>", kEnd) + 4, wEnd = help.find("</td>", w);
        rows.emplace_back(CellText(help.substr(k, kEnd - k)), CellText(help.substr(w, wEnd - w)));
    }
    return rows;
}

TEST(HelpFile, ListsTheKeysAsTheReadmeDoes) {
    std::string readme = ReadText(TW_SOURCE_DIR "/README.md");
    std::string help = ReadText(TW_SOURCE_DIR "/res/help/tarnwick.html");
    std::vector<KeyRow> expected = ReadmeKeys(readme);
    ASSERT_GT(expected.size(), 20u); // the table was found
    EXPECT_EQ(HelpKeys(help), expected);
    // It is reached from the contents.
    EXPECT_NE(help.find("<a href=\"#Keys\">"), std::string::npos);
}

} // namespace
