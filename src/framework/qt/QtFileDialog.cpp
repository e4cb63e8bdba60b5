/*
 * Runs a QFileDialog set up from a FileDialogRequest and gives back one path. The second overload
 * picks the file mode from the request and turns an empty path, the sign of a cancel, into false.
 */
#include "framework/qt/QtFileDialog.h"

#include "framework/qt/GuiThread.h"

#include <QFileInfo>

namespace
{
// "Title (*.a;*.b)" with its patterns as Qt lists them, every file being "*" there.
QString QtFilter(const FileDialogRequest::Filter& filter)
{
    QStringList patterns;
    for (const std::string& pattern : filter.Patterns)
        patterns << (pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern));
    // "Images (*.bin;*.rom)" is cut to "Images" and becomes "Images (*.bin *.rom)". A title that
    // does not end in ")" is kept whole.
    QString title = QString::fromStdString(filter.Title);
    // The title's own list of patterns gives way to Qt's, which Qt reads back out of it.
    if (const qsizetype open = title.lastIndexOf(QLatin1String(" ("));
        open >= 0 && title.endsWith(QLatin1Char(')')))
        title.truncate(open);
    return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

QString RunFileDialog(QWidget* owner, const FileDialogRequest& request, QFileDialog::FileMode fileMode)
{
    AssertGuiThread("FileDialog");
    const QString initialPath = QString::fromStdString(request.InitialPath);
    const QFileInfo initial(initialPath);
    // The dialog starts in the path's folder; selectFile below then picks the file itself.
    QFileDialog dialog(owner, QString::fromStdString(request.Title), initial.absolutePath());
    dialog.setFileMode(fileMode);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmReplace);
    QStringList filters;
    for (const FileDialogRequest::Filter& filter : request.Filters)
        filters << QtFilter(filter);
    // Without filters in the request, Qt's default of showing all files stays.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!initialPath.isEmpty())
        dialog.selectFile(initial.absoluteFilePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool RunFileDialog(QWidget* owner, const FileDialogRequest& request, std::string& chosen)
{
    const QString path =
        RunFileDialog(owner, request, request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A cancel also overwrites chosen, with an empty string.
    chosen = path.toStdString();
    return !path.isEmpty();
}
