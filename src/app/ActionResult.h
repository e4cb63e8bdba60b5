#pragma once
// How an action ended, as the dialog's transfer decided it, for a program that drives the dialog
// and must not read meaning back out of the status line's texts.

enum class ActionOutcome
{
    Succeeded, // executed, equal, saved
    Negative,  // the EPROM is not blank, or it differs from the file
    Failed,    // a burner or RS232 error, a refused request, an action still under way
};

struct ActionResult
{
    ActionOutcome Outcome = ActionOutcome::Failed;
    unsigned DifferingBytes = 0; // a compare's, once every block was read
};
