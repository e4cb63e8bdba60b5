#pragma once
// Reads back the HTML debug file that the trace facility writes, for checks on its entries.

#include <string>
#include <vector>

struct TraceEntry
{
    int type = -1;
    int traceClass = -1;
    std::string className; // "c_Port"
    std::string function;  // "OpenPort"
    std::string text;      // empty when the entry has no text
};

// The whole file as it is on disk; empty when it cannot be read.
std::string ReadDebugFileText(const std::string& path);

// Every entry line of the file, in order; headings and the head are left out.
std::vector<TraceEntry> ReadTraceEntries(const std::string& path);

// The entries written from one function of one class, in order.
std::vector<TraceEntry> EntriesOf(const std::vector<TraceEntry>& entries, const std::string& className,
                                  const std::string& function);

// The texts of the entries written from one function of one class, in order.
std::vector<std::string> TextsOf(const std::vector<TraceEntry>& entries, const std::string& className,
                                 const std::string& function);
