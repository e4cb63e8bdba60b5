#pragma once
// The file dialog of Qt, started at a path, as the framework's file dialog and the file field's
// context menu run it.

#include "framework/WindowBackend.h"

#include <QFileDialog>
#include <QString>

class QWidget;

// GUI thread only. Runs the dialog for the request modally over owner, taking files of the mode;
// the chosen file's path, or empty when the user cancelled.
QString RunFileDialog(QWidget* owner, const FileDialogRequest& request, QFileDialog::FileMode fileMode);

// The framework's request as Qt runs it: an existing file to open, or any name to save to.
bool RunFileDialog(QWidget* owner, const FileDialogRequest& request, std::string& chosen);
