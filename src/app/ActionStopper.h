#pragma once
// Ends a running action from the GUI thread. The action's transfers complete on the scheduler
// thread, so the action is ended there, between two completions: the port is then closed while no
// handler runs, the transfers it aborts reach no callback, and the dialog may go.

class CConfigManagerDlg;

namespace ActionStopper
{
// Returns once the dialog's action has ended; the dialog's callbacks are not called any more.
void Stop(CConfigManagerDlg* dialog);
} // namespace ActionStopper
