#include "framework/qt/QtMessageBox.h"

#include "framework/WindowFunctions.h"
#include "framework/qt/GuiThread.h"

#include <QMessageBox>
#include <QPushButton>

namespace
{
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct Answer
{
    QMessageBox::StandardButton button;
    int id;
};

// The buttons of the box in their order; the last one also answers Escape and the close box,
// as Windows answers IDCANCEL (or IDOK for a box with OK alone).
std::vector<Answer> AnswersOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}
} // namespace

int RunMessageBox(QWidget* owner, const char* text, const char* caption, UINT type)
{
    AssertGuiThread("MessageBox");
    QMessageBox box(IconOf(type), QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::NoButton,
                    owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const std::vector<Answer> answers = AnswersOf(type);
    for (const Answer& answer : answers)
        box.addButton(answer.button);
    // MB_DEFBUTTON2 and so on name the default by its place; the first one is the default else.
    const std::size_t defaultPlace = (type & MB_DEFMASK) >> 8;
    box.setDefaultButton(answers[defaultPlace < answers.size() ? defaultPlace : 0].button);
    box.setEscapeButton(box.button(answers.back().button));
    const int pressed = box.exec();
    for (const Answer& answer : answers)
    {
        if (pressed == answer.button)
            return answer.id;
    }
    return answers.back().id;
}
