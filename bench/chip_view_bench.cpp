// The chip view of a 27256 (32 KB, 2048 rows) on the Qt backend: the time from the request until
// the window is shown and painted, against a limit of 100 ms, and the rows the view asks its
// model for when it scrolls from the first row to the last, against the rows in sight.
//   QT_QPA_PLATFORM=offscreen build/release/bench/chip_view_bench

#include "app/ChipViewDlg.h"
#include "framework/qt/QtBackend.h"
#include "framework/qt/QtHexView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <random>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QtBackend backend;
    SetActiveBackend(&backend);

    ChipImage image;
    std::mt19937 random(1);
    for (int i = 0; i < 32768; ++i)
        image.Chip.push_back(static_cast<BYTE>(random()));
    image.File = image.Chip;
    for (int i = 0x400; i < 0x414; ++i)
        image.File[static_cast<std::size_t>(i)] ^= 0xFF;

    CChipViewDlg view(nullptr, {});
    const auto start = std::chrono::steady_clock::now();
    view.Show(image);
    QWidget* window = backend.WidgetOf(view.GetSafeHwnd());
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    window->repaint();
    const double openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("open: %.1f ms, ratio to the 100 ms limit %.2f\n", openMs, openMs / 100.0);

    auto* table =
        dynamic_cast<HexTableView*>(backend.WidgetOf(::GetDlgItem(view.GetSafeHwnd(), IDC_HEX_VIEW)));
    if (table == nullptr)
        return 1;
    QScrollBar& bar = *table->verticalScrollBar();
    const int inSight = table->viewport()->height() / table->rowHeight(0) + 1;
    table->Model().ResetRowsAsked();
    bar.setValue(bar.maximum());
    table->viewport()->repaint();
    std::printf("scroll from first to last row: %d rows asked for, %d in sight, of %d (ratio %.2f)\n",
                table->Model().RowsAsked(), inSight, table->Model().rowCount(),
                static_cast<double>(table->Model().RowsAsked()) / inSight);
    view.DestroyWindow();
    SetActiveBackend(nullptr);
    return 0;
}
