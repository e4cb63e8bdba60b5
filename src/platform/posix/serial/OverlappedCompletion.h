#pragma once
// Publishing an overlapped operation's state: the device thread that completes an operation and
// the thread that asks for its result are different, so the status is stored with release order
// after the count and read with acquire order before it.

#include "platform/Serial.h"

// Marks the operation running and resets its event, as every overlapped call does at its start.
void StartOverlapped(OVERLAPPED& overlapped);
// Publishes status and count, then sets the event.
void CompleteOverlapped(OVERLAPPED& overlapped, DWORD error, DWORD count);
bool IsOverlappedPending(const OVERLAPPED& overlapped);

// GetOverlappedResult on what the OVERLAPPED holds: with wait, waits on its event first.
BOOL ResultOfOverlapped(OVERLAPPED& overlapped, DWORD* transferred, BOOL wait);

// Runs a call that takes an OVERLAPPED as a blocking call, for callers that gave none: start is
// given a private OVERLAPPED with its own event and the result is awaited.
template <class Start> BOOL RunBlocking(DWORD* transferred, Start start);
BOOL AwaitBlocking(OVERLAPPED& overlapped, BOOL started, DWORD* transferred);
HANDLE CreateBlockingEvent();
void CloseBlockingEvent(HANDLE event);

template <class Start> BOOL RunBlocking(DWORD* transferred, Start start)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateBlockingEvent();
    if (overlapped.hEvent == nullptr)
        return FALSE;
    const BOOL result = AwaitBlocking(overlapped, start(&overlapped), transferred);
    CloseBlockingEvent(overlapped.hEvent);
    return result;
}
