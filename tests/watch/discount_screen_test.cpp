// The discount watch of the demo lot on a 1280 × 1024 screen (the offscreen
// platform is told that size; see CMakeLists.txt).
#include "TestInstallation.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"
#include "tools/DemoData.h"
#include "ui/WholeTextTips.h"
#include "watch/DiscountGrid.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace vigilo;

namespace {

// The day passed both to the installation and to fillDemoData, so that the demo rows are due on
// it.
const QDate kDemoDay(2024, 12, 9);

class DiscountScreenTest : public ::testing::Test {
protected:
    test::TestInstallation demo{kDemoDay};
    std::unique_ptr<TForm_Vigilo> form;

    void SetUp() override
    {
        // Column fitting depends on the screen width, and every later expectation only holds for
        // this size.
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024)) << "the test's screen is not set up";
        tools::fillDemoData(demo.dataDirectory(), kDemoDay);
        demo.reloadContext();
        form = std::make_unique<TForm_Vigilo>(demo.context, *demo.data);
        app::Startup startup(demo.context, *demo.data, *form, [](environment::Mode) {});
        // Runs the start-up path with the argument HLIDANI, then dispatch, before the form is
        // shown.
        ASSERT_TRUE(startup.prepare("HLIDANI"));
        ASSERT_TRUE(startup.dispatch());
        form->show();
        // Widths are only read once the window is exposed and the layout has given the grid its
        // size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The tooltip hovering a cell shows; empty when there is none.
    QString tooltipOf(int row, int column)
    {
        QTableWidget* grid = form->DbGridTaliso1;
        // A tooltip left over from an earlier call would keep isVisible true whatever this cell
        // does, so it is hidden first and the wait checks that it is gone.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            ADD_FAILURE() << "an earlier tooltip did not go away";
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        // A tooltip help event at the centre of the cell, given in viewport and global
        // coordinates, is sent straight to the viewport the way a hover would reach it.
        QHelpEvent hover(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &hover);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

} // namespace

TEST_F(DiscountScreenTest, EveryColumnFitsTheWindowWithItsWholeHeading)
{
    QTableWidget* grid = form->DbGridTaliso1;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->frameGeometry())) << form->frameGeometry().width();
    EXPECT_GT(form->width(), 812); // larger than the designed size, which shows only half the columns
    ASSERT_EQ(grid->columnCount(), 17);
    ASSERT_GT(grid->rowCount(), 0);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0); // nothing to scroll to
    int total = 0;
    const auto& columns = watch::discountGridColumns();
    const QAbstractItemView* cells = grid;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QString title = grid->horizontalHeaderItem(c)->text();
        // Every heading must fit whole in its column.
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << title.toStdString();
        if (!watch::mayShorten(columns[static_cast<size_t>(c)])) { // dates, prices, numbers: whole
            EXPECT_GE(grid->columnWidth(c), cells->sizeHintForColumn(c)) << title.toStdString();
        }
        total += grid->columnWidth(c);
    }
    // The widths add up to no more than the viewport, which is why the horizontal scroll bar has
    // nothing to scroll.
    EXPECT_LE(total, grid->viewport()->width());
}

TEST_F(DiscountScreenTest, AShortenedCellShowsItsWholeTextAsATooltip)
{
    QTableWidget* grid = form->DbGridTaliso1;
    auto* tips = qobject_cast<ui::WholeTextTips*>(grid->itemDelegate());
    ASSERT_NE(tips, nullptr);
    int shortenedRow = -1;
    // Column 16 is the last of the 17 columns, the one the failure message calls the seller.
    constexpr int kSeller = 16;
    for (int r = 0; r < grid->rowCount() && shortenedRow < 0; ++r) {
        QStyleOptionViewItem option;
        // The option is set up for the cell's own rectangle, so isShortened judges the same space
        // that the user sees.
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(grid->model()->index(r, kSeller));
        if (tips->isShortened(option, grid->model()->index(r, kSeller)))
            shortenedRow = r;
    }
    ASSERT_GE(shortenedRow, 0) << "no seller of the demo lot is longer than its column";
    EXPECT_EQ(tooltipOf(shortenedRow, kSeller), grid->item(shortenedRow, kSeller)->text());
    EXPECT_EQ(tooltipOf(shortenedRow, 0), QString()); // a date shown whole has none
}
