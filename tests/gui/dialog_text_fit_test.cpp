// Every text of the main dialog fits its control, at 96 dpi and at 144 dpi (the dialog font at one
// and a half times its pixel size), with the font the Qt backend maps the dialog's font to.
#include "app/Resource.h"
#include "framework/CDialog.h"
#include "framework/qt/DialogUnits.h"
#include "framework/qt/QtDialogWindow.h"
#include "support/QtWindowDriver.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
struct Dpi
{
    const char* name;
    int pointSize; // of the dialog font on a 96 dpi screen, for the pixel size it has at this dpi
};

class DialogTextFitTest : public testing::TestWithParam<Dpi>
{
protected:
    void SetUp() override
    {
        const DialogTemplate& program = *FindDialogTemplate(IDD_CONFIGMANAGER_DIALOG);
        m_Layout = program;
        m_Layout.fontPointSize = GetParam().pointSize;
        SetActiveBackend(&m_Backend);
        m_Dialog.emplace(m_Layout);
        ASSERT_TRUE(m_Dialog->Create());
        m_Driver.emplace(m_Backend, m_Dialog->GetSafeHwnd());
    }
    void TearDown() override
    {
        if (m_Dialog)
            m_Dialog->DestroyWindow();
        m_Dialog.reset();
        SetActiveBackend(nullptr);
    }

    // The room the control leaves its text, as the style lays the control out.
    static int RoomForText(QWidget& widget)
    {
        if (auto* radio = qobject_cast<QRadioButton*>(&widget))
        {
            QStyleOptionButton option;
            option.initFrom(radio);
            return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
        }
        if (auto* check = qobject_cast<QCheckBox*>(&widget))
        {
            QStyleOptionButton option;
            option.initFrom(check);
            return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
        }
        if (auto* button = qobject_cast<QPushButton*>(&widget))
        {
            QStyleOptionButton option;
            option.initFrom(button);
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
            return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() -
                   margin;
        }
        if (auto* box = qobject_cast<QGroupBox*>(&widget))
            return box->width() - 2 * box->fontMetrics().averageCharWidth();
        if (auto* label = qobject_cast<QLabel*>(&widget))
            return label->contentsRect().width() - 2 * qMax(label->indent(), 0) - 2 * label->margin();
        return 0;
    }

    static QString ShownText(const char* text)
    {
        QString shown = QString::fromUtf8(text);
        shown.remove(QLatin1Char('&'));
        return shown;
    }

    DialogTemplate m_Layout{};
    QtBackend m_Backend;
    std::optional<CDialog> m_Dialog;
    std::optional<QtWindowDriver> m_Driver;
};

TEST_P(DialogTextFitTest, EveryStaticRadioButtonAndGroupBoxTextFitsItsControl)
{
    QWidget* window = m_Driver->Window();
    const auto& controls = m_Layout.controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        const ControlTemplate& control = controls[i];
        // A progress bar's text is its name for assistive technology; it shows none.
        if (control.kind == ControlKind::Edit || control.kind == ControlKind::ComboBox ||
            control.kind == ControlKind::ProgressBar)
            continue;
        QWidget* widget = dynamic_cast<QtDialogWindow&>(*window).ControlAt(static_cast<int>(i));
        ASSERT_NE(widget, nullptr) << i;
        EXPECT_LE(widget->fontMetrics().horizontalAdvance(ShownText(control.text)), RoomForText(*widget))
            << control.text;
        EXPECT_LE(widget->fontMetrics().height(), widget->height()) << control.text;
    }
}

// The rows of an image that hold ink (a dark pixel) within the rectangle: the first and the last;
// -1 and -1 when none does.
std::pair<int, int> InkRows(const QImage& image, const QRect& within)
{
    int first = -1;
    int last = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
    {
        for (int x = within.left(); x <= within.right(); ++x)
        {
            if (qGray(image.pixel(x, y)) < 128)
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The status line shows whole letters, the descenders of g, y and p too: its text is as high
// inside its sunken frame as the same text drawn with room around it.
TEST_P(DialogTextFitTest, TheStatusLineShowsWholeLetters)
{
    const QString text = QStringLiteral("Qgyp");
    QLabel* status = m_Driver->Label(IDC_STATIC_STATUS);
    ASSERT_NE(status, nullptr);
    status->setText(text);
    const auto [top, bottom] = InkRows(status->grab().toImage(), status->contentsRect());

    const QFontMetrics metrics = status->fontMetrics();
    QImage free(metrics.horizontalAdvance(text) + 20, 3 * metrics.height(), QImage::Format_RGB32);
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        painter.setFont(status->font());
        painter.setPen(Qt::black);
        painter.drawText(10, metrics.height() + metrics.ascent(), text);
    }
    const auto [freeTop, freeBottom] = InkRows(free, free.rect());
    ASSERT_GE(top, 0) << "the text is drawn";
    EXPECT_EQ(bottom - top, freeBottom - freeTop) << "rows of the letters cut off";
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogTextFitTest, testing::Values(Dpi{"at96dpi", 8}, Dpi{"at144dpi", 12}),
                         [](const testing::TestParamInfo<Dpi>& info)
                         { return std::string(info.param.name); });
} // namespace
