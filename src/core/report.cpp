// The standard error report and the banner.
#include "core/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

const char corvale_banner[] = "Corvale V1.0 by the Corvale team";

void error_report(const char *word) {
    int error = errno;
    std::fprintf(stderr, "%s: %s\n", word, std::strerror(error));
}
