/*
 * Converts between the model's RichText, which is UTF-8 paragraphs of formatted runs with
 * positions counted in code points, and a QTextDocument, which is UTF-16 blocks. Character and
 * paragraph formats are mapped both ways, and paragraph measures in twips become pixels at 96 dpi.
 * The position functions count each paragraph break as one code point, matching the one separator
 * Qt places between blocks, so model and Qt positions map onto each other across surrogate pairs.
 * Link detection finds addresses in a block's text for display only.
 */
#include "gui/painter/rich_text_doc.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <algorithm>
#include <cmath>

namespace clx {

namespace richqt {

// Windows character set of a run's font; Qt has no such property of its own.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
// Pixels at 96 per inch: 1440 / 96 twips each.
constexpr double kTwipsPerPixel = 15.0;

// In the model, 0x0B breaks a line inside a paragraph; Qt uses U+2028 for this, and FromQt maps it
// back.
QString ToQt(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    s.replace(QChar(0x0B), QChar::LineSeparator);
    return s;
}

std::string FromQt(QString s) {
    s.replace(QChar::LineSeparator, QChar(0x0B));
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

bool PairAt(const QString& s, qsizetype i) {
    return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate();
}

// Code points in the first n UTF-16 units of s (a pair cut in half counts as one).
std::size_t CodePoints(const QString& s, qsizetype n) {
    n = std::min(n, s.size());
    std::size_t count = 0;
    // For "a😀" (3 units), CodePoints(s, 3) is 2; CodePoints(s, 2) is also 2, because at index 1
    // the whole pair is stepped over.
    for (qsizetype i = 0; i < n; ++count) i += PairAt(s, i) ? 2 : 1;
    return count;
}

// UTF-16 units of the first cps code points of s.
qsizetype Utf16Units(const QString& s, std::size_t cps) {
    qsizetype i = 0;
    // Utf16Units("a😀", 2) is 3, since the second code point takes two units; it stops at the
    // string's end if cps is larger.
    for (std::size_t k = 0; k < cps && i < s.size(); ++k) i += PairAt(s, i) ? 2 : 1;
    return i;
}

Qt::Alignment ToQt(Alignment a) {
    switch (a) {
    case Alignment::Right: return Qt::AlignRight;
    case Alignment::Centre: return Qt::AlignHCenter;
    case Alignment::Justify: return Qt::AlignJustify;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

Alignment FromQt(Qt::Alignment a) {
    // When several alignment bits are set, the first match in this order wins.
    if (a & Qt::AlignJustify) return Alignment::Justify;
    if (a & Qt::AlignHCenter) return Alignment::Centre;
    if (a & Qt::AlignRight) return Alignment::Right;
    return Alignment::Left;
}

QTextCharFormat ToQt(const CharFormat& f) {
    QTextCharFormat q;
    q.setFontFamilies({QString::fromUtf8(f.fontName)});
    q.setFontPointSize(f.Points());
    q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    q.setFontItalic(f.italic);
    q.setFontUnderline(f.underline);
    q.setFontStrikeOut(f.strikeout);
    if (f.color) q.setForeground(QColor(f.color->red, f.color->green, f.color->blue));
    // A charset of 0 is not stored, so runs without one carry no property.
    if (f.charset != 0) q.setProperty(kCharsetProperty, f.charset);
    return q;
}

CharFormat FromQt(const QTextCharFormat& q, const QFont& fallback) {
    CharFormat f;
    const QStringList families = q.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? fallback.family() : families.first();
    f.fontName = family.toStdString();
    // The document's size comes in points or, failing that, in pixels at 0.75 points each (16 px →
    // 12 pt); a size set on the run itself overrides it.
    double points = fallback.pointSizeF() > 0 ? fallback.pointSizeF() : fallback.pixelSize() * 0.75;
    if (q.hasProperty(QTextFormat::FontPointSize) && q.fontPointSize() > 0)
        points = q.fontPointSize();
    else if (q.hasProperty(QTextFormat::FontPixelSize) && q.intProperty(QTextFormat::FontPixelSize) > 0)
        points = q.intProperty(QTextFormat::FontPixelSize) * 0.75;
    f.SetPoints(points);
    // Any weight above Medium, such as DemiBold, reads as bold.
    f.bold = q.fontWeight() > QFont::Medium;
    f.italic = q.fontItalic();
    f.underline = q.fontUnderline();
    f.strikeout = q.fontStrikeOut();
    // A colour is kept only when the run sets a real brush, so runs without a colour of their own
    // stay without one.
    if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
        const QColor c = q.foreground().color();
        f.color = Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                      static_cast<uint8_t>(c.blue())};
    }
    if (q.hasProperty(kCharsetProperty)) f.charset = q.intProperty(kCharsetProperty);
    return f;
}

QTextBlockFormat ToQt(const ParaFormat& p) {
    QTextBlockFormat b;
    b.setAlignment(ToQt(p.alignment));
    // 720 twips / 15 = 48 px.
    b.setLeftMargin(p.leftIndent / kTwipsPerPixel);
    b.setTextIndent(p.firstIndent / kTwipsPerPixel);
    b.setTopMargin(p.spaceBefore / kTwipsPerPixel);
    b.setBottomMargin(p.spaceAfter / kTwipsPerPixel);
    return b;
}

// Rounding, rather than truncating, brings 48 px back to exactly 720 twips even when layout leaves
// a fraction.
int Twips(double pixels) { return static_cast<int>(std::lround(pixels * kTwipsPerPixel)); }

ParaFormat FromQt(const QTextBlock& block) {
    const QTextBlockFormat b = block.blockFormat();
    ParaFormat p;
    p.alignment = FromQt(b.alignment());
    // Whether a paragraph has a bullet is read from its membership in a list, not from the block
    // format.
    p.bullet = block.textList() != nullptr;
    p.leftIndent = Twips(b.leftMargin());
    p.firstIndent = Twips(b.textIndent());
    p.spaceBefore = Twips(b.topMargin());
    p.spaceAfter = Twips(b.bottomMargin());
    return p;
}

QTextListFormat BulletList() {
    QTextListFormat f;
    f.setStyle(QTextListFormat::ListDisc);
    f.setIndent(1);
    return f;
}

QFont FontOf(const CharFormat& f) {
    QFont font(QString::fromUtf8(f.fontName));
    font.setPointSizeF(f.Points());
    return font;
}

// Addresses shown as links: a scheme or "www." up to the next blank, without the
// punctuation that usually ends the sentence around it.
const QRegularExpression& LinkPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((?:\b(?:https?|ftp)://|\bmailto:|\bwww\.)[^\s<>"]*[^\s<>".,;:!?')\]])"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString LinkAt(const QTextBlock& block, int offset) {
    const QString text = block.text();
    for (auto it = LinkPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The offset is in UTF-16 units within the block. The first address that covers it is
        // returned, or an empty string when none does.
        if (offset >= m.capturedStart() && offset < m.capturedEnd()) return m.captured();
    }
    return {};
}

}  // namespace richqt

using namespace richqt;

void ToQTextDocument(const RichText& text, QTextDocument& doc) {
    // Undo is off during the rebuild so that loading is not an undoable step; the earlier setting
    // is restored, and the document is then marked unmodified.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    doc.setDefaultFont(FontOf(text.DefaultFormat()));
    QTextCursor c(&doc);
    c.beginEditBlock();
    QTextList* list = nullptr;
    bool first = true;
    for (const Paragraph& p : text.Paragraphs()) {
        // The first paragraph reuses the one block that clear() leaves, so the document ends up
        // with exactly one block per paragraph.
        if (first) {
            c.setBlockFormat(ToQt(p.format));
            c.setBlockCharFormat(ToQt(p.markFormat));
            first = false;
        } else {
            c.insertBlock(ToQt(p.format), ToQt(p.markFormat));
        }
        // Consecutive bullet paragraphs join one list; a paragraph without a bullet ends it, and
        // the next bullet starts a new list.
        if (!p.format.bullet)
            list = nullptr;
        else if (list)
            list->add(c.block());
        else
            list = c.createList(BulletList());
        for (const Run& r : p.runs) c.insertText(ToQt(r.text), ToQt(r.format));
    }
    c.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    doc.setModified(false);
}

RichText FromQTextDocument(const QTextDocument& doc, const CharFormat& defaultFormat) {
    const QFont fallback = doc.defaultFont();
    std::vector<Paragraph> paras;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        Paragraph p;
        p.format = FromQt(b);
        p.markFormat = FromQt(b.charFormat(), fallback);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Empty fragments are skipped, so no empty runs enter the model.
            if (frag.isValid() && frag.length() > 0)
                p.runs.push_back({FromQt(frag.text()), FromQt(frag.charFormat(), fallback)});
        }
        paras.push_back(std::move(p));
    }
    return RichText::FromParagraphs(std::move(paras), defaultFormat);
}

// For blocks "ab" and "c😀", position 4 passes the first block (2 code points + 1 break), leaving
// 1, and maps to 3 + 1 = 4. Position 5 maps to 3 + 3 = 6, and anything larger stops at the end of
// the last block.
int ToQtPosition(const QTextDocument& doc, std::size_t pos) {
    std::size_t left = pos;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        const std::size_t cps = CodePoints(t, t.size());
        if (left <= cps || !b.next().isValid())
            return b.position() + static_cast<int>(Utf16Units(t, std::min(left, cps)));
        left -= cps + 1;
    }
    // Reached only when the document has no valid block.
    return 0;
}

std::size_t FromQtPosition(const QTextDocument& doc, int qtPos) {
    // characterCount includes the document's final separator, so the last valid position is one
    // less.
    qtPos = std::clamp(qtPos, 0, std::max(0, doc.characterCount() - 1));
    std::size_t pos = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        // With the blocks above, Qt position 6 passes the first block (pos becomes 3) and gives 3
        // + CodePoints("c😀", 3) = 5, the reverse of ToQtPosition.
        if (qtPos <= b.position() + t.size() || !b.next().isValid())
            return pos + CodePoints(t, qtPos - b.position());
        pos += CodePoints(t, t.size()) + 1;
    }
    return pos;
}

std::size_t CodePointLength(const QTextDocument& doc) {
    std::size_t n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        // No break is counted after the last block, so the length is the largest position
        // ToQtPosition maps exactly.
        n += CodePoints(t, t.size()) + (b.next().isValid() ? 1 : 0);
    }
    return n;
}

// Underlines the addresses in each paragraph for display only: the highlighter's formats are
// not part of the text, so links never reach the model.

}  // namespace clx
