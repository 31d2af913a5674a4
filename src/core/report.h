// Messages shared by the loaders and savers: the standard error report and the banner.
#pragma once

// The program's banner: the first line of the command-line help, the closing line at exit and
// the foot of the help screen (it fits the 32-column text grid).
extern const char corvale_banner[];

// The standard error report: the word, ": ", the system's text for the last error and a line
// end, on the error output.
void error_report(const char *word);
