#pragma once
// A line edit that holds a file path: it completes the path from the file system as the user
// types, and its context menu offers "Choose file…", the desktop's file dialog at the current path.

#include <QStringList>

class QLineEdit;

void AssistFilePath(QLineEdit& edit);
// The files used last, newest first, in a drop-down of the field's own (a button at its end);
// choosing one puts it into the field. An empty list takes the button away.
void OfferRecentFiles(QLineEdit& edit, const QStringList& files);
