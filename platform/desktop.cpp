#include "platform/desktop.h"

namespace {
Desktop* installed = nullptr;
}

Desktop& CurrentDesktop() { return *installed; }

void InstallDesktop(Desktop* desktop) { installed = desktop; }
