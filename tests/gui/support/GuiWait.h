#pragma once
// Waiting in a window test: the GUI thread keeps its event loop running while it waits, so that
// work handed to it by other threads is done.

#include <chrono>
#include <functional>

// Processes events until done() holds or the time is up; returns done().
bool ProcessEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));
