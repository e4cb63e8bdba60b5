#include "framework/qt/FilePathAssist.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>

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
                         const QString folder = QFileInfo(text).path();
                         if (folder != files->rootPath() && QFileInfo(folder).isDir())
                             files->setRootPath(folder);
                     });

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
