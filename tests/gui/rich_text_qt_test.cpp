/*
 * Tests the conversion between the RichText model and QTextDocument, and QtRichEditEngine driving
 * a QTextEdit. The model counts positions in code points and treats a paragraph break as one
 * character. Qt counts UTF-16 units, so ToQtPosition and FromQtPosition translate between the two.
 * Round trips cover a hand-built text that uses every format property, plus RTF samples read
 * through ReadRtf. The engine tests go through selection and formatting, maximum length, find and
 * replace, the popup editor, the font dialog and link detection. Dialogs are answered through
 * WhenModal callbacks armed before the call that opens them.
 */
#include "gui/rich_text_qt.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace clx {
namespace {

namespace fs = std::filesystem;

// Reads in binary so the RTF bytes reach ReadRtf exactly as stored, with no line-ending
// translation.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sizes are in half points. Verdana 21 is shown by Qt as 10.5 pt.
CharFormat Font(std::string name, int halfPoints) {
    CharFormat f;
    f.fontName = std::move(name);
    f.halfPoints = halfPoints;
    return f;
}

// Every property the model has, at least once, beside its neighbours.
RichText EveryFormat() {
    CharFormat bold = Font("Verdana", 21);
    bold.bold = true;
    CharFormat rest = Font("Times New Roman", 24);
    rest.italic = rest.underline = rest.strikeout = true;
    rest.color = Rgb{200, 10, 0};
    CharFormat black = Font("Arial", 16);
    black.color = Rgb{0, 0, 0};
    CharFormat cyr = Font("Arial Cyr", 20);
    cyr.charset = 204;
    // Arguments in order: alignment, bullet, left indent, first-line indent, space before, space
    // after, all indents and spaces in twips.
    auto para = [](Alignment a, bool bullet, int left, int first, int before, int after) {
        ParaFormat p;
        p.alignment = a;
        p.bullet = bullet;
        p.leftIndent = left;
        p.firstIndent = first;
        p.spaceBefore = before;
        p.spaceAfter = after;
        return p;
    };
    std::vector<Paragraph> p(6);
    p[0] = {para(Alignment::Centre, false, 0, 0, 120, 240), {{"plain ", {}}, {"bold", bold}}, bold};
    // A tab, a vertical tab (the model's line break, shown by Qt as U+2028) and a character
    // outside the basic plane, which Qt stores as a surrogate pair.
    p[1] = {para(Alignment::Right, true, 720, -360, 0, 0), {{"it\tal\vic 😀", rest}}, rest};
    // The indents are one twip off the neighbour's, so any rounding in the twip-to-pixel
    // conversion would break the round trip. Charset 204 has to survive as well.
    p[2] = {para(Alignment::Justify, true, 721, -359, 7, 13), {{"black", black}, {"Привет", cyr}}, cyr};
    p[3] = {para(Alignment::Left, false, -100, 50, 0, 0), {}, bold};    // empty: keeps its end format
    // A bullet after a non-bullet paragraph must start a second list rather than join the first.
    p[4] = {para(Alignment::Left, true, 0, 0, 0, 0), {{"𝄞 alone", {}}}, {}};
    p[5] = {para(Alignment::Left, false, 0, 0, 0, 0), {{"last", black}}, black};
    return RichText::FromParagraphs(std::move(p), Font("Verdana", 18));
}

// Each case goes to a document and back with its own default format. Plain texts joined by "|" are
// compared first, so a mismatch shows readable text before the full equality check. The document's
// code point length must equal the model's Length.
TEST(RichTextQt, RoundTripsTheProjectsRichTexts) {
    // The RTF samples come from the build tree and the source tree through the CLX_BUILD_ROOT and
    // CLX_SOURCE_DIR macros.
    const fs::path rsc = fs::path(CLX_BUILD_ROOT) / "Bin/Rsc/Eng";
    const fs::path data = fs::path(CLX_SOURCE_DIR) / "tests/platform/data";
    struct Case {
        std::string name;
        RichText text;
    };
    std::vector<Case> cases{{"every format", EveryFormat()}, {"empty", RichText(Font("Verdana", 18))}};
    for (const fs::path& file : {rsc / "plnrtf1.rtf", rsc / "plnrtf2.rtf", data / "wordpad.rtf", data / "word.rtf",
                                 data / "libreoffice_formats.rtf", data / "libreoffice_table_link.rtf"}) {
        // The factory samples come from the resource build (target clx_rsc_plans).
        ASSERT_TRUE(fs::exists(file)) << file << " is missing";
        cases.push_back({file.filename().string(), ReadRtf(ReadFile(file))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        ToQTextDocument(c.text, doc);
        const RichText back = FromQTextDocument(doc, c.text.DefaultFormat());
        EXPECT_EQ(back.PlainText("|"), c.text.PlainText("|"));
        EXPECT_TRUE(back == c.text);
        EXPECT_EQ(CodePointLength(doc), c.text.Length());
    }
}

// Twips become pixels at 96 dpi: 240 twips is 1/6 inch, which is 16 px. Likewise 720 twips is 48
// px and -360 is -24 px.
TEST(RichTextQt, DocumentShowsTheFormatsTheQtWay) {
    QTextDocument doc;
    ToQTextDocument(EveryFormat(), doc);
    const QTextBlock b0 = doc.begin(), b1 = b0.next(), b2 = b1.next(), b3 = b2.next(), b4 = b3.next();
    EXPECT_EQ(b0.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(b0.blockFormat().bottomMargin(), 16.0);    // 240 twips at 96 dpi
    EXPECT_DOUBLE_EQ(b1.blockFormat().leftMargin(), 48.0);
    EXPECT_DOUBLE_EQ(b1.blockFormat().textIndent(), -24.0);
    // Consecutive bullets are one disc list; a bullet after a plain paragraph starts another.
    ASSERT_NE(b1.textList(), nullptr);
    EXPECT_EQ(b1.textList(), b2.textList());
    EXPECT_EQ(b1.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(b3.textList(), nullptr);
    ASSERT_NE(b4.textList(), nullptr);
    EXPECT_NE(b4.textList(), b1.textList());

    const QTextFragment plain = b0.begin().fragment();
    EXPECT_EQ(plain.text(), "plain ");
    // Automatic colour leaves the foreground unset rather than storing black.
    EXPECT_FALSE(plain.charFormat().hasProperty(QTextFormat::ForegroundBrush));    // automatic colour
    EXPECT_DOUBLE_EQ(plain.charFormat().fontPointSize(), 10.0);
    const QTextCharFormat bold = (++b0.begin()).fragment().charFormat();
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(bold.fontPointSize(), 10.5);
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{"Verdana"});
    const QTextCharFormat rest = b1.begin().fragment().charFormat();
    EXPECT_TRUE(rest.fontItalic() && rest.fontUnderline() && rest.fontStrikeOut());
    EXPECT_EQ(rest.foreground().color(), QColor(200, 10, 0));
    EXPECT_EQ(b1.text(), QString::fromUtf8("it\tal\u2028ic 😀"));    // line break as Qt's separator
}

// In "a😀b\r\n\r\n😀😀c" the code points are a0 😀1 b2 break3 break4 😀5 😀6 c7, 8 in all, with each
// "\r\n" counted once. In UTF-16 each emoji takes two units, so code point 6 is Qt 8 and the end
// is 11. The last entry shows a position past the end clamped to 11.
TEST(RichTextQt, PositionsCountCodePointsAndOneCharacterPerBreak) {
    QTextDocument doc;
    ToQTextDocument(RichText::FromPlainText("a😀b\r\n\r\n😀😀c"), doc);
    // Code point position -> UTF-16 position, for every position and one past the end.
    const std::vector<int> qt{0, 1, 3, 4, 5, 6, 8, 10, 11, 11};
    for (std::size_t p = 0; p < qt.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(ToQtPosition(doc, p), qt[p]);
        // Positions 8 and 9 both map to 11, so the reverse is checked only below 9.
        if (p < 9) {
            EXPECT_EQ(FromQtPosition(doc, qt[p]), p);
        }
    }
    EXPECT_EQ(FromQtPosition(doc, 2), 2u);    // inside a pair: after the character
    EXPECT_EQ(CodePointLength(doc), 8u);

    QTextEdit edit;
    QtRichEditEngine engine(edit);
    engine.SetText(RichText::FromPlainText("a😀b\r\n\r\n😀😀c"));
    // Ranges are start and length: 😀, b, both breaks and the first 😀 of the second pair. Qt shows
    // the breaks as U+2029.
    engine.SetSelection({1, 5});
    EXPECT_EQ(engine.Selection(), (TextRange{1, 5}));
    EXPECT_EQ(edit.textCursor().selectedText(), QString::fromUtf8("😀b\u2029\u2029😀"));
    // The length is clamped to what remains after 7 in the 8 code points.
    engine.SetSelection({7, 50});
    EXPECT_EQ(engine.Selection(), (TextRange{7, 1}));
}

// edit is declared before engine, so it is built before the engine that takes it and destroyed
// after it.
class RichEditEngineTest : public ::testing::Test {
protected:
    QTextEdit edit;
    QtRichEditEngine engine{edit};

    RichText Plain(std::string_view s) { return RichText::FromPlainText(s); }
    std::string Text() { return engine.Text().PlainText("|"); }
};

// "date" starts at code point 8 even though the emoji before it is two UTF-16 units. After the
// insert the caret sits at 8 + 3 = 11 with nothing selected.
TEST_F(RichEditEngineTest, InsertsTextOverTheSelection) {
    engine.SetText(Plain("As at 😀 date"));
    engine.SetSelection({8, 4});
    engine.InsertText("%@%");
    EXPECT_EQ(Text(), "As at 😀 %@%");
    EXPECT_EQ(engine.Selection(), (TextRange{11, 0}));
}

// In "one two\r\nthree", code points 4 to 6 are "two" and the break is at 7. Bold is reported only
// when the whole selection is bold.
TEST_F(RichEditEngineTest, FormatsTheSelection) {
    engine.SetText(Plain("one two\r\nthree"));
    engine.SetSelection({4, 3});
    engine.SetBold(true);
    engine.SetSelection({4, 2});
    EXPECT_TRUE(engine.Format().bold);
    engine.SetSelection({2, 4});    // "e tw": partly bold
    EXPECT_FALSE(engine.Format().bold);
    engine.SetItalic(true);
    engine.SetUnderline(true);
    const RichText t = engine.Text();
    EXPECT_TRUE(t.AllOf(2, 4, [](const CharFormat& c) { return c.italic && c.underline; }));
    EXPECT_FALSE(t.FormatAt(1).italic);
    EXPECT_FALSE(t.FormatAt(6).italic);
    EXPECT_TRUE(t.FormatAt(6).bold);
    // Position 5 lies after "w", which is now bold, italic and underlined.
    engine.SetSelection({5, 0});    // empty: the format typing would give
    EXPECT_TRUE(engine.Format().bold);
    EXPECT_TRUE(engine.Format().italic);

    // Code points 5 to 9 cross the break at 7, so the alignment and bullet apply to both
    // paragraphs, and both end up in one Qt list.
    engine.SetSelection({5, 5});    // touches both paragraphs
    engine.SetAlignment(Alignment::Centre);
    engine.SetBullet(true);
    SelectionFormat f = engine.Format();
    EXPECT_EQ(f.alignment, Alignment::Centre);
    EXPECT_TRUE(f.bullet);
    const RichText bulleted = engine.Text();
    const auto& paras = bulleted.Paragraphs();
    EXPECT_TRUE(paras[0].format.bullet && paras[1].format.bullet);
    EXPECT_EQ(paras[1].format.alignment, Alignment::Centre);
    EXPECT_EQ(edit.document()->begin().textList(), edit.document()->lastBlock().textList());

    // The caret is in the second paragraph only. Removing its bullet also takes it out of the
    // list, so its indent returns to 0.
    engine.SetSelection({9, 0});
    engine.SetBullet(false);
    EXPECT_TRUE(engine.Text().Paragraphs()[0].format.bullet);
    EXPECT_FALSE(engine.Text().Paragraphs()[1].format.bullet);
    EXPECT_EQ(edit.document()->lastBlock().blockFormat().indent(), 0);
}

// With a limit of 6, typing "defgh" after "abc" keeps only "def". At the start a full text refuses
// the insert entirely. Backspace at the end frees one place. "😀x" then inserts only the emoji,
// which counts as one code point.
TEST_F(RichEditEngineTest, RefusesTypedTextBeyondTheMaximumLength) {
    engine.SetMaxLength(6);
    engine.SetText(Plain("abc"));
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, "defgh");
    EXPECT_EQ(Text(), "abcdef");
    edit.moveCursor(QTextCursor::Start);
    edit.insertPlainText("😀x");
    EXPECT_EQ(Text(), "abcdef");
    QTest::keyClick(&edit, Qt::Key_Backspace, Qt::NoModifier);    // at the start: nothing
    edit.moveCursor(QTextCursor::End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.moveCursor(QTextCursor::Start);
    edit.insertPlainText("😀x");    // room for one character: the whole pair, not half
    EXPECT_EQ(Text(), "😀abcde");
    QTest::keyClick(&edit, Qt::Key_Tab);    // Tab is text, not a move to the next control
    EXPECT_EQ(Text(), "😀abcde");

    // A limit of 0 lifts it, so the Tab is accepted.
    engine.SetText(Plain("longer than six"));    // the program's own text is not cut
    EXPECT_EQ(Text(), "longer than six");
    engine.SetMaxLength(0);
    edit.moveCursor(QTextCursor::End);
    QTest::keyClick(&edit, Qt::Key_Tab);
    EXPECT_EQ(Text(), "longer than six\t");
}

// In "cat Cat\r\nconcat cat", matching case and whole words finds code points 0 and 15. "Cat"
// fails on case and the "cat" inside "concat" at 11 fails as a word, so the third search wraps to
// 0.
TEST_F(RichEditEngineTest, FindsAndReplaces) {
    engine.SetText(Plain("cat Cat\r\nconcat cat"));
    ASSERT_TRUE(engine.OpenDialog(RichDialog::Find));
    FindReplaceDialog* d = engine.FindDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->ReplaceMode());
    d->FindEdit()->setText("cat");
    d->MatchCase()->setChecked(true);
    d->WholeWord()->setChecked(true);
    std::vector<TextRange> found;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(d->FindNext());
        found.push_back(engine.Selection());
    }
    EXPECT_EQ(found, (std::vector<TextRange>{{0, 3}, {15, 3}, {0, 3}}));    // goes round to the start

    ASSERT_TRUE(engine.OpenDialog(RichDialog::Replace));
    EXPECT_EQ(engine.FindDialog(), d);
    EXPECT_TRUE(d->ReplaceMode());
    // Replace changes the selected match at 0 and moves on. ReplaceAll then finds five matches,
    // ignoring case and word bounds, in "cats", "cat", "Cat", "concat" and "cat". The "cat" inside
    // each inserted "cats cat" is not searched again, so the count stays 5.
    d->ReplaceEdit()->setText("cats cat");    // holds the text it replaces
    EXPECT_TRUE(d->Replace());                // the selected match, then on to the next
    EXPECT_EQ(Text(), "cats cat Cat|concat cat");
    d->WholeWord()->setChecked(false);
    d->MatchCase()->setChecked(false);
    EXPECT_EQ(d->ReplaceAll(), 5);
    EXPECT_EQ(Text(), "cats cats cats cat cats cat|concats cat cats cat");
    d->FindEdit()->setText("dog");
    EXPECT_FALSE(d->FindNext());
    EXPECT_TRUE(d->Status().contains("dog"));
    edit.document()->undo();
    EXPECT_EQ(Text(), "cats cat Cat|concat cat");    // Replace All is one step
    EXPECT_FALSE(engine.OpenDialog(RichDialog::Spell));
}

using gui::testing::WhenModal;

// OpenDialog returns true whether the popup is accepted or rejected. Only accept copies the edited
// text back, and the popup must open maximised.
TEST_F(RichEditEngineTest, PopupEditorEditsACopyAppliedOnOk) {
    engine.SetText(Plain("short"));
    auto type = [](bool ok) {
        return [ok](QWidget* w) {
            auto* big = w->findChild<QTextEdit*>("popupEdit");
            ASSERT_NE(big, nullptr);
            EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
            big->moveCursor(QTextCursor::End);
            big->insertPlainText(" and longer");
            ok ? static_cast<QDialog*>(w)->accept() : static_cast<QDialog*>(w)->reject();
        };
    };
    WhenModal(type(false));
    EXPECT_TRUE(engine.OpenDialog(RichDialog::PopupEditor));
    EXPECT_EQ(Text(), "short");
    WhenModal(type(true));
    EXPECT_TRUE(engine.OpenDialog(RichDialog::PopupEditor));
    EXPECT_EQ(Text(), "short and longer");
}

// Point size 15 is stored as 30 half points. Only the selected "cd" gets the new font, so "b" at 1
// stays upright.
TEST_F(RichEditEngineTest, FontDialogAppliesToTheSelection) {
    engine.SetText(Plain("ab cd"));
    engine.SetSelection({3, 2});
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QFontDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QFont f = dialog->currentFont();
        f.setPointSize(15);
        f.setItalic(true);
        dialog->setCurrentFont(f);
        dialog->accept();
    });
    EXPECT_TRUE(engine.OpenDialog(RichDialog::Font));
    const RichText t = engine.Text();
    EXPECT_EQ(t.FormatAt(3).halfPoints, 30);
    EXPECT_TRUE(t.FormatAt(4).italic);
    EXPECT_FALSE(t.FormatAt(1).italic);
}

TEST_F(RichEditEngineTest, AddressesAreLinksThatOpenOnAClick) {
    std::vector<QUrl> opened;
    engine.onLinkClicked = [&](const QUrl& u) { opened.push_back(u); };
    engine.SetLinkDetection(true);
    engine.SetText(Plain("see https://example.com/a?b=1. or www.example.org"));
    // The widget is shown and exposed so cursorRect gives real coordinates and the clicks reach
    // the viewport.
    edit.resize(600, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    auto clickAt = [&](int qtPos) {
        QTextCursor c(edit.document());
        c.setPosition(qtPos);
        const QRect r = edit.cursorRect(c);
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(r.x() + 3, r.center().y()));
    };
    clickAt(10);
    clickAt(1);
    clickAt(40);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl("https://example.com/a?b=1"));
    EXPECT_EQ(opened[1].host(), "www.example.org");
    // Links are shown, not stored: the text keeps its own format.
    EXPECT_FALSE(engine.Text().FormatAt(10).underline);
}

}  // namespace
}  // namespace clx
