#pragma once
// The rich-text model in Qt's text documents (Qt GUI only, no widgets), so that both the
// editors and the report painter use one conversion.
//
// A RichText paragraph is a QTextBlock; its runs are the block's fragments; the paragraph's
// end format is the block's char format (what Qt types with in an empty block). A bullet is
// membership of a QTextList (consecutive bullets share one disc list). Indents and spacing
// are pixels at 96 per inch (15 twips a pixel), kept fractional so that twips come back
// exactly; the font size is in points. A line break (U+000B) is Qt's line separator.
//
// Positions: both count a paragraph break as one character, but RichText counts code points
// and Qt counts UTF-16 units, so the two differ after every character beyond the BMP.
#include <QFont>
#include <QRegularExpression>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextListFormat>
#include <string>
#include <string_view>

#include "platform/richtext.h"

namespace clx {

// Replaces the document's content (and its default font) by the text; clears its undo history.
void ToQTextDocument(const RichText& text, QTextDocument& doc);
// The document's content; formats the document leaves unset come from its default font.
RichText FromQTextDocument(const QTextDocument& doc, const CharFormat& defaultFormat = {});

// Position conversions, clamped to the document.
int ToQtPosition(const QTextDocument& doc, std::size_t pos);
std::size_t FromQtPosition(const QTextDocument& doc, int qtPos);

// Characters (code points) in the document, paragraph breaks counting one.
std::size_t CodePointLength(const QTextDocument& doc);

// The pieces the rich edit's engine shares with the conversion.
namespace richqt {
QString ToQt(std::string_view utf8);
std::string FromQt(QString s);
bool PairAt(const QString& s, qsizetype i);
std::size_t CodePoints(const QString& s, qsizetype n);
qsizetype Utf16Units(const QString& s, std::size_t cps);
Qt::Alignment ToQt(Alignment a);
Alignment FromQt(Qt::Alignment a);
QTextCharFormat ToQt(const CharFormat& f);
CharFormat FromQt(const QTextCharFormat& q, const QFont& fallback);
QTextBlockFormat ToQt(const ParaFormat& p);
int Twips(double pixels);
ParaFormat FromQt(const QTextBlock& block);
QTextListFormat BulletList();
QFont FontOf(const CharFormat& f);
const QRegularExpression& LinkPattern();
QString LinkAt(const QTextBlock& block, int offset);
}  // namespace richqt

}  // namespace clx
