#pragma once
// Registers the data-aware controls (and the data classes) for streaming,
// and lets connections ask for logins through the UI service.

namespace velmora {

void RegisterDataControlClasses();
// Connections with LoginPrompt ask through the installed UI service.
void InstallDataLoginPrompt();

} // namespace velmora
