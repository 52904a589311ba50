// The tips from Help and a navigation link's information, through the real dialogs' buttons.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include "window_fixture.h"

namespace clx::gui {
namespace {

using testing::WhenModal;
namespace fs = std::filesystem;

class TipsScenario : public testing::WindowFixture {};

TEST_F(TipsScenario, HelpShowsTheTipsAndNextPagesThem) {
    Start();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a window started for a test shows no tips";
    QString first, second, body;
    bool boxTicked = false;
    WhenModal("TFTip", [&](QWidget* tip) {
        EXPECT_EQ(tip->windowTitle(), "Tip");
        auto* title = tip->findChild<QLabel*>("laTitle");
        auto* next = tip->findChild<QPushButton*>("sbNext");
        auto* box = tip->findChild<QCheckBox*>("cbShowTips");
        ASSERT_TRUE(title && next && box);
        first = title->text();
        boxTicked = box->isChecked();
        QTest::mouseClick(next, Qt::LeftButton);
        second = title->text();
        body = tip->findChild<QTextEdit*>("redTip")->toPlainText();
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) tip->grab().save(QString(shots) + "/40-Tips.png");
        // On the box itself (the widget is as wide as the dialog): the TIPSOFF message, answered Ok.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_FALSE(box->isChecked());
        QTest::mouseClick(tip->findChild<QPushButton*>("bbExit"), Qt::LeftButton);
    });
    Trigger("acShowTips");
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(boxTicked);
    EXPECT_EQ(first, "Walk a sheet with Back and Next");
    EXPECT_EQ(second, "Working days between two dates");
    EXPECT_TRUE(body.contains("skip-date file")) << body.toStdString();
    const Options& o = *w->Model().Session().InstalledOptions();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], o.FindWord("TIPSOFF").value_or(""));
    EXPECT_FALSE(o.header.ShowTips());
    EXPECT_EQ(o.header.nextTip, 2);
    EXPECT_TRUE(fs::exists(dir / "config" / "chronolex" / "options.dcz"));
}

TEST_F(TipsScenario, ALinkWithAHintShowsItsInformation) {
    Start();
    ShowPage(0, "Links");
    auto* tree = W<QTreeWidget>("tv");
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> found =
        tree->findItems("Count working days between two dates", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->expandAll();
    tree->scrollToItem(found[0]);
    QApplication::processEvents();
    QString caption, text;
    WhenModal("TFdclnkhnt", [&](QWidget* info) {
        caption = info->windowTitle();
        text = info->findChild<QTextEdit*>("redHint")->toPlainText();
        const QByteArray shots = qgetenv("CLX_SCREENSHOTS");
        if (!shots.isEmpty()) info->grab().save(QString(shots) + "/41-LinkInformation.png");
        QTest::mouseClick(info->findChild<QPushButton*>("bbOk"), Qt::LeftButton);
    });
    const QPoint at = tree->visualItemRect(found[0]).center();
    ASSERT_TRUE(tree->isVisible());
    ASSERT_TRUE(tree->viewport()->rect().contains(at));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The window handles the double-click once Qt is done with it.
    EXPECT_TRUE(WaitFor([&] { return !caption.isEmpty(); }));
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(caption, "Information");
    EXPECT_TRUE(text.contains("Working days")) << text.toStdString();
    EXPECT_EQ(w->Model().Sheet(), 1) << "the link turned to the Interval sheet";
}

}  // namespace
}  // namespace clx::gui
