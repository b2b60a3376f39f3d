#pragma once
// Registers the data classes (datasets, fields, sources, connections) for
// streaming, so form texts holding them can be read.

namespace velmora {

void RegisterDataClasses();

} // namespace velmora
