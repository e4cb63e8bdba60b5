#include "framework/qt/FilePathAssist.h"

#include "framework/qt/QtFileDialog.h"

#include <QCompleter>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <memory>

namespace
{
// The file may not exist yet (a save creates it), so any name is taken.
void ChooseFile(QLineEdit& edit)
{
    FileDialogRequest request;
    request.InitialPath = edit.text().toStdString();
    const QString chosen = RunFileDialog(edit.window(), request, QFileDialog::AnyFile);
    if (!chosen.isEmpty())
        edit.setText(chosen);
}

// A file dropped from a file manager arrives as its URL: its local path takes the field's place,
// where a line edit would insert "file:///..." at the drop point.
class FileDrop : public QObject
{
public:
    explicit FileDrop(QLineEdit& edit) : QObject(&edit), m_Edit(edit) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        {
            auto* drag = static_cast<QDropEvent*>(event);
            if (LocalFileOf(*drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop:
        {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = LocalFileOf(*drop->mimeData());
            if (file.isEmpty())
                return false;
            m_Edit.setText(file);
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The path of the one local file dropped; empty for anything else.
    QString LocalFileOf(const QMimeData& data) const
    {
        const QList<QUrl> urls = data.urls();
        if (!m_Edit.isEnabled() || m_Edit.isReadOnly() || urls.size() != 1 || !urls.front().isLocalFile())
            return QString();
        return urls.front().toLocalFile();
    }

    QLineEdit& m_Edit;
};
} // namespace

void AssistFilePath(QLineEdit& edit)
{
    auto* files = new QFileSystemModel(&edit);
    auto* completer = new QCompleter(files, &edit);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    edit.setCompleter(completer);
    // The model reads a folder only below its root: the root follows the folder being typed.
    QObject::connect(&edit, &QLineEdit::textEdited, files,
                     [files](const QString& text)
                     {
                         const QString folder = QFileInfo(text).path();
                         if (folder != files->rootPath() && QFileInfo(folder).isDir())
                             files->setRootPath(folder);
                     });

    edit.installEventFilter(new FileDrop(edit));

    edit.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&edit, &QWidget::customContextMenuRequested, &edit,
                     [&edit](const QPoint& at)
                     {
                         const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
                         menu->addSeparator();
                         QObject::connect(menu->addAction(QStringLiteral("Choose file…")),
                                          &QAction::triggered, &edit, [&edit] { ChooseFile(edit); });
                         menu->exec(edit.mapToGlobal(at));
                     });
}

void OfferRecentFiles(QLineEdit& edit, const QStringList& files)
{
    const QString name = QStringLiteral("Recent files");
    QAction* button = edit.findChild<QAction*>(name);
    if (button == nullptr)
    {
        button =
            edit.addAction(edit.style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        button->setObjectName(name);
        button->setText(name);
        button->setToolTip(name);
        button->setMenu(new QMenu(name, &edit));
        QObject::connect(button, &QAction::triggered, &edit,
                         [&edit, button]
                         { button->menu()->exec(edit.mapToGlobal(QPoint(0, edit.height()))); });
    }
    QMenu& menu = *button->menu();
    menu.clear();
    for (const QString& file : files)
    {
        QObject::connect(menu.addAction(file), &QAction::triggered, &edit,
                         [&edit, file] { edit.setText(file); });
    }
    button->setVisible(!files.isEmpty());
}
