#include "gui/rich_text_qt.h"
#include "gui/painter/rich_text_doc.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace clx {

using namespace richqt;

class QtRichEditEngine::LinkHighlighter : public QSyntaxHighlighter {
public:
    explicit LinkHighlighter(QTextEdit& edit) : QSyntaxHighlighter(edit.document()) {
        format_.setFontUnderline(true);
        format_.setForeground(edit.palette().link());
    }

protected:
    void highlightBlock(const QString& text) override {
        for (auto it = LinkPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), format_);
        }
    }

private:
    QTextCharFormat format_;
};

QtRichEditEngine::QtRichEditEngine(QTextEdit& edit, CharFormat defaultFormat)
    : edit_(edit), default_(std::move(defaultFormat)) {
    edit_.setTabChangesFocus(false);
    edit_.setAcceptRichText(true);
    onLinkClicked = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(edit_.document(), &QTextDocument::contentsChange, this, &QtRichEditEngine::ContentsChanged);
}

QtRichEditEngine::~QtRichEditEngine() {
    if (find_) delete find_.data();
}

RichText QtRichEditEngine::Text() const { return FromQTextDocument(*edit_.document(), default_); }

void QtRichEditEngine::SetText(const RichText& text) {
    programChange_ = true;
    ToQTextDocument(text, *edit_.document());
    programChange_ = false;
    edit_.moveCursor(QTextCursor::Start);
}

TextRange QtRichEditEngine::Selection() const {
    const QTextCursor c = edit_.textCursor();
    const std::size_t start = FromQtPosition(*edit_.document(), c.selectionStart());
    const std::size_t end = FromQtPosition(*edit_.document(), c.selectionEnd());
    return {start, end - start};
}

void QtRichEditEngine::SetSelection(TextRange r) {
    const QTextDocument& doc = *edit_.document();
    const std::size_t len = CodePointLength(doc);
    r.pos = std::min(r.pos, len);
    r.len = std::min(r.len, len - r.pos);
    QTextCursor c(edit_.document());
    c.setPosition(ToQtPosition(doc, r.pos));
    c.setPosition(ToQtPosition(doc, r.pos + r.len), QTextCursor::KeepAnchor);
    edit_.setTextCursor(c);
}

SelectionFormat QtRichEditEngine::Format() const {
    const QTextDocument& doc = *edit_.document();
    const QTextCursor c = edit_.textCursor();
    SelectionFormat f;
    std::vector<QTextCharFormat> formats;
    if (c.hasSelection()) {
        const int start = c.selectionStart(), end = c.selectionEnd();
        for (QTextBlock b = doc.findBlock(start); b.isValid() && b.position() < end; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (frag.position() < end && frag.position() + frag.length() > start)
                    formats.push_back(frag.charFormat());
            }
    }
    if (formats.empty()) formats.push_back(c.charFormat());    // nothing but breaks: what typing gives
    f.bold = std::all_of(formats.begin(), formats.end(),
                         [](const QTextCharFormat& q) { return q.fontWeight() > QFont::Medium; });
    f.italic = std::all_of(formats.begin(), formats.end(), [](const QTextCharFormat& q) { return q.fontItalic(); });
    f.underline = std::all_of(formats.begin(), formats.end(),
                              [](const QTextCharFormat& q) { return q.fontUnderline(); });
    const QTextBlock block = doc.findBlock(c.selectionStart());
    f.alignment = FromQt(block.blockFormat().alignment());
    f.bullet = block.textList() != nullptr;
    return f;
}

void QtRichEditEngine::SetBold(bool on) {
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    edit_.mergeCurrentCharFormat(f);
}

void QtRichEditEngine::SetItalic(bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    edit_.mergeCurrentCharFormat(f);
}

void QtRichEditEngine::SetUnderline(bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    edit_.mergeCurrentCharFormat(f);
}

void QtRichEditEngine::SetAlignment(Alignment a) { edit_.setAlignment(ToQt(a)); }

void QtRichEditEngine::SetBullet(bool on) {
    QTextDocument& doc = *edit_.document();
    QTextCursor c = edit_.textCursor();
    const QTextBlock first = doc.findBlock(c.selectionStart());
    const QTextBlock last = doc.findBlock(c.selectionEnd());
    c.beginEditBlock();
    // New bullets join the list just above, so a list grows instead of splitting.
    QTextList* list = first.previous().isValid() ? first.previous().textList() : nullptr;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (on) {
            if (QTextList* own = b.textList())
                list = own;
            else if (list)
                list->add(b);
            else
                list = QTextCursor(b).createList(BulletList());
        } else if (QTextList* own = b.textList()) {
            own->remove(b);
            // Removing keeps the list's indent on the paragraph; the model has no such level.
            QTextBlockFormat bf = b.blockFormat();
            bf.setIndent(0);
            QTextCursor(b).setBlockFormat(bf);
        }
        if (b == last) break;
    }
    c.endEditBlock();
}

void QtRichEditEngine::InsertText(std::string_view text) {
    QTextCursor c = edit_.textCursor();
    c.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    edit_.setTextCursor(c);
}

bool QtRichEditEngine::OpenDialog(RichDialog d) {
    switch (d) {
    case RichDialog::Font: return FontDialog();
    case RichDialog::Find: OpenFind(false); return true;
    case RichDialog::Replace: OpenFind(true); return true;
    case RichDialog::PopupEditor: return PopupEditor();
    case RichDialog::Spell: return false;    // no spell checker on this desktop yet
    }
    return false;
}

bool QtRichEditEngine::FontDialog() {
    QFontDialog dialog(edit_.textCursor().charFormat().font(), &edit_);
    dialog.setObjectName(QStringLiteral("richFontDialog"));
    dialog.setWindowTitle(tr("Font"));
    if (dialog.exec() != QDialog::Accepted || edit_.isReadOnly()) return true;
    const QFont font = dialog.selectedFont();
    QTextCharFormat f;
    f.setFontFamilies({font.family()});
    if (font.pointSizeF() > 0) f.setFontPointSize(font.pointSizeF());
    f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    edit_.mergeCurrentCharFormat(f);
    return true;
}

bool QtRichEditEngine::PopupEditor() {
    QDialog dialog(edit_.window());
    dialog.setObjectName(QStringLiteral("richPopupEditor"));
    dialog.setWindowTitle(tr("Edit text"));
    auto* big = new QTextEdit(&dialog);
    big->setObjectName(QStringLiteral("popupEdit"));
    big->setReadOnly(edit_.isReadOnly());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(big);
    layout->addWidget(buttons);

    QtRichEditEngine copy(*big, default_);
    copy.SetMaxLength(maxLength_);
    copy.SetLinkDetection(LinkDetection());
    copy.onLinkClicked = onLinkClicked;
    copy.SetText(Text());
    copy.SetSelection(Selection());
    dialog.setWindowState(Qt::WindowMaximized);
    if (dialog.exec() == QDialog::Accepted && !edit_.isReadOnly()) {
        const TextRange sel = copy.Selection();
        const RichText text = copy.Text();
        // What the person typed there was limited there; the whole of it comes back.
        SetText(text);
        SetSelection(sel);
    }
    return true;
}

void QtRichEditEngine::OpenFind(bool replace) {
    if (!find_) find_ = new FindReplaceDialog(edit_, edit_.window());
    const QTextCursor c = edit_.textCursor();
    const QString selected = c.selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) find_->FindEdit()->setText(selected);
    find_->SetReplaceMode(replace && !edit_.isReadOnly());
    find_->show();
    find_->raise();
    find_->activateWindow();
    find_->FindEdit()->setFocus();
    find_->FindEdit()->selectAll();
}

FindReplaceDialog* QtRichEditEngine::FindDialog() const { return find_.data(); }

void QtRichEditEngine::SetLinkDetection(bool on) {
    if (on == LinkDetection()) return;
    if (on) {
        links_ = new LinkHighlighter(edit_);
        edit_.viewport()->installEventFilter(this);
        edit_.viewport()->setMouseTracking(true);
    } else {
        delete links_;
        links_ = nullptr;
        edit_.viewport()->removeEventFilter(this);
        edit_.viewport()->unsetCursor();
    }
}

bool QtRichEditEngine::eventFilter(QObject* watched, QEvent* event) {
    if (!links_ || watched != edit_.viewport()) return QObject::eventFilter(watched, event);
    auto linkUnder = [this](QPoint p) {
        const QTextCursor c = edit_.cursorForPosition(p);
        // cursorForPosition gives the nearest gap; the character is the one the point is over.
        const QRect r = edit_.cursorRect(c);
        int offset = c.positionInBlock();
        if (p.x() < r.x() && offset > 0) --offset;
        return LinkAt(c.block(), offset);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton && (p - pressedAt_).manhattanLength() < 4 &&
            !edit_.textCursor().hasSelection()) {
            const QString link = linkUnder(p);
            if (!link.isEmpty() && onLinkClicked) onLinkClicked(QUrl::fromUserInput(link));
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() == Qt::NoButton)
            edit_.viewport()->setCursor(linkUnder(e->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                                   : Qt::PointingHandCursor);
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void QtRichEditEngine::ContentsChanged(int position, int removed, int added) {
    if (programChange_ || trimming_ || maxLength_ == 0 || added <= removed) return;
    QTextDocument& doc = *edit_.document();
    const std::size_t length = CodePointLength(doc);
    if (length <= static_cast<std::size_t>(maxLength_)) return;
    // Refuse the end of what just came in, as much as goes beyond the limit.
    const int endQ = std::min(position + added, doc.characterCount() - 1);
    const int startQ = std::max(0, endQ - (added - removed));
    const std::size_t end = FromQtPosition(doc, endQ);
    const std::size_t inserted = end - FromQtPosition(doc, startQ);
    const std::size_t cut = std::min(length - static_cast<std::size_t>(maxLength_), inserted);
    QTextCursor c(&doc);
    c.setPosition(ToQtPosition(doc, end - cut));
    c.setPosition(endQ, QTextCursor::KeepAnchor);
    trimming_ = true;
    c.removeSelectedText();
    trimming_ = false;
}

// The find and replace dialog.

FindReplaceDialog::FindReplaceDialog(QTextEdit& edit, QWidget* parent) : QDialog(parent), edit_(edit) {
    setObjectName(QStringLiteral("findReplaceDialog"));
    setModal(false);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("findText"));
    replace_ = new QLineEdit(this);
    replace_->setObjectName(QStringLiteral("replaceText"));
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    wholeWord_ = new QCheckBox(tr("Match &whole word only"), this);
    wholeWord_->setObjectName(QStringLiteral("wholeWord"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatus"));
    auto* findLabel = new QLabel(tr("Fi&nd what:"), this);
    findLabel->setBuddy(find_);
    replaceLabel_ = new QLabel(tr("Re&place with:"), this);
    replaceLabel_->setBuddy(replace_);

    auto* next = new QPushButton(tr("&Find Next"), this);
    next->setObjectName(QStringLiteral("findNext"));
    next->setDefault(true);
    replaceButton_ = new QPushButton(tr("&Replace"), this);
    replaceButton_->setObjectName(QStringLiteral("replace"));
    replaceAllButton_ = new QPushButton(tr("Replace &All"), this);
    replaceAllButton_->setObjectName(QStringLiteral("replaceAll"));
    auto* close = new QPushButton(tr("Close"), this);
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(replaceButton_, &QPushButton::clicked, this, [this] { Replace(); });
    connect(replaceAllButton_, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(find_, 0, 1);
    grid->addWidget(replaceLabel_, 1, 0);
    grid->addWidget(replace_, 1, 1);
    grid->addWidget(matchCase_, 2, 0, 1, 2);
    grid->addWidget(wholeWord_, 3, 0, 1, 2);
    grid->addWidget(status_, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {next, replaceButton_, replaceAllButton_, close}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    SetReplaceMode(false);
}

void FindReplaceDialog::SetReplaceMode(bool on) {
    setWindowTitle(on ? tr("Replace") : tr("Find"));
    for (QWidget* w : std::initializer_list<QWidget*>{replaceLabel_, replace_, replaceButton_, replaceAllButton_})
        w->setVisible(on);
}

bool FindReplaceDialog::ReplaceMode() const { return !replace_->isHidden(); }

QString FindReplaceDialog::Status() const { return status_->text(); }

QTextDocument::FindFlags FindReplaceDialog::Flags() const {
    QTextDocument::FindFlags f;
    if (matchCase_->isChecked()) f |= QTextDocument::FindCaseSensitively;
    if (wholeWord_->isChecked()) f |= QTextDocument::FindWholeWords;
    return f;
}

bool FindReplaceDialog::FindNext() {
    const QString needle = find_->text();
    if (needle.isEmpty()) return false;
    QTextDocument& doc = *edit_.document();
    QTextCursor hit = doc.find(needle, edit_.textCursor(), Flags());
    if (hit.isNull()) hit = doc.find(needle, 0, Flags());
    if (hit.isNull()) {
        status_->setText(tr("Cannot find \"%1\".").arg(needle));
        return false;
    }
    status_->clear();
    edit_.setTextCursor(hit);
    return true;
}

bool FindReplaceDialog::SelectionMatches() const {
    const QTextCursor c = edit_.textCursor();
    if (!c.hasSelection()) return false;
    // The match the last search selected: searching from its start finds it again.
    QTextCursor from(edit_.document());
    from.setPosition(c.selectionStart());
    const QTextCursor hit = edit_.document()->find(find_->text(), from, Flags());
    return !hit.isNull() && hit.selectionStart() == c.selectionStart() && hit.selectionEnd() == c.selectionEnd();
}

bool FindReplaceDialog::Replace() {
    if (find_->text().isEmpty() || edit_.isReadOnly()) return false;
    const bool replaced = SelectionMatches();
    if (replaced) {
        QTextCursor c = edit_.textCursor();
        c.insertText(replace_->text());
        edit_.setTextCursor(c);
    }
    FindNext();
    return replaced;
}

int FindReplaceDialog::ReplaceAll() {
    const QString needle = find_->text();
    if (needle.isEmpty() || edit_.isReadOnly()) return 0;
    QTextDocument& doc = *edit_.document();
    QTextCursor at(&doc);
    QTextCursor group(&doc);
    group.beginEditBlock();
    int count = 0;
    for (;;) {
        QTextCursor hit = doc.find(needle, at, Flags());
        if (hit.isNull()) break;
        hit.insertText(replace_->text());
        at = hit;    // after the replacement, so a replacement holding the text is not found again
        ++count;
    }
    group.endEditBlock();
    status_->setText(count == 0 ? tr("Cannot find \"%1\".").arg(needle) : tr("%n replaced.", nullptr, count));
    return count;
}

}  // namespace clx
