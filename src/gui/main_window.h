#pragma once
// The main window on the desktop: the layout of TFMain's controls as widgets, bound to the
// model by name. Pages are laid out from the controls the model places on them.
#include <QMainWindow>

#include <array>
#include <memory>

#include "app/main_window.h"
#include "gui/form_dialog.h"

class QTabWidget;
class QStackedWidget;
class QTextEdit;

namespace clx {
class QtUi;
}

namespace clx::gui {

class Binder;
class FormLayout;

// Where a window of the saved client rectangle goes on a screen of the given available area:
// within it, shrunk to fit, with room for the title bar; unset: 1180×720.
QRect WindowPlace(QRect saved, const QRect& avail);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the model with the desktop's services, the widgets and the binding. Throws
    // BindError when layout and model disagree.
    explicit MainWindow(MainWindowSetup setup, QWidget* parent = nullptr);
    ~MainWindow() override;

    TFMain& Model() { return *model_; }
    Binder& Binding() { return *binder_; }
    QtUi& Ui() { return *ui_; }
    // Builds and binds every sheet now (they are otherwise built when first shown).
    void BuildAllSheets();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void RestorePlace();

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildSheet(const SheetNavEntry& e, QWidget* tab);
    void EnsureSheet(int index);
    void TrackFocus();
    // The sheet's report printed (kind 1, through the print dialog) or previewed (kind 0).
    void PrintReport(int sheet, int kind);

    std::unique_ptr<QtUi> ui_;
    std::unique_ptr<FormLayout> layout_;
    std::unique_ptr<QWidget> wordHolder_;   // the common word actions, bound to their own form
    Binder* wordBinder_ = nullptr;
    DialogServices dialogServices_;         // the word actions and editor hooks the dialogs share
    std::unique_ptr<TFMain> model_;
    Binder* binder_ = nullptr;
    bool closing_ = false;
    std::array<bool, kSheetCount> built_{};
};

}  // namespace clx::gui
