#pragma once
// The desktop's UiServices: Qt message boxes, file dialogs, the clipboard, the desktop's
// browser and file handlers, the event loop for waits and the application's override cursor.
#include "platform/ui.h"
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace clx {

// "Documents (*.cxz)|*.cxz|All files (*.*)|*.*" as Qt writes it: "Documents (*.cxz);;All
// files (*)". Qt reads the patterns from the description's last parentheses, so the
// description gets the pattern part there; "*.*" becomes "*", which on Linux also matches
// names without a point.
QString QtFileFilter(std::string_view filter);
// The file name with ".ext" added when its last part has no extension; unchanged without ext.
std::string WithDefaultExtension(std::string_view path, std::string_view defaultExt);
// The address a document or a web address opens as: local files (made absolute) as file
// URLs, "scheme:..." addresses as they are; invalid for an empty name.
QUrl DocumentUrl(std::string_view fileOrAddress);
// The HTML help file at a topic ("#topic-<context>"; no topic for 0); invalid when the file
// does not exist.
QUrl HelpUrl(std::string_view helpFile, int context);
// The override cursor shown for a cursor; none for the default and the arrow.
std::optional<Qt::CursorShape> QtCursorShape(Cursor c);

class QtUi : public UiServices {
public:
    // Shows a modal form's dialog over parent; false when it could not be shown.
    using ModalFactory = std::function<bool(ModalForm& form, QWidget* parent)>;

    explicit QtUi(QWidget* parent = nullptr) : parent_(parent) {}
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    // The window that dialogs and messages belong to.
    void SetParentWindow(QWidget* parent) { parent_ = parent; }
    QWidget* ParentWindow() const { return parent_.data(); }

    void RegisterModal(std::string formName, ModalFactory factory);
    // An unregistered form is an error: logged and shown to the user, and false.
    bool ShowModal(ModalForm& form) override;

    std::optional<std::string> OpenFileDialog(const FileDialogOptions& opt) override;
    std::optional<std::string> SaveFileDialog(const FileDialogOptions& opt) override;

    void SetClipboardText(std::string_view text) override;
    std::string ClipboardText() override;
    // Plain text and HTML together, so that word processors paste the formatted version.
    void SetClipboardData(std::string_view text, std::string_view html) override;

    bool OpenDocument(std::string_view fileOrAddress) override;
    bool ShowHelp(std::string_view helpFile, int context) override;
    void ProcessMessages() override;

    // How addresses are opened; by default the desktop's handler (QDesktopServices).
    std::function<bool(const QUrl&)> urlOpener;

protected:
    ConfirmResult DoConfirm(std::string_view title, std::string_view text) override;
    bool DoAsk(std::string_view title, std::string_view text) override;
    void DoShowMessage(MessageKind kind, std::string_view title, std::string_view text) override;
    void DoWait(std::chrono::milliseconds duration) override;
    void ApplyCursor(Cursor c) override;

private:
    bool Open(const QUrl& url);

    QPointer<QWidget> parent_;
    std::map<std::string, ModalFactory, std::less<>> modals_;
    bool overriding_ = false;    // one override cursor of ours is on Qt's stack
};

}  // namespace clx
