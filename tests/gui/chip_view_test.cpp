// What the window shows beside the dialog's own controls, on the Qt backend against the burner
// emulator on a real pseudo-terminal: an action's progress with the time it takes yet, the chip
// view of the last image read with the bytes that differ from the file, and the files used last.
#include "support/GuiWait.h"
#include "support/QtWindowDriver.h"

#include "app/ConfigManagerDlg.h"
#include "app/ProgramFolder.h"
#include "app/Resource.h"
#include "framework/qt/QtHexView.h"
#include "images/Checksums.h"
#include "images/ImageComparison.h"
#include "port/c_Port.h"
#include "support/BurnerInFolder.h"
#include "support/RandomImage.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

const QString k2732A = QStringLiteral("2732A     ( 21 V )");
const QString k2764 = QStringLiteral("2764       ( 21 V )");

// The span points into the string and copies nothing, so the string has to outlive it.
std::span<const BYTE> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const BYTE*>(text.data()), text.size()};
}

// Fixture for tests that drive the real dialog through its controls. A test writes master.bin,
// starts the burner, calls OpenWindow, then Run for one action and OpenChipView to look at the
// result. The ASSERTs inside these helpers leave the helper and not the test, so after a failed
// step the test body still goes on.
class ChipViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The user folders, the program folder and the backend are redirected before a dialog
        // exists, because OpenWindow constructs the dialog against whatever is set at that time.
        PointUserFoldersInto(m_Environment, m_Folder);
        SetProgramFolderOverride((m_Folder.Path() + "/").c_str());
        SetActiveBackend(&m_Backend);
    }
    void TearDown() override
    {
        // The window goes first, then its object, then the backend it was created on. The null
        // check covers a test that ended before OpenWindow.
        if (m_Dialog)
            m_Dialog->DestroyWindow();
        m_Dialog.reset();
        SetActiveBackend(nullptr);
        SetProgramFolderOverride("");
    }

    // May be called again after the dialog was destroyed, as the test of the recent files does:
    // emplace then replaces the driver of the old window with one for the new handle.
    void OpenWindow()
    {
        m_Dialog = std::make_unique<CConfigManagerDlg>();
        ASSERT_TRUE(m_Dialog->Create());
        m_Driver.emplace(m_Backend, m_Dialog->GetSafeHwnd());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Driver->Window()));
    }

    // Runs the action on the file to its end, as the user starts it.
    // A save onto a file that exists replaces it.
    void Run(const QString& type, int radioId, const std::string& file)
    {
        m_Driver->TypeText(IDC_COMBO_PORT, QString::fromStdString(m_Burner.PortName()));
        ASSERT_TRUE(m_Driver->ChooseItem(IDC_COMBO_EPROMTYPE, type));
        m_Driver->TypeText(IDC_EDIT_FILE, QString::fromStdString(file));
        m_Driver->ClickRadioIndicator(radioId);
        // A save onto an existing file raises a question that would keep the action from starting,
        // so its answer is arranged before the click. In the test of the recent files the third
        // run finds the a.bin of the first and takes this path; a compare does not arrange an
        // answer.
        const bool saves = radioId == IDC_RADIO_MASTER_SAVE || radioId == IDC_RADIO_COPY_SAVE;
        if (saves && std::filesystem::exists(file))
            WhenMessageBoxOpens([](QMessageBox& question) { question.button(QMessageBox::Yes)->click(); });
        m_Driver->ClickButton(IDC_BUTTON_ACTION);
        // Waits for the port to be closed as well as for the action to end, so that a following
        // Run finds it free. The limit of a minute leaves room for runs on a paced line.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_Dialog->IsActionRunning() && !g_Port.IsOpen(); },
                                       std::chrono::seconds(60)));
        // The button may be enabled a little after the action has ended, and the next Run has to
        // click it.
        ASSERT_TRUE(ProcessEventsUntil([&] { return m_Driver->Control(IDC_BUTTON_ACTION)->isEnabled(); }));
    }

    QString Status() const { return m_Driver->Label(IDC_STATIC_STATUS)->text(); }

    // The chip view, opened by the View button.
    QtWindowDriver OpenChipView()
    {
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one.
        m_Driver->ClickButton(IDC_BUTTON_VIEW);
        EXPECT_NE(m_Dialog->GetChipView(), nullptr);
        QtWindowDriver view(m_Backend, m_Dialog->GetChipView()->GetSafeHwnd());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.Window()));
        return view;
    }

    // The cast to a reference throws std::bad_cast if the control is of another type, so a wrong
    // control ends the test instead of yielding a null pointer.
    static HexTableView& HexView(const QtWindowDriver& view)
    {
        return dynamic_cast<HexTableView&>(*view.Control(IDC_HEX_VIEW));
    }

    // The selected byte's row is in the middle of the view, where the rows above and below show.
    static bool SelectionCentred(const QtWindowDriver& view)
    {
        HexTableView& table = HexView(view);
        // visualRect is in viewport coordinates, so its centre compares directly with half the
        // viewport's height. One row of tolerance is allowed: with a viewport of 400 pixels and
        // rows of 20, a centre from 180 to 220 passes.
        const int middle = table.visualRect(table.currentIndex()).center().y();
        return std::abs(middle - table.viewport()->height() / 2) <=
               table.verticalHeader()->defaultSectionSize();
    }

    static int Selected(const QtWindowDriver& view)
    {
        // Starts at -1, which is no address, so that an unset result cannot pass for address 0.
        int first = -1;
        int count = 0;
        HexView(view).Selection(first, count);
        return first;
    }

    // The order of the members matters: the burner is constructed from the folder, and destruction
    // runs backwards, so driver and dialog go before the burner and the backend, and the folder
    // goes last.
    TempDir m_Folder{"eprom-chip-view"};
    ScopedEnvironment m_Environment;
    QtBackend m_Backend;
    BurnerInFolder m_Burner{m_Folder};
    std::unique_ptr<CConfigManagerDlg> m_Dialog;
    std::optional<QtWindowDriver> m_Driver;
};

TEST_F(ChipViewTest, ProgressAndTheTimeLeftFollowThePacedBlocks)
{
    ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(4096, 3)));
    BurnerSimConfig paced;
    // The line takes real time, which the comparison of estimated and measured time below depends
    // on.
    paced.Line.Pace = true;
    ASSERT_TRUE(m_Burner.Start(paced));
    OpenWindow();

    struct Sample
    {
        // Taken on the test's own clock, while elapsed and total are the program's figures in
        // milliseconds.
        Clock::time_point at;
        int percent;
        int blocks;
        DWORD elapsed;
        DWORD total;
        bool estimated;
    };
    // Guards the samples so that the handler may be called on another thread than the one that
    // runs the test.
    std::mutex mutex;
    std::vector<Sample> samples;
    // The handler refers to locals of this test, so it must not be called after the body has
    // returned; Run waits for the end of the action. It stores plain values and does not keep the
    // progress object.
    m_Dialog->SetProgressHandler(
        [&](const ActionProgress& progress)
        {
            std::lock_guard lock(mutex);
            samples.push_back({Clock::now(), progress.Percent(), progress.BlocksDone(), progress.Elapsed(),
                               progress.EstimatedTotal(), progress.HasEstimate()});
        });
    // What the window shows half-way.
    QString title;
    QString time;
    // Still -1 means that nothing was captured. The timer takes the three texts together, the
    // first time it sees the bar at 50 or more, and leaves them alone afterwards.
    int bar = -1;
    // Fires while Run processes events, which is how the test looks at the window in the middle of
    // an action.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         auto* progress = qobject_cast<QProgressBar*>(m_Driver->Control(IDC_PROGRESS));
                         if (bar < 0 && progress->value() >= 50)
                         {
                             bar = progress->value();
                             title = m_Driver->Window()->windowTitle();
                             time = m_Driver->Label(IDC_STATIC_TIME)->text();
                         }
                     });
    watch.start(5);
    Run(k2732A, IDC_RADIO_MASTER_SAVE, m_Folder.File("image.bin"));
    const Clock::time_point end = Clock::now();
    watch.stop();
    ASSERT_EQ(Status(), "Eprom content successfully saved to file.");

    std::lock_guard lock(mutex);
    ASSERT_EQ(samples.size(), 9u) << "the start, then one before each of the eight blocks";
    for (std::size_t block = 0; block < 8; ++block)
    {
        // Sample 0 is the report at the start, so the one before block n is at n + 1.
        const Sample& sample = samples[block + 1];
        SCOPED_TRACE("block " + std::to_string(block));
        EXPECT_EQ(sample.blocks, static_cast<int>(block));
        // Whole percents, rounded down: 12 before block 1, 25 before block 2, 37 before block 3.
        EXPECT_EQ(sample.percent, static_cast<int>(block * 100 / 8));
        // Two blocks have to be done before there is an estimate, so blocks 0 and 1 have none.
        EXPECT_EQ(sample.estimated, block >= 2);
        // Skips blocks 0 and 1 at 0 and 12 percent; block 2 at 25 is the first with an estimate to
        // measure.
        if (sample.percent < 25)
            continue;
        // Up to the last block's data: the action ends when it has arrived.
        const double real = std::chrono::duration<double, std::milli>(end - sample.at).count();
        // Both are unsigned, so an elapsed time above the total would wrap to a huge number and
        // fail the comparison.
        const double estimated = static_cast<double>(sample.total - sample.elapsed);
        // The tolerance shrinks with the time left: 800 to 1200 ms pass when 1000 ms really
        // remain, 80 to 120 when 100 do.
        EXPECT_NEAR(estimated, real, 0.2 * real);
    }
    EXPECT_GE(bar, 50);
    // Matched by pattern, since the percentage depends on when the timer fired.
    EXPECT_TRUE(
        title.contains(QRegularExpression(QStringLiteral("^\\d+ % – Dravik Eprom Burner by Vantrix$"))))
        << title.toStdString();
    EXPECT_TRUE(time.contains(QRegularExpression(QStringLiteral("^\\d+:\\d\\d of about \\d+:\\d\\d$"))))
        << time.toStdString();
    // All of it ends with the action.
    EXPECT_TRUE(ProcessEventsUntil(
        [&]
        {
            return m_Driver->Window()->windowTitle() == "Dravik Eprom Burner by Vantrix" &&
                   qobject_cast<QProgressBar*>(m_Driver->Control(IDC_PROGRESS))->value() == 0 &&
                   m_Driver->Label(IDC_STATIC_TIME)->text().isEmpty();
        }));
}

TEST_F(ChipViewTest, ACompareThatDiffersMarksTheBytesAndStepsThroughThem)
{
    // The same image is in the chip and in the file, so the differences come from the altered
    // block alone.
    const std::string image = RandomImage(8192, 4);
    ASSERT_TRUE(m_Folder.Write("master.bin", image));
    ASSERT_TRUE(m_Folder.Write("image.bin", image));
    BurnerSimConfig altered;
    // Blocks are 512 bytes, so block 2 starts at 2 * 512 = 0x400, and 20 altered bytes end at
    // 0x413.
    altered.Faults.Alter[2] = 20; // block 2 from 0400 on
    ASSERT_TRUE(m_Burner.Start(altered));
    OpenWindow();
    Run(k2764, IDC_RADIO_MASTER_COMPARE, m_Folder.File("image.bin"));
    ASSERT_EQ(Status(), "Compare Result: Eprom and file differ in 20 Bytes !");
    std::string chip = image;
    for (std::size_t address = 0x400; address < 0x414; ++address)
        chip[address] = static_cast<char>(~chip[address]);

    const QtWindowDriver view = OpenChipView();
    EXPECT_EQ(view.Window()->windowTitle(), "Chip");
    // The address, the 16 bytes and the whole text column show without scrolling sideways.
    HexTableView& table = HexView(view);
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.widget = &table;
    option.font = table.font();
    // The last unmarked byte, the first marked one, whose bold digits may need more room, and the
    // text of row 0x40, which begins at 0x400.
    for (const QModelIndex& cell : {table.Model().IndexOf(0x3FF), table.Model().IndexOf(0x400),
                                    table.Model().index(0x40, HexModel::kTextColumn)})
    {
        EXPECT_GE(table.columnWidth(cell.column()), table.itemDelegate()->sizeHint(option, cell).width())
            << cell.column();
    }
    // The text of a row depends on random bytes, so the column is measured against sixteen of a
    // wide letter as well.
    EXPECT_GE(table.columnWidth(HexModel::kTextColumn),
              table.fontMetrics().horizontalAdvance(QString(16, 'W')));
    EXPECT_EQ(view.Label(IDC_STATIC_DIFFERENCES)->text(), "20 bytes differ, first at 0400");
    // The chip's sum is computed from the altered copy and the file's from the original, so labels
    // that were mixed up would fail here.
    EXPECT_EQ(view.Label(IDC_STATIC_CHIP_SUM)->text().toStdString(), "Chip: " + ChecksumLine(BytesOf(chip)));
    EXPECT_EQ(view.Label(IDC_STATIC_FILE_SUM)->text().toStdString(), "File: " + ChecksumLine(BytesOf(image)));

    // The rows of the image: address, the bytes, the text.
    HexModel& model = HexView(view).Model();
    // 8192 bytes at 16 a row make 512 rows; row 0x40 begins at 0x40 * 16 = 0x400.
    ASSERT_EQ(model.rowCount(), 512);
    EXPECT_EQ(model.headerData(0x40, Qt::Vertical, Qt::DisplayRole).toString(), "0400");
    for (int column = 0; column < 16; ++column)
    {
        // Row 0x3F is the last one before the differences. The cast to BYTE keeps a value above 7F
        // from turning negative where char is signed; a byte of 0A has to show as "0A", with its
        // leading zero and in capitals.
        const BYTE byte = static_cast<BYTE>(chip[0x3F0 + static_cast<std::size_t>(column)]);
        EXPECT_EQ(model.data(model.index(0x3F, column), Qt::DisplayRole).toString(),
                  QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    }
    // Marked by weight and colour, with the file's byte beside it; the bytes around are not.
    const QModelIndex marked = model.IndexOf(0x413);
    EXPECT_TRUE(model.data(marked, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(model.data(marked, Qt::ForegroundRole).isValid());
    const QString fileByte =
        QStringLiteral("%1").arg(static_cast<BYTE>(image[0x413]), 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_TRUE(model.data(marked, Qt::ToolTipRole).toString().endsWith("file " + fileByte));
    for (const int plain : {0x3FF, 0x414})
    {
        EXPECT_FALSE(model.data(model.IndexOf(plain), Qt::FontRole).isValid()) << plain;
        EXPECT_FALSE(model.data(model.IndexOf(plain), Qt::ToolTipRole).isValid()) << plain;
    }

    // The first difference is selected; next and previous by their buttons and their keys.
    EXPECT_EQ(Selected(view), 0x400);
    EXPECT_TRUE(SelectionCentred(view));
    // Next goes on by one differing byte, not by a run of them, so it moves from 0x400 to 0x401
    // inside the same block of differences.
    view.ClickButton(IDC_BUTTON_NEXT);
    EXPECT_EQ(Selected(view), 0x401);
    // The key goes to the window as a whole, and its effect is waited for because it need not be
    // there when keyClick returns.
    QTest::keyClick(view.Window(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Selected(view) == 0x402; }));
    view.ClickButton(IDC_BUTTON_PREVIOUS);
    EXPECT_EQ(Selected(view), 0x401);
    // Addresses are read as hex without a prefix: "1000" is 0x1000, in row 256 of 512, which has
    // enough rows around it to be centred.
    view.TypeText(IDC_EDIT_ADDRESS, QStringLiteral("1000"));
    view.ClickButton(IDC_BUTTON_GOTO);
    EXPECT_EQ(Selected(view), 0x1000);
    EXPECT_TRUE(SelectionCentred(view));
    // Small letters are accepted too. 0x1FF0 begins the last row, which has nothing below it to
    // scroll to, so centring is not checked here.
    view.TypeText(IDC_EDIT_ADDRESS, QStringLiteral("1ff0"));
    view.ClickButton(IDC_BUTTON_GOTO);
    EXPECT_EQ(Selected(view), 0x1FF0);
    // Previous searches from the selected byte and not from the difference visited last, which was
    // 0x401.
    view.ClickButton(IDC_BUTTON_PREVIOUS);
    EXPECT_EQ(Selected(view), 0x413) << "the last difference before it";
    view.ClickButton(IDC_BUTTON_NEXT);
    EXPECT_EQ(Selected(view), 0x413) << "there is none after the last";

    // Copied as hex text.
    view.ClickButton(IDC_BUTTON_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("%1").arg(static_cast<BYTE>(chip[0x413]), 2, 16, QLatin1Char('0')).toUpper());

    // The differences saved as --diff=20 lists them.
    const std::string saved = m_Folder.File("differences.txt");
    // The file dialog is modal, so it has to be answered from its own event loop while the click
    // below is still in progress. The timer looks for it every 10 ms and stops once it is found.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout,
                     [&]
                     {
                         if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                         {
                             answer.stop();
                             files->selectFile(QString::fromStdString(saved));
                             // Queued, so that the timer's handler has returned before the dialog
                             // closes.
                             QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                         }
                     });
    answer.start(10);
    view.ClickButton(IDC_BUTTON_SAVE_DIFFERENCES);
    std::string expected;
    // The limit of 20 equals the number of differences, so the list is complete. The file has a
    // line end after the last line too.
    for (const std::string& line : DifferenceLines(BytesOf(image), BytesOf(chip), 20))
        expected += line + "\n";
    EXPECT_EQ(m_Folder.Read("differences.txt"), expected);
}

TEST_F(ChipViewTest, ASaveShowsTheChipWithoutMarksAndADoubleClickOnTheStatusLineOpensIt)
{
    const std::string image = RandomImage(4096, 5);
    ASSERT_TRUE(m_Folder.Write("master.bin", image));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    Run(k2732A, IDC_RADIO_MASTER_SAVE, m_Folder.File("image.bin"));
    QTest::mouseDClick(m_Driver->Label(IDC_STATIC_STATUS), Qt::LeftButton);
    ASSERT_NE(m_Dialog->GetChipView(), nullptr);
    const QtWindowDriver view(m_Backend, m_Dialog->GetChipView()->GetSafeHwnd());
    // A save compares nothing, so there is no sum for the file and no difference to step to.
    EXPECT_EQ(view.Label(IDC_STATIC_DIFFERENCES)->text(), "Not compared with a file.");
    EXPECT_EQ(view.Label(IDC_STATIC_CHIP_SUM)->text().toStdString(), "Chip: " + ChecksumLine(BytesOf(image)));
    EXPECT_TRUE(view.Label(IDC_STATIC_FILE_SUM)->text().isEmpty());
    EXPECT_FALSE(view.Control(IDC_BUTTON_NEXT)->isEnabled());
    // 4096 bytes at 16 a row.
    EXPECT_EQ(HexView(view).Model().rowCount(), 256);
    // Escape closes it; the dialog stays.
    view.PressKeyOn(IDC_HEX_VIEW, Qt::Key_Escape);
    // The view's object is still there after closing, so IsOpen is asked and not the pointer.
    EXPECT_FALSE(m_Dialog->GetChipView()->IsOpen());
    EXPECT_TRUE(m_Driver->Window()->isVisible());
}

TEST_F(ChipViewTest, TheFilesUsedLastAreOfferedNewestFirstEachOnce)
{
    ASSERT_TRUE(m_Folder.Write("master.bin", RandomImage(2048, 6)));
    ASSERT_TRUE(m_Burner.Start());
    OpenWindow();
    // a.bin is used twice. Its second use moves it ahead of b.bin instead of adding another entry,
    // which gives c, a, b.
    const std::vector<std::string> files = {m_Folder.File("a.bin"), m_Folder.File("b.bin"),
                                            m_Folder.File("a.bin"), m_Folder.File("c.bin")};
    for (const std::string& file : files)
        Run(QStringLiteral("2716       ( 25 V )"), IDC_RADIO_MASTER_SAVE, file);
    const std::vector<std::string> expected = {files[3], files[0], files[1]};
    EXPECT_EQ(m_Dialog->GetRecentFiles(), expected);
    auto* recent = m_Driver->Edit(IDC_EDIT_FILE)->findChild<QAction*>(QStringLiteral("Recent files"));
    ASSERT_NE(recent, nullptr);
    // Compared with the complete menu, so an additional entry or a separator would fail.
    std::vector<std::string> offered;
    for (const QAction* item : recent->menu()->actions())
        offered.push_back(item->text().toStdString());
    EXPECT_EQ(offered, expected);
    // Kept for the next start, in the window's own section.
    m_Dialog->DestroyWindow();
    // The first dialog is gone before the settings are read, so the second one can have the list
    // from the file alone.
    m_Dialog.reset();
    const std::string settings = m_Folder.Read("EpromBurner.ini");
    EXPECT_NE(settings.find("[Window]"), std::string::npos);
    OpenWindow();
    EXPECT_EQ(m_Dialog->GetRecentFiles(), expected);
}
} // namespace
