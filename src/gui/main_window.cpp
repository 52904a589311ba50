#include "gui/main_window.h"
#include "gui/painter/qt_text.h"

#include <map>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QGuiApplication>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/binder.h"
#include "gui/form_layout.h"
#include "gui/form_dialog.h"
#include "gui/help_viewer_dialog.h"
#include "gui/painter/painter_canvas.h"
#include "app/sheet_report.h"
#include "gui/qt_ui.h"
#include "gui/painter/rich_text_doc.h"

namespace clx::gui {

namespace {



// The first line of a tab's notebook pages: Back, New and Next on the right.
constexpr int kGuideWidth = 260;

}  // namespace

MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent) : QMainWindow(parent) {
    setObjectName("TFMain");
    ui_ = std::make_unique<QtUi>(this);
    model_ = std::make_unique<TFMain>(std::move(setup), *ui_);
    TFMain& m = *model_;
    // The sheets' notebooks, the controls that move between pages and the Back/Next/New
    // buttons are placed by the window itself.
    layout_ = std::make_unique<FormLayout>(m, [](const Control& c) {
        if (c.Kind() == ControlKind::Notebook && c.Parent().rfind("pc1/", 0) == 0) return true;
        for (const SheetNavEntry& e : SheetNav())
            if (c.Name() == e.back || c.Name() == e.next || c.Name() == e.newButton) return true;
        return false;
    });

    Binder::MakeActions(m, *this);

    auto* central = new QWidget(this);
    central->setObjectName("_central");
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->setObjectName("_split");
    auto* tabs = new QTabWidget(split);
    tabs->setObjectName("pc1");
    tabs->setDocumentMode(true);
    // Every tab in sight on a small screen (1024 wide): captions give way, whole on hover,
    // rather than scrolling Start and Interval out of the bar.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideRight);
    tabs->tabBar()->setExpanding(false);
    // Narrower side padding lets all the captions stand whole at 1024 wide.
    tabs->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 4px 6px; margin-right: 1px; border: 1px solid palette(mid);"
        " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
        " background: palette(button); }"
        "QTabBar::tab:selected { background: palette(base); }"));
    // Each sheet's widgets are built when the sheet is first shown: a window of every sheet's
    // pages would take several times as long to appear. The tab pages themselves exist at once.
    for (const SheetNavEntry& e : SheetNav()) {
        auto* tab = new QWidget;
        tab->setObjectName(Q(e.caption));
        new QVBoxLayout(tab);
        tab->layout()->setContentsMargins(8, 8, 8, 8);
        tabs->setTabToolTip(tabs->addTab(tab, Q(e.caption)), Q(e.caption));
    }
    // Before the binder's own handler, so the model finds the sheet built.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { EnsureSheet(index); });
    EnsureSheet(tabs->currentIndex());

    // The guide panel beside the pages.
    auto* guide = new QTextEdit(split);
    guide->setObjectName("redWiz");
    guide->setReadOnly(true);
    guide->setMinimumWidth(200);
    guide->setFrameShape(QFrame::NoFrame);
    QPalette pal = guide->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    guide->setPalette(pal);
    split->addWidget(tabs);
    split->addWidget(guide);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({900, kGuideWidth});
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(split);
    setCentralWidget(central);

    BuildMenus();
    BuildToolBar();

    // Bold, italic, the list and the alignment show the format where the caret now is, in the
    // window's editors and its dialogs' alike.
    dialogServices_.hooks[ControlKind::RichEdit] = [this](Control& c, QWidget& w) {
        auto* edit = qobject_cast<QTextEdit*>(&w);
        if (!edit) return;
        QObject::connect(edit, &QTextEdit::cursorPositionChanged, edit, [this, edit, &c] {
            if (edit->hasFocus() && model_ && model_->Common().WordControl() == &c) model_->Common().UpdateWordActionChecks();
        });
    };
    // The word actions belong to the common module; the Notes sheet shows them on its tool bar.
    wordHolder_ = std::make_unique<QWidget>();
    wordHolder_->setObjectName("dmc");
    // Short faces on the tool bar; menus and tips keep the full captions.
    static const std::map<std::string, QString> kShort = {
        {"acBold", "B"}, {"acItalic", "I"}, {"acUnderline", "U"}, {"acBullet", QString::fromUtf8("\u2022 List")},
        {"acParaLeft", "Left"}, {"acParaCentre", "Centre"}, {"acParaRight", "Right"}, {"acFindDlg", "Find"},
        {"acReplaceDlg", "Replace"}, {"acEditRtf", "Zoom"}, {"acSpell", "Spelling"}, {"acFont", "Font"}};
    Binder::MakeActions(m.Common(), *wordHolder_);
    for (Action* a : m.Common().WordActions()) {
        auto* qa = wordHolder_->findChild<QAction*>(Q(a->Name()));
        qa->setIcon(QIcon::fromTheme(Q(a->Glyph())));
        if (auto it = kShort.find(a->Name()); it != kShort.end()) qa->setIconText(it->second);
        qa->setToolTip(Q(a->Caption()));
        QFont f = qa->font();
        f.setBold(a->Name() == "acBold");
        f.setItalic(a->Name() == "acItalic");
        f.setUnderline(a->Name() == "acUnderline");
        qa->setFont(f);
    }
    wordBinder_ = new Binder(m.Common(), *wordHolder_, {}, this);
    for (const std::string& item : TbWordItems())
        dialogServices_.wordActions.push_back(item == kToolBarSeparator ? nullptr : wordHolder_->findChild<QAction*>(Q(item)));

    BinderOptions opt;
    opt.locale = m.Session().Context().locale;
    opt.onError = [this](const std::string& text) { ui_->Error(text); };
    opt.deferred = true;
    opt.hooks = dialogServices_.hooks;
    binder_ = new Binder(m, *this, opt, this);

    RegisterDialogs(*ui_, [this]() -> const DialogServices& { return dialogServices_; });
    // Reports: the print dialog, or the preview maximised; one painter draws both.
    m.onPrintReport = [this](int sheet, int kind) { PrintReport(sheet, kind); };
    m.onPrintRichText = [this](const RichText& notes) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        QTextDocument doc;
        ToQTextDocument(notes, doc);
        doc.print(&printer);
    };
    // The default printer's smallest margins (its page layout's), for "Set Minimum Margins".
    m.printerMinimumMargins = []() -> std::optional<std::array<double, 4>> {
        QPrinter printer(QPrinter::HighResolution);
        if (!printer.isValid()) return std::nullopt;
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        const QMarginsF mm = layout.minimumMargins();
        return std::array<double, 4>{mm.top(), mm.left(), mm.right(), mm.bottom()};
    };
    m.RefreshPrintActions();
    m.onClose = [this] {
        closing_ = true;
        close();
    };
    connect(qApp, &QApplication::focusChanged, this, [this] { TrackFocus(); });
    RestorePlace();
    // "[*]" is where the desktop shows the modified mark.
    setWindowTitle(Q(m.Caption()) + QStringLiteral("[*]"));
    m.onCaptionChanged = [this] { setWindowTitle(Q(model_->Caption()) + QStringLiteral("[*]")); };
    setWindowModified(m.Doc().Modified());
    m.onModifiedChanged = [this](bool modified) { setWindowModified(modified); };
    // The model decides when a recovery copy is due; the timer only asks.
    auto* recovery = new QTimer(this);
    recovery->setObjectName("_recoveryTimer");
    connect(recovery, &QTimer::timeout, this, [this] { model_->RecoveryTick(); });
    recovery->start(1000);
    setWindowIcon(QIcon::fromTheme("com.chronolex.Chronolex"));
}

MainWindow::~MainWindow() {
    // The widgets go before the model they show.
    delete wordBinder_;
    wordBinder_ = nullptr;
    delete binder_;
    binder_ = nullptr;
    QList<QPointer<QObject>> doomed;
    for (QObject* child : children()) doomed.append(child);
    for (const QPointer<QObject>& child : doomed)
        if (child && (child->isWidgetType() || qobject_cast<QAction*>(child.data()))) delete child.data();
    wordHolder_.reset();
}

void MainWindow::EnsureSheet(int index) {
    if (index < 0 || index >= kSheetCount || built_[index]) return;
    built_[index] = true;
    const SheetNavEntry& e = SheetNav()[index];
    auto* tabs = findChild<QTabWidget*>("pc1");
    QWidget* tab = tabs->widget(index);
    BuildSheet(e, tab);
    if (index == shNotes) {
        // The word actions' tool bar over the notes.
        auto* bar = new QToolBar(tab);
        bar->setObjectName("_tbRed");
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const std::string& item : TbRedItems()) {
            if (item == kToolBarSeparator) bar->addSeparator();
            else bar->addAction(wordHolder_->findChild<QAction*>(Q(item)));
        }
        static_cast<QBoxLayout*>(tab->layout())->insertWidget(0, bar);
    }
    if (binder_) binder_->Extend(*tab);
}

void MainWindow::BuildAllSheets() {
    for (int i = 0; i < kSheetCount; ++i) EnsureSheet(i);
}

void MainWindow::BuildSheet(const SheetNavEntry& e, QWidget* tab) {
    TFMain& m = *model_;
    auto* v = static_cast<QVBoxLayout*>(tab->layout());
    if (!e.notebook.empty()) {
        Notebook& nb = m.Get<Notebook>(e.notebook);
        auto* stack = new QStackedWidget(tab);
        stack->setObjectName(Q(nb.Name()));
        for (const Notebook::Page& p : nb.Pages()) {
            // Into the stack first, then filled: a page added full costs a pass over its children.
            auto* page = new QWidget;
            page->setObjectName(Q(p.name));
            stack->addWidget(page);
            layout_->BuildPage(page, nb.Name() + "/" + p.name);
        }
        v->addWidget(stack, 1);
    } else {
        layout_->BuildPage(tab, "pc1/" + std::string(e.caption));
    }
    if (!e.back.empty()) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        for (std::string_view b : {e.back, e.newButton, e.next}) {
            if (b.empty()) continue;
            auto* btn = new QPushButton(tab);
            btn->setObjectName(Q(b));
            btn->setMinimumWidth(96);
            row->addWidget(btn);
        }
        v->addLayout(row);
    }
}

void MainWindow::BuildMenus() {
    TFMain& m = *model_;
    auto act = [this](const char* name) { return findChild<QAction*>(Q(name)); };
    // The actions in order, "-" a separator.
    auto add = [&act](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* a : names) {
            if (a[0] == '-') menu->addSeparator();
            else menu->addAction(act(a));
        }
    };
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    add(file, {"acNew", "acOpen", "acSaveDirect", "acSaveAs", "-", "acOpenDemo", "acRestore", "-"});
    auto* recent = new QMenu(tr("Recent Files"), file);
    recent->setObjectName("mru1");
    file->addMenu(recent);
    file->addAction(act("miInitFile"));
    file->addSeparator();
    add(file, {"acPrint", "acPrintPreview", "acSetWaste", "acPrintSetup", "-", "acExit"});

    QMenu* tools = bar->addMenu(tr("&Tools"));
    auto* tool = new QMenu(tr("Sheet"), tools);
    tool->setObjectName("miTool");
    tools->addMenu(tool);
    add(tools, {"acGenInsert", "acGenDelete", "acGenPost", "-", "acRcrInsert", "acRcrClear", "-", "acOptions",
                "acPrintOptions", "acExclusionFiles", "acShowPlanDesigner", "acEditPlaces"});

    QMenu* format = bar->addMenu(tr("F&ormat"));
    QMenu* fonts = format->addMenu(tr("&Fonts"));
    add(fonts, {"acReportTitle", "acColHdg", "acTableText", "acText", "acFooter", "-", "acRestoreDefaults"});
    fonts->menuAction()->setEnabled(false);
    act("acFonts")->setParent(format);

    QMenu* help = bar->addMenu(tr("&Help"));
    add(help, {"acHelp", "acBasicInfo", "acTOC", "acWhatsNew", "acDownloadHlp", "-", "acShowTips", "acBuy",
               "acAbout"});
    // Actions without a menu place still work by keyboard.
    for (Control* c : m.Controls())
        if (c->Kind() == ControlKind::Action)
            if (QAction* a = act(c->Name().c_str()); a && a->associatedObjects().isEmpty()) addAction(a);
}

void MainWindow::BuildToolBar() {
    auto act = [this](const char* name) { return findChild<QAction*>(Q(name)); };
    QToolBar* tb = addToolBar(tr("Main"));
    tb->setObjectName("_toolbar");
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tb->setMovable(false);
    tb->addAction(act("acNew"));
    tb->addAction(act("acOpen"));
    tb->addAction(act("acSaveDirect"));
    tb->addSeparator();
    for (const char* name : {"tbPrint", "tbGenNavInsert", "tbGenNavDelete", "tbGenNavPost"}) {
        auto* b = new QToolButton(tb);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tb->addWidget(b);
    }
    tb->addSeparator();
    tb->addAction(act("acHelp"));
}

void MainWindow::TrackFocus() {
    // The model learns which control has the focus, for F1 and for the grids' navigator (the
    // binder runs the grids' and editors' own Enter and Exit).
    QWidget* f = ControlWidgetOf(*model_, QApplication::focusWidget());
    const std::string name = f ? f->objectName().toStdString() : std::string();
    model_->SetFocusedControl(name);
}

void MainWindow::PrintReport(int sheet, int kind) {
    const std::optional<SheetKind> k = TFMain::SheetKindOf(sheet);
    if (!k) return;
    std::unique_ptr<SheetReport> report;
    try {
        report = MakeSheetReport(model_->Session(), *k);
    } catch (const std::exception& e) {
        ui_->Error(e.what());
        return;
    }
    const ReportPageSetup page = report->Settings().page;
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = Q(model_->ReportPdfProposal(sheet));
    printer.setDocName(QFileInfo(pdf).completeBaseName());
    if (kind == 0) {
        QPrintPreviewDialog preview(&printer, this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&](QPrinter* p) { PaintReport(*report, page, *p); });
        // Most of the screen, the page fitted to its width: a window manager may not honour a
        // maximised state, and the preview's own default is a strip at a few per cent.
        const QRect avail = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
        preview.resize(avail.width() * 9 / 10, avail.height() * 9 / 10);
        preview.move(avail.center() - QPoint(preview.width() / 2, preview.height() / 2));
        if (auto* view = preview.findChild<QPrintPreviewWidget*>()) view->setZoomMode(QPrintPreviewWidget::FitToWidth);
        // The report is laid out with the print layout's margins: the preview's own page set-up
        // would be ignored, so it is not offered.
        for (QAction* a : preview.findChildren<QAction*>())
            if (a->text().remove('&').compare(QStringLiteral("Page setup"), Qt::CaseInsensitive) == 0) a->setVisible(false);
        preview.exec();
        return;
    }
    // With no printer to choose, a file is the only way out: propose it where exports go. (Not
    // for the preview, whose own export would write the proposed file even when cancelled.)
    if (QPrinterInfo::availablePrinters().isEmpty()) printer.setOutputFileName(pdf);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        if (!PaintReport(*report, page, printer, printer.outputFileName().toStdString())) {
            ui_->Error("The report could not be sent to " + printer.printerName().toStdString());
            return;
        }
    } catch (const std::exception& e) {
        ui_->Error(e.what());   // names the file and the cause; the file that was there is kept
        return;
    }
    if (!printer.outputFileName().isEmpty()) model_->ReportPdfWritten(printer.outputFileName().toStdString());
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    model_->Activate();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    model_->Resize(width(), height());
}

QRect WindowPlace(QRect saved, const QRect& avail) {
    // Room for the window manager's title bar and frame, which are not part of the rectangle.
    const QRect room = avail.adjusted(4, 32, -4, -4);
    if (!saved.isValid()) saved = QRect(0, 0, 1180, 720);
    saved.setSize(saved.size().boundedTo(room.size()));
    if (!room.contains(saved)) {
        if (!room.intersects(saved)) saved.moveCenter(room.center());
        saved.moveLeft(std::clamp(saved.left(), room.left(), room.right() - saved.width() + 1));
        saved.moveTop(std::clamp(saved.top(), room.top(), room.bottom() - saved.height() + 1));
    }
    return saved;
}

void MainWindow::RestorePlace() {
    // The client rectangle, not the frame's: set back as it was, it cannot creep down by a title
    // bar at each start, and a window from a larger screen is brought within this one.
    QSettings settings;
    QRect saved = settings.value("MainWindow/rect").toRect();
    QScreen* on = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
    if (!on) on = QGuiApplication::primaryScreen();
    const QRect avail = on->availableGeometry();
    if (!saved.isValid()) {
        saved = QRect(0, 0, 1180, 720);
        saved.moveCenter(avail.center());
    }
    setGeometry(WindowPlace(saved, avail));
    if (settings.value("MainWindow/maximized").toBool()) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The window closed by Exit has asked already; any other close asks here too, so a
    // modified document is never thrown away without the question.
    if (!closing_ && !model_->acExitExecute()) {
        e->ignore();
        return;
    }
    QSettings settings;
    settings.setValue("MainWindow/rect", normalGeometry());
    settings.setValue("MainWindow/maximized", isMaximized());
    model_->DocumentClosed();
    e->accept();
}

}  // namespace clx::gui
