#pragma once
// A line edit that holds a file path: it completes the path from the file system as the user
// types, a file dropped on it takes its place, and its context menu offers "Choose file…", the
// desktop's file dialog at the current path.

class QLineEdit;

void AssistFilePath(QLineEdit& edit);
