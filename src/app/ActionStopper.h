#pragma once
// Ends a running action from outside the scheduler thread. The action's transfers complete on the
// scheduler thread, so the action is ended there, between two completions: the port is then closed
// while no handler runs, the transfers it aborts reach no callback, and the dialog may go.

class CConfigManagerDlg;

namespace ActionStopper
{
// Returns once the dialog's action has ended and a stop asked for earlier has been carried out; the
// dialog's callbacks are not called any more. Not for the window's thread while its modal loop
// runs: ending the action enables the Start button, which the window system may carry out on that
// very thread.
void Stop(CConfigManagerDlg* dialog);
// For the window's thread: asks for the end of the dialog's action and returns at once. Once the
// action has ended, the dialog gets a close request posted to its window (WM_CLOSE).
void StopThenClose(CConfigManagerDlg* dialog);
} // namespace ActionStopper
