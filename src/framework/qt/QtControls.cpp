/*
 * Turns the entries of a dialog's layout into Qt widgets, one for each, kept in the same order, so
 * that one index addresses both the template and its widget. BuildControls makes, places and sets
 * up the widgets one at a time. The steps that look at neighbours (stacking, label buddies, tab
 * order) follow once the list is full. What the user does comes back through signal handlers that
 * call QtDialogWindow::Notify with the control's id. The dialog is parent of the widgets and
 * context of the connections, so both end with it.
 */
#include "framework/qt/QtControls.h"

#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtHexView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

// The index is the control's place in the template, not its id: MoveInRadioGroup looks up the
// group by it.
AutoRadioButton::AutoRadioButton(const QString& text, QtDialogWindow& dialog, int index)
    : QRadioButton(text, &dialog), m_Dialog(dialog), m_Index(index)
{
}

void AutoRadioButton::keyPressEvent(QKeyEvent* event)
{
    // The arrows must not reach the base class, where Qt would move the focus among the buttons by
    // its own rules. Other keys, such as Space, still do.
    switch (event->key())
    {
    case Qt::Key_Down:
    case Qt::Key_Right:
        m_Dialog.MoveInRadioGroup(m_Index, true);
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        m_Dialog.MoveInRadioGroup(m_Index, false);
        return;
    default:
        QRadioButton::keyPressEvent(event);
    }
}

namespace
{
QString Text(const ControlTemplate& control)
{
    // A template without text gives an empty string; other text is read as UTF-8.
    return QString::fromUtf8(control.text != nullptr ? control.text : "");
}

// A static control with SS_NOTIFY tells of a double-click.
class NotifyingLabel : public QLabel
{
public:
    NotifyingLabel(const QString& text, QtDialogWindow& dialog, int id)
        : QLabel(text, &dialog), m_Dialog(dialog), m_Id(id)
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { m_Dialog.Notify(m_Id, STN_DBLCLK); }

private:
    QtDialogWindow& m_Dialog;
    int m_Id;
};

QWidget* MakeStatic(QtDialogWindow& dialog, const ControlTemplate& control)
{
    auto* label = (control.style & SS_NOTIFY) != 0 ? new NotifyingLabel(Text(control), dialog, control.id)
                                                   : new QLabel(Text(control), &dialog);
    // Left to itself, QLabel guesses the format and would take text that looks like tags for rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    if (control.IsSunken())
    {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        // Without an indent of its own, a framed QLabel sets the text in by half the width of an
        // "x".
        label->setIndent(1);
    }
    return label;
}

// The text names the bar to assistive technology; the bar shows none.
QWidget* MakeProgressBar(const ControlTemplate& control, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // Progress is given in percent; QProgressBar ignores a value outside the range.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setAccessibleName(Text(control));
    return bar;
}

QWidget* MakeHexView(const ControlTemplate& control, QWidget* parent)
{
    auto* view = new HexTableView(parent);
    view->setAccessibleName(Text(control));
    return view;
}

QWidget* MakeGroupBox(const ControlTemplate& control, QWidget* parent)
{
    auto* box = new QGroupBox(Text(control), parent);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QWidget* MakeEdit(QtDialogWindow& dialog, const ControlTemplate& control)
{
    // The text is set before the signal is connected, so the initial text raises no EN_CHANGE.
    auto* edit = new QLineEdit(Text(control), &dialog);
    edit->setFrame((control.style & WS_BORDER) != 0);
    // Windows reports every change of the text, the program's as well as the user's.
    QObject::connect(edit, &QLineEdit::textChanged, &dialog,
                     [&dialog, id = control.id] { dialog.Notify(id, EN_CHANGE); });
    return edit;
}

QWidget* MakePushButton(QtDialogWindow& dialog, const ControlTemplate& control)
{
    auto* button = new QPushButton(Text(control), &dialog);
    // A focused auto-default button would click itself on Enter. With that off, the template alone
    // says which button is the default one.
    button->setAutoDefault(false);
    button->setDefault(control.IsDefaultButton());
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog, id = control.id] { dialog.Notify(id, BN_CLICKED); });
    return button;
}

QWidget* MakeRadioButton(QtDialogWindow& dialog, const ControlTemplate& control, int index)
{
    auto* radio = new AutoRadioButton(Text(control), dialog, index);
    // Qt's own exclusivity spans the radio buttons of one parent, here the whole dialog, and would
    // also act on the program's setChecked. The click handler below unchecks by group instead;
    // setChecked emits no clicked signal and so leaves the others alone.
    radio->setAutoExclusive(false);
    QObject::connect(radio, &QRadioButton::clicked, &dialog,
                     [&dialog, index, id = control.id]
                     {
                         // If the group of 4 is 3, 4 and 5, a click on 4 unchecks 3 and 5. This
                         // comes before the notification, so that the dialog's handler finds the
                         // group in its final state.
                         for (int other : dialog.Layout().RadioGroupOf(index))
                         {
                             if (auto* button = qobject_cast<QRadioButton*>(dialog.ControlAt(other));
                                 button != nullptr && other != index)
                                 button->setChecked(false);
                         }
                         dialog.Notify(id, BN_CLICKED);
                     });
    return radio;
}

QWidget* MakeComboBox(QtDialogWindow& dialog, const ControlTemplate& control)
{
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(false);
    // The program's changes run with the signals blocked, so what arrives here is the user's.
    QObject::connect(combo, &QComboBox::currentIndexChanged, &dialog,
                     [&dialog, combo, id = control.id](int index)
                     {
                         // The tool tip follows an index of -1 too, which empties it; only a real
                         // selection is notified.
                         ShowSelectionAsToolTip(*combo);
                         if (index >= 0)
                             dialog.Notify(id, CBN_SELCHANGE);
                     });
    return combo;
}

QWidget* MakeControl(QtDialogWindow& dialog, const ControlTemplate& control, int index)
{
    // Each kind needs a case: BuildControls dereferences the result without a check. Only radio
    // buttons need the index, for their group.
    switch (control.kind)
    {
    case ControlKind::Static:
        return MakeStatic(dialog, control);
    case ControlKind::GroupBox:
        return MakeGroupBox(control, &dialog);
    case ControlKind::Edit:
        return MakeEdit(dialog, control);
    case ControlKind::PushButton:
        return MakePushButton(dialog, control);
    case ControlKind::RadioButton:
        return MakeRadioButton(dialog, control, index);
    case ControlKind::ComboBox:
        return MakeComboBox(dialog, control);
    case ControlKind::ProgressBar:
        return MakeProgressBar(control, &dialog);
    case ControlKind::HexView:
        return MakeHexView(control, &dialog);
    }
    return nullptr;
}

// A drop-down list's rectangle in the layout includes its open list; the closed box is as high
// as the style makes it, and the list shows as many items as fit into the rest.
void PlaceComboBox(QComboBox& combo, const QRect& withList)
{
    // With a rectangle 100 high, a closed box of 24 and a font height of 16, an item takes 18 and
    // (100 - 24) / 18 gives 4 visible items. A rectangle with no room for a list still gives 1.
    const int closedHeight = combo.sizeHint().height();
    combo.setGeometry(withList.x(), withList.y(), withList.width(), closedHeight);
    const int itemHeight = qMax(1, combo.fontMetrics().height() + 2);
    combo.setMaxVisibleItems(qMax(1, (withList.height() - closedHeight) / itemHeight));
}

void Place(QWidget& widget, const ControlTemplate& control, DialogBaseUnits base)
{
    // The right and bottom of a RECT lie just outside it, so the plain differences are the width
    // and height: 10 to 60 is 50 wide.
    const RECT pixels = DialogRectToPixels(control.rect, base.x, base.y);
    const QRect rect(pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top);
    if (auto* combo = qobject_cast<QComboBox*>(&widget))
        PlaceComboBox(*combo, rect);
    else
        widget.setGeometry(rect);
}

// Tab stops take the focus from the keyboard and the mouse, other controls that can have it only
// from the mouse, as the dialog manager moves the focus only between tab stops.
void SetFocusPolicy(QWidget& widget, const ControlTemplate& control)
{
    // SetBuddies reads NoFocus as "cannot take the focus", so a kind listed here is passed over
    // when a label looks for its target.
    if (control.kind == ControlKind::Static || control.kind == ControlKind::GroupBox ||
        control.kind == ControlKind::ProgressBar)
        widget.setFocusPolicy(Qt::NoFocus);
    else
        widget.setFocusPolicy(control.IsTabStop() ? Qt::StrongFocus : Qt::ClickFocus);
}

// A label's mnemonic moves the focus to the next control in template order that can take it.
void SetBuddies(QtDialogWindow& dialog)
{
    const auto& controls = dialog.Layout().controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        auto* label = qobject_cast<QLabel*>(dialog.ControlAt(static_cast<int>(i)));
        // QLabel treats "&" as a mnemonic only when it has a buddy, so labels without one in their
        // text need no search.
        if (label == nullptr || !Text(controls[i]).contains(QLatin1Char('&')))
            continue;
        // The search runs forward from the label: with a label at 0, a group box at 1 and an edit
        // at 2, the edit becomes the buddy. If nothing after the label can take the focus, it gets
        // none.
        for (std::size_t next = i + 1; next < controls.size(); ++next)
        {
            QWidget* target = dialog.ControlAt(static_cast<int>(next));
            if (target != nullptr && target->focusPolicy() != Qt::NoFocus)
            {
                label->setBuddy(target);
                break;
            }
        }
    }
}

void SetTabOrder(QtDialogWindow& dialog)
{
    // Links each tab stop to the one before it: stops A, B and C give the pairs A-B and B-C. The
    // Tab key itself is answered by QtDialogWindow::focusNextPrevChild.
    QWidget* previous = nullptr;
    const auto& controls = dialog.Layout().controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        QWidget* widget = dialog.ControlAt(static_cast<int>(i));
        if (widget == nullptr || !controls[i].IsTabStop())
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
} // namespace

void FitListToItems(QComboBox& combo)
{
    QAbstractItemView& list = *combo.view();
    const int scrollBar = combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // An item 180 wide, a scroll bar of 16 and a frame of 1 on both sides make 198. An empty list
    // goes back to 0, which drops the minimum of earlier items.
    list.setMinimumWidth(combo.count() > 0 ? list.sizeHintForColumn(0) + scrollBar + 2 * list.frameWidth()
                                           : 0);
}

void ShowSelectionAsToolTip(QComboBox& combo)
{
    // Changes made with the signals blocked do not reach the handler in MakeComboBox, so they need
    // this call of their own.
    combo.setToolTip(combo.currentText());
}

void BuildControls(QtDialogWindow& dialog, DialogBaseUnits base)
{
    // Expects an empty Controls() list: the widgets are appended, and anything already there would
    // shift them against their template indices.
    const auto& controls = dialog.Layout().controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        const ControlTemplate& control = controls[i];
        QWidget* widget = MakeControl(dialog, control, static_cast<int>(i));
        Place(*widget, control, base);
        SetFocusPolicy(*widget, control);
        widget->setEnabled(!control.IsDisabled());
        // A child explicitly hidden here stays hidden when the dialog is shown; the others appear
        // with it.
        widget->setVisible((control.style & WS_VISIBLE) != 0);
        dialog.Controls().push_back(widget);
    }
    // Group boxes only frame the controls they surround; those stay clickable above them.
    for (QWidget* widget : dialog.Controls())
    {
        if (qobject_cast<QGroupBox*>(widget) != nullptr)
            widget->lower();
    }
    // Both steps find widgets through ControlAt, and the buddies depend on the focus policies, so
    // neither can move into the loop above.
    SetBuddies(dialog);
    SetTabOrder(dialog);
}
