#pragma once
// Message boxes with a fixed caption, "error" for failures the user must see
// and "message" for everything else, and three small diagnostics. Each box
// has one OK button and no icon; the functions return the box's result.

#include "string/str_class.h"
#include "string/string_template.h"

int ErrMessage(const char* text);
int ErrMessage(const CString& text);
int ShowMessage(const char* text);
int ShowMessage(const CString& text);
int ShowString(const CStringTemplate<char>& text);
// A null caption shows as "message".
int displayMessage(const char* caption, const char* text);
int displayMessage(const char* caption, const CString& text);
int displayMessage(const char* caption, const CStringTemplate<char>& text);
// The caption's text as it is, empty included.
int displayMessage(const CString& caption, const CString& text);

// Moves the cursor of the console on standard output to column x, row y,
// each taken as a 16-bit value; false without a console.
bool gotoxy(int x, int y);

// The string tracer: the string under observation (null when none) and the
// text pointer it had when the observation began. Nothing sets them but a
// developer chasing a stray reallocation.
extern CString* traced_string_address;
extern const char* GLOBAL_TRACED_ORIGINAL_ADDR;

// Reports a missing traced string, or one whose text has moved since the
// observation began, with context on the second line.
void checkTracedString(const char* context);

CString checkMemorySystem();
