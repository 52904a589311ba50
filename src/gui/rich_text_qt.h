#pragma once
// The rich edit's engine over a QTextEdit, with its font, find/replace and pop-up editor dialogs.
#include "gui/painter/rich_text_doc.h"
#include "platform/controls.h"
#include "platform/richtext.h"
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QUrl;

namespace clx {

class FindReplaceDialog;

class QtRichEditEngine : public QObject, public RichEditEngine {
    Q_OBJECT
public:
    // The edit must outlive the engine or be destroyed with it; the engine only borrows it.
    explicit QtRichEditEngine(QTextEdit& edit, CharFormat defaultFormat = {});
    ~QtRichEditEngine() override;

    RichText Text() const override;
    void SetText(const RichText& text) override;
    TextRange Selection() const override;
    void SetSelection(TextRange r) override;
    SelectionFormat Format() const override;
    void SetBold(bool on) override;
    void SetItalic(bool on) override;
    void SetUnderline(bool on) override;
    void SetAlignment(Alignment a) override;
    void SetBullet(bool on) override;
    void InsertText(std::string_view text) override;
    // Font, Find and Replace (modeless) and the pop-up editor (modal); no spell checker yet.
    bool OpenDialog(RichDialog d) override;

    // Characters a person may type or paste in all; 0: no limit. Texts set by the program
    // are not cut.
    void SetMaxLength(int chars) { maxLength_ = chars < 0 ? 0 : chars; }
    int MaxLength() const { return maxLength_; }
    // Addresses in the text are shown as links and open on a click (without a drag).
    void SetLinkDetection(bool on);
    bool LinkDetection() const { return links_ != nullptr; }
    // What a click on a link does; by default the desktop opens the address.
    std::function<void(const QUrl&)> onLinkClicked;

    // The find/replace dialog while it exists (for tests and to raise it again).
    FindReplaceDialog* FindDialog() const;
    QTextEdit& Edit() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ContentsChanged(int position, int removed, int added);
    bool FontDialog();
    bool PopupEditor();
    void OpenFind(bool replace);

    QTextEdit& edit_;
    CharFormat default_;
    int maxLength_ = 0;
    bool programChange_ = false;
    bool trimming_ = false;
    class LinkHighlighter;
    LinkHighlighter* links_ = nullptr;
    QPointer<FindReplaceDialog> find_;
    QPoint pressedAt_;
};

// Finds and replaces in one text edit: the text to find, its replacement, match case and
// whole word. Not found shows a note in the dialog itself rather than another message box.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(QTextEdit& edit, QWidget* parent);
    void SetReplaceMode(bool on);
    bool ReplaceMode() const;

    // Selects the next match after the selection, going round to the start once.
    bool FindNext();
    // Replaces the selection when it is a match, then finds the next one.
    bool Replace();
    // Replaces every match in the text as one undo step; the number replaced.
    int ReplaceAll();

    QLineEdit* FindEdit() const { return find_; }
    QLineEdit* ReplaceEdit() const { return replace_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QCheckBox* WholeWord() const { return wholeWord_; }
    QString Status() const;

private:
    QTextDocument::FindFlags Flags() const;
    bool SelectionMatches() const;

    QTextEdit& edit_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QLabel* status_;
    QLabel* replaceLabel_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
};

}  // namespace clx
