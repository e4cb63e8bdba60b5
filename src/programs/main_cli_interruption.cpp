/*
 * Hands the first termination signal to the callback and drops later reports by means of an atomic
 * flag.
 */
#include "programs/main_cli_interruption.h"

CliInterruption::CliInterruption(std::function<void()> onSignal)
    : m_OnSignal(std::move(onSignal)),
      m_Signals([this] { Report(); }, TerminationSignals::Repeat::EndsProgram)
{
}

void CliInterruption::Report()
{
    if (!m_Happened.exchange(true, std::memory_order_acq_rel))
        m_OnSignal();
}
