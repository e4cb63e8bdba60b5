#pragma once
// Trace types and trace classes: what an entry is, and which class it comes from.

enum TraceType
{
    TRACE_API_ERROR = 0,
    TRACE_BURNER_ERROR = 1,
    TRACE_INI_ERROR = 2,
    TRACE_PROGRAMMERS_ERROR = 3,
    TRACE_WARNING = 4,
    TRACE_INFORMATION = 5,
    TRACE_OUTPUT = 6,
    TRACE_COMMAND = 7,
    TRACE_ANSWER = 8,
    TRACE_HEADER = 9,
    TRACE_RESULT = 10,
};
constexpr int TRACE_TYPE_COUNT = 11;

enum TraceClass
{
    CLASS_GUI = 0,
    CLASS_PARSER = 1,
    CLASS_PORT = 2,
    CLASS_INI = 3,
    CLASS_SYSTEM = 4,
    CLASS_CALLBACK = 5,
};
constexpr int TRACE_CLASS_COUNT = 6;
