// Every text of the main dialog fits its control, at 96 dpi and at 144 dpi (the dialog font at one
// and a half times its pixel size), with the font the Qt backend maps the dialog's font to.
#include "app/Resource.h"
#include "framework/CDialog.h"
#include "framework/qt/DialogUnits.h"
#include "framework/qt/QtDialogWindow.h"
#include "support/QtWindowDriver.h"

#include <QGroupBox>
#include <QLabel>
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

INSTANTIATE_TEST_SUITE_P(Screens, DialogTextFitTest, testing::Values(Dpi{"at96dpi", 8}, Dpi{"at144dpi", 12}),
                         [](const testing::TestParamInfo<Dpi>& info)
                         { return std::string(info.param.name); });
} // namespace
