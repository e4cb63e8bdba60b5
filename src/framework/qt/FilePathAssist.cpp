/*
 * Helps the user fill a line edit with a file path: completion while typing, a file dialog from
 * the context menu, and a button listing recent files. The objects that last are children of the
 * edit and go with it, so callers have nothing to clean up. The chosen path ends up as the edit's
 * text, whichever way it was picked.
 */
#include "framework/qt/FilePathAssist.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>

#include <memory>

namespace
{
// The file may not exist yet (a save creates it), so any name is taken.
void ChooseFile(QLineEdit& edit)
{
    const QFileInfo current(edit.text());
    QFileDialog dialog(edit.window(), QStringLiteral("Choose file"), current.absolutePath());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!edit.text().isEmpty())
        dialog.selectFile(current.absoluteFilePath());
    // Cancelling leaves the edit as it was. setText does not emit textEdited, so the completer's
    // root folder moves only at the next typed change.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit.setText(dialog.selectedFiles().constFirst());
}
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
                         // Typing "/home/a/ch" makes "/home/a" the root. While the folder part
                         // names no existing folder, the previous root stays.
                         const QString folder = QFileInfo(text).path();
                         if (folder != files->rootPath() && QFileInfo(folder).isDir())
                             files->setRootPath(folder);
                     });

    edit.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&edit, &QWidget::customContextMenuRequested, &edit,
                     [&edit](const QPoint& at)
                     {
                         // The caller owns the standard menu; exec blocks until it closes, and
                         // then it is deleted.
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
    // The object name marks the button, so later calls find it and refill its menu instead of
    // adding a second one.
    QAction* button = edit.findChild<QAction*>(name);
    if (button == nullptr)
    {
        button =
            edit.addAction(edit.style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        button->setObjectName(name);
        button->setText(name);
        button->setToolTip(name);
        button->setMenu(new QMenu(name, &edit));
        // The menu opens at the edit's lower left corner.
        QObject::connect(button, &QAction::triggered, &edit,
                         [&edit, button]
                         { button->menu()->exec(edit.mapToGlobal(QPoint(0, edit.height()))); });
    }
    QMenu& menu = *button->menu();
    // Clearing also deletes the old entries, which the menu owns, and their connections with them.
    menu.clear();
    for (const QString& file : files)
    {
        // The path is captured by copy because the entry outlives this loop and the caller's list.
        QObject::connect(menu.addAction(file), &QAction::triggered, &edit,
                         [&edit, file] { edit.setText(file); });
    }
    // With no files the button is hidden, so an empty menu can't be opened from it.
    button->setVisible(!files.isEmpty());
}
