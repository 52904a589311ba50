#include "gui/qt_ui.h"
#include "gui/painter/qt_text.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace clx {

namespace {


QString Title(std::string_view title) { return title.empty() ? QStringLiteral("Chronolex") : Q(title); }

// "*.txt; *.csv" as a list of patterns.
QStringList Patterns(const QString& s) {
    QStringList out;
    for (const QString& p : s.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
        out << p;
    return out;
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogOptions& opt, bool save) {
    QFileDialog dialog(parent, Q(opt.title), Q(opt.initialDir), QtFileFilter(opt.filter));
    dialog.setObjectName(save ? QStringLiteral("saveFileDialog") : QStringLiteral("openFileDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    std::string_view ext = opt.defaultExt;
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    // The dialog adds it too, so that it asks about overwriting the file really meant.
    if (save && !ext.empty()) dialog.setDefaultSuffix(Q(ext));
    if (!opt.fileName.empty()) dialog.selectFile(Q(opt.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    std::string file = dialog.selectedFiles().first().toStdString();
    return save ? WithDefaultExtension(file, ext) : file;
}

}  // namespace

QString QtFileFilter(std::string_view filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QStringList given = Patterns(parts[i + 1]);
        if (given.isEmpty()) continue;
        QStringList patterns;
        for (const QString& p : given) patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        // A description that already shows the patterns would show them twice.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (description.endsWith(QLatin1Char(')')) && open >= 0 &&
            Patterns(description.mid(open + 1, description.size() - open - 2)) == given)
            description = description.left(open).trimmed();
        const QString shown = patterns.join(QLatin1Char(' '));
        out << (description.isEmpty() ? shown : description) + QStringLiteral(" (") + shown + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::string WithDefaultExtension(std::string_view path, std::string_view defaultExt) {
    while (!defaultExt.empty() && defaultExt.front() == '.') defaultExt.remove_prefix(1);
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string out(path);
    if (defaultExt.empty() || name.empty()) return out;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        out.append(".").append(defaultExt);
    else if (dot + 1 == name.size())
        out.append(defaultExt);    // "report." means the name without an extension
    return out;
}

QUrl DocumentUrl(std::string_view fileOrAddress) {
    const QString s = Q(fileOrAddress).trimmed();
    if (s.isEmpty()) return {};
    // A scheme has two letters or more; "C:" is not one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(s).hasMatch()) return QUrl(s, QUrl::TolerantMode);
    if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QUrl::fromUserInput(s);
    return QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
}

QUrl HelpUrl(std::string_view helpFile, int context) {
    const QFileInfo file(Q(helpFile));
    if (helpFile.empty() || !file.isFile()) return {};
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (context > 0) url.setFragment(QStringLiteral("topic-%1").arg(context));
    return url;
}

std::optional<Qt::CursorShape> QtCursorShape(Cursor c) {
    switch (c) {
    case Cursor::HourGlass: return Qt::WaitCursor;
    case Cursor::AppStart: return Qt::BusyCursor;
    case Cursor::IBeam: return Qt::IBeamCursor;
    case Cursor::HandPoint: return Qt::PointingHandCursor;
    case Cursor::Default:
    case Cursor::Arrow: break;
    }
    return std::nullopt;
}

QtUi::~QtUi() {
    if (overriding_) QGuiApplication::restoreOverrideCursor();
}

void QtUi::RegisterModal(std::string formName, ModalFactory factory) {
    modals_[std::move(formName)] = std::move(factory);
}

bool QtUi::ShowModal(ModalForm& form) {
    const auto it = modals_.find(form.FormName());
    if (it == modals_.end() || !it->second) {
        // A window the program opens but the desktop cannot show: said out loud, never skipped.
        const std::string text = "The window " + std::string(form.FormName()) + " cannot be shown: no dialog is registered for it.";
        qCritical("clx: %s", text.c_str());
        Error(text);
        return false;
    }
    return it->second(form, parent_.data());
}

std::optional<std::string> QtUi::OpenFileDialog(const FileDialogOptions& opt) {
    return RunFileDialog(parent_.data(), opt, false);
}

std::optional<std::string> QtUi::SaveFileDialog(const FileDialogOptions& opt) {
    return RunFileDialog(parent_.data(), opt, true);
}

void QtUi::SetClipboardText(std::string_view text) { QGuiApplication::clipboard()->setText(Q(text)); }

std::string QtUi::ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

void QtUi::SetClipboardData(std::string_view text, std::string_view html) {
    auto* data = new QMimeData;
    data->setText(Q(text));
    data->setHtml(Q(html));
    QGuiApplication::clipboard()->setMimeData(data);    // the clipboard owns it
}

bool QtUi::Open(const QUrl& url) {
    if (!url.isValid()) return false;
    return urlOpener ? urlOpener(url) : QDesktopServices::openUrl(url);
}

bool QtUi::OpenDocument(std::string_view fileOrAddress) {
    const QUrl url = DocumentUrl(fileOrAddress);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    return Open(url);
}

bool QtUi::ShowHelp(std::string_view helpFile, int context) { return Open(HelpUrl(helpFile, context)); }

void QtUi::ProcessMessages() { QCoreApplication::processEvents(); }

ConfirmResult QtUi::DoConfirm(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Question, Title(title), Q(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_.data());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return ConfirmResult::Yes;
    case QMessageBox::No: return ConfirmResult::No;
    default: return ConfirmResult::Cancel;
    }
}

bool QtUi::DoAsk(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Question, Title(title), Q(text), QMessageBox::Yes | QMessageBox::No,
                    parent_.data());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtUi::DoShowMessage(MessageKind kind, std::string_view title, std::string_view text) {
    const QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, Title(title), Q(text), QMessageBox::Ok, parent_.data());
    box.exec();
}

void QtUi::DoWait(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(std::min<std::chrono::milliseconds::rep>(duration.count(), INT_MAX)));
    loop.exec();
}

// At most one override of ours is on Qt's stack; the nesting is the cursor stack's business.
void QtUi::ApplyCursor(Cursor c) {
    const std::optional<Qt::CursorShape> shape = QtCursorShape(c);
    if (!shape) {
        if (overriding_) QGuiApplication::restoreOverrideCursor();
        overriding_ = false;
    } else if (overriding_) {
        QGuiApplication::changeOverrideCursor(QCursor(*shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(*shape));
        overriding_ = true;
    }
}

}  // namespace clx
