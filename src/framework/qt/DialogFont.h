#pragma once
// The font a dialog is drawn in: the template's font, or where Linux lacks it a font that
// Debian ships with the same letter widths, so that every text keeps the room the layout gives
// it. Chosen before the dialog units are computed from it.

#include <QFont>

struct DialogTemplate;

QFont DialogFont(const DialogTemplate& layout);
