// The desktop window over large documents, on the offscreen platform.
// Opening: a document with n Repeat payments and n Chronology events opened and shown on the
// Repeat result page, both as a start with the document and from the recent-files menu of a
// running window (the aim is at most 200 ms for n = 10 000; n = 0 is the empty document).
// Painting: one cell read from the grid's model, and one screen of a grid painted, for 1 250
// and 20 000 rows; both should stay flat as the rows grow.
// Changing: one row posted or deleted in a 20 000-row grid on screen and the screen painted,
// against the paint alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/document_session.h"
#include "bench_sets.h"
#include "gui/grid_delegates.h"
#include "gui/main_window.h"
#include "gui/table_model.h"
#include "platform/ini.h"

namespace clx {
namespace {

namespace fs = std::filesystem;
using bench::LoadTable;

const std::string kProgram = std::string(CLX_BUILD_ROOT) + "/Bin/chronolex";

// A scratch folder for the documents and the settings; removed at the end.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("clx_winbench_" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
Scratch& Folder() {
    static Scratch s;
    return s;
}

// A saved document with n Repeat payments and n Chronology events (made once per n).
std::string BigDocument(int n) {
    const fs::path file = Folder().dir / ("big_" + std::to_string(n) + ".cxz");
    if (fs::exists(file)) return file.string();
    DocumentSession s(Config(kProgram, Locale::Default()));
    s.NewDocument();
    const TDateTime base = EncodeDate(2000, 1, 1);
    LoadTable(s.Doc().Table("taRcr"), n, [&](int i, auto set) {
        set("Date", Value{base + (i * 7) % 9000});
        set("Comments", Value{"Payment " + std::to_string(i)});
        set("Amount", Value{-250.5});
        set("Series", Value{int64_t{1 + i % 4}});
        set("No", Value{int64_t{i + 1}});
    });
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> day(0, 30 * 365), hour(0, 23);
    LoadTable(s.Doc().Table("taChr"), n, [&](int i, auto set) {
        set("Date", Value{EncodeDate(1995, 1, 1) + day(rng)});
        if (i % 3) set("Time", Value{std::to_string(10 + hour(rng) % 10) + ":30"});
        set("Name", Value{"Event " + std::to_string(i)});
        set("iFormat", Value{int64_t{-10}});
        set("Format", Value{std::string("dd/mm/yyyy")});
        set("Print", Value{true});
        for (const char* f : {"pBold", "pItalic", "pUnderline", "pStrikeout", "Approx", "Red"}) set(f, Value{false});
    });
    s.Save(file.string());
    return file.string();
}

// A main window over the scratch settings, answering every message box (counted: a message
// means the measurement is not of the plain path).
struct Window {
    IniFile user{(Folder().dir / "user.ini").string()};
    IniFile store{(Folder().dir / "store.ini").string()};
    std::unique_ptr<gui::MainWindow> w;
    int messages = 0;

    explicit Window(const std::string& document) {
        MainWindowSetup s{Config(kProgram, Locale::Default()), nullptr, document, &user, &store, {}};
        w = std::make_unique<gui::MainWindow>(std::move(s));
        w->resize(1180, 720);
        auto* timer = new QTimer(w.get());
        QObject::connect(timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++messages;
                box->done(QMessageBox::No);
            }
        });
        timer->start(20);
        w->show();
        w->Model().OpenStartDocument();
    }
    // The user's click on the Repeat tab and its result page, then the grid painted.
    QTableView* ShowRepeatResult() {
        TFMain& m = w->Model();
        m.ShowSheet(shRepeat);
        m.SheetNotebook(shRepeat)->SetPageName("RcrResult");
        QApplication::processEvents();
        auto* view = w->findChild<QTableView*>("dbgRcr");
        if (view) benchmark::DoNotOptimize(view->grab());
        return view;
    }
    void Click(const std::string& file) {
        for (const MenuItem& item : w->Model().Get<Menu>("mru1").Items())
            if (item.caption.find(file) != std::string::npos && item.onClick) return item.onClick();
    }
};

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond); }

// "chronolex big.cxz", then the Repeat result page.
void BM_StartWithDocumentShowRepeat(benchmark::State& state) {
    const std::string file = BigDocument(int(state.range(0)));
    int rows = 0, messages = 0;
    for (auto _ : state) {
        auto win = std::make_unique<Window>(file);
        QTableView* view = win->ShowRepeatResult();
        rows = view && view->model() ? view->model()->rowCount() : -1;
        messages += win->messages;
        state.PauseTiming();
        win.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    if (messages) state.SkipWithError("the window showed a message");
}
BENCHMARK(BM_StartWithDocumentShowRepeat)->Apply(Sizes)->Iterations(10);

// A running window on the demonstration document opens big.cxz from its recent files and
// shows the Repeat result page.
void BM_OpenRecentShowRepeat(benchmark::State& state) {
    const std::string file = BigDocument(int(state.range(0)));
    const std::string demo = std::string(CLX_BUILD_ROOT) + "/Bin/Rsc/Eng/demo.cxz";
    Window win(file);          // puts both documents in the recent files
    // Showing a sheet counts as a change of the document (it remembers the sheet); the
    // question "Save changes?" that would follow is no part of what is measured.
    auto unchanged = [&] { win.w->Model().Doc().SetModified(false); };
    unchanged();
    win.Click(demo);
    int rows = 0;
    for (auto _ : state) {
        QTableView* view = win.ShowRepeatResult();   // placed on big.cxz's Repeat page
        rows = view && view->model() ? view->model()->rowCount() : -1;
        state.PauseTiming();
        unchanged();
        win.Click(demo);
        win.w->Model().ShowSheet(shStart);
        unchanged();
        QApplication::processEvents();
        state.ResumeTiming();
        win.Click(file);
    }
    state.counters["rows"] = rows;
    if (win.messages) state.SkipWithError("the window showed a message");
}
BENCHMARK(BM_OpenRecentShowRepeat)->Apply(Sizes)->Iterations(10);

// A grid over n rows: a name, a date, a lookup, a check box and an amount.
struct BigGrid {
    MemTable table{"taBig"};
    Grid grid{"grdBig"};
    std::unique_ptr<gui::TableModel> model;
    explicit BigGrid(int n) {
        table.AddField("Name", FieldType::String, 40);
        table.AddField("Due", FieldType::Date);
        table.AddField("Kind", FieldType::Integer);
        table.AddField("Done", FieldType::Boolean);
        table.AddField("Amount", FieldType::Currency);
        LoadTable(table, n, [](int i, auto set) {
            set("Name", Value{"Row " + std::to_string(i)});
            set("Due", Value{EncodeDate(2000, 1, 1) + i % 9000});
            set("Kind", Value{int64_t{1 + i % 2}});
            set("Done", Value{i % 3 == 0});
            set("Amount", Value{12.5 * i});
        });
        table.First();
        grid.SetTable(&table);
        auto column = [](const char* field, int width, const char* format = "") {
            GridColumn c;
            c.field = c.title = field;
            c.width = width;
            c.displayFormat = format;
            return c;
        };
        GridColumn name = column("Name", 20), due = column("Due", 14, "ddd dd/mm/yyyy");
        GridColumn kind = column("Kind", 8), done = column("Done", 4), amount = column("Amount", 10);
        kind.pickList = {{"Court", 1}, {"Client", 2}};
        done.checkBox = true;
        grid.SetColumns({name, due, kind, done, amount});
        model = std::make_unique<gui::TableModel>(grid, Locale::Default());
    }
};

void Rows(benchmark::internal::Benchmark* b) { b->Arg(1250)->Arg(20000); }

// One date cell in the middle of the table.
void BM_ModelDataOneCell(benchmark::State& state) {
    BigGrid g(int(state.range(0)));
    const QModelIndex cell = g.model->index(int(state.range(0)) / 2, 1);
    for (auto _ : state) benchmark::DoNotOptimize(g.model->data(cell));
}
BENCHMARK(BM_ModelDataOneCell)->Apply(Rows)->Unit(benchmark::kMicrosecond);

// One screen of the grid painted (scrolled to the middle).
void BM_PaintOneScreen(benchmark::State& state) {
    BigGrid g(int(state.range(0)));
    QTableView view;
    gui::ShowTableModel(view, *g.model);
    view.resize(900, 600);
    view.show();
    view.scrollTo(g.model->index(int(state.range(0)) / 2, 0));
    QApplication::processEvents();
    for (auto _ : state) benchmark::DoNotOptimize(view.grab());
}
BENCHMARK(BM_PaintOneScreen)->Apply(Rows)->Unit(benchmark::kMillisecond);

// A change of one row in a 20 000-row grid on screen, then the screen painted, against the
// painting alone in the same run: a row posted into its sorted place, and a row deleted. The
// views should be told one row (no reset, no walk over the table), so a change costs little
// more than the paint.
struct ShownGrid {
    BigGrid g{20000};
    QTableView view;
    ShownGrid() {
        g.table.SetSortField("Name");
        gui::ShowTableModel(view, *g.model);
        view.resize(900, 600);
        view.show();
        g.table.SetRecNo(10000);
        QApplication::processEvents();
    }
    // The screen drawn again as after any change, then grabbed: the same painting every time.
    void Paint() {
        view.viewport()->update();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.grab());
    }
};

void BM_GridPaintOnly(benchmark::State& state) {
    ShownGrid s;
    for (auto _ : state) s.Paint();
}
BENCHMARK(BM_GridPaintOnly)->Unit(benchmark::kMillisecond);

void BM_GridInsertRowAndPaint(benchmark::State& state) {
    ShownGrid s;
    int i = 0;
    for (auto _ : state) {
        s.g.table.Append();
        s.g.table.FieldByName("Name").SetString("Row " + std::to_string(5000 + i++ % 10000) + "+");
        s.g.table.Post();
        s.Paint();
    }
}
BENCHMARK(BM_GridInsertRowAndPaint)->Unit(benchmark::kMillisecond);

void BM_GridDeleteRowAndPaint(benchmark::State& state) {
    ShownGrid s;
    for (auto _ : state) {
        s.g.table.Delete();
        s.Paint();
    }
}
BENCHMARK(BM_GridDeleteRowAndPaint)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace
}  // namespace clx

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);   // no user settings read or written
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
