/*
 * Turns the HTML debug file back into entries by plain text search. ReadTraceEntries loads the
 * whole file, skips its head, cuts out the stretch from an entry's opening span to its end mark
 * and lets ParseEntry split it. EntriesOf and TextsOf then filter that list and keep its order.
 */
#include "support/DebugFileReader.h"

#include <fstream>
#include <sstream>

namespace
{
constexpr const char* ENTRY_END = "</span><br>\r\n";
constexpr const char* INDENT_GROUP = "&nbsp; ";
constexpr const char* ARROW = " &rarr; ";

// The number that follows marker at or after position; -1 when the marker is not there.
int NumberAfter(const std::string& line, const std::string& marker, size_t& position)
{
    const size_t found = line.find(marker, position);
    if (found == std::string::npos)
        return -1;
    // Moves past the marker and then its digits, so that the next search goes on from there; a
    // miss leaves position alone. A marker without digits gives 0.
    position = found + marker.size();
    int value = 0;
    while (position < line.size() && line[position] >= '0' && line[position] <= '9')
        value = value * 10 + (line[position++] - '0');
    return value;
}

bool ParseEntry(const std::string& line, TraceEntry& entry)
{
    size_t position = 0;
    // The order of the two searches matters, as both advance position. An entry with B2, C5, one
    // indent group, c_Port::OpenPort, an arrow and COM1 gives type 2, traceClass 5, className
    // c_Port, function OpenPort and text COM1.
    entry.type = NumberAfter(line, "<span class=B", position);
    entry.traceClass = NumberAfter(line, "<span class=C", position);
    if (entry.type < 0 || entry.traceClass < 0 || line.compare(position, 2, "> ") != 0)
        return false;
    position += 2;
    while (line.compare(position, 7, INDENT_GROUP) == 0)
        position += 7;
    const size_t colons = line.find("::", position);
    if (colons == std::string::npos)
        return false;
    entry.className = line.substr(position, colons - position);
    const std::string origin = line.substr(colons + 2);
    const size_t arrow = origin.find(ARROW);
    // Without an arrow the length is npos, which takes the whole rest as the function. Only the
    // first arrow splits; a later one stays in the text.
    entry.function = origin.substr(0, arrow);
    entry.text = arrow == std::string::npos ? "" : origin.substr(arrow + std::string(ARROW).size());
    return true;
}
} // namespace

std::string ReadDebugFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<TraceEntry> ReadTraceEntries(const std::string& path)
{
    const std::string text = ReadDebugFileText(path);
    std::vector<TraceEntry> entries;
    const std::string end = ENTRY_END;
    // The legends of the head use the same classes; entries follow the head's last heading.
    const size_t headEnd = text.find("</h2>\r\n", text.find("<h2>Operatingsystem"));
    // When a heading is not found the npos carries through, and the list stays empty.
    size_t start = headEnd == std::string::npos ? std::string::npos : text.find("<span class=B", headEnd);
    while (start != std::string::npos)
    {
        const size_t stop = text.find(end, start);
        // An entry without its end mark, such as a last one cut short, ends the reading.
        if (stop == std::string::npos)
            break;
        TraceEntry entry;
        // A stretch that does not parse is skipped and the search goes on behind it.
        if (ParseEntry(text.substr(start, stop - start), entry))
            entries.push_back(entry);
        start = text.find("<span class=B", stop + end.size());
    }
    return entries;
}

std::vector<TraceEntry> EntriesOf(const std::vector<TraceEntry>& entries, const std::string& className,
                                  const std::string& function)
{
    std::vector<TraceEntry> found;
    for (const TraceEntry& entry : entries)
    {
        if (entry.className == className && entry.function == function)
            found.push_back(entry);
    }
    return found;
}

std::vector<std::string> TextsOf(const std::vector<TraceEntry>& entries, const std::string& className,
                                 const std::string& function)
{
    std::vector<std::string> texts;
    for (const TraceEntry& entry : EntriesOf(entries, className, function))
        texts.push_back(entry.text);
    return texts;
}
