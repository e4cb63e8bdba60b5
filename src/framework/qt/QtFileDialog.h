#pragma once
// The file dialog of Qt, started at a path, as the framework's file dialog and the file field's
// context menu run it.

#include "framework/WindowBackend.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// GUI thread only. Runs the dialog modally over owner; the chosen file's path, or empty when the
// user cancelled. filters in Qt's form ("EPROM images (*.bin *.hex)"); none: every file.
QString RunFileDialog(QWidget* owner, const QString& initialPath, QFileDialog::FileMode fileMode,
                      QFileDialog::AcceptMode acceptMode, const QStringList& filters);

// The framework's request as Qt runs it.
bool RunFileDialog(QWidget* owner, const FileDialogRequest& request, std::string& chosen);
