// The guide texts that the build puts into the resource folder: one readable file for every
// place a guided window can show, and no file under a number that no window asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/fileio.h"
#include "platform/richtext.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// The numbers the windows ask for, from their own numbering rules and page lists; pages that
// Back and Next never reach are left out.
std::set<int> ExpectedGuideNumbers() {
    std::set<int> n;
    // Main window: sheet index, its notebook's page count, and pages never shown.
    struct Sheet {
        int index, pages;
        std::set<int> hidden;
    };
    const Sheet sheets[] = {
        {0, 4, {}},   {1, 3, {}},  {2, 4, {1}}, {3, 0, {}},  {4, 6, {}},  {5, 11, {}},
        {6, 6, {}},   {7, 12, {3, 6, 7, 8, 9, 10, 11}}, {8, 1, {}}, {10, 3, {}}, {11, 5, {}}, {12, 0, {}},
    };
    for (const Sheet& s : sheets) {
        int base = 100000 * (s.index + 1);
        if (s.pages == 0) n.insert(base);
        for (int p = 0; p < s.pages; ++p)
            if (!s.hidden.count(p)) n.insert(base + 100 * p);
    }
    n.insert(600410);  // the Repeat sheet's fifth page in the "Repeats" style
    for (int p = 0; p <= 1; ++p) n.insert(20000 + 10 * p);                              // places editor
    for (int p = 0; p <= 12; ++p) if (p != 7 && p != 8) n.insert(40000 + 10 * (p + 1)); // master plan designer
    for (int t = 0; t <= 3; ++t) n.insert(50000 + 10 * (t + 1));                         // general options, visible tabs
    for (int p = 0; p <= 9; ++p) if (p != 5) n.insert(70000 + 10 * (p + 1));            // output wizard
    for (int p = 0; p <= 6; ++p) if (p != 4) n.insert(120000 + 10 * (p + 1));           // skip-dates editor
    return n;
}

TEST(GuideTexts, EveryPlaceHasAReadableTextAndNoNumberIsStray) {
    const fs::path rsc = fs::path(CLX_BUILD_ROOT) / "Bin" / "Rsc" / "Eng";
    const std::set<int> expected = ExpectedGuideNumbers();
    EXPECT_TRUE(expected.count(600400) && expected.count(600410) && expected.count(120010));

    for (int number : expected) {
        SCOPED_TRACE(number);
        const fs::path file = rsc / (std::to_string(number) + ".rtf");
        ASSERT_TRUE(fs::exists(file)) << file;
        std::vector<uint8_t> bytes = ReadFileBytes(file);
        std::string data(bytes.begin(), bytes.end());
        ASSERT_EQ(data.rfind("{\\rtf", 0), 0u) << "not an RTF document";
        std::string error;
        std::optional<RichText> text = TryReadRtf(data, &error);
        ASSERT_TRUE(text) << error;
        const auto& paras = text->Paragraphs();
        ASSERT_GE(paras.size(), 2u) << "a title and at least one paragraph";
        ASSERT_FALSE(paras[0].runs.empty());
        EXPECT_TRUE(paras[0].runs[0].format.bold) << "the first line is the title";
        EXPECT_EQ(paras[0].runs[0].format.fontName, "Verdana");
        std::string plain = text->PlainText("\n");
        EXPECT_EQ(plain.find("**"), std::string::npos) << "markup left in the text";
    }

    // A numbered file that no window asks for is a mistyped number.
    for (const auto& entry : fs::directory_iterator(rsc)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != ".rtf" || stem.empty() ||
            stem.find_first_not_of("0123456789") != std::string::npos)
            continue;
        EXPECT_TRUE(expected.count(std::stoi(stem))) << entry.path().filename() << " is asked for by no window";
    }
}

}  // namespace
}  // namespace clx
