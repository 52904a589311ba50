/*
 * Tests a Binder that ties a Form model of named controls to a tree of Qt widgets with the same
 * object names. Window builds the model and counts each handler run in runs, and Layout builds
 * matching widgets under root. Each test builds both before constructing the Binder, then changes
 * one side and checks the other. A model and a widget tree that do not pair up name for name and
 * class for class make the constructor throw BindError.
 */
#include "gui/binder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QApplication>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "gui/table_model.h"

namespace clx::gui {
namespace {

// A window model with one control of the main kinds, counting its handlers.
struct Window : Form {
    // Members are created in declaration order, before the constructor body wires handlers. Each
    // name must match an object name in Layout.
    Label& lbl = Add<Label>("lblTitle");
    CheckBox& cb = Add<CheckBox>("cbUseTime");
    Edit& ed = Add<Edit>("edName");
    ComboBox& combo = Add<ComboBox>("cbKind");
    RadioGroup& rg = Add<RadioGroup>("rgMode");
    DateEdit& de = Add<DateEdit>("deStart");
    Notebook& nb = Add<Notebook>("nbSteps");
    // Layout pairs pcOptions with a QTabWidget, and nbSteps, added without the flag, with a
    // QStackedWidget.
    Notebook& pc = Add<Notebook>("pcOptions", true);
    Action& ac = Add<Action>("acGo");
    Button& sb = Add<Button>("sbGo");
    Button& btn = Add<Button>("btnHelp");
    Menu& pm = Add<Menu>("pmGrid");
    TreeView& tv = Add<TreeView>("tvPlans");
    // Tests compare the whole map, so a handler that runs for a model-side change shows up as an
    // extra key.
    std::map<std::string, int> runs;
    // Path of child indexes from the top level, so {0, 1} is the second child of the first top
    // node.
    std::vector<int> treePath;

    Window() : Form("TestWindow") {
        // Each call returns a new handler bound to its key. The keys are string literals, so the
        // stored pointer stays valid.
        auto count = [this](const char* n) { return [this, n] { ++runs[n]; }; };
        cb.onClick = count("cb");
        ed.onChange = count("ed");
        combo.onChange = count("combo");
        rg.onClick = count("rg");
        de.onChange = count("de");
        nb.onPageChanged = count("nb");
        pc.onPageChanged = count("pc");
        btn.onClick = count("btn");
        ac.onExecute = [this](Action&) { ++runs["ac"]; };
        ac.SetShortcut("Ctrl+G");
        ac.SetCaption("&Go");
        // The button gets the action instead of an onClick, and the binding test expects this
        // action's QAction as the tool button's defaultAction.
        sb.SetAction(&ac);
        // Items pair a caption with a value, so SetValue(20) later shows "Client".
        combo.SetItems({{"Court", 10}, {"Client", 20}});
        rg.SetItems({"Days", "Weeks", "Months"});
        de.SetDisplayFormat("mm/dd/yyyy");
        nb.AddPage("pgFirst");
        nb.AddPage("pgSecond");
        pc.AddPage("tsGeneral", "General");
        pc.AddPage("tsDates", "Dates");
        // The top node's final field is true, and the test expects that item expanded. Its two
        // children give double-click paths {0, 0} and {0, 1}.
        tv.SetNodes({{"Plans", "", 1, {{"Filing", "", 2, {}, false}, {"Trial", "", 3, {}, false}}, true}});
        tv.onDoubleClick = [this](const std::vector<int>& p) { treePath = p; };
        auto item = [](std::string name, std::string caption, Action* action = nullptr) {
            MenuItem m;
            m.name = std::move(name);
            m.caption = std::move(caption);
            m.action = action;
            return m;
        };
        MenuItem sort = item("miSort", "Sort");
        sort.onClick = count("sort");
        MenuItem sub = item("miMore", "More");
        sub.items = {item("miHide", "Hide")};
        // There are four entries: the shared action, a "-" caption that the test expects as a
        // separator, Sort, and a sub-menu holding one item.
        pm.SetItems({item("", "", &ac), item("", "-"), sort, sub});
    }
};

// The layout: a widget of the right class per control name.
struct Layout {
    QWidget root;
    QStackedWidget* nb;
    QTabWidget* pc;
    Layout() {
        root.setObjectName("TestWindow");
        auto* lay = new QVBoxLayout(&root);
        // Adding to the layout reparents each widget under root, which is where W and the Binder
        // find it by name.
        auto add = [&](QWidget* w, const char* name) { w->setObjectName(name); lay->addWidget(w); return w; };
        add(new QLabel, "lblTitle");
        add(new QCheckBox, "cbUseTime");
        add(new QLineEdit, "edName");
        add(new QComboBox, "cbKind");
        add(new QGroupBox, "rgMode");
        add(new QDateEdit, "deStart");
        nb = static_cast<QStackedWidget*>(add(new QStackedWidget, "nbSteps"));
        for (const char* p : {"pgFirst", "pgSecond"}) {
            auto* page = new QWidget;
            page->setObjectName(p);
            new QVBoxLayout(page);
            nb->addWidget(page);
        }
        pc = static_cast<QTabWidget*>(add(new QTabWidget, "pcOptions"));
        for (const char* p : {"tsGeneral", "tsDates"}) {
            auto* page = new QWidget;
            page->setObjectName(p);
            // The "?" captions are placeholders. The test expects the model's page captions to
            // replace them, for example tabText(0) == "General".
            pc->addTab(page, "?");
        }
        // The QAction and QMenu are children of root but not laid out, so only findChild reaches
        // them.
        auto* go = new QAction(&root);
        go->setObjectName("acGo");
        add(new QToolButton, "sbGo");
        add(new QPushButton, "btnHelp");
        auto* menu = new QMenu(&root);
        menu->setObjectName("pmGrid");
        add(new QTreeWidget, "tvPlans");
    }
    // Returns nullptr when no child has both the name and the class.
    template <class T>
    T* W(const char* name) { return root.findChild<T*>(name); }
};

TEST(Binder, ModelAndWidgetsStayInStepWithoutLoops) {
    Window f;
    Layout l;
    // Binding happens in the constructor, and the binder stays alive for the rest of the test.
    Binder binder(f, l.root);

    // Model → widget, and no handler runs for it.
    f.lbl.SetCaption("Dates");
    f.cb.SetChecked(true);
    f.ed.SetText("Smith");
    f.combo.SetValue(20);
    f.rg.SetItemIndex(1);
    f.de.SetValue(EncodeDate(2024, 3, 5));
    f.nb.SetPageIndex(1);
    f.pc.SetPageIndex(1);
    f.ed.SetEnabled(false);
    f.cb.SetVisible(false);
    f.cb.SetHint("Use times of day");
    EXPECT_EQ(l.W<QLabel>("lblTitle")->text(), "Dates");
    EXPECT_TRUE(l.W<QCheckBox>("cbUseTime")->isChecked());
    EXPECT_TRUE(l.W<QCheckBox>("cbUseTime")->isHidden());
    EXPECT_EQ(l.W<QCheckBox>("cbUseTime")->toolTip(), "Use times of day");
    EXPECT_EQ(l.W<QLineEdit>("edName")->text(), "Smith");
    EXPECT_FALSE(l.W<QLineEdit>("edName")->isEnabled());
    EXPECT_EQ(l.W<QComboBox>("cbKind")->currentText(), "Client");
    EXPECT_EQ(l.W<QComboBox>("cbKind")->currentData().toInt(), 20);
    auto radios = l.W<QGroupBox>("rgMode")->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_TRUE(radios[1]->isChecked());
    EXPECT_EQ(radios[2]->text(), "Months");
    EXPECT_EQ(l.W<QDateEdit>("deStart")->text(), "03/05/2024");
    EXPECT_EQ(l.nb->currentWidget()->objectName(), "pgSecond");
    EXPECT_EQ(l.pc->currentWidget()->objectName(), "tsDates");
    EXPECT_EQ(l.pc->tabText(0), "General");
    // Only the notebooks' page-change handlers run for model-side SetPageIndex calls. The other
    // setters above leave runs empty.
    EXPECT_EQ((f.runs), (std::map<std::string, int>{{"nb", 1}, {"pc", 1}}));   // the model's own change events
    // Cleared so the next map counts only widget-side changes.
    f.runs.clear();
    // Disabled or hidden widgets would ignore the clicks and keys that follow.
    f.ed.SetEnabled(true);
    f.cb.SetVisible(true);

    // Widget → model, only from what a person does.
    l.W<QCheckBox>("cbUseTime")->click();
    EXPECT_FALSE(f.cb.Checked());
    // The caret sits after "Smith", so the two keys give "Smithon" and two ed runs.
    QTest::keyClicks(l.W<QLineEdit>("edName"), "on");
    EXPECT_EQ(f.ed.Text(), "Smithon");
    // activated is the signal for a person's choice. Index 0 is "Court", whose value is 10.
    emit l.W<QComboBox>("cbKind")->activated(0);
    EXPECT_EQ(f.combo.Value(), 10);
    radios[2]->click();
    EXPECT_EQ(f.rg.ItemIndex(), 2);
    // Even this programmatic tab change reaches the model and runs pc once.
    l.pc->setCurrentIndex(0);
    EXPECT_EQ(f.pc.PageIndex(), 0);
    auto* de = l.W<QDateEdit>("deStart");
    de->setDate(QDate(2025, 1, 31));
    // The model is read only after editingFinished is emitted, as a person leaving the field would
    // cause.
    emit de->editingFinished();
    EXPECT_EQ(f.de.Value(), EncodeDate(2025, 1, 31));
    EXPECT_EQ((f.runs), (std::map<std::string, int>{{"cb", 1}, {"ed", 2}, {"combo", 1}, {"rg", 1}, {"de", 1}, {"pc", 1}}));

    // An empty date shows blank and reads back as empty.
    f.de.SetValue(0);
    EXPECT_EQ(de->text().trimmed(), "");
    emit de->editingFinished();
    EXPECT_EQ(f.de.Value(), 0);

    // A page named by a control's parent takes the widget.
    f.ed.SetParent("pgFirst");
    EXPECT_EQ(l.W<QLineEdit>("edName")->parentWidget()->objectName(), "pgFirst");
    f.ed.SetParent("");
    EXPECT_EQ(l.W<QLineEdit>("edName")->parentWidget(), &l.root);

    // The tree shows the nodes; a double click reports the node's path.
    auto* tree = l.W<QTreeWidget>("tvPlans");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    // child(1) of the first top item is the path {0, 1}.
    emit tree->itemDoubleClicked(tree->topLevelItem(0)->child(1), 0);
    QApplication::processEvents();   // run once Qt has finished with the click
    EXPECT_EQ(f.treePath, (std::vector<int>{0, 1}));
}

TEST(Binder, OneActionShowsInMenusAndButtons) {
    Window f;
    Layout l;
    Binder binder(f, l.root);
    // ActionOf gives the single QAction bound to the model's acGo. Menus and buttons share it.
    QAction* go = binder.ActionOf("acGo");
    ASSERT_TRUE(go);
    EXPECT_EQ(go->text(), "&Go");
    EXPECT_EQ(go->shortcut(), QKeySequence("Ctrl+G"));
    auto* tool = l.W<QToolButton>("sbGo");
    EXPECT_EQ(tool->defaultAction(), go);
    auto* menu = l.W<QMenu>("pmGrid");
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0], go);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    ASSERT_TRUE(menu->actions()[3]->menu());
    EXPECT_EQ(menu->actions()[3]->menu()->actions().size(), 1);

    // State comes from the model; a trigger runs the model's action once.
    go->trigger();
    // Both the trigger and the button click run onExecute, so the count reaches 2.
    tool->click();
    EXPECT_EQ(f.runs["ac"], 2);
    f.ac.SetEnabled(false);
    EXPECT_FALSE(go->isEnabled());
    EXPECT_FALSE(tool->isEnabled());
    // A disabled QAction ignores trigger, so the count stays at 2.
    go->trigger();
    EXPECT_EQ(f.runs["ac"], 2);
    f.ac.SetCheckable(true);
    f.ac.SetEnabled(true);
    go->trigger();                       // Qt would tick it; the model did not
    EXPECT_FALSE(go->isChecked());
    f.ac.SetChecked(true);
    EXPECT_TRUE(go->isChecked());

    // Plain items run their handler; hidden items are left out when the items change.
    menu->actions()[2]->trigger();
    QApplication::processEvents();   // plain items run once Qt has finished with the click
    EXPECT_EQ(f.runs["sort"], 1);
    // Hiding an item rebuilds the menu without it, so 4 actions become 3.
    f.pm.SetItemVisible("miSort", false);
    EXPECT_EQ(menu->actions().size(), 3);

    QTest::mouseClick(l.W<QPushButton>("btnHelp"), Qt::LeftButton);
    EXPECT_EQ(f.runs["btn"], 1);
}

TEST(Binder, RefusesALayoutThatDoesNotMatch) {
    struct Case {
        const char* what;
        std::function<void(Window&, Layout&)> change;
        // Substrings that BindError's message must contain, such as the name of the unmatched
        // control or widget.
        std::vector<const char*> named;
    };
    // In the wrong-class case, the original QLineEdit is renamed "_old" so that only the QCheckBox
    // answers to edName.
    const std::vector<Case> cases = {
        {"control without a widget", [](Window& f, Layout&) { f.Add<Edit>("edMissing"); }, {"edMissing"}},
        {"action without a QAction", [](Window& f, Layout&) { f.Add<Action>("acMissing"); }, {"acMissing"}},
        {"widget without a control",
         [](Window&, Layout& l) { (new QLineEdit(&l.root))->setObjectName("edStray"); }, {"edStray"}},
        {"wrong class", [](Window&, Layout& l) { l.W<QLineEdit>("edName")->setObjectName("_old");
                                                  (new QCheckBox(&l.root))->setObjectName("edName"); },
         {"edName", "QLineEdit"}},
        {"page without a widget", [](Window& f, Layout&) { f.nb.AddPage("pgThird"); }, {"pgThird"}},
        {"extra page", [](Window&, Layout& l) { auto* p = new QWidget; p->setObjectName("tsStray"); l.pc->addTab(p, "x"); },
         {"tsStray"}},
    };
    for (const Case& c : cases) {
        Window f;
        Layout l;
        c.change(f, l);
        try {
            // Constructing the Binder should throw. Reaching the next line means the mismatch was
            // accepted.
            Binder binder(f, l.root);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const BindError& e) {
            for (const char* n : c.named) EXPECT_NE(std::string(e.what()).find(n), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Qt's own parts, helpers and unnamed widgets are not controls.
    Window f;
    Layout l;
    (new QWidget(&l.root))->setObjectName("_spacer");
    (new QWidget(&l.root))->setObjectName("qt_inner");
    new QLabel(&l.root);
    // Names starting with "_" or "qt_", and widgets with no name, do not need a control.
    EXPECT_NO_THROW(Binder(f, l.root));
}

TEST(Binder, GridsAndRichEditsGetTheirParts) {
    Form f("GridWindow");
    MemTable table("T");
    table.AddField("Name", FieldType::String, 20);
    // One raw row, so the grid's model reports rowCount 1.
    table.AppendRaw({std::string("a")});
    auto& grid = f.Add<Grid>("grdSteps");
    grid.SetTable(&table);
    grid.SetColumns({GridColumn::Of("Name", "Name", 10)});
    auto& memo = f.Add<RichEdit>("reNotes");
    QWidget root;
    (new QTableView(&root))->setObjectName("grdSteps");
    (new QTextEdit(&root))->setObjectName("reNotes");
    std::vector<std::string> hooked;
    BinderOptions options;
    // Hooks are keyed by control kind and get the control and its widget. Only RichEdit has a
    // hook, so the grid is not recorded.
    options.hooks[ControlKind::RichEdit] = [&](Control& c, QWidget& w) { hooked.push_back(c.Name() + "/" + w.metaObject()->className()); };
    {
        // The inner scope destroys the binder before the view is painted below.
        Binder binder(f, root, options);
        ASSERT_TRUE(binder.ModelOf("grdSteps"));
        EXPECT_EQ(root.findChild<QTableView*>("grdSteps")->model(), binder.ModelOf("grdSteps"));
        EXPECT_EQ(binder.ModelOf("grdSteps")->rowCount(), 1);
    }
    auto* view = root.findChild<QTableView*>("grdSteps");
    view->resize(200, 100);
    view->grab();   // a view that outlives its binder still paints
    // The hook ran exactly once, for the QTextEdit bound to reNotes.
    EXPECT_EQ(hooked, std::vector<std::string>{"reNotes/QTextEdit"});
    (void)memo;
}

// A window bound while no main window exists still shows its rich edits' formatting, and a
// person's typing reaches the model.
TEST(Binder, RichEditsShowTheirFormattingInAnyWindow) {
    Form f("Dialog");
    auto& memo = f.Add<RichEdit>("reNotes");
    // Position 2 falls inside the bold word "strong", which is what the cursor check reads.
    memo.SetText(ReadRtf("{\\rtf1 {\\b strong} plain}"));
    int changed = 0;
    memo.onChange = [&] { ++changed; };
    QWidget root;
    auto* edit = new QTextEdit(&root);
    edit->setObjectName("reNotes");
    Binder binder(f, root);
    QTextCursor at(edit->document());
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold) << edit->toPlainText().toStdString();
    // Showing and focusing the window lets keyClicks reach the edit as typing.
    root.show();
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(edit, "x");
    // At least one change is required, since the number of onChange calls per key is not fixed
    // here.
    EXPECT_GE(changed, 1);
    EXPECT_NE(memo.Text().PlainText().find('x'), std::string::npos);
}

}  // namespace
}  // namespace clx::gui
