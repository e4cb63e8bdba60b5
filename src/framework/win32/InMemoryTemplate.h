#pragma once
// The dialog layout as the DLGTEMPLATE that a dialog resource holds, built in memory for
// CreateDialogIndirectParamW: the dialog's font, styles and caption, then each control with its
// id, class, styles and text, in template order (which is the tab and radio-group order).

#include "framework/DialogTemplate.h"

#include <vector>

// The template's bytes (WORD-aligned data; items DWORD-aligned as the dialog manager requires).
// The dialog is built hidden: WS_VISIBLE is taken off, the modal loop shows it.
std::vector<WORD> BuildInMemoryTemplate(const DialogTemplate& layout);
