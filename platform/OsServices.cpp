// The one place that holds the current OS services.
#include "OsServices.h"
#include "Beeper.h"
#include "LinuxOsServices.h"

namespace tavrin {

namespace {
OsServices *g_current = nullptr;
}

OsServices &os() {
    static LinuxOsServices plain;
    return g_current ? *g_current : plain;
}

void setOsServices(OsServices *services) {
    g_current = services;
}

void SystemBeeper::beep() {
    os_.messageBeep();
}

} // namespace tavrin
